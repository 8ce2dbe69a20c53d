// GoogleTest for the board's build, from Debian's sources, without the streaming of results to a
// socket: no test uses it, and its getaddrinfo cannot work in a program linked statically (the
// linker says so for every test program).
#include "gtest/internal/gtest-port.h"
#undef GTEST_CAN_STREAM_RESULTS_
#include "src/gtest-all.cc"
