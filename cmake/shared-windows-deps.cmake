# Run as a build step (cmake -P) by every Windows build: brings the one
# build of ICU and brotli in build-win-deps/build/ up to date (configured
# once, optimised, with the same toolchain). Windows builds running side by
# side wait for each other here, so the libraries are compiled once and the
# others find them current.
#   cmake -DSOURCES=<fetched sources> -DDEPS_BUILD=<folder> -DTOOLCHAIN=<file> -P shared-windows-deps.cmake
file(MAKE_DIRECTORY ${DEPS_BUILD})
file(LOCK ${DEPS_BUILD}/build.lock TIMEOUT 3600)
if(NOT EXISTS ${DEPS_BUILD}/build.ninja)
  execute_process(COMMAND ${CMAKE_COMMAND} -S ${CMAKE_CURRENT_LIST_DIR}/windows-deps -B ${DEPS_BUILD} -G Ninja
                          -DCMAKE_TOOLCHAIN_FILE=${TOOLCHAIN} -DCMAKE_BUILD_TYPE=Release
                          -DKAVRI_WINDOWS_SOURCES=${SOURCES}
                  OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
endif()
execute_process(COMMAND ${CMAKE_COMMAND} --build ${DEPS_BUILD} COMMAND_ERROR_IS_FATAL ANY)
