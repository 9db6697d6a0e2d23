# slm_add_library(<target> <dir> [QT] [DEPS <targets...>])
# A static library made of every .cpp under <dir> (globbed, so new files need no CMake edit).
# QT turns on moc and rcc (and picks up *.qrc files).
function(slm_add_library target dir)
  cmake_parse_arguments(ARG "QT" "" "DEPS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${dir}/*.cpp)
  file(GLOB_RECURSE headers CONFIGURE_DEPENDS ${dir}/*.h)
  if(sources)
    if(ARG_QT)
      file(GLOB_RECURSE resources CONFIGURE_DEPENDS ${dir}/*.qrc)
      list(APPEND sources ${resources})
    endif()
    add_library(${target} STATIC ${sources} ${headers})
    target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${target} PUBLIC ${ARG_DEPS})
    if(ARG_QT)
      set_target_properties(${target} PROPERTIES AUTOMOC ON AUTORCC ON)
    endif()
  else()
    # Nothing to compile yet (or headers only).
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${target} INTERFACE ${ARG_DEPS})
  endif()
endfunction()

# slm_add_test(<target> <dir> [QT_MAIN | QT_CORE_MAIN] DEPS <targets...>)
# One GoogleTest executable made of every .cpp under <dir>; tests are registered with CTest.
# QT_MAIN runs the tests inside a QApplication (offscreen platform), QT_CORE_MAIN inside a
# QCoreApplication (event loop, no widgets); otherwise gtest_main.
function(slm_add_test target dir)
  cmake_parse_arguments(ARG "QT_MAIN;QT_CORE_MAIN" "" "DEPS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${dir}/*.cpp)
  if(NOT sources)
    return()
  endif()
  if(ARG_QT_MAIN)
    list(APPEND sources ${PROJECT_SOURCE_DIR}/tests/support/qt_test_main.cpp)
    set(main_lib "")
  elseif(ARG_QT_CORE_MAIN)
    list(APPEND sources ${PROJECT_SOURCE_DIR}/tests/support/qt_core_test_main.cpp)
    set(main_lib Qt6::Core)
  else()
    set(main_lib GTest::gtest_main)
  endif()
  add_executable(${target} ${sources})
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/tests)
  target_link_libraries(${target} PRIVATE ${ARG_DEPS} ${main_lib} GTest::gtest GTest::gmock)
  target_compile_definitions(${target} PRIVATE
    SLM_TEST_DATA_DIR="${PROJECT_SOURCE_DIR}/tests/data"
    SLM_BIN_DIR="${CMAKE_RUNTIME_OUTPUT_DIRECTORY}")
  gtest_discover_tests(${target} DISCOVERY_MODE PRE_TEST
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen;ASAN_OPTIONS=detect_leaks=1")
endfunction()
