# Build step: turns the raw RGBA pixels of the window icon into a C++ array.
#   cmake -DINPUT=icons/32x32.rgba -DOUTPUT=window_icon_data.cpp -P embed_window_icon.cmake
file(READ ${INPUT} hex HEX)
string(LENGTH "${hex}" digits)
if(NOT digits EQUAL 8192)
  message(FATAL_ERROR "${INPUT} must hold 32 x 32 RGBA pixels (4096 bytes)")
endif()
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
string(REGEX REPLACE "((0x..,){16})" "\\1\n    " bytes "${bytes}")
file(WRITE ${OUTPUT} "// Generated from icons/32x32.rgba by cmake/embed_window_icon.cmake. Do not edit.
#include \"platform/window_icon.h\"

namespace kavri::platform {
const std::array<unsigned char, 4096> default_window_icon_rgba{
    ${bytes}};
} // namespace kavri::platform
")
