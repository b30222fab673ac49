# Cross-compiles for 64-bit IBM Z Linux with g++-s390x-linux-gnu and runs what
# it builds under qemu-user: the big-endian build.
set(CMAKE_SYSTEM_PROCESSOR s390x)
set(TALVO_CROSS_TRIPLET s390x-linux-gnu)
set(TALVO_QEMU qemu-s390x-static)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
