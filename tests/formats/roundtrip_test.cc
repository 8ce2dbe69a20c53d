// Blocks over a range, and files written from them that load back the same words and start,
// in every format and packing, on random memory and on all of core.
#include <gtest/gtest.h>

#include "formats/symread.h"
#include "tests/formats/files.h"
#include "tests/lib/rand.h"

static word mem[CORE_N]; // the core a test dumps

struct blkwant {
	uint32_t a, n;
};

// Runs of non-zero words, or the whole range, split where a header can count no further.
TEST(runs, Blocks)
{
	struct {
		uint32_t from;
		std::vector<word> m;
		bool all;
		std::vector<blkwant> want;
	} k[] = {
	        {01000, {0, 1, 2, 0, 0, 3}, false, {{01001, 2}, {01005, 1}}},
	        {01000, {0, 1, 2, 0, 0, 3}, true, {{01000, 6}}},
	        {0, {5, 0, 0}, false, {{0, 1}}},
	        {0777776, {0, WORD_M}, false, {{0777777, 1}}},
	        {01000, {0, 0, 0}, false, {}},
	};
	for (auto &c : k) {
		runs(&P, c.m.data(), c.from, c.from + uint32_t(c.m.size()) - 1, c.all);
		ASSERT_EQ(P.nblk, c.want.size());
		uint32_t i = 0;
		for (uint32_t b = 0; b < P.nblk; b++) {
			EXPECT_EQ(P.blk[b].a, c.want[b].a);
			EXPECT_EQ(P.blk[b].n, c.want[b].n);
			EXPECT_EQ(P.blk[b].i, i);
			for (uint32_t j = 0; j < P.blk[b].n; j++)
				EXPECT_EQ(P.w[i + j], c.m[P.blk[b].a - c.from + j]);
			i += P.blk[b].n;
		}
		EXPECT_EQ(P.nw, i);
	}
	// All of core takes two blocks; so does a run of 400001 words.
	std::fill(mem, mem + CORE_N, 1);
	runs(&P, mem, 0, 0777777, false);
	ASSERT_EQ(P.nblk, 2u);
	EXPECT_EQ(P.blk[0].n, 0400000u);
	EXPECT_EQ(P.blk[1].a, 0400000u);
	mem[0400001] = 0;
	runs(&P, mem, 0, 0400001, false);
	ASSERT_EQ(P.nblk, 2u);
	EXPECT_EQ(P.blk[1].a, 0400000u);
	EXPECT_EQ(P.blk[1].n, 1u);
}

struct fmtcase {
	int f, pk;
	const char *name;
};
constexpr fmtcase fmts[] = {
        {F_SAV, P_AUTO, "SAV (core-dump)"},
        {F_SAV, P_CORE, "SAV (core-dump)"},
        {F_SAV, P_ANSI, "SAV (ANSI-ASCII)"},
        {F_SAV, P_DATA8, "SAV (data8)"},
        {F_RIM, P_AUTO, "RIM10B"},
        {F_TEXT, P_AUTO, "octal text"},
        {F_SBLK, P_AUTO, "SBLK"},
        {F_SIMH, P_AUTO, "SimH script"},
};

// Dump mem[from..to] in every format, load it back with the format found from the content,
// and compare every word of core and the start.
static void roundtrip(uint32_t from, uint32_t to, bool all, int64_t start)
{
	for (const fmtcase &c : fmts) {
		SCOPED_TRACE(c.name);
		runs(&P, mem + from, from, to, all);
		uint32_t nb = P.nblk;
		ASSERT_EQ(enc(c.f, c.pk, start), 0) << P.err;
		EXPECT_STREQ(fmtname(&P), c.name);
		bytes b = out();
		ASSERT_EQ(dec(b), 0) << P.err;
		EXPECT_STREQ(fmtname(&P), c.name);
		EXPECT_EQ(P.start, start);
		// SBLK cuts its blocks at 1K words, text and scripts join those that touch.
		if (c.f == F_SAV || c.f == F_RIM) {
			EXPECT_EQ(P.nblk, nb);
		}
		load();
		for (uint32_t a = 0; a < CORE_N; a++) {
			bool in = a >= from && a <= to;
			ASSERT_EQ(loaded[a], in ? mem[a] : 0) << std::oct << a;
			ASSERT_EQ(written[a], in && (all || mem[a])) << std::oct << a;
		}
	}
}

