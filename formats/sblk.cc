// ITS SBLK binaries in the evacuate encoding: a prologue ended by JRST 1, blocks under -n,,a
// with a rotating checksum, the start word, then the symbol and information blocks that the
// first non-negative word ends.
#include "formats/fmt.h"

constexpr word JRST1 = 0254000000001; // ends the prologue
constexpr word IND = 0777774000002;   // -4,,2: the pointer to another file's symbols

// Where the words of a block go.
enum { K_CORE, K_SYMS, K_NONE };

// The n words of the block whose header h is at byte at, stored as keep says, and its checksum
// (checked unless sum is false): 0, or -1 when the file ends first or the checksum is wrong.
static int words(program *p, word h, uint32_t a, uint32_t n, size_t at, int keep, bool sum)
{
	if (keep == K_SYMS && n > MAXW - p->nsyw)
		return fail(p, int64_t(at), "more than %o words of symbols", MAXW);
	if (keep == K_SYMS && n > p->maxsyw - p->nsyw) // more than the file's bytes can carry
		return fail(p, int64_t(at),
		            "the block -%o,,%o after the start runs past the end of the file", n,
		            a);
	word s = h, w = 0;
	for (uint32_t k = 0; k <= n; k++) {
		int r = rget(p, &w);
		if (r < 0)
			return -1;
		if (r == 0 && keep == K_CORE)
			return pastend(p, at, a, n);
		if (r == 0)
			return fail(
			        p, int64_t(at),
			        "the block -%o,,%o after the start runs past the end of the file",
			        n, a);
		if (k == n)
			break;
		if (keep == K_CORE)
			p->w[p->nw++] = w;
		else if (keep == K_SYMS)
			p->syw[p->nsyw++] = w;
		s = (rotl(s) + w) & WORD_M;
	}
	if (sum && w != s && keep == K_CORE)
		return fail(p, int64_t(rat), "checksum %s where the block for %o-%o makes %s",
		            halves(w), a, a + n - 1, halves(s));
	if (sum && w != s)
		return fail(p, int64_t(rat),
		            "checksum %s where the block -%o,,%o after the start makes %s",
		            halves(w), n, a, halves(s));
	fprog = rpos;
	return 0;
}

int dsblk(program *p, const unsigned char *b, size_t n)
{
	p->nsyw = 0;
	rbegin(b, n, W_EVAC);
	word w;
	int r;
	while ((r = rget(p, &w)) > 0 && w != JRST1)
		;
	if (r <= 0)
		return r < 0 ? -1 : fail(p, -1, "no JRST 1 ends a prologue");
	frecog = 2;
	fprog = rpos;
	for (;;) {
		if ((r = rget(p, &w)) <= 0)
			return r < 0 ? -1
			             : fail(p, int64_t(n), "the file ends before the start word");
		size_t at = rat;
		if (!(w & SIGN_M))
			break;
		uint32_t c = count(w), a = uint32_t(rh(w));
		if (addblk(p, a, c, at) < 0 || words(p, w, a, c, at, K_CORE, true) < 0)
			return -1;
	}
	// The start word: JRST s or JUMPA s, or 0 for none.
	word st = w;
	if (st != 0 && op(st) != OP_JRST && op(st) != OP_JUMPA)
		return fail(p, int64_t(rat), "the start word %s is neither JRST nor JUMPA",
		            halves(st));
	p->start = st ? int64_t(rh(st)) : NOSTART;
	// Blocks -n,,t: symbols (0), undefined symbols (1), information (3), each checked as the
	// data blocks are, and the pointer -4,,2 whose checksum ITS's own dumps get wrong. The
	// first non-negative word ends the file, whatever it holds (a copy of the start word, as
	// the writers mean it, or 0, or JRST 0); the readers read nothing after it.
	for (;;) {
		if ((r = rget(p, &w)) <= 0)
			return r;
		if (!(w & SIGN_M))
			return 0;
		size_t at = rat;
		int keep = rh(w) == 0 ? K_SYMS : K_NONE;
		if (words(p, w, uint32_t(rh(w)), count(w), at, keep, w != IND) < 0)
			return -1;
	}
}
