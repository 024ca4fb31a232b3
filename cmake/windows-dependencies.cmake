# The libraries of the Windows build. Debian has no mingw packages of ICU or
# brotli, so their sources (tools/fetch-windows-sources) are compiled here as
# static libraries, once per build folder; nlohmann-json is header-only and
# GoogleTest is built from Debian's own source package.
set(KAVRI_WINDOWS_SOURCES ${CMAKE_BINARY_DIR}/deps-src CACHE PATH
    "Where tools/fetch-windows-sources unpacked ICU and brotli")
if(NOT EXISTS ${KAVRI_WINDOWS_SOURCES}/icu/source/common/uchar.cpp
   OR NOT EXISTS ${KAVRI_WINDOWS_SOURCES}/brotli/c/dec/decode.c)
  message(FATAL_ERROR "ICU and brotli sources are missing in ${KAVRI_WINDOWS_SOURCES}: "
                      "run tools/fetch-windows-sources ${KAVRI_WINDOWS_SOURCES} (tools/build-windows does)")
endif()

# ICU's common library. Case mapping and character properties need no data
# file, but NFKC (the folding of names for matching) needs ICU's nfkc.nrm:
# icupkg (Debian's icu-devtools, of the same ICU version) packs that one
# file, from the source's own prebuilt data, into a common-data package,
# which is linked in as the data entry point in place of ICU's empty stub.
set(icu ${KAVRI_WINDOWS_SOURCES}/icu/source)
file(GLOB icu_common_sources ${icu}/common/*.cpp)
find_program(KAVRI_ICUPKG icupkg PATHS /usr/sbin /usr/bin REQUIRED NO_CMAKE_FIND_ROOT_PATH)
file(STRINGS ${icu}/common/unicode/uvernum.h icu_major REGEX "^#define U_ICU_VERSION_MAJOR_NUM [0-9]+")
string(REGEX REPLACE ".* ([0-9]+)$" "\\1" icu_major "${icu_major}")
set(icu_data ${CMAKE_BINARY_DIR}/icu-data)
add_custom_command(
  OUTPUT ${icu_data}/icudt${icu_major}l.dat
  COMMAND ${CMAKE_COMMAND} -E make_directory ${icu_data}
  COMMAND ${CMAKE_COMMAND} -E rm -f ${icu_data}/icudt${icu_major}l.dat
  COMMAND ${KAVRI_ICUPKG} -tl -s ${icu}/data/in -a nfkc.nrm new ${icu_data}/icudt${icu_major}l.dat
  DEPENDS ${icu}/data/in/nfkc.nrm
  COMMENT "Packing ICU's NFKC data")
add_custom_command(
  OUTPUT ${icu_data}/icu_data.cpp
  COMMAND ${CMAKE_COMMAND} -DIN=${icu_data}/icudt${icu_major}l.dat -DOUT=${icu_data}/icu_data.cpp
          -DSYMBOL=icudt${icu_major}_dat -P ${CMAKE_CURRENT_LIST_DIR}/embed-icu-data.cmake
  DEPENDS ${icu_data}/icudt${icu_major}l.dat ${CMAKE_CURRENT_LIST_DIR}/embed-icu-data.cmake)
add_library(kavri_icu_uc STATIC ${icu_common_sources} ${icu_data}/icu_data.cpp)
target_compile_definitions(kavri_icu_uc
  PUBLIC U_STATIC_IMPLEMENTATION
  PRIVATE U_COMMON_IMPLEMENTATION U_ATTRIBUTE_DEPRECATED=)
target_include_directories(kavri_icu_uc SYSTEM PUBLIC ${icu}/common)
target_compile_options(kavri_icu_uc PRIVATE -w)
# ICU 72 is written for C++11..17; C++23 headers trip over its own macros.
set_target_properties(kavri_icu_uc PROPERTIES CXX_STANDARD 17)
add_library(ICU::uc ALIAS kavri_icu_uc)

# brotli: the program only decodes (its objects alone are linked in); the
# asset tests compress their fixtures.
set(brotli ${KAVRI_WINDOWS_SOURCES}/brotli/c)
file(GLOB brotli_sources ${brotli}/common/*.c ${brotli}/dec/*.c ${brotli}/enc/*.c)
add_library(kavri_brotli STATIC ${brotli_sources})
target_include_directories(kavri_brotli SYSTEM PUBLIC ${brotli}/include)
target_compile_options(kavri_brotli PRIVATE -w)
add_library(kavri::brotli ALIAS kavri_brotli)

# Debian's nlohmann-json config adds -isystem /usr/include, which would put
# glibc's headers before mingw's; a folder holding only the library's own
# headers avoids that.
set(nlohmann_only ${CMAKE_BINARY_DIR}/deps-include)
file(MAKE_DIRECTORY ${nlohmann_only})
file(CREATE_LINK /usr/include/nlohmann ${nlohmann_only}/nlohmann SYMBOLIC)
add_library(nlohmann_json INTERFACE)
target_include_directories(nlohmann_json SYSTEM INTERFACE ${nlohmann_only})
add_library(nlohmann_json::nlohmann_json ALIAS nlohmann_json)

if(KAVRI_BUILD_TESTS)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(gtest_force_shared_crt ON CACHE BOOL "" FORCE)
  add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
endif()
