# Embeds text files into a target as `const char* <symbol>()` functions, so that the
# libraries carry their data (component constants) and tests their reference tables,
# with no file path to find at run time in either build.
function(kovax_embed_text target)
  set(out_dir ${CMAKE_CURRENT_BINARY_DIR}/embedded)
  foreach(spec IN LISTS ARGN)
    string(REPLACE "=" ";" pair ${spec})
    list(GET pair 0 symbol)
    list(GET pair 1 file)
    get_filename_component(file ${file} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
    set(cpp ${out_dir}/${symbol}.cpp)
    add_custom_command(OUTPUT ${cpp}
      COMMAND ${CMAKE_COMMAND} -DIN=${file} -DOUT=${cpp} -DSYMBOL=${symbol}
              -P ${CMAKE_SOURCE_DIR}/cmake/KovaxEmbedFile.cmake
      DEPENDS ${file} ${CMAKE_SOURCE_DIR}/cmake/KovaxEmbedFile.cmake VERBATIM)
    target_sources(${target} PRIVATE ${cpp})
  endforeach()
endfunction()
