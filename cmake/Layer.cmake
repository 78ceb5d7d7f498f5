# cadenzo_layer(NAME DIR): a static library from every source file under DIR. Sources are globbed
# with CONFIGURE_DEPENDS, so adding a file needs no edit here; headers are included from the
# repository root ("engine/core/GameObject.h").
function(cadenzo_layer name dir)
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${dir}/*.cpp)
  add_library(${name} STATIC ${srcs})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE cadenzo_warnings)
endfunction()

# cadenzo_tests(NAME DIR LIBS...): one GoogleTest executable from DIR, each test registered with ctest.
function(cadenzo_tests name dir)
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${dir}/*.cpp)
  if(NOT srcs)
    return()
  endif()
  add_executable(${name} ${srcs})
  target_link_libraries(${name} PRIVATE ${ARGN} cadenzo_test_support GTest::gmock GTest::gtest_main cadenzo_warnings)
  gtest_discover_tests(${name} NO_PRETTY_VALUES DISCOVERY_TIMEOUT 60 PROPERTIES ENVIRONMENT "CADENZO_TEST=1")
endfunction()