// Memory of runs and gaps of random lengths, with all-ones words, between from and to.
static void randmem(uint64_t &r, uint32_t from, uint32_t to)
{
	std::fill(mem, mem + CORE_N, 0);
	for (uint32_t a = from; a <= to;) {
		uint32_t run = uint32_t(rand64(r) % 40), gap = uint32_t(rand64(r) % 20);
		for (; run && a <= to; run--, a++)
			mem[a] = rand64(r) % 8 == 0 ? WORD_M : (rand64(r) & WORD_M) | 1;
		a += gap;
	}
}

TEST(roundtrip, RandomMemory)
{
	uint64_t r = 6;
	struct {
		uint32_t from, to;
		bool all;
		int64_t start;
	} k[] = {
	        {0, 0777777, false, 01000},        {0, 0777777, false, NOSTART},
	        {01000, 01777, true, 0},           {0, 0, false, 0777777},
	        {0777777, 0777777, true, NOSTART}, {0100, 0200, false, 0140},
	};
	for (auto &c : k) {
		SCOPED_TRACE(::testing::Message() << std::oct << c.from << "-" << c.to);
		randmem(r, c.from, c.to);
		mem[c.from] = mem[c.to] = WORD_M; // the ends of the range are loaded too
		roundtrip(c.from, c.to, c.all, c.start);
	}
	// A range with gaps written whole: its zero words are loaded too.
	randmem(r, 02000, 04000);
	roundtrip(02000, 04000, true, 03000);
}

// All of core, every word non-zero, as runs and written whole (the bench times these).
TEST(roundtrip, AllOfCore)
{
	uint64_t r = 7;
	for (word &w : mem)
		w = (rand64(r) & WORD_M) | 1;
	roundtrip(0, 0777777, false, 0777777);
	for (const fmtcase &c : fmts) {
		SCOPED_TRACE(c.name);
		runs(&P, mem, 0, 0777777, true);
		ASSERT_EQ(enc(c.f, c.pk, 01000), 0);
		ASSERT_EQ(decode(&P, ob, nob, F_AUTO, P_AUTO, nullptr), 0);
	}
}

// The RIM10B tape begins with -16,,0 and the standard loader, and without a start ends
// with JRST 4,0; a SAV without one simply ends.
TEST(roundtrip, Ends)
{
	constexpr word loader[] = {0777762000000, 0710600000060, 0541400000004, 0710740000010,
	                           0254000000003, 0710470000007, 0256010000007, 0256010000012,
	                           0364400000000, 0312740000016, 0270756000001, 0331740000016,
	                           0254200000001, 0253700000003, 0254000000002};
	word m[] = {0201040000003};
	runs(&P, m, 01000, 01000, false);
	ASSERT_EQ(enc(F_RIM, P_AUTO, NOSTART), 0);
	bytes b = out();
	EXPECT_EQ(bytes(b.begin(), b.begin() + 6 * 017),
	          frames(std::vector<word>(loader, loader + 017)));
	EXPECT_EQ(bytes(b.end() - 6, b.end()), frames({0254200000000}));
	ASSERT_EQ(enc(F_SAV, P_CORE, NOSTART), 0);
	EXPECT_EQ(out(), bytes({0xFF, 0xFF, 0xC0, 0x1F, 0x0F, 0x40, 0x88, 0x00, 0x00, 0x03}));
	ASSERT_EQ(enc(F_SAV, P_CORE, 01000), 0);
	EXPECT_EQ(bytes(ob + 10, ob + nob), bytes({0x56, 0x00, 0x00, 0x20, 0x00}));
	ASSERT_EQ(enc(F_TEXT, P_AUTO, 01000), 0);
	EXPECT_EQ(std::string(ob, ob + nob), "1000/ 201040000003 ; MOVEI 1,3\nstart 1000\n");
	// A start address past core is refused in every format, before a byte is written.
	for (const fmtcase &c : fmts) {
		SCOPED_TRACE(c.name);
		EXPECT_EQ(enc(c.f, c.pk, 01000000), -1);
		EXPECT_STREQ(P.err, "start address 1000000 past 777777");
		EXPECT_EQ(nob, 0u);
	}
}

