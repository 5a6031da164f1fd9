# One place for the warning set every target of ours uses. The test build turns warnings into
# errors (scripts/test sets CAIRNFALL_WERROR); a player's build never fails on a new compiler's
# new warning.
option(CAIRNFALL_WERROR "Treat compiler warnings as errors" OFF)
function(cairnfall_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wno-unused-parameter $<$<CXX_COMPILER_ID:GNU>:-Wshadow=local>
    $<$<BOOL:${CAIRNFALL_WERROR}>:-Werror>)
endfunction()
