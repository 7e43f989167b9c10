# The Windows build's tests: the portable suites that need no POSIX system to
# make their fixtures, and tests/windows/ for the Windows layer itself. They
# run under wine (the toolchain file makes it CTest's emulator).
set(gtest_force_shared_crt OFF CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
add_subdirectory(${ZELK_GOOGLETEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
include(GoogleTest)

add_library(zelk_windows_test_support STATIC
  support/temp_dir.cpp support/board_records.cpp support/environment_variable.cpp support/picture.cpp support/screen_watch.cpp config/config_test_support.cpp)
target_include_directories(zelk_windows_test_support PUBLIC
  ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/src ${CMAKE_SOURCE_DIR})
target_link_libraries(zelk_windows_test_support PUBLIC zelk_run gtest)
target_compile_definitions(zelk_windows_test_support PUBLIC
  ZELK_BINARY="$<TARGET_FILE:zelk>"
  ZELK_SOURCE_DIR="${CMAKE_SOURCE_DIR}")

set(portable_tests
  window/console_cells_test.cpp window/console_key_events_test.cpp
  window/framed_screen_test.cpp window/key_decoder_hostile_test.cpp window/key_table_test.cpp
  window/terminal_cp437_test.cpp window/text_window_test.cpp window/window_text_test.cpp
  config/color_editor_test.cpp config/field_editors_test.cpp config/full_path_check_test.cpp
  config/read_line_test.cpp
  bulletin/ansi_layout_test.cpp bulletin/ascii_layout_test.cpp
  dos/clock_test.cpp dos/text_output_buffer_test.cpp
  run/day_outlook_test.cpp)
file(GLOB windows_tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/windows/*.cpp)
add_executable(test_windows ${portable_tests} ${windows_tests})
target_link_libraries(test_windows PRIVATE zelk_windows_test_support gtest_main)
target_link_options(test_windows PRIVATE -static)
add_dependencies(test_windows zelk)
# Temporary folders in the Unix /tmp, which wine shows as \tmp on the
# current drive: the system's own (C:\users\...\Temp) makes board paths
# longer than a stored path takes.
gtest_discover_tests(test_windows DISCOVERY_TIMEOUT 120 PROPERTIES TIMEOUT 300 ENVIRONMENT "TMPDIR=/tmp")
