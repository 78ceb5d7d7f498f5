# Level content, generated at build time by level_gen (tools/level_gen) into the resources folder:
#   content/levels/<Level>.chart   -> scenes/<Level>.scene.json, Levels/<Level>.level.json
#   content/levels/Templates.txt   -> the tails, landing effect and skins (*.template.json) and the
#                                     tail textures (*.png) every level shares
# and, while content/scenes/ brings no scene list of its own, SceneList.json listing the levels and
# then the hand-written scenes of content/scenes/ (cmake/scripts/AddScenesToList.cmake).
# Everything is rebuilt when a chart, the templates file or the generator (which links the engine
# and so follows its component registry) changes.

set(levels_dir ${CMAKE_CURRENT_SOURCE_DIR}/levels)
set(levels_templates ${levels_dir}/Templates.txt)
file(GLOB levels_charts CONFIGURE_DEPENDS ${levels_dir}/*.chart)
list(SORT levels_charts)

set(levels_outputs "")
set(levels_args "")
foreach(chart ${levels_charts})
  get_filename_component(level ${chart} NAME_WE)
  list(APPEND levels_outputs ${CADENZO_RESOURCES_DIR}/scenes/${level}.scene.json
                             ${CADENZO_RESOURCES_DIR}/Levels/${level}.level.json)
  list(APPEND levels_args --chart ${chart})
endforeach()

if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/scenes/SceneList.json)
  message(STATUS "Levels: content/scenes/SceneList.json is the scene list; it must list each level "
                 "(\"scenes/<Level>\")")
else()
  list(APPEND levels_outputs ${CADENZO_RESOURCES_DIR}/SceneList.json)
  list(APPEND levels_args --scene-list)
  file(GLOB levels_hand_scenes CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/scenes/*.scene.json)
  list(SORT levels_hand_scenes)
  string(REPLACE ";" "|" levels_hand_list "${levels_hand_scenes}")
  set(levels_add_scenes COMMAND ${CMAKE_COMMAND} -DLIST=${CADENZO_RESOURCES_DIR}/SceneList.json
      "-DSCENES=${levels_hand_list}" -P ${PROJECT_SOURCE_DIR}/cmake/scripts/AddScenesToList.cmake)
endif()

set(levels_stamp ${CMAKE_CURRENT_BINARY_DIR}/levels.stamp)
add_custom_command(
  OUTPUT ${levels_outputs} ${levels_stamp}
  COMMAND $<TARGET_FILE:level_gen> --templates ${levels_templates} ${levels_args}
          --out ${CADENZO_RESOURCES_DIR} --stamp ${levels_stamp}
  ${levels_add_scenes}
  DEPENDS level_gen ${levels_templates} ${levels_charts} ${levels_hand_scenes}
  COMMENT "Generating levels and their templates"
  VERBATIM)

add_custom_target(cadenzo_levels DEPENDS ${levels_outputs} ${levels_stamp})
add_dependencies(cadenzo_resources cadenzo_levels)
