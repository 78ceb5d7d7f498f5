# The main panel's level backgrounds, one full-screen picture per level, drawn as SVG:
#   content/ui/scenebg/scenebg_<N>.svg  ->  UIPanel/MainPanel/Images/scenebg_<N>.png
# N is the level's LevelID + 1 (its position in GameConfig::LevelNames, from 1); the panels load
# them as sprites by that path, without extension. Each is rendered by rsvg-convert at its own size
# (720 x 1280, one picture pixel per reference pixel of the canvas); one that does not render fails
# the build. Any scenebg_*.svg added to the folder is picked up without editing this.

find_program(CADENZO_RSVG_CONVERT rsvg-convert)
if(NOT CADENZO_RSVG_CONVERT OR NOT EXISTS ${CADENZO_RSVG_CONVERT})
  message(FATAL_ERROR "rsvg-convert not found (CADENZO_RSVG_CONVERT=${CADENZO_RSVG_CONVERT}): the level "
                      "backgrounds are rendered with it (package librsvg2-bin, installed by scripts/install-deps)")
endif()

set(scenebg_outputs "")
file(GLOB scenebg_svgs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/ui/scenebg/scenebg_*.svg)
list(SORT scenebg_svgs)
foreach(svg ${scenebg_svgs})
  get_filename_component(name "${svg}" NAME_WE)
  set(png "${CADENZO_RESOURCES_DIR}/UIPanel/MainPanel/Images/${name}.png")
  add_custom_command(
    OUTPUT "${png}"
    COMMAND ${CMAKE_COMMAND} -E make_directory "${CADENZO_RESOURCES_DIR}/UIPanel/MainPanel/Images"
    COMMAND ${CADENZO_RSVG_CONVERT} --dpi-x=96 --dpi-y=96 --format=png "--output=${png}.tmp" "${svg}"
    COMMAND ${CMAKE_COMMAND} -E rename "${png}.tmp" "${png}"
    DEPENDS "${svg}"
    COMMENT "Rendering level background ${name}"
    VERBATIM)
  list(APPEND scenebg_outputs "${png}")
endforeach()

add_custom_target(cadenzo_scenebg DEPENDS ${scenebg_outputs})
add_dependencies(cadenzo_resources cadenzo_scenebg)
