// The fuzz target of the program-file decoders: any bytes, with the format found or forced,
// refused whole or decoded into blocks within core that load back the same once written; and
// the same bytes read as a symbol table, refused with a reason or sound, looked up, typed in and
// listed.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "formats/formats.h"
#include "formats/symread.h"

// The first byte chooses how the rest is decoded: the format (-f), the packing (-p) and
// the extension.
constexpr int NF = 6, NP = 4;
constexpr const char *exts[] = {nullptr, ".sav", ".rim", ".bin", ".txt", ".SAV"};
constexpr int NE = sizeof exts / sizeof exts[0];

constexpr uint32_t SMALL = 4096; // files written again and read back up to this many words

static program P;                 // the file decoded
static program Q;                 // the same written and read back
static unsigned char ob[MAXFILE]; // the file written
static size_t nob;                // its length

static symtab stab; // the bytes read as a symbol table

static void check(bool ok)
{
	if (!ok)
		abort();
}

// The bytes as a symbol table: refused with a reason and nothing in it, or entries of
// squoze's characters in groups that exist, sorted for lookups that find them again.
static void symbols(const unsigned char *p, size_t n)
{
	int r = symread(&stab, &P, p, n);
	check(r == 0 || r == -1);
	if (r < 0) {
		check(stab.why[0] != 0 && strlen(stab.why) < sizeof stab.why && stab.n == 0);
		return;
	}
	check(stab.n >= 1 && stab.n <= SYMMAX && stab.ng >= 1 && stab.ng <= GRPMAX);
	check(stab.nval <= stab.n && stab.nname <= stab.n);
	for (uint32_t k = 1; k < stab.nval; k++)
		check(stab.e[stab.byval[k - 1]].value <= stab.e[stab.byval[k]].value);
	for (uint32_t i = 0; i < stab.n; i++) {
		const sym &e = stab.e[i];
		check(e.grp < stab.ng && strlen(e.name) <= SYMLEN && e.value <= WORD_M);
		for (const char *c = e.name; *c; c++)
			check(strchr("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ.$%", *c) != nullptr);
	}
	// A few lookups: every input name is found, an address types a known name.
	for (uint32_t k = 0; k < stab.nname && k < 64; k++) {
		const sym &e = stab.e[stab.byname[k]];
		word v;
		check(symname(&stab, e.name, uint32_t(strlen(e.name)), &v));
	}
	// What typeout names reads back as that very value: NAME, or NAME+k in octal.
	for (uint32_t k = 0; k < stab.nval && k < 64; k++) {
		const sym &e = stab.e[stab.byval[k]];
		char out[16];
		for (uint32_t a : {uint32_t(e.value), (uint32_t(e.value) + 1) & 0777777}) {
			if (!symaddr(&stab, a, out))
				continue;
			check(strlen(out) < sizeof out);
			const char *plus = strchr(out, '+');
			uint32_t len = plus ? uint32_t(plus - out) : uint32_t(strlen(out));
			word v = 0, off = plus ? strtoull(plus + 1, nullptr, 8) : 0;
			check(symname(&stab, out, len, &v) && v + off == a);
		}
		if (const char *n = symval(&stab, e.value)) {
			word v;
			check(symname(&stab, n, uint32_t(strlen(n)), &v) && v == e.value);
		}
	}
	// Instructions typed in the table's names, and the table listed, within their buffers.
	for (uint32_t i = 0; i < stab.n && i < 64; i++) {
		word v = stab.e[i].value;
		check(strlen(disasm(v, &stab)) < 60 &&
		      strlen(disasm(0200000000000 | rh(v), &stab)) < 60);
	}
	char ln[64];
	uint32_t g = 0, i = 0, lines = 0;
	while (symlist(&stab, &g, &i, ln, sizeof ln))
		lines++;
	check(g == stab.ng && i == stab.n && lines <= stab.ng + stab.n);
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
	symbols(p, n);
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