// Text: operation 0 types as the number itself, so it gets no comment.
TEST(roundtrip, TextListing)
{
	word m[] = {0, 5, WORD_M, 0254000001000, 0712140000002};
	runs(&P, m, 0, 4, true);
	ASSERT_EQ(enc(F_TEXT, P_AUTO, NOSTART), 0);
	EXPECT_EQ(std::string(ob, ob + nob), "0/ 000000000000\n"
	                                     "1/ 000000000005\n"
	                                     "2/ 777777777777 ; CONSO 774,@777777(17)\n"
	                                     "3/ 254000001000 ; JRST 0,1000\n"
	                                     "4/ 712140000002 ; DATAO 120,2\n");
}

// An SBLK begins with the read-in loader MIDAS punches (the first 47 words of magdmp.bin, a
// real MIDAS file), cuts its blocks at 1K words, and ends with the start word twice: JRST s, or
// 0 for none.
TEST(roundtrip, SblkLayout)
{
	constexpr word lead[] = {
	        0710440000000, 0710600000060, 0710440000001, 0265600000030, 0710440000002,
	        0710440000016, 0710440000003, 0200640000016, 0710440000004, 0325700000016,
	        0710440000005, 0265600000030, 0710440000006, 0710456000000, 0710440000007,
	        0241640000001, 0710440000010, 0270656000000, 0710440000011, 0253700000005,
	        0710440000012, 0201600000033, 0710440000013, 0254000000030, 0710440000030,
	        0710740000010, 0710440000031, 0254000000030, 0710440000032, 0254014000000,
	        0710440000033, 0710440000016, 0710440000034, 0316640000016, 0710440000035,
	        0324000000001, 0710440000036, 0254200000000, 0254000000001};
	std::fill(mem, mem + CORE_N, 0);
	for (uint32_t a = 01000; a < 01000 + 02001; a++)
		mem[a] = a;
	runs(&P, mem + 01000, 01000, 03000, false);
	ASSERT_EQ(enc(F_SBLK, P_AUTO, 01000), 0) << P.err;
	bytes b = out();
	size_t nl = sizeof lead / sizeof lead[0];
	ASSERT_GE(b.size(), 5 * (nl + 02001 + 6));
	EXPECT_EQ(bytes(b.begin(), b.begin() + long(5 * nl)),
	          evraw(std::vector<word>(lead, lead + nl)));
	// -2000,,1000, its words, the checksum; -1,,3000, 3000, its checksum.
	EXPECT_EQ(bytes(b.begin() + long(5 * nl), b.begin() + long(5 * nl + 5)),
	          evraw({0776000001000}));
	std::vector<word> last = {0777777003000, 03000};
	last.push_back(itssum(last));
	last.insert(last.end(), {0254000001000, 0254000001000});
	EXPECT_EQ(bytes(b.end() - 25, b.end()), evraw(last));
	ASSERT_EQ(dec(b), 0) << P.err;
	EXPECT_EQ(P.nblk, 2u);
	ASSERT_EQ(enc(F_SBLK, P_AUTO, NOSTART), 0) << P.err;
	EXPECT_EQ(bytes(ob + nob - 10, ob + nob), evraw({0, 0}));
	ASSERT_EQ(dec(out()), 0) << P.err;
	EXPECT_EQ(P.start, NOSTART);
	EXPECT_EQ(enc(F_SBLK, P_AUTO, 01000000), -1);
}

