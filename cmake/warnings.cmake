# Every target of the project's own code is built with these warnings, and a
# warning fails the build: a warning left in one commit hides the next one.
# KAVRI_WERROR=OFF lets a compiler newer than the ones the project is built
# with (g++ 12, mingw-w64 g++ 12, clang 16) report its new warnings without
# stopping the build.
option(KAVRI_WERROR "Turn the warnings of the project's own code into errors" ON)
function(kavri_set_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Werror=return-type)
  if(KAVRI_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()
