// SAV files: blocks under IOWD headers (-n,,a-1) and the JRST 0,s that ends them, in the
// core-dump, ANSI-ASCII and data8 packings.
#include "formats/fmt.h"

static int how(int pk) { return pk == P_ANSI ? W_ANSI : pk == P_DATA8 ? W_DATA8 : W_CORE; }

int dsav(reader *rd, program *p, int pk)
{
	size_t len = pk == P_DATA8 ? 8 : 5, n = rd->n;
	rbegin(rd, how(pk));
	for (bool first = true;; first = false) {
		word h;
		int r = rget(rd, p, &h);
		if (r <= 0)
			return r; // a file may end after a block: no start address
		size_t at = rd->at;
		if ((h & SIGN_M) || lh(h) == JRST0)
			rd->recog = first ? 1 : 2; // surely a SAV once a whole block has been read
		if (lh(h) == JRST0) {
			p->start = int64_t(rh(h));
			if (!rrest(rd))
				return fail(p, int64_t(rd->at),
				            "data after the JRST 0,%o that ends the file",
				            unsigned(rh(h)));
			return 0;
		}
		// Zero words after the last block are padding: SimH reads each as a block of none.
		if (!first && h == 0 && rrest(rd))
			return 0;
		// Any other word would be taken for a count of words, reading past the data.
		if (!(h & SIGN_M))
			return fail(p, int64_t(at), "%s is neither a block header nor JRST 0,s",
			            halves(h));
		uint32_t c = count(h), a = uint32_t((rh(h) + 1) & HALF_M);
		if (addblk(p, a, c, at) < 0)
			return -1;
		if ((n - rd->pos) / len < c)
			return pastend(p, at, a, c);
		if (rgetn(rd, p, p->w + p->nw, c) < 0)
			return -1; // a data8 word with bits above its 36
		p->nw += c;
		rd->prog = rd->pos;
	}
}

int esav(program *p, out *o, int pk, int64_t start)
{
	int h = how(pk);
	if (!iowds(p, o, h, false) ||
	    (start != NOSTART && !put(o, JRST0 << HALF_V | word(start), h)))
		return full(p, o);
	return 0;
}
