# The Windows build's tests: the portable files of every suite, and
# tests/windows/ for the Windows layer itself. They run under wine (the
# toolchain file names it), in a wine prefix of this build's own.
set(gtest_force_shared_crt OFF CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
add_subdirectory(${ZELK_GOOGLETEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
include(GoogleTest)

# A test file, or a helper of the tests, that needs no POSIX system to make
# its fixtures says so in a line of its own that begins "// Portable:"; it is
# then built into the Windows test program as well. A file that gains or
# loses the line is seen at the next build.
function(zelk_portable_files out)
  set(found)
  foreach(file ${ARGN})
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${file})
    file(STRINGS ${file} marker REGEX "^// Portable:" LIMIT_COUNT 1)
    if(marker)
      list(APPEND found ${file})
    endif()
  endforeach()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

file(GLOB support_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/support/*.cpp)
zelk_portable_files(portable_support ${support_sources})
set(suite_sources)
foreach(suite dos window config bulletin run)
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${suite}/*.cpp)
  list(APPEND suite_sources ${sources})
endforeach()
zelk_portable_files(portable_tests ${suite_sources})
file(GLOB windows_tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/windows/*.cpp)

add_library(zelk_windows_test_support STATIC ${portable_support})
target_include_directories(zelk_windows_test_support PUBLIC
  ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/src ${CMAKE_SOURCE_DIR})
target_link_libraries(zelk_windows_test_support PUBLIC zelk_run gtest)
target_compile_definitions(zelk_windows_test_support PUBLIC
  ZELK_BINARY="$<TARGET_FILE:zelk>"
  ZELK_SOURCE_DIR="${CMAKE_SOURCE_DIR}")

add_executable(test_windows ${portable_tests} ${windows_tests})
target_link_libraries(test_windows PRIVATE zelk_windows_test_support gtest_main)
target_link_options(test_windows PRIVATE -static)
add_dependencies(test_windows zelk)

# Wine keeps its state in a prefix, ~/.wine unless WINEPREFIX says where:
# the discovery of the tests at build time and their runs use the one that
# WINEPREFIX names, else one in this build's folder, made at the first run.
if(ZELK_WINE)
  set(zelk_wine_prefix ${CMAKE_BINARY_DIR}/wine-prefix)
  configure_file(${CMAKE_CURRENT_SOURCE_DIR}/wine-run.in ${CMAKE_BINARY_DIR}/wine-run @ONLY
                 FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                                  WORLD_READ WORLD_EXECUTE)
  set_target_properties(test_windows PROPERTIES CROSSCOMPILING_EMULATOR ${CMAKE_BINARY_DIR}/wine-run)
endif()
# Temporary folders in the Unix /tmp, which wine shows as \tmp on the
# current drive: the system's own (C:\users\...\Temp) makes board paths
# longer than a stored path takes.
gtest_discover_tests(test_windows DISCOVERY_TIMEOUT 120
                     PROPERTIES TIMEOUT 300 ENVIRONMENT "TMPDIR=/tmp")
zelk_label_tests(test_windows "windows;unit")
