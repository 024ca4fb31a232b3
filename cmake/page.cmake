# The page is built with npm into this build folder, then every file of the
# output is brotli-compressed into a generated C++ table that the program
# links. Any change under page/ rebuilds the table.
set(KAVRI_PAGE_DIR ${PROJECT_SOURCE_DIR}/page)
file(GLOB_RECURSE KAVRI_PAGE_INPUTS CONFIGURE_DEPENDS
  ${KAVRI_PAGE_DIR}/src/* ${KAVRI_PAGE_DIR}/static/*)
list(APPEND KAVRI_PAGE_INPUTS
  ${KAVRI_PAGE_DIR}/package.json ${KAVRI_PAGE_DIR}/package-lock.json
  ${KAVRI_PAGE_DIR}/svelte.config.js ${KAVRI_PAGE_DIR}/vite.config.ts)
list(FILTER KAVRI_PAGE_INPUTS EXCLUDE REGEX "\\.spec\\.ts$")

set(KAVRI_PAGE_OUT ${CMAKE_BINARY_DIR}/page)
set(KAVRI_PAGE_TABLE ${CMAKE_BINARY_DIR}/generated/page_assets_data.cpp)
find_program(NPM npm REQUIRED)
add_custom_command(
  OUTPUT ${KAVRI_PAGE_TABLE}
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${KAVRI_PAGE_OUT}
  COMMAND ${CMAKE_COMMAND} -E env KAVRI_PAGE_OUT=${KAVRI_PAGE_OUT} ${NPM} run --silent build
  COMMAND embed_page ${KAVRI_PAGE_OUT} ${KAVRI_PAGE_TABLE}
  DEPENDS ${KAVRI_PAGE_INPUTS} embed_page
  WORKING_DIRECTORY ${KAVRI_PAGE_DIR}
  COMMENT "Building the page and embedding it"
  VERBATIM)
add_library(kavri_page_assets STATIC ${KAVRI_PAGE_TABLE})
target_link_libraries(kavri_page_assets PUBLIC kavri::core)
