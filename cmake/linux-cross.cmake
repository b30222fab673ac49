# Shared by the Linux cross toolchains (linux-i686.cmake, linux-s390x.cmake):
# Debian's cross compilers for TALVO_CROSS_TRIPLET, what they build run under
# qemu-user (TALVO_QEMU).
set(CMAKE_SYSTEM_NAME Linux)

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
