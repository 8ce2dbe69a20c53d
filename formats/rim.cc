// RIM10 paper tapes: DEC's RIM10B (its loader, blocks under -n,,a-1 summed into a checksum)
// and ITS's (blocks under -n,,a with a rotating checksum), ended by a JRST.
#include <array>

#include "formats/fmt.h"

constexpr word RIM10B = 0777762000000; // -16,,0: the loader's 14 words follow
constexpr word ITSRIM = 0777761000000; // -17,,0: ITS's 15 follow
constexpr word HALT = 0254200000000;   // JRST 4,0
constexpr word AC_HALT = 4;            // JRST 4, halts

// The read-in loader of RIM10B, loaded at 1-16 by READ IN from the first word's IOWD.
// clang-format off
constexpr std::array<word, 016> loader = {
	0710600000060, 0541400000004, 0710740000010, 0254000000003,
	0710470000007, 0256010000007, 0256010000012, 0364400000000,
	0312740000016, 0270756000001, 0331740000016, 0254200000001,
	0253700000003, 0254000000002,
};
// clang-format on

int drim(reader *rd, program *p)
{
	size_t n = rd->n;
	rbegin(rd, W_FRAMES);
	word w;
	int r = rget(rd, p, &w);
	if (r <= 0)
		return r < 0 ? -1 : fail(p, -1, "no data frames (bytes with the 0200 bit)");
	if (w != RIM10B && w != ITSRIM)
		return fail(p, int64_t(rd->at),
		            "the first word %s is not -16,,0 (RIM10B) or -17,,0 (ITS RIM10)",
		            halves(w));
	rd->recog = 2;
	p->itsrim = w == ITSRIM;
	for (word k = 0, nl = lh(-w & WORD_M); k < nl; k++)
		if ((r = rget(rd, p, &w)) <= 0)
			return r < 0 ? -1 : fail(p, int64_t(n), "the file ends inside the loader");
	for (;;) {
		word h;
		if ((r = rget(rd, p, &h)) <= 0)
			return r < 0 ? -1
			             : fail(p, int64_t(n),
			                    "the file ends before the JRST that ends the tape");
		size_t at = rd->at;
		if (!(h & SIGN_M)) {
			if (op(h) != OP_JRST)
				return fail(p, int64_t(at), "%s after the blocks is not a JRST",
				            halves(h));
			p->start = ac(h) == AC_HALT ? NOSTART : int64_t(rh(h));
			// The loader jumps away there and reads no more: a tape may go on
			// (ITS tapes do), and SimH ignores the rest as the machine does.
			p->nafter = rleft(rd);
			return 0;
		}
		uint32_t c = count(h), a = uint32_t(p->itsrim ? rh(h) : (rh(h) + 1) & HALF_M);
		if (addblk(p, a, c, at) < 0)
			return -1;
		word s = h;
		for (uint32_t k = 0; k <= c; k++) {
			if ((r = rget(rd, p, &w)) <= 0)
				return r < 0 ? -1 : pastend(p, at, a, c);
			if (k == c)
				break;
			p->w[p->nw++] = w;
			s = ((p->itsrim ? rotl(s) : s) + w) & WORD_M;
		}
		if (w != s)
			return fail(p, int64_t(rd->at),
			            "checksum %s where the block for %o-%o makes %s", halves(w), a,
			            a + c - 1, halves(s));
		rd->prog = rd->pos;
	}
}

int erim(program *p, out *o, int64_t start)
{
	word end = start == NOSTART ? HALT : OP_JRST << INST_V_OP | word(start);
	if (!put(o, RIM10B, W_FRAMES) || !putn(o, loader.data(), loader.size(), W_FRAMES) ||
	    !iowds(p, o, W_FRAMES, true) || !put(o, end, W_FRAMES))
		return full(p, o);
	return 0;
}
