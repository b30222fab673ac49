# Shared by the Linux cross toolchains (linux-i686.cmake, linux-s390x.cmake):
# Debian's cross compilers for TALVO_CROSS_TRIPLET, what they build run under
# qemu-user (TALVO_QEMU). Given on the command line, the two name any other
# architecture: -DTALVO_CROSS_TRIPLET=aarch64-linux-gnu
# -DTALVO_QEMU=qemu-aarch64-static --toolchain cmake/linux-cross.cmake.
if(NOT TALVO_CROSS_TRIPLET OR NOT TALVO_QEMU)
  message(FATAL_ERROR "linux-cross.cmake needs TALVO_CROSS_TRIPLET and TALVO_QEMU")
endif()
set(CMAKE_SYSTEM_NAME Linux)
# CMake's test builds read this file again, and need the two too.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES TALVO_CROSS_TRIPLET TALVO_QEMU)

set(CMAKE_C_COMPILER ${TALVO_CROSS_TRIPLET}-gcc)
set(CMAKE_CXX_COMPILER ${TALVO_CROSS_TRIPLET}-g++)

set(CMAKE_FIND_ROOT_PATH /usr/${TALVO_CROSS_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Linked statically, so that qemu-user loads no library of the target's and
# needs no prefix (QEMU_LD_PREFIX) that would redirect the programs' paths.
# -static overrides the hardening's -pie.
set(CMAKE_EXE_LINKER_FLAGS_INIT -static)

set(CMAKE_CROSSCOMPILING_EMULATOR ${TALVO_QEMU})
