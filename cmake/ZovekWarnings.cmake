# Warnings for every target of the project; the build stays free of them.
function(zovek_warnings target)
  target_compile_options(${target} PRIVATE
    -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wsign-conversion
    -Wcast-qual -Wformat=2 -Wundef -Wnon-virtual-dtor -Wold-style-cast
    -Wimplicit-fallthrough -Wmissing-declarations)
  if(ZOVEK_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()
