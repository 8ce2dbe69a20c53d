// Memory for a job's large tables and files: anonymous mappings, not the heap.
#include "room/room.h"

#include <sys/mman.h>

#include <cstdint>

void *room(size_t n)
{
	if (n == 0)
		n = 1;
	if (n < BIG) {
		void *a = mmap(nullptr, n, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1,
		               0);
		return a == MAP_FAILED ? nullptr : a;
	}
	// Room for a huge page's alignment, the rest cut away.
	size_t span = n + HUGEPG;
	void *m = mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
	if (m == MAP_FAILED) // the slack itself may be what a limit refuses
		m = mmap(nullptr, n, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0),
		span = n;
	if (m == MAP_FAILED)
		return nullptr;
	uintptr_t b = uintptr_t(m), a = span == n ? b : (b + HUGEPG - 1) & ~uintptr_t(HUGEPG - 1);
	if (a > b)
		munmap(m, a - b);
	size_t len = (n + 4095) & ~size_t(4095);
	if (b + span > a + len)
		munmap((void *)(a + len), b + span - (a + len));
	(void)madvise((void *)a, n, MADV_HUGEPAGE); // only advice: refused, the small pages serve
	return (void *)a;
}

void unroom(void *a, size_t n)
{
	if (a && n)
		munmap(a, n);
}

void *reroom(void *a, size_t n, size_t m)
{
	if (!a)
		return room(m);
	void *b = mremap(a, n, m, MREMAP_MAYMOVE);
	if (b == MAP_FAILED)
		return nullptr;
	if (m >= BIG)
		(void)madvise(b, m, MADV_HUGEPAGE);
	return b;
}
