# Level content, generated at build time by level_gen (tools/level_gen) from the charts:
#   content/levels/<Level>.chart   -> the level's scene and its summary (what the chart placed where)
#   content/levels/Templates.txt   -> the tails, landing effect and skins (*.template.json) and the
#                                     tail textures (*.png) every level shares
# Every chart is held to the level rules (tools/level_gen/ChartCheck.h) against its score in
# content/music and the game's level table; a broken rule fails the build, naming the level, bar and
# beat. The turns' distances from the lead voice's onsets are printed and written to
# levels/OnsetReport.json in the build folder.
#
# The first CADENZO_BUILT_IN_LEVELS levels of the game's play order (GameConfig::LevelNamesOrder)
# are built in: their scenes go to the resources folder (scenes/<Level>.scene.json, listed in
# SceneList.json, summaries in Levels/). Every other level is downloadable: level_gen writes it
# below build/levels/bundles/<level in lower case>/, the bundle step adds its music clip and packs
# it with tools/bundler into the content tree the development content server serves:
#   build/content-tree/Vellora/VelloraVersion.json         the version file, "bundleLength" per bundle
#   build/content-tree/Vellora/<resVersion>/<bundle>       the bundles (no extension, as the game asks)
# build/levels/LevelIndex.json lists every level built (built in or its bundle, its summary file).
# Scene names keep their spaces ("Love Story"); every path below is passed as one argument.

set(CADENZO_BUILT_IN_LEVELS 3 CACHE STRING "Levels of the play order built into the resources; the rest are bundles")
# The bundle folder on the content server: GameManager's resVersion (the download test checks they agree).
set(CADENZO_RES_VERSION 1.0.2 CACHE STRING "Folder of the level bundles below Vellora/ in the content tree")
set(CADENZO_LEVELS_DIR ${PROJECT_BINARY_DIR}/levels CACHE INTERNAL "")
set(CADENZO_CONTENT_TREE ${PROJECT_BINARY_DIR}/content-tree CACHE INTERNAL "")

set(levels_dir ${CMAKE_CURRENT_SOURCE_DIR}/levels)
set(levels_templates ${levels_dir}/Templates.txt)
file(GLOB levels_charts CONFIGURE_DEPENDS ${levels_dir}/*.chart)
file(GLOB levels_scores CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/music/*.score)
list(SORT levels_charts)

set(levels_args "")
foreach(chart ${levels_charts})
  list(APPEND levels_args --chart "${chart}")
endforeach()

set(levels_index ${CADENZO_LEVELS_DIR}/LevelIndex.json)
set(levels_report ${CADENZO_LEVELS_DIR}/OnsetReport.json)
set(levels_outputs ${levels_index} ${levels_report})
if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/scenes/SceneList.json)
  message(STATUS "Levels: content/scenes/SceneList.json is the scene list; it must list each built-in level "
                 "(\"scenes/<Level>\")")
else()
  list(APPEND levels_outputs ${CADENZO_RESOURCES_DIR}/SceneList.json)
  list(APPEND levels_args --scene-list)
endif()

set(levels_stamp ${CMAKE_CURRENT_BINARY_DIR}/levels.stamp)
add_custom_command(
  OUTPUT ${levels_outputs} ${levels_stamp}
  COMMAND $<TARGET_FILE:level_gen> --templates ${levels_templates} ${levels_args}
          --out ${CADENZO_RESOURCES_DIR} --built-in ${CADENZO_BUILT_IN_LEVELS} --bundles ${CADENZO_LEVELS_DIR}
          --check --scores ${CMAKE_CURRENT_SOURCE_DIR}/music --report ${levels_report} --stamp ${levels_stamp}
  DEPENDS level_gen ${levels_templates} ${levels_charts} ${levels_scores}
  COMMENT "Generating and checking levels and their templates"
  VERBATIM)

# The downloadable levels' bundles and the version file. Their music comes from the audio rules
# (audio.cmake); the scene refers to it by the same resource path inside the bundle.
set(bundles_stamp ${CMAKE_CURRENT_BINARY_DIR}/bundles.stamp)
set(bundles_version_file ${CADENZO_CONTENT_TREE}/Vellora/VelloraVersion.json)
add_custom_command(
  OUTPUT ${bundles_stamp} ${bundles_version_file}
  COMMAND ${CMAKE_COMMAND} -DINDEX=${levels_index} -DBUNDLER=$<TARGET_FILE:bundler>
          -DRESOURCES=${CADENZO_RESOURCES_DIR} -DLEVELS=${CADENZO_LEVELS_DIR}
          -DTREE=${CADENZO_CONTENT_TREE}/Vellora -DVERSION=${CADENZO_RES_VERSION} -DSTAMP=${bundles_stamp}
          -P ${levels_dir}/bundle_levels.cmake
  DEPENDS ${levels_stamp} ${levels_index} bundler ${audio_outputs} ${levels_dir}/bundle_levels.cmake
  COMMENT "Packing the downloadable levels into bundles"
  VERBATIM)

add_custom_target(cadenzo_levels DEPENDS ${levels_outputs} ${levels_stamp} ${bundles_stamp} ${bundles_version_file})
add_dependencies(cadenzo_levels cadenzo_audio)
add_dependencies(cadenzo_resources cadenzo_levels)
