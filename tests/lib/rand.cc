// xorshift64 (shifts 13, 7, 17): small, fast and the same sequence on every machine and library.
#include "tests/lib/rand.h"

uint64_t rand64(uint64_t &s)
{
	if (!s)
		s = 0x9e3779b97f4a7c15;
	s ^= s << 13;
	s ^= s >> 7;
	s ^= s << 17;
	return s;
}
