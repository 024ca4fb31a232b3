# The page is built with npm into this build folder, then every file of the
# output is brotli-compressed by tools/embed_page into a generated C++ table
# that the program compiles in. Both steps need Node alone, so any backend's
# build (and the page preset, which builds nothing else) can make the table.
# Any change under page/ rebuilds it. Builds of the program reach this
# through cmake/shared-page.cmake.
set(KAVRI_PAGE_DIR ${PROJECT_SOURCE_DIR}/page)
file(GLOB_RECURSE KAVRI_PAGE_INPUTS CONFIGURE_DEPENDS
  ${KAVRI_PAGE_DIR}/src/* ${KAVRI_PAGE_DIR}/static/*)
list(APPEND KAVRI_PAGE_INPUTS
  ${KAVRI_PAGE_DIR}/package.json ${KAVRI_PAGE_DIR}/package-lock.json
  ${KAVRI_PAGE_DIR}/svelte.config.js ${KAVRI_PAGE_DIR}/vite.config.ts)
list(FILTER KAVRI_PAGE_INPUTS EXCLUDE REGEX "\\.spec\\.ts$")

set(KAVRI_PAGE_OUT ${CMAKE_BINARY_DIR}/page)
set(KAVRI_PAGE_TABLE_BUILT ${CMAKE_BINARY_DIR}/generated/page_assets_data.cpp)
set(KAVRI_PAGE_EMBEDDER ${PROJECT_SOURCE_DIR}/tools/embed_page/embed_page.mjs)
find_program(NODE node REQUIRED)
find_program(NPM npm REQUIRED)
add_custom_command(
  OUTPUT ${KAVRI_PAGE_TABLE_BUILT}
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${KAVRI_PAGE_OUT}
  COMMAND ${CMAKE_COMMAND} -E env KAVRI_PAGE_OUT=${KAVRI_PAGE_OUT} ${NPM} run --silent build
  COMMAND ${NODE} ${KAVRI_PAGE_EMBEDDER} ${KAVRI_PAGE_OUT} ${KAVRI_PAGE_TABLE_BUILT}
  DEPENDS ${KAVRI_PAGE_INPUTS} ${KAVRI_PAGE_EMBEDDER}
  WORKING_DIRECTORY ${KAVRI_PAGE_DIR}
  COMMENT "Building the page and embedding it"
  VERBATIM)
add_custom_target(kavri_page_table ALL DEPENDS ${KAVRI_PAGE_TABLE_BUILT})
