// The words of a load, a check or a dump, moved through examine and deposit and nothing else.
#include <string.h>

#include "loader/xfer.h"

static word want[CORE_N];        // the word the file leaves at each address
static uint8_t seen[CORE_N / 8]; // the addresses it gives a word for, one bit each
static uint32_t nseen;           // how many

void put6()
{
	for (uint32_t b = 0; b < nblk; b++)
		for (uint32_t j = 0; j < blk[b].n; j++)
			deposit(blk[b].a + j, fw[blk[b].i + j]);
}

// The file's last word for each address it names.
static void plan()
{
	memset(seen, 0, sizeof seen);
	nseen = 0;
	for (uint32_t b = 0; b < nblk; b++)
		for (uint32_t j = 0; j < blk[b].n; j++) {
			uint32_t a = blk[b].a + j;
			nseen += !(seen[a / 8] >> a % 8 & 1);
			seen[a / 8] |= uint8_t(1 << a % 8);
			want[a] = fw[blk[b].i + j];
		}
}

uint32_t distinct()
{
	plan();
	return nseen;
}

uint32_t cmp6(diff *d)
{
	plan();
	uint32_t k = 0;
	for (uint32_t a = 0; a < CORE_N; a++)
		if (seen[a / 8] >> a % 8 & 1) {
			word w = examine(a);
			if (w != want[a] && k++ < NSHOW)
				d[k - 1] = {a, want[a], w};
		}
	return k;
}

void get6(uint32_t from, uint32_t to, word *m)
{
	for (uint32_t a = from; a <= to; a++)
		m[a - from] = examine(a);
}
