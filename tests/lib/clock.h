// The one clock of the tests and the bench: milliseconds on the monotonic clock.
#pragma once

// Milliseconds since some fixed moment, with the fraction: only differences mean anything.
double now();
