# Warnings are errors in every build; sanitizers where asked for.
function(kovax_target_defaults target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Werror)
  if(NOT WIN32)
    # Native shared libraries export only what is marked, as the .def does on Windows.
    set_target_properties(${target} PROPERTIES CXX_VISIBILITY_PRESET hidden C_VISIBILITY_PRESET hidden
                                               VISIBILITY_INLINES_HIDDEN ON)
  endif()
endfunction()

if(KOVAX_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()
