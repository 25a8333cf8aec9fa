# kav_layer(<folder> [DEPS <layer libraries>...])
#
# Builds the static library kav_<folder> from every .cpp in the folder and,
# when tests/unit/<folder> holds any *_test.cpp, one GoogleTest binary
# kav_<folder>_tests for them. Sources are globbed so that adding a module is
# adding its two files.
function(kav_layer folder)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${folder}/*.cpp)
  if(NOT srcs)
    return()
  endif()
  set(lib kav_${folder})
  add_library(${lib} STATIC ${srcs})
  target_include_directories(${lib} PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(${lib} PUBLIC kav_gmp ${ARG_DEPS})

  if(KAV_TESTS)
    file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/unit/${folder}/*_test.cpp)
    if(tests)
      set(bin kav_${folder}_tests)
      add_executable(${bin} ${tests})
      target_link_libraries(${bin} PRIVATE ${lib} GTest::gtest GTest::gtest_main)
      gtest_discover_tests(${bin} DISCOVERY_TIMEOUT 60
                           PROPERTIES ENVIRONMENT "KAV_SOURCE_DIR=${CMAKE_SOURCE_DIR}")
    endif()
  endif()
endfunction()
