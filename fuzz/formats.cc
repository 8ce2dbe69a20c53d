// The fuzz target of the program-file decoders: any bytes, with the format found or forced,
// refused whole or decoded into blocks within core that load back the same once written.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "formats/formats.h"

// The first byte chooses how the rest is decoded: the format (-f), the packing (-p) and
// the extension.
constexpr int NF = 5, NP = 4;
constexpr const char *exts[] = {nullptr, ".sav", ".rim", ".bin", ".txt", ".SAV"};
constexpr int NE = sizeof exts / sizeof exts[0];

constexpr uint32_t SMALL = 4096; // files written again and read back up to this many words

static program P;                 // the file decoded
static program Q;                 // the same written and read back
static unsigned char ob[MAXFILE]; // the file written
static size_t nob;                // its length

static void check(bool ok)
{
	if (!ok)
		abort();
}

// The blocks lie within core and within the words, every word has 36 bits.
static void sound(const program *p)
{
	check(p->nblk <= MAXBLK && p->nw <= MAXW && p->nsyw <= MAXW);
	check(p->start == NOSTART || (p->start >= 0 && p->start <= 0777777));
	uint64_t i = 0;
	for (uint32_t b = 0; b < p->nblk; b++) {
		check(p->blk[b].n >= 1);
		check(uint64_t(p->blk[b].a) + p->blk[b].n <= CORE_N);
		check(p->blk[b].i == i && uint64_t(p->blk[b].i) + p->blk[b].n <= p->nw);
		i += p->blk[b].n;
	}
	check(i == p->nw);
	for (uint32_t k = 0; k < p->nw; k++)
		check(p->w[k] <= WORD_M);
	check(p->fmt == F_SBLK || p->nsyw == 0);
}

// Written as f in packing pk and read back with the format forced: the same blocks.
static void again(int f, int pk)
{
	check(encode(&P, f, pk, P.start, ob, sizeof ob, &nob) == 0);
	check(decode(&Q, ob, nob, f, f == F_SAV ? pk : P_AUTO, nullptr) == 0);
	sound(&Q);
	check(Q.start == P.start && Q.nblk == P.nblk && Q.nw == P.nw);
	check(memcmp(Q.w, P.w, P.nw * sizeof(word)) == 0);
	for (uint32_t b = 0; b < P.nblk; b++)
		check(Q.blk[b].a == P.blk[b].a && Q.blk[b].n == P.blk[b].n);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
	if (size < 1)
		return 0;
	unsigned sel = data[0];
	int f = int(sel % NF), pk = int(sel / NF % NP);
	const char *ext = exts[sel / (NF * NP) % NE];
	const unsigned char *p = data + 1;
	size_t n = size - 1;
	int r = decode(&P, p, n, f, pk, ext);
	check(r == 0 || r == -1);
	if (r < 0) {
		// Refused whole: nothing to load, a reason, a place within the file.
		check(P.nblk == 0 && P.nw == 0 && P.nsyw == 0 && P.start == NOSTART);
		check(P.err[0] != 0 && strlen(P.err) < sizeof P.err);
		check(P.errat >= -1 && (P.errline || P.errat <= int64_t(n)));
		check(!P.errline || P.errat >= 1);
		return 0;
	}
	check(f == F_AUTO || P.fmt == f);
	check(pk == P_AUTO || P.pack == pk);
	sound(&P);
	// The guess kept is the file decoded as that format alone: nothing of another guess.
	check(decode(&Q, p, n, P.fmt, P.fmt == F_SAV ? P.pack : P_AUTO, nullptr) == 0);
	check(Q.start == P.start && Q.nblk == P.nblk && Q.nw == P.nw && Q.nsyw == P.nsyw);
	check(!memcmp(Q.blk, P.blk, P.nblk * sizeof(block)));
	check(!memcmp(Q.w, P.w, P.nw * sizeof(word)) &&
	      !memcmp(Q.syw, P.syw, P.nsyw * sizeof(word)));
	// SAV and RIM10B carry the blocks as they are; skip what would write an empty file.
	if (P.nw > SMALL || (P.nblk == 0 && P.start == NOSTART))
		return 0;
	again(F_SAV, P_CORE);
	again(F_SAV, P_ANSI);
	again(F_SAV, P_DATA8);
	if (P.nblk) // a tape without blocks or start ends in JRST 4,0: no start either
		again(F_RIM, P_AUTO);
	return 0;
}
