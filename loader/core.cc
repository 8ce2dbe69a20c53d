// The words of a load, a check or a dump, moved through examine and deposit and nothing else.
#include <stdio.h>
#include <string.h>

#include "loader/xfer.h"

static word want[CORE_N];        // the word the file leaves at each address
static uint8_t seen[CORE_N / 8]; // the addresses it gives a word for, one bit each
static uint32_t nseen;           // how many

void take6()
{
	if (!tryhold6(1000)) {
		fprintf(stderr, "%s\n", held6());
		hold6();
	}
}

void put6(const program *p)
{
	for (const block *b = p->blk, *e = b + p->nblk; b < e; b++)
		for (uint32_t j = 0; j < b->n; j++)
			deposit(b->a + j, p->w[b->i + j]);
}

// Whether p's blocks come in address order, none over another (as a dump writes them): then
// each address has one word, and the blocks are already the order of the read-back.
static bool ordered(const program *p)
{
	for (uint32_t b = 1; b < p->nblk; b++)
		if (p->blk[b].a < p->blk[b - 1].a + p->blk[b - 1].n)
			return false;
	return true;
}

// Otherwise the file's last word for each address it names.
static void plan(const program *p)
{
	memset(seen, 0, sizeof seen);
	nseen = 0;
	for (const block *b = p->blk, *e = b + p->nblk; b < e; b++)
		for (uint32_t j = 0; j < b->n; j++) {
			uint32_t a = b->a + j;
			nseen += !(seen[a / 8] >> a % 8 & 1);
			seen[a / 8] |= uint8_t(1 << a % 8);
			want[a] = p->w[b->i + j];
		}
}

uint32_t distinct(const program *p)
{
	if (!ordered(p)) {
		plan(p);
		return nseen;
	}
	uint32_t k = 0;
	for (const block *b = p->blk, *e = b + p->nblk; b < e; b++)
		k += b->n;
	return k;
}

// Core at a against the word the file leaves there.
static void one(uint32_t a, word want, diff *d, uint32_t *k)
{
	word w = examine(a);
	if (w != want && (*k)++ < NSHOW)
		d[*k - 1] = {a, want, w};
}

uint32_t cmp6(const program *p, diff *d)
{
	uint32_t k = 0;
	if (ordered(p)) {
		for (const block *b = p->blk, *e = b + p->nblk; b < e; b++)
			for (uint32_t j = 0; j < b->n; j++)
				one(b->a + j, p->w[b->i + j], d, &k);
		return k;
	}
	plan(p);
	for (uint32_t a = 0; a < CORE_N; a++)
		if (seen[a / 8] >> a % 8 & 1)
			one(a, want[a], d, &k);
	return k;
}

void get6(uint32_t from, uint32_t to, word *m)
{
	for (uint32_t a = from; a <= to; a++)
		m[a - from] = examine(a);
}
