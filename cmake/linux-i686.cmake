# Cross-compiles for 32-bit x86 Linux (Debian's i386) with g++-i686-linux-gnu
# and runs what it builds under qemu-user: the 32-bit build.
set(CMAKE_SYSTEM_PROCESSOR i686)
set(TALVO_CROSS_TRIPLET i686-linux-gnu)
set(TALVO_QEMU qemu-i386-static)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
