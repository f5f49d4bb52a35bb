# Warning and sanitizer flags for our own targets only, through one INTERFACE target.
add_library(vantrel_flags INTERFACE)
target_compile_options(vantrel_flags INTERFACE -Wall -Wextra -Werror)
target_include_directories(vantrel_flags INTERFACE ${PROJECT_SOURCE_DIR})

if(VANTREL_SANITIZE)
  target_compile_options(vantrel_flags INTERFACE
    -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  target_link_options(vantrel_flags INTERFACE -fsanitize=address,undefined)
endif()
if(VANTREL_TSAN)
  target_compile_options(vantrel_flags INTERFACE -fsanitize=thread -fno-omit-frame-pointer)
  target_link_options(vantrel_flags INTERFACE -fsanitize=thread)
endif()
