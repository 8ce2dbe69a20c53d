# Cross-building for the board's ARM processor with Debian's armhf toolchain.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR arm)
set(CMAKE_C_COMPILER arm-linux-gnueabihf-gcc)
set(CMAKE_CXX_COMPILER arm-linux-gnueabihf-g++)

set(CMAKE_FIND_ROOT_PATH /usr/arm-linux-gnueabihf)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Static, so the board needs no matching libraries and the emulator no sysroot.
set(CMAKE_EXE_LINKER_FLAGS_INIT -static)
# The board's CPU, a Cortex-A9: the emulator refuses what it lacks (integer divide, VFPv4, ARMv8).
# tools/armroot runs it in a root of its own, where only the tests' files and a private /tmp are.
get_filename_component(CON6_TOP ${CMAKE_CURRENT_LIST_DIR}/.. ABSOLUTE)
set(CMAKE_CROSSCOMPILING_EMULATOR ${CON6_TOP}/tools/armroot -d ${CON6_TOP}/tests/data)
