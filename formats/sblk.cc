// ITS SBLK binaries in the evacuate encoding: a prologue ended by JRST 1, blocks under -n,,a
// with a rotating checksum, the start word, then the symbol and information blocks that the
// first non-negative word ends; and such a file written, with its read-in loader and a table.
#include <array>

#include "formats/fmt.h"
#include "pdp6/pdp6.h"
#include "pdp6/symtab.h"

constexpr word JRST1 = 0254000000001; // ends the prologue
constexpr word IND = 0777774000002;   // -4,,2: the pointer to another file's symbols

static word tw[BLKMAX]; // the section of the symbol table being written
static uint32_t ntw;    // its words so far

// Where the words of a block go.
enum { K_CORE, K_SYMS, K_NONE };

// The n words of the block whose header h is at byte at, stored as keep says, and its checksum
// (checked unless sum is false): 0, or -1 when the file ends first or the checksum is wrong.
static int words(reader *rd, program *p, word h, uint32_t a, uint32_t n, size_t at, int keep,
                 bool sum)
{
	if (keep == K_SYMS && n > MAXW - p->nsyw)
		return fail(p, int64_t(at), "more than %o words of symbols", MAXW);
	if (keep == K_SYMS && n > p->maxsyw - p->nsyw) // more than the file's bytes can carry
		return fail(p, int64_t(at),
		            "the block -%o,,%o after the start runs past the end of the file", n,
		            a);
	word s = h, w = 0;
	for (uint32_t k = 0; k <= n; k++) {
		int r = rget(rd, p, &w);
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
		return fail(p, int64_t(rd->at), "checksum %s where the block for %o-%o makes %s",
		            halves(w), a, a + n - 1, halves(s));
	if (sum && w != s)
		return fail(p, int64_t(rd->at),
		            "checksum %s where the block -%o,,%o after the start makes %s",
		            halves(w), n, a, halves(s));
	rd->prog = rd->pos;
	return 0;
}

int dsblk(reader *rd, program *p)
{
	size_t n = rd->n;
	p->nsyw = 0;
	rbegin(rd, W_EVAC);
	word w;
	int r;
	while ((r = rget(rd, p, &w)) > 0 && w != JRST1)
		;
	if (r <= 0)
		return r < 0 ? -1 : fail(p, -1, "no JRST 1 ends a prologue");
	rd->recog = 2;
	rd->prog = rd->pos;
	for (;;) {
		if ((r = rget(rd, p, &w)) <= 0)
			return r < 0 ? -1
			             : fail(p, int64_t(n), "the file ends before the start word");
		size_t at = rd->at;
		if (!(w & SIGN_M))
			break;
		uint32_t c = count(w), a = uint32_t(rh(w));
		if (addblk(p, a, c, at) < 0 || words(rd, p, w, a, c, at, K_CORE, true) < 0)
			return -1;
	}
	// The start word: JRST s or JUMPA s, or 0 for none.
	word st = w;
	if (st != 0 && op(st) != OP_JRST && op(st) != OP_JUMPA)
		return fail(p, int64_t(rd->at), "the start word %s is neither JRST nor JUMPA",
		            halves(st));
	p->start = st ? int64_t(rh(st)) : NOSTART;
	// Blocks -n,,t: symbols (0), undefined symbols (1), information (3), each checked as the
	// data blocks are, and the pointer -4,,2 whose checksum ITS's own dumps get wrong. The
	// first non-negative word ends the file, whatever it holds (a copy of the start word, as
	// the writers mean it, or 0, or JRST 0); the readers read nothing after it.
	for (;;) {
		if ((r = rget(rd, p, &w)) <= 0)
			return r;
		if (!(w & SIGN_M))
			return 0;
		size_t at = rd->at;
		int keep = rh(w) == 0 ? K_SYMS : K_NONE;
		if (words(rd, p, w, uint32_t(rh(w)), count(w), at, keep, w != IND) < 0)
			return -1;
	}
}

// The read-in loader MIDAS punches before the blocks, in read-in mode: pairs of DATAI PTR,a and
// the word for a. It runs in 0-16 and 30-36, reads each block with its checksum and executes
// the start word (the same words begin magdmp.bin and the PDP-6 DDT's binary).
// clang-format off
constexpr std::array<word, 046> sloader = {
	0710440000000, 0710600000060, 0710440000001, 0265600000030,
	0710440000002, 0710440000016, 0710440000003, 0200640000016,
	0710440000004, 0325700000016, 0710440000005, 0265600000030,
	0710440000006, 0710456000000, 0710440000007, 0241640000001,
	0710440000010, 0270656000000, 0710440000011, 0253700000005,
	0710440000012, 0201600000033, 0710440000013, 0254000000030,
	0710440000030, 0710740000010, 0710440000031, 0254000000030,
	0710440000032, 0254014000000, 0710440000033, 0710440000016,
	0710440000034, 0316640000016, 0710440000035, 0324000000001,
	0710440000036, 0254200000000,
};
// clang-format on
constexpr uint32_t SBLKMAX = 02000;          // words a data block carries: ITS keeps them to 1K
constexpr uint32_t GRPSYMS = BLKMAX / 2 - 1; // symbols one group's header can count

// One block: the header -n,,r, n words, the checksum; false when o is full.
static bool eblock(out *o, word r, const word *w, uint32_t n)
{
	word h = word(01000000 - n) << HALF_V | r, s = h;
	for (uint32_t k = 0; k < n; k++)
		s = (rotl(s) + w[k]) & WORD_M;
	return put(o, h, W_EVAC) && putn(o, w, n, W_EVAC) && put(o, s, W_EVAC);
}

// One word of the table; a full section is written out first. False when o is full.
static bool tput(out *o, word w)
{
	if (ntw == BLKMAX) {
		if (!eblock(o, 0, tw, ntw))
			return false;
		ntw = 0;
	}
	tw[ntw++] = w;
	return true;
}

// t in ITS layout, as MIDAS writes it after the start word: each group a header (its name,
// -len,,level) and its entries (flags and squoze name, value), in sections -n,,0 of the most
// words a header counts (the table is their words in order).
static bool esyms(out *o, const symtab *t)
{
	ntw = 0;
	for (uint32_t g = 0, i = 0; g < t->ng; g++) {
		uint32_t e = i;
		while (e < t->n && t->e[e].grp == g)
			e++;
		// A table read from text has a group without a name: ITS calls it GLOBAL.
		const char *nm = t->g[g].name[0] ? t->g[g].name : "GLOBAL";
		word len = 2 * word(e - i + 1);
		if (!tput(o, squoze(nm)) ||
		    !tput(o, ((01000000 - len) & HALF_M) << HALF_V | (t->g[g].level & HALF_M)))
			return false;
		for (; i < e; i++)
			if (!tput(o, word(t->e[i].code) << 30 | squoze(t->e[i].name)) ||
			    !tput(o, t->e[i].value & WORD_M))
				return false;
	}
	return eblock(o, 0, tw, ntw);
}

int esblk(program *p, out *o, int64_t start, const symtab *t)
{
	word st = start == NOSTART ? 0 : OP_JRST << INST_V_OP | word(start);
	// A group's header counts its words in a negative left half: 177777 symbols at most.
	for (uint32_t g = 0, i = 0, k = 0; t && g < t->ng; g++, i += k) {
		for (k = 0; i + k < t->n && t->e[i + k].grp == g;)
			k++;
		if (k > GRPSYMS)
			return fail(p, -1,
			            "the group %s holds %u symbols, more than an ITS table's %u",
			            t->g[g].name[0] ? t->g[g].name : "GLOBAL", k, GRPSYMS);
	}
	if (!putn(o, sloader.data(), sloader.size(), W_EVAC) || !put(o, JRST1, W_EVAC))
		return full(p, o);
	for (uint32_t b = 0; b < p->nblk; b++)
		for (uint32_t k = 0; k < p->blk[b].n; k += SBLKMAX) {
			uint32_t c = p->blk[b].n - k < SBLKMAX ? p->blk[b].n - k : SBLKMAX;
			if (!eblock(o, p->blk[b].a + k, p->w + p->blk[b].i + k, c))
				return full(p, o);
		}
	if (!put(o, st, W_EVAC) || (t && t->ng && !esyms(o, t)) || !put(o, st, W_EVAC))
		return full(p, o);
	return 0;
}
