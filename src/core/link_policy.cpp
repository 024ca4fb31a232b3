#include "core/link_policy.h"

#include <algorithm>
#include <cctype>

namespace kavri {
namespace {

bool starts_with_ignoring_case(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() &&
           std::equal(prefix.begin(), prefix.end(), text.begin(), [](char a, char b) {
               return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
           });
}

} // namespace

bool opens_outside(std::string_view address) {
    return std::ranges::any_of(std::initializer_list<std::string_view>{"http:", "https:", "mailto:", "tel:"},
                               [&](std::string_view scheme) { return starts_with_ignoring_case(address, scheme); });
}

bool wants_default_handler(const LinkActivation& link) {
    if (!link.user_gesture || !link.link_clicked || link.mouse_button > 1 || link.alt_or_meta ||
        !opens_outside(link.address))
        return false;
    return (link.new_window && link.target_blank) || link.ctrl_or_shift;
}

} // namespace kavri
