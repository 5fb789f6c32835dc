# Build helpers shared by every folder.

# The headers of the precompiled headers: what most files include and what
# seldom changes (no header of ours, or every change would rebuild everything).
set(BRENVO_PCH_HEADERS
  <algorithm> <cmath> <functional> <map> <memory> <optional> <set> <stdexcept> <string> <vector>
  <QByteArray> <QCoreApplication> <QDate> <QDateTime> <QDir> <QFile> <QFileInfo> <QHash> <QList>
  <QMap> <QObject> <QPointer> <QRegularExpression> <QSaveFile> <QString> <QStringList> <QTimer>
  <QUrl> <QVariant>
  <QAction> <QApplication> <QCheckBox> <QComboBox> <QDialog> <QDialogButtonBox> <QFormLayout>
  <QGridLayout> <QGroupBox> <QHBoxLayout> <QHeaderView> <QKeyEvent> <QLabel> <QLineEdit> <QMenu>
  <QPlainTextEdit> <QPushButton> <QTabWidget> <QToolButton> <QVBoxLayout> <QWidget>)
set(BRENVO_TEST_PCH_HEADERS
  <gtest/gtest.h> <QTest> <QTemporaryDir> <QSignalSpy> <QProcess> <QBuffer> <QImage>)

# Two precompiled headers, one for the code and one for the tests, each made
# by an empty library and reused by the others (brenvo_use_pch): every target
# compiles with the same options and links Qt Widgets, so one header fits.
function(brenvo_precompiled_headers)
  if(NOT BRENVO_PCH)
    return()
  endif()
  set(empty ${CMAKE_BINARY_DIR}/brenvo_pch.cpp)
  file(WRITE ${empty} "// Only the precompiled header of the targets that reuse it.\n")
  add_library(brenvo_pch STATIC ${empty})
  target_link_libraries(brenvo_pch PUBLIC Qt6::Widgets)
  target_precompile_headers(brenvo_pch PRIVATE ${BRENVO_PCH_HEADERS})
  add_library(brenvo_test_pch STATIC ${empty})
  target_link_libraries(brenvo_test_pch PUBLIC Qt6::Widgets Qt6::Test GTest::gtest)
  target_precompile_headers(brenvo_test_pch PRIVATE ${BRENVO_PCH_HEADERS} ${BRENVO_TEST_PCH_HEADERS})
  set_target_properties(brenvo_pch brenvo_test_pch PROPERTIES AUTOMOC OFF)
endfunction()

# brenvo_use_pch(<target> [TEST])
function(brenvo_use_pch name)
  if(NOT BRENVO_PCH)
    return()
  endif()
  target_link_libraries(${name} PRIVATE Qt6::Widgets)
  if(ARGN STREQUAL "TEST")
    target_precompile_headers(${name} REUSE_FROM brenvo_test_pch)
  else()
    target_precompile_headers(${name} REUSE_FROM brenvo_pch)
  endif()
endfunction()

