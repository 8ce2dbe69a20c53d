// The monotonic clock in milliseconds, for time outs in the tests and times in the bench.
#include <time.h>

#include "tests/lib/clock.h"

double now()
{
	struct timespec t;
	clock_gettime(CLOCK_MONOTONIC, &t);
	return double(t.tv_sec) * 1e3 + double(t.tv_nsec) * 1e-6;
}
