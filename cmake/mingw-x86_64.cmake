# Cross build of the Windows console program with Debian's mingw-w64:
#   cmake -S . -B out/windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-x86_64.cmake
# The -posix compilers, for std::thread in the tests.
set(ZELK_MINGW_TRIPLE x86_64-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-common.cmake)
