# The development promotion server's files, in the content tree below promotion/ (the game's default
# promotion address is the content server's "/promotion/"):
#   content/promotion/GameAndroid.xml    -> <content tree>/promotion/V2/GameAndroid.xml   the list
#   content/promotion/art/<name>.svg     -> <content tree>/promotion/V2/art/<name>.png   its pictures
#   content/promotion/art/<name>.gif     -> <content tree>/promotion/V2/art/<name>.gif   its animations
#                                           (drawn by art/draw_gifs.py)
find_program(CADENZO_RSVG_CONVERT rsvg-convert)
set(promo_tree ${CADENZO_CONTENT_TREE}/promotion/V2)
set(promo_outputs ${promo_tree}/GameAndroid.xml)
add_custom_command(OUTPUT ${promo_tree}/GameAndroid.xml
                   COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_CURRENT_SOURCE_DIR}/promotion/GameAndroid.xml
                           ${promo_tree}/GameAndroid.xml
                   DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/promotion/GameAndroid.xml
                   COMMENT "Content tree promotion/V2/GameAndroid.xml" VERBATIM)
file(GLOB promo_svgs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/promotion/art/*.svg)
foreach(svg ${promo_svgs})
  get_filename_component(name ${svg} NAME_WE)
  set(png ${promo_tree}/art/${name}.png)
  add_custom_command(OUTPUT ${png}
                     COMMAND ${CMAKE_COMMAND} -E make_directory ${promo_tree}/art
                     COMMAND ${CADENZO_RSVG_CONVERT} ${svg} -o ${png}
                     DEPENDS ${svg} COMMENT "Content tree promotion/V2/art/${name}.png" VERBATIM)
  list(APPEND promo_outputs ${png})
endforeach()
file(GLOB promo_gifs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/promotion/art/*.gif)
foreach(gif ${promo_gifs})
  get_filename_component(leaf ${gif} NAME)
  add_custom_command(OUTPUT ${promo_tree}/art/${leaf}
                     COMMAND ${CMAKE_COMMAND} -E copy ${gif} ${promo_tree}/art/${leaf}
                     DEPENDS ${gif} COMMENT "Content tree promotion/V2/art/${leaf}" VERBATIM)
  list(APPEND promo_outputs ${promo_tree}/art/${leaf})
endforeach()
add_custom_target(cadenzo_promotion_files DEPENDS ${promo_outputs})
add_dependencies(cadenzo_resources cadenzo_promotion_files)
