// ITS SBLK binaries in the evacuate encoding: a prologue ended by JRST 1, blocks under -n,,a
// with a rotating checksum, the start word, then blocks a loader of core passes over.
#include "formats/fmt.h"

constexpr word JRST1 = 0254000000001; // ends the prologue

// The n words of the block whose header h is at byte at, each stored in fw when keep, and its
// checksum: 0, or -1 when the file ends first or the checksum is wrong.
static int words(word h, uint32_t a, uint32_t n, size_t at, bool keep)
{
	word s = h, w = 0;
	for (uint32_t k = 0; k <= n; k++) {
		int r = rget(&w);
		if (r < 0)
			return -1;
		if (r == 0)
			return pastend(at, a, n);
		if (k == n)
			break;
		if (keep)
			fw[nfw++] = w;
		s = (rotl(s) + w) & W_M;
	}
	if (w != s)
		return fail(int64_t(rat), "checksum %s where the block for %o-%o makes %s",
		            halves(w), a, a + n - 1, halves(s));
	fprog = rpos;
	return 0;
}

int dsblk(const unsigned char *p, size_t n)
{
	rbegin(p, n, W_EVAC);
	word w;
	int r;
	while ((r = rget(&w)) > 0 && w != JRST1)
		;
	if (r <= 0)
		return r < 0 ? -1 : fail(-1, "no JRST 1 ends a prologue");
	frecog = 2;
	fprog = rpos;
	for (;;) {
		if ((r = rget(&w)) <= 0)
			return r < 0 ? -1 : fail(int64_t(n), "the file ends before the start word");
		size_t at = rat;
		if (!(w & W_SIGN))
			break;
		uint32_t c = count(w), a = uint32_t(rh(w));
		if (addblk(a, c, at) < 0 || words(w, a, c, at, true) < 0)
			return -1;
	}
	// The start word: JRST s or JUMPA s, or 0 for none.
	word st = w;
	if (st != 0 && op(st) != OP_JRST && op(st) != OP_JUMPA)
		return fail(int64_t(rat), "the start word %s is neither JRST nor JUMPA",
		            halves(st));
	fstart = st ? int64_t(rh(st)) : NOSTART;
	// Symbols and other blocks, then the start word again or nothing.
	for (;;) {
		if ((r = rget(&w)) <= 0)
			return r;
		size_t at = rat;
		if (w & W_SIGN) {
			if (words(w, uint32_t(rh(w)), count(w), at, false) < 0)
				return -1;
			continue;
		}
		if (w != st && w != 0)
			return fail(int64_t(at),
			            "%s after the start word is neither a block nor the start word",
			            halves(w));
		if (!rrest())
			return fail(int64_t(rat), "data after the end");
		return 0;
	}
}
