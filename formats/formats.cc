// The formats' names and extensions, the blocks over the words of a range, and the encoder chosen:
// the top of the library, above every format.
#include <cstring>

#include "formats/fmt.h"
#include "formats/names.h"

const char *fmtname(const program *p)
{
	if (p->fmt == F_RIM)
		return p->itsrim ? "ITS RIM10" : "RIM10B";
	for (const cand &c : cands)
		if (c.f == p->fmt &&
		    (c.pk == p->pack || (p->fmt == F_SAV && p->pack == P_AUTO && c.pk == P_CORE)))
			return c.name;
	return "?";
}

int extfmt(const char *ext)
{
	for (const cand &c : cands)
		if (!strcmp(ext, c.ext))
			return c.f;
	return F_AUTO;
}

const char *extlist()
{
	static char s[8 * NCAND]; // each extension once, in the candidates' order
	if (!*s)
		for (int c = 0; c < NCAND; c++) {
			if (c && !strcmp(cands[c].ext, cands[c - 1].ext))
				continue;
			if (*s)
				strcat(s, c == NCAND - 1 ? " or " : ", ");
			strcat(s, cands[c].ext);
		}
	return s;
}

int runs(program *p, const word *m, uint32_t from, uint32_t to, bool all)
{
	if (m != p->w && progroom(p, to - from + 1, to - from + 1, 0) < 0)
		return -1;
	p->nblk = 0;
	p->nw = 0;
	p->nsyw = 0;
	for (uint32_t k = 0, len = to - from + 1; k < len;) {
		if (!all && m[k] == 0) {
			k++;
			continue;
		}
		uint32_t e = k;
		while (e < len && e - k < BLKMAX && (all || m[e] != 0))
			e++;
		p->blk[p->nblk++] = {from + k, e - k, p->nw};
		if (m + k != p->w + p->nw) // in place, a run with no zeros before it stays
			memmove(p->w + p->nw, m + k, (e - k) * sizeof(word));
		p->nw += e - k;
		k = e;
	}
	return 0;
}

int encode(program *p, int f, int pk, int64_t start, unsigned char *b, size_t max, size_t *n,
           const symtab *t)
{
	out o = {b, max, 0};
	*n = 0;
	p->fmt = f;
	p->pack = f == F_SAV ? (pk == P_AUTO ? P_CORE : pk) : P_AUTO;
	p->itsrim = false;
	p->errat = -1;
	p->errline = false;
	if (start > int64_t(HALF_M))
		return fail(p, -1, "start address %llo past 777777", (long long)start);
	// A word wider than 36 bits is a fault upstream: refused rather than cut or overrun.
	for (uint32_t k = 0; k < p->nblk; k++)
		for (uint32_t j = 0; j < p->blk[k].n; j++)
			if (p->w[p->blk[k].i + j] > WORD_M)
				return fail(p, -1, "the word for %o is wider than 36 bits (%llo)",
				            p->blk[k].a + j,
				            (unsigned long long)p->w[p->blk[k].i + j]);
	int r = f == F_SAV    ? esav(p, &o, p->pack, start)
	        : f == F_RIM  ? erim(p, &o, start)
	        : f == F_TEXT ? etext(p, &o, start, t)
	        : f == F_SBLK ? esblk(p, &o, start, t)
	        : f == F_SIMH ? esimh(p, &o, start)
	                      : fail(p, -1, "no encoder for this format");
	*n = o.n;
	return r;
}
