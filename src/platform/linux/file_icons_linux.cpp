#include "platform/file_icons.h"

#include "platform/linux/owned_handles_linux.h"
#include "platform/linux/row_icons_linux.h"

#include <gio/gio.h>

namespace kavri::platform {

std::string file_type_icon(std::string_view file_name) {
    const std::string name(file_name);
    gboolean uncertain = FALSE;
    const GCharOwned type(g_content_type_guess(name.c_str(), nullptr, 0, &uncertain));
    // A name without a known extension guesses "some bytes": the generic
    // picture says as much.
    if (type == nullptr || uncertain != FALSE) return {};
    const GObjectOwned<GIcon> icon(g_content_type_get_icon(type.get()));
    if (icon == nullptr) return {};
    const GCharOwned text(g_icon_to_string(icon.get()));
    return text ? theme_icon_path(text.get()) : std::string();
}

} // namespace kavri::platform
