// Key combinations in the terms of RegisterHotKey: MOD_* bits and a
// virtual-key code.
#pragma once

#include "core/shortcut.h"

#include <windows.h>

#include <optional>
#include <string_view>

namespace kavri::platform {

/// The virtual-key code of a canonical key name of shortcut.h ("Space",
/// "A", "F13", "Slash"); none for a name it does not list. Punctuation keys
/// are the VK_OEM_* keys, named after what they type on a US layout.
std::optional<UINT> virtual_key_for(std::string_view key);

/// MOD_CONTROL, MOD_ALT, MOD_SHIFT and MOD_WIN for the Modifier bits.
UINT hotkey_modifiers(unsigned modifiers);

} // namespace kavri::platform
