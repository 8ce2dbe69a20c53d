// Memory for a job's large tables and files, mapped at the size the job needs when it needs it.
#pragma once

#include <cstddef>

// A mapping of BIG bytes or more is aligned to a huge page and advised to take them: one fault
// for 2 MiB instead of 512. Below that a huge page would cost its 2 MiB of zeros for nothing.
constexpr size_t HUGEPG = 2u << 20;
constexpr size_t BIG = 1u << 18;

// n bytes of zeros mapped for this process alone, or null (errno set) when the system will not
// give them (a limit on the address space, ulimit -v).
void *room(size_t n);
// The mapping a of n bytes (from room or reroom) given back; null and 0 are nothing.
void unroom(void *a, size_t n);
// The mapping a of n bytes made m bytes long, its first bytes kept: where it now is, or null
// (errno set, a still as it was).
void *reroom(void *a, size_t n, size_t m);
