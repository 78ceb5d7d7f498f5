# The UI kit, drawn as SVG and packed at build time into the resources folder:
#   content/ui/<Atlas>/<name>.svg  -> UI/<Atlas>.png           the atlas picture (atlas_packer)
#                                     UI/<Atlas>.atlas.json    its index: rects, nine-patch borders, pivots
#                                     UI/<Atlas>/<name>.sprite.json   what Resources::Load<Sprite>("UI/<Atlas>/<name>") reads
#   content/ui/palette.json        -> UI/Palette.json          the kit's colours and text sizes
# Each SVG is rendered by rsvg-convert at its own width and height (one picture pixel per reference
# pixel of the 720 x 1280 canvas); an SVG that does not render fails the build. The atlas is rebuilt
# when a source, a rendered picture or the packer changes.

find_program(CADENZO_RSVG_CONVERT rsvg-convert)
if(NOT CADENZO_RSVG_CONVERT OR NOT EXISTS ${CADENZO_RSVG_CONVERT})
  message(FATAL_ERROR "rsvg-convert not found (CADENZO_RSVG_CONVERT=${CADENZO_RSVG_CONVERT}): the UI kit's "
                      "SVG sources are rendered with it (package librsvg2-bin, installed by scripts/install-deps)")
endif()

set(ui_source_dir ${CMAKE_CURRENT_SOURCE_DIR}/ui)
set(ui_work_dir ${CMAKE_CURRENT_BINARY_DIR}/ui)
set(ui_outputs "")

file(GLOB ui_atlas_dirs LIST_DIRECTORIES true CONFIGURE_DEPENDS ${ui_source_dir}/*)
list(SORT ui_atlas_dirs)
foreach(atlas_dir ${ui_atlas_dirs})
  get_filename_component(atlas ${atlas_dir} NAME)
  # scenebg/ holds the main panel's full-screen backgrounds, pictures of their own (scenebg.cmake).
  if(NOT IS_DIRECTORY ${atlas_dir} OR atlas STREQUAL "scenebg")
    continue()
  endif()
  file(GLOB svgs CONFIGURE_DEPENDS ${atlas_dir}/*.svg)
  list(SORT svgs)
  if(NOT svgs)
    continue()
  endif()
  set(pngs "")
  set(atlas_outputs ${CADENZO_RESOURCES_DIR}/UI/${atlas}.png ${CADENZO_RESOURCES_DIR}/UI/${atlas}.atlas.json)
  foreach(svg ${svgs})
    get_filename_component(name ${svg} NAME_WE)
    set(png ${ui_work_dir}/${atlas}/${name}.png)
    add_custom_command(
      OUTPUT ${png}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${ui_work_dir}/${atlas}
      COMMAND ${CADENZO_RSVG_CONVERT} --dpi-x=96 --dpi-y=96 --format=png --output=${png} ${svg}
      DEPENDS ${svg}
      COMMENT "Rendering UI sprite ${atlas}/${name}"
      VERBATIM)
    list(APPEND pngs ${png})
    list(APPEND atlas_outputs ${CADENZO_RESOURCES_DIR}/UI/${atlas}/${name}.sprite.json)
  endforeach()
  add_custom_command(
    OUTPUT ${atlas_outputs}
    COMMAND $<TARGET_FILE:atlas_packer> --svg-dir ${atlas_dir} --png-dir ${ui_work_dir}/${atlas}
            --atlas UI/${atlas} --out ${CADENZO_RESOURCES_DIR}
    DEPENDS atlas_packer ${svgs} ${pngs}
    COMMENT "Packing UI atlas ${atlas}"
    VERBATIM)
  list(APPEND ui_outputs ${atlas_outputs})
endforeach()

set(ui_palette ${CADENZO_RESOURCES_DIR}/UI/Palette.json)
add_custom_command(
  OUTPUT ${ui_palette}
  COMMAND ${CMAKE_COMMAND} -E copy ${ui_source_dir}/palette.json ${ui_palette}
  DEPENDS ${ui_source_dir}/palette.json
  COMMENT "Resource UI/Palette.json"
  VERBATIM)
list(APPEND ui_outputs ${ui_palette})

add_custom_target(cadenzo_ui DEPENDS ${ui_outputs})
add_dependencies(cadenzo_resources cadenzo_ui)
