# One static library per folder; its sources are every .cpp/.h in the folder, so adding a
# unit needs no edit here.
function(velmora_library name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB _src CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  if(NOT _src)
    # A folder whose first unit is still to come.
    file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/${name}_empty.cpp "")
    set(_src ${CMAKE_CURRENT_BINARY_DIR}/${name}_empty.cpp)
  endif()
  add_library(${name} STATIC ${_src})
  target_include_directories(${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  target_precompile_headers(${name} PRIVATE <QtCore/QString> <QtCore/QByteArray> <QtCore/QList>
    <QtCore/QStringList> <QtCore/QDateTime> <QtCore/QFile> <QtCore/QDir> <functional> <memory> <vector>)
endfunction()

# One GoogleTest executable per library: tests/<folder>/*.cpp and tests/integration/<folder>/*.cpp.
#   GUI          a QApplication program (platform/gui linked): offscreen with a 1920 x 1080 screen
#                at 96 dpi and every animation finished at once.
#   ENVIRONMENT  variables for every test of the binary (LANG=C comes first and may be overridden).
#   LOCALE       gtest filter of the locale-sensitive tests: labelled "locale" and run a second
#                time under de_DE.UTF-8; every other test runs once.
#   XVFB, SCREENS  gtest filters; each runs as one test of its own under Xvfb on the xcb
#                platform, labelled "xvfb" or "screens", and is left out of the offscreen tests.
function(velmora_test name)
  cmake_parse_arguments(ARG "GUI" "TIMEOUT" "DEPS;LABELS;ENVIRONMENT;LOCALE;XVFB;SCREENS;APART" ${ARGN})
  # The library's tests against real servers live in tests/integration/<folder>, in the same program.
  get_filename_component(_folder ${CMAKE_CURRENT_SOURCE_DIR} NAME)
  set(_peer ${PROJECT_SOURCE_DIR}/tests/integration/${_folder})
  file(GLOB _src CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h ${_peer}/*.cpp
       ${_peer}/*.h)
  add_executable(${name} ${_src} ${PROJECT_SOURCE_DIR}/tests/support/TestMain.cpp)
  target_include_directories(${name} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gmock velmora_testsupport)
  target_compile_definitions(${name} PRIVATE
    VELMORA_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    VELMORA_TEST_DATA_DIR="${CMAKE_CURRENT_SOURCE_DIR}/data"
    VELMORA_BIN_DIR="${CMAKE_RUNTIME_OUTPUT_DIRECTORY}")
  target_precompile_headers(${name} PRIVATE <gtest/gtest.h> <QtCore/QString> <QtCore/QByteArray>)
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 120)
  endif()
  set(_env LANG=C ${ARG_ENVIRONMENT})
  if(ARG_GUI)
    target_compile_definitions(${name} PRIVATE VELMORA_TEST_GUI)
    target_link_libraries(${name} PRIVATE velmora_platform_gui Qt6::Test)
    list(APPEND _env "QT_QPA_PLATFORM=offscreen:configfile=${PROJECT_SOURCE_DIR}/tests/support/offscreen-screen.json")
    list(APPEND _env "LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/support/lsan-gui.supp")
  endif()
  # LANG alone decides the locale of a test.
  set(_props TIMEOUT ${ARG_TIMEOUT} ENVIRONMENT_MODIFICATION "LC_ALL=unset:")

  # Tests that run under Xvfb or once per locale are kept out of the plain run, and so are those
  # (APART) that the caller registers with an add_test of its own.
  set(_apart ${ARG_XVFB} ${ARG_SCREENS} ${ARG_LOCALE} ${ARG_APART})
  list(JOIN _apart ":" _apart)
  set(_plain "*")
  if(_apart)
    set(_plain "-${_apart}")
  endif()
  list(JOIN ARG_LOCALE ":" _locale)
  # List-valued properties (environment, labels) do not survive gtest_discover_tests'
  # PROPERTIES; a CTest include read after the discovered tests sets them.
  set(_script "")
  gtest_discover_tests(${name}
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
    DISCOVERY_TIMEOUT 60
    TEST_FILTER "${_plain}"
    TEST_LIST ${name}_TESTS
    PROPERTIES ${_props})
  string(APPEND _script "foreach(_t IN LISTS ${name}_TESTS)\n"
    "  set_tests_properties(\"\${_t}\" PROPERTIES ENVIRONMENT [==[${_env}]==] LABELS [==[${ARG_LABELS}]==])\n"
    "endforeach()\n")
  if(ARG_LOCALE)
    set(_localeLabels ${ARG_LABELS} locale)
    foreach(_lang C de_DE.UTF-8)
      string(MAKE_C_IDENTIFIER "${_lang}" _langId)
      set(_suffix "")
      if(NOT _lang STREQUAL "C")
        set(_suffix "@${_lang}")
      endif()
      gtest_discover_tests(${name}
        WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
        DISCOVERY_TIMEOUT 60
        TEST_FILTER "${_locale}"
        TEST_SUFFIX "${_suffix}"
        TEST_LIST ${name}_${_langId}_TESTS
        PROPERTIES ${_props})
      string(APPEND _script "foreach(_t IN LISTS ${name}_${_langId}_TESTS)\n"
        "  set_tests_properties(\"\${_t}\" PROPERTIES ENVIRONMENT [==[${_env};LANG=${_lang}]==] "
        "LABELS [==[${_localeLabels}]==])\n"
        "endforeach()\n")
    endforeach()
  endif()
  file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/${name}_properties.cmake "${_script}")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${CMAKE_CURRENT_BINARY_DIR}/${name}_properties.cmake)

  foreach(_kind XVFB SCREENS)
    string(TOLOWER ${_kind} _label)
    foreach(_filter IN LISTS ARG_${_kind})
      string(REGEX REPLACE "[^A-Za-z0-9_]+" "_" _id "${_filter}")
      string(REGEX REPLACE "_+$" "" _id "${_id}")
      add_test(NAME ${name}.${_label}.${_id}
        COMMAND xvfb-run -a -s "-screen 0 1920x1080x24 -dpi 96" $<TARGET_FILE:${name}> --gtest_filter=${_filter}
        WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
      set(_ownLabels ${ARG_LABELS} ${_label})
      set_tests_properties(${name}.${_label}.${_id} PROPERTIES ${_props} LABELS "${_ownLabels}"
        ENVIRONMENT "${_env};QT_QPA_PLATFORM=xcb")
    endforeach()
  endforeach()
endfunction()
