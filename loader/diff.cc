// What changed: the words of a range of core against those an older program file gives them,
// each that differs printed as octal text with its old value and its name.
#include <errno.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include "files/slurp.h"
#include "loader/xfer.h"
#include "pdp6/symtab.h"
#include "room/room.h"

static filebuf fin;   // the old file, in memory mapped at its size
static program older; // what it holds
static word *was;     // the range as it leaves it, in memory mapped for the range

// The old file decoded into older, or "ERROR: FILE: ..." and out.
static void readold(const char *path, int f, int pk)
{
	if (!slurpname(path, &fin, MAXFILE))
		quit();
	if (decode(&older, fin.b, fin.n, f, pk, extof(path)) < 0)
		die(path, refusal(&older));
}

// w in octal, twelve digits.
static const char *oct12(word w)
{
	static char b[2][16]; // two may be in one line
	static int k;
	k ^= 1;
	snprintf(b[k], sizeof b[k], "%012llo", (unsigned long long)w);
	return b[k];
}

int diff6(const char *old, int f, int pk, uint32_t from, uint32_t to, const word *m,
          const symtab *t)
{
	readold(old, f, pk);
	// What the old file leaves in the range: its last word for each address, 0 where it
	// gives none (a dump leaves the zero words out).
	if (!(was = (word *)room((to - from + 1) * sizeof(word))))
		die(old, strerror(errno));
	for (const block *b = older.blk, *e = b + older.nblk; b < e; b++)
		for (uint32_t j = 0; j < b->n; j++)
			if (b->a + j >= from && b->a + j <= to)
				was[b->a + j - from] = older.w[b->i + j];
	uint32_t k = 0;
	for (uint32_t a = from; a <= to; a++) {
		word w = m[a - from];
		if (w == was[a - from])
			continue;
		k++;
		printf("%o/ %s ; was %s", a, oct12(w), oct12(was[a - from]));
		// The location's name and the new word's instruction, as a text dump comments
		// them (operation 0 is a number: no instruction).
		const char *nm = symloc(t, a);
		if (nm || op(w))
			printf(" ; %s%s%s", nm ? nm : "", nm ? ":" : "", nm && op(w) ? " " : "");
		if (op(w))
			printf("%s", disasm(w, t));
		printf("\n");
	}
	printf("; %u of %u words differ\n", k, to - from + 1);
	return k ? 1 : 0;
}
