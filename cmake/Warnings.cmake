# One place for the warning set every target of ours uses.
function(cairnfall_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wno-unused-parameter $<$<CXX_COMPILER_ID:GNU>:-Wshadow=local>)
endfunction()
