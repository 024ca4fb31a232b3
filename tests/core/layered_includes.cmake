# Fails when a file of src/ includes one of the program's own headers by its
# bare name ("log.h" for "core/log.h"): a file beside the header still
# compiles that way, and the reader no longer sees which layer it comes from.
# Run as: cmake -DSRC_DIR=<src> -P layered_includes.cmake
file(GLOB_RECURSE sources ${SRC_DIR}/*.h ${SRC_DIR}/*.cpp)
set(found "")
foreach(source IN LISTS sources)
  file(STRINGS ${source} includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"[^\"/]+\"")
  foreach(line IN LISTS includes)
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\".*$" "\\1" header "${line}")
    file(RELATIVE_PATH name ${SRC_DIR} ${source})
    string(APPEND found "  ${name}: \"${header}\"\n")
  endforeach()
endforeach()
if(found)
  message(FATAL_ERROR "includes of the program's own headers name their layer (\"core/log.h\"):\n${found}")
endif()