# Unity builds (BRENVO_UNITY): each target compiles its files in batches, so
# the Qt headers are parsed once a batch instead of once a file. A file whose
# file-local names clash with another file's is listed in
# cmake/unity_skip.cmake and compiled on its own.
include(${CMAKE_CURRENT_LIST_DIR}/unity_skip.cmake)
function(brenvo_unity name)
  if(NOT BRENVO_UNITY)
    return()
  endif()
  set_target_properties(${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 16)
  # A batch includes its files, so a type of a file's anonymous namespace used
  # as a base (a test fixture) would be reported as if it crossed files.
  target_compile_options(${name} PRIVATE -Wno-subobject-linkage)
  get_target_property(sources ${name} SOURCES)
  foreach(src ${sources})
    get_filename_component(abs ${src} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
    file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR} ${abs})
    if(rel IN_LIST BRENVO_UNITY_SKIP)
      set_source_files_properties(${src} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
    endif()
  endforeach()
endfunction()

# brenvo_library(<name> SOURCES ... [DEPS ...])
# One static library per src/ folder; includes are rooted at src/ so code
# writes #include "platform/db/connection.h".
function(brenvo_library name)
  cmake_parse_arguments(A "" "" "SOURCES;DEPS" ${ARGN})
  add_library(${name} STATIC ${A_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${A_DEPS})
  brenvo_use_pch(${name})
  brenvo_unity(${name})
endfunction()

# brenvo_program(<name> SOURCES ... [DEPS ...])
function(brenvo_program name)
  cmake_parse_arguments(A "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_link_libraries(${name} PRIVATE ${A_DEPS})
  brenvo_use_pch(${name})
  brenvo_unity(${name})
endfunction()

# brenvo_test(<name> SOURCES ... [DEPS ...] [DATABASE] [GUI] [LABELS ...])
# One GoogleTest binary per test area, run by CTest as one test.
#   DATABASE: the binary uses the database fixture; it needs the template
#             databases and runs a second time against the Firebird server
#             (label "server") when BRENVO_TEST_SERVER is set by scripts/test.
#   GUI:      Qt widgets on the offscreen platform.
function(brenvo_test name)
  cmake_parse_arguments(A "DATABASE;GUI" "TIMEOUT" "SOURCES;DEPS;LABELS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_link_libraries(${name} PRIVATE brenvo_test_support ${A_DEPS})
  brenvo_use_pch(${name} TEST)
  brenvo_unity(${name})
  if(NOT A_TIMEOUT)
    set(A_TIMEOUT 600)
  endif()
  set(env "BRENVO_TEST_TEMPLATES=${CMAKE_BINARY_DIR}/test-templates"
          "BRENVO_SOURCE_DIR=${PROJECT_SOURCE_DIR}"
          "QT_QPA_PLATFORM=offscreen")
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES ENVIRONMENT "${env}" TIMEOUT ${A_TIMEOUT}
                       LABELS "${A_LABELS}")
  if(A_DATABASE)
    set_tests_properties(${name} PROPERTIES FIXTURES_REQUIRED template_db)
    # Same binary against the server; scripts/test passes its address.
    add_test(NAME ${name}_server COMMAND ${name})
    set_tests_properties(${name}_server PROPERTIES
      ENVIRONMENT "${env};BRENVO_TEST_USE_SERVER=1"
      LABELS "server;${A_LABELS}" TIMEOUT ${A_TIMEOUT}
      FIXTURES_REQUIRED template_db)
  endif()
endfunction()

# brenvo_test_support(<name> SOURCES ... [DEPS ...])
# A fixture or reader that tests of several binaries share: a small library in
# tests/<area>/support/, named <area>_test_support; tests include its headers
# as "<area>/support/x.h" (includes are rooted at tests/ and src/).
function(brenvo_test_support name)
  cmake_parse_arguments(A "" "" "SOURCES;DEPS" ${ARGN})
  add_library(${name} STATIC ${A_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/tests)
  target_link_libraries(${name} PUBLIC brenvo_test_support ${A_DEPS})
  brenvo_use_pch(${name} TEST)
  brenvo_unity(${name})
endfunction()

# The Firebird root of our own: the system's plugins, messages and character
# sets, with a firebird.conf that selects SuperClassic so several programs on
# one machine can open one embedded database file.
function(brenvo_make_firebird_root dir)
  set(candidates /usr/lib/${CMAKE_LIBRARY_ARCHITECTURE}/firebird/3.0 /usr/lib/firebird/3.0)
  foreach(c ${candidates})
    if(EXISTS ${c}/plugins)
      set(sysroot ${c})
      break()
    endif()
  endforeach()
  if(NOT sysroot)
    message(FATAL_ERROR "No se encuentra la instalación de Firebird 3 (plugins)")
  endif()
  file(MAKE_DIRECTORY ${dir})
  foreach(item plugins intl UDF lib firebird.msg)
    if(EXISTS ${sysroot}/${item})
      file(CREATE_LINK ${sysroot}/${item} ${dir}/${item} SYMBOLIC)
    endif()
  endforeach()
  configure_file(${PROJECT_SOURCE_DIR}/resources/firebird/firebird.conf ${dir}/firebird.conf COPYONLY)
  configure_file(${PROJECT_SOURCE_DIR}/resources/firebird/plugins.conf ${dir}/plugins.conf COPYONLY)
  set(BRENVO_FIREBIRD_ROOT ${dir} PARENT_SCOPE)
  set(BRENVO_FIREBIRD_ROOT ${dir} CACHE INTERNAL "")
endfunction()
