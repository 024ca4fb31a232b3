// Which link activations inside the page leave it for the desktop's default
// handler instead of being refused.
#pragma once

#include <string_view>

namespace kavri {

/// What the web view tells about one navigation the page started.
struct LinkActivation {
    std::string_view address;
    bool user_gesture = false;
    bool link_clicked = false;   // a link, not a script or a form
    unsigned mouse_button = 0;   // 0: from the keyboard, 1: primary
    bool ctrl_or_shift = false;
    bool alt_or_meta = false;
    bool new_window = false;     // it asks for a new window ...
    bool target_blank = false;   // ... named "_blank"
};

/// True for web, mail and telephone addresses (scheme case ignored).
bool opens_outside(std::string_view address);

/// A link to the web, an e-mail address or a telephone number opens with
/// the desktop's handler when the user clicks it with the primary button (or
/// activates it from the keyboard) and either it targets "_blank" or Ctrl or
/// Shift is held. Alt or Meta held means the user wants something else.
bool wants_default_handler(const LinkActivation& link);

} // namespace kavri
