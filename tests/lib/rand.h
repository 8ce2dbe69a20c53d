// The one generator of the tests and the bench: xorshift64, the same numbers from a seed
// everywhere.
#pragma once

#include <cstdint>

// The next number after state s, which it advances; a state of 0 is taken as a fixed non-zero
// seed, since xorshift would stay at 0.
uint64_t rand64(uint64_t &s);
