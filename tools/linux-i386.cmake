# The 32-bit Linux build: the host's GCC with -m32 (g++-multilib) against Debian's i386 libraries,
# installed beside the 64-bit ones (multiarch). SSE2 arithmetic as in the 32-bit Windows build, not the
# x87 unit, which rounds the mixer's floats differently. Its programs run under qemu-i386 where the
# kernel runs no 32-bit code. xmm4 is kept out of the register allocator: Debian 12's emulator (QEMU
# 7.2) reads a gather whose index register is xmm4/ymm4 as having no index, and loads every lane from
# the base address (the processor does not), which would fault the mixer's AVX2 path there; with the
# register out of reach the code computes the same and the emulator runs it correctly.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(CMAKE_C_COMPILER gcc)
set(CMAKE_CXX_COMPILER g++)
set(CMAKE_C_FLAGS_INIT "-m32 -msse2 -mfpmath=sse -ffixed-xmm4")
set(CMAKE_CXX_FLAGS_INIT "-m32 -msse2 -mfpmath=sse -ffixed-xmm4")
set(CMAKE_LIBRARY_ARCHITECTURE i386-linux-gnu)
set(ENV{PKG_CONFIG_LIBDIR} /usr/lib/i386-linux-gnu/pkgconfig:/usr/share/pkgconfig)
