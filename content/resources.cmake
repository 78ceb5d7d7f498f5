# Copies the hand-written data files of content/ into the resources folder:
#   content/templates/<path>  ->  resources/<path>          templates ("UIPanel/TipsPanel.template.json")
#   content/text/<path>       ->  resources/<path>          text assets ("Texts/Intro.txt")
#   content/scenes/<path>     ->  resources/scenes/<path>   scenes ("scenes/Main.scene.json")
#   content/scenes/SceneList.json -> resources/SceneList.json   the built-in scene list
# One copy rule per file, so a changed source file is copied again on the next build and an
# unchanged one is left alone. Adding a file is picked up without editing this (the globs are
# re-checked at build time).

set(cadenzo_data_outputs "")

function(cadenzo_copy_content_folder source_dir dest_prefix)
  file(GLOB_RECURSE files CONFIGURE_DEPENDS LIST_DIRECTORIES false ${source_dir}/*)
  foreach(src ${files})
    file(RELATIVE_PATH rel ${source_dir} ${src})
    get_filename_component(leaf ${rel} NAME)
    if(leaf MATCHES "^\\.")  # editor and OS droppings (.DS_Store, .swp)
      continue()
    endif()
    if(dest_prefix STREQUAL "scenes/" AND rel STREQUAL "SceneList.json")
      set(dst ${CADENZO_RESOURCES_DIR}/SceneList.json)
    else()
      set(dst ${CADENZO_RESOURCES_DIR}/${dest_prefix}${rel})
    endif()
    file(RELATIVE_PATH shown ${CADENZO_RESOURCES_DIR} ${dst})
    add_custom_command(
      OUTPUT ${dst}
      COMMAND ${CMAKE_COMMAND} -E copy ${src} ${dst}
      DEPENDS ${src}
      COMMENT "Resource ${shown}"
      VERBATIM)
    list(APPEND cadenzo_data_outputs ${dst})
  endforeach()
  set(cadenzo_data_outputs ${cadenzo_data_outputs} PARENT_SCOPE)
endfunction()

cadenzo_copy_content_folder(${CMAKE_CURRENT_SOURCE_DIR}/templates "")
cadenzo_copy_content_folder(${CMAKE_CURRENT_SOURCE_DIR}/text "")
cadenzo_copy_content_folder(${CMAKE_CURRENT_SOURCE_DIR}/scenes "scenes/")

add_custom_target(cadenzo_resources_data DEPENDS ${cadenzo_data_outputs})
add_dependencies(cadenzo_resources cadenzo_resources_data)
