# The libraries of the Windows build. Debian has no mingw packages of ICU or
# brotli, so their sources (tools/fetch-windows-sources) are compiled as
# static libraries by a project of their own (cmake/windows-deps/), once for
# every Windows build folder, in build-win-deps/build/; nlohmann-json is
# header-only and GoogleTest is built from Debian's own source package.
set(KAVRI_WINDOWS_SOURCES ${PROJECT_SOURCE_DIR}/build-win-deps/src CACHE PATH
    "Where tools/fetch-windows-sources unpacked ICU and brotli")
if(NOT EXISTS ${KAVRI_WINDOWS_SOURCES}/icu/source/common/uchar.cpp
   OR NOT EXISTS ${KAVRI_WINDOWS_SOURCES}/brotli/c/dec/decode.c)
  message(FATAL_ERROR "ICU and brotli sources are missing in ${KAVRI_WINDOWS_SOURCES}: "
                      "run tools/fetch-windows-sources ${KAVRI_WINDOWS_SOURCES} (tools/build-windows does)")
endif()
set(deps_build ${PROJECT_SOURCE_DIR}/build-win-deps/build)
add_custom_target(kavri_windows_deps
  COMMAND ${CMAKE_COMMAND} -DSOURCES=${KAVRI_WINDOWS_SOURCES} -DDEPS_BUILD=${deps_build}
          -DTOOLCHAIN=${CMAKE_CURRENT_LIST_DIR}/toolchain-mingw64.cmake
          -P ${CMAKE_CURRENT_LIST_DIR}/shared-windows-deps.cmake
  BYPRODUCTS ${deps_build}/libkavri_icu_uc.a ${deps_build}/libkavri_brotli.a
  COMMENT "Bringing ICU and brotli in build-win-deps/ up to date"
  VERBATIM)

add_library(kavri_icu_uc STATIC IMPORTED GLOBAL)
set_target_properties(kavri_icu_uc PROPERTIES IMPORTED_LOCATION ${deps_build}/libkavri_icu_uc.a
  INTERFACE_COMPILE_DEFINITIONS U_STATIC_IMPLEMENTATION
  INTERFACE_SYSTEM_INCLUDE_DIRECTORIES ${KAVRI_WINDOWS_SOURCES}/icu/source/common
  INTERFACE_INCLUDE_DIRECTORIES ${KAVRI_WINDOWS_SOURCES}/icu/source/common)
add_dependencies(kavri_icu_uc kavri_windows_deps)
add_library(ICU::uc ALIAS kavri_icu_uc)

add_library(kavri_brotli STATIC IMPORTED GLOBAL)
set_target_properties(kavri_brotli PROPERTIES IMPORTED_LOCATION ${deps_build}/libkavri_brotli.a
  INTERFACE_SYSTEM_INCLUDE_DIRECTORIES ${KAVRI_WINDOWS_SOURCES}/brotli/c/include
  INTERFACE_INCLUDE_DIRECTORIES ${KAVRI_WINDOWS_SOURCES}/brotli/c/include)
add_dependencies(kavri_brotli kavri_windows_deps)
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
