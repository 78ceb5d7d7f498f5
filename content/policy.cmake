# The policy texts of the development content server: content/protocol/*.txt -> <content tree>/protocol/,
# where the notice's links and the connectivity check ask for them ("/protocol/tos.txt") when the game
# runs with --policy-url pointing at the development server (scripts/play does).
file(GLOB policy_texts CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/protocol/*.txt)
set(policy_outputs "")
foreach(src ${policy_texts})
  get_filename_component(leaf ${src} NAME)
  set(dst ${CADENZO_CONTENT_TREE}/protocol/${leaf})
  add_custom_command(OUTPUT ${dst} COMMAND ${CMAKE_COMMAND} -E copy ${src} ${dst} DEPENDS ${src}
                     COMMENT "Content tree protocol/${leaf}" VERBATIM)
  list(APPEND policy_outputs ${dst})
endforeach()
add_custom_target(cadenzo_policy_texts DEPENDS ${policy_outputs})
add_dependencies(cadenzo_resources cadenzo_policy_texts)
