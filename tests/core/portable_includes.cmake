# Fails when a file of the portable core includes anything but the C++
# standard library, its own headers and the three libraries it is built on:
# an operating-system or toolkit header there breaks the other platforms'
# builds, which this machine never compiles.
# Run as: cmake -DCORE_DIR=<src/core> -P portable_includes.cmake
file(GLOB sources ${CORE_DIR}/*.h ${CORE_DIR}/*.cpp)
set(found "")
foreach(source IN LISTS sources)
  file(STRINGS ${source} includes REGEX "^[ \t]*#[ \t]*include[ \t]*<")
  foreach(line IN LISTS includes)
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*<([^>]+)>.*$" "\\1" header "${line}")
    if(header MATCHES "^(nlohmann|unicode|brotli)/")
      continue()
    endif()
    # The C++ standard headers are the ones without an extension.
    if(NOT header MATCHES "[./]")
      continue()
    endif()
    get_filename_component(name ${source} NAME)
    string(APPEND found "  ${name}: <${header}>\n")
  endforeach()
endforeach()
if(found)
  message(FATAL_ERROR "${CORE_DIR} must stay portable; these includes belong to a platform layer:\n${found}")
endif()