static symtab tin, tout; // a table written with an SBLK, and the one read back from it

// The listing of t, line by line.
static std::vector<std::string> listing(const symtab *t)
{
	std::vector<std::string> v;
	char ln[80];
	for (uint32_t g = 0, i = 0; symlist(t, &g, &i, ln, sizeof ln);)
		v.push_back(ln);
	return v;
}

// With a table the SBLK carries it in ITS layout after the start word, and reads back entry
// for entry, in the same groups: magdmp.bin's; a text file's, whose group has no name (ITS
// calls it GLOBAL); and one too long for one section, cut into two.
TEST(roundtrip, SblkSymbols)
{
	word m[] = {0201040000003, 0254000001000};
	bytes mag = slurp(data("magdmp.bin"));
	ASSERT_EQ(symread(&tin, &P, mag.data(), mag.size()), 0) << tin.why;
	runs(&P, m, 01000, 01001, false);
	ASSERT_EQ(encode(&P, F_SBLK, P_AUTO, 01000, ob, sizeof ob, &nob, &tin), 0) << P.err;
	ASSERT_EQ(dec(out()), 0) << P.err;
	EXPECT_EQ(P.nsyw, 2u + 2 * 128);
	ASSERT_EQ(symcore(&tout, &P), 0) << tout.why;
	EXPECT_EQ(listing(&tout), listing(&tin));
	// The words after the start: -402,,0 (one section, MIDAS's), the group GLOBAL -402,,0.
	ASSERT_EQ(P.syw[0], 015315513316); // GLOBAL in squoze, as in magdmp.bin
	EXPECT_EQ(P.syw[1], 0777376000000);

	const char *text = "GO 1000\nLOOP 1001\n";
	ASSERT_EQ(symread(&tin, &P, (const unsigned char *)text, strlen(text)), 0) << tin.why;
	runs(&P, m, 01000, 01001, false);
	ASSERT_EQ(encode(&P, F_SBLK, P_AUTO, 01000, ob, sizeof ob, &nob, &tin), 0) << P.err;
	ASSERT_EQ(dec(out()), 0) << P.err;
	ASSERT_EQ(symcore(&tout, &P), 0) << tout.why;
	EXPECT_EQ(listing(&tout), (std::vector<std::string>{"group GLOBAL 0", "GO 04 000000001000",
	                                                    "LOOP 04 000000001001"}));

	// 65536 symbols: 200004 words, past the 400000 of one section; the group BIG as long
	// as a header counts.
	symclear(&tin);
	ASSERT_TRUE(symgroup(&tin, "SMALL", 2) && symadd(&tin, "A", 010, 1));
	ASSERT_TRUE(symgroup(&tin, "BIG", 1));
	for (uint32_t k = 0; k < 0177777; k++) {
		char nm[8];
		snprintf(nm, sizeof nm, "S%o", k);
		ASSERT_TRUE(symadd(&tin, nm, 004, k));
	}
	runs(&P, m, 01000, 01001, false);
	ASSERT_EQ(encode(&P, F_SBLK, P_AUTO, 01000, ob, sizeof ob, &nob, &tin), 0) << P.err;
	ASSERT_EQ(dec(out()), 0) << P.err;
	EXPECT_EQ(P.nsyw, 0400004u);
	ASSERT_EQ(symcore(&tout, &P), 0) << tout.why;
	EXPECT_EQ(listing(&tout), listing(&tin));
	// One group past what a header counts is refused.
	symclear(&tin);
	for (uint32_t k = 0; k < 0200000; k++)
		ASSERT_TRUE(symadd(&tin, "X", 010, k));
	EXPECT_EQ(encode(&P, F_SBLK, P_AUTO, 01000, ob, sizeof ob, &nob, &tin), -1);
	EXPECT_STREQ(P.err, "the group GLOBAL holds 65536 symbols, more than an ITS table's 65535");
}
