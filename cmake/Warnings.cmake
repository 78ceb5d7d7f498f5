# Warning flags shared by every project target (never applied to system headers).
add_library(cadenzo_warnings INTERFACE)
target_compile_options(cadenzo_warnings INTERFACE -Wall -Wextra -Wno-unused-parameter)
if(CADENZO_WERROR)
  target_compile_options(cadenzo_warnings INTERFACE -Werror)
endif()
