# Run as a build step (cmake -P) by every build of the program: brings the
# page preset's folder up to date and leaves its table there. Builds running
# side by side (Linux, sanitizers, Windows) wait for each other here, so the
# page is built once and the others find it current.
#   cmake -DSOURCE_DIR=<repository> -DPAGE_BUILD=<folder> -P shared-page.cmake
file(MAKE_DIRECTORY ${PAGE_BUILD})
file(LOCK ${PAGE_BUILD}/build.lock TIMEOUT 1200)
if(NOT EXISTS ${PAGE_BUILD}/build.ninja)
  execute_process(COMMAND ${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${PAGE_BUILD} -G Ninja -DKAVRI_PAGE_ONLY=ON
                  OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
endif()
execute_process(COMMAND ${CMAKE_COMMAND} --build ${PAGE_BUILD} COMMAND_ERROR_IS_FATAL ANY)
