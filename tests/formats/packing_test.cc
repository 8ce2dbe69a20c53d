// The word packings and checksums, on the worked examples of the formats and the evacuate
// encoding's characters.
#include <gtest/gtest.h>

#include "formats/fmt.h"
#include "tests/formats/files.h"

// 777775,,000777 in every packing, written and read back.
TEST(packing, WorkedWord)
{
	constexpr word w = 0777775000777;
	struct {
		int how;
		bytes b;
	} k[] = {
	        {W_CORE, {0xFF, 0xFF, 0x40, 0x1F, 0x0F}},
	        {W_ANSI, {0x7F, 0x7F, 0x68, 0x01, 0xFF}},
	        {W_FRAMES, {0xBF, 0xBF, 0xBD, 0x80, 0x87, 0xBF}},
	        {W_DATA8, {0xFF, 0x01, 0xF4, 0xFF, 0x0F, 0, 0, 0}},
	};
	for (auto &c : k) {
		nob = 0;
		ASSERT_TRUE(put1(w, c.how));
		EXPECT_EQ(out(), c.b) << c.how;
		reader rd = rfile(c.b.data(), c.b.size());
		rbegin(&rd, c.how);
		word r = 0;
		EXPECT_EQ(rget(&rd, &P, &r), 1);
		EXPECT_EQ(r, w) << c.how;
		EXPECT_EQ(rget(&rd, &P, &r), 0);
	}
}

// Bits a packing ignores: the high four of a core-dump word's last byte, the 0200 bit of
// ANSI-ASCII's first four and the 0100 bit of a frame; data8 has none to ignore.
TEST(packing, IgnoredBits)
{
	struct {
		int how;
		bytes b;
		int r;
		bool dirty;
	} k[] = {
	        {W_CORE, {0xFF, 0xFF, 0x40, 0x1F, 0xFF}, 1, true},
	        {W_ANSI, {0xFF, 0xFF, 0xE8, 0x81, 0xFF}, 1, true},
	        {W_FRAMES, {0xFF, 0xFF, 0xFD, 0xC0, 0xC7, 0xFF}, 1, false},
	        {W_FRAMES, {0xBF, 0x00, 0xBF, 0x7F, 0xBD, 0x80, 0x87, 0x12, 0xBF}, 1, false},
	        {W_DATA8, {0xFF, 0x01, 0xF4, 0xFF, 0x0F, 0, 0, 1}, -1, false},
	        {W_DATA8, {0xFF, 0x01, 0xF4, 0xFF, 0x1F, 0, 0, 0}, -1, false},
	};
	for (auto &c : k) {
		reader rd = rfile(c.b.data(), c.b.size());
		rbegin(&rd, c.how);
		word r = 0;
		ASSERT_EQ(rget(&rd, &P, &r), c.r) << c.how;
		if (c.r == 1) {
			EXPECT_EQ(r, 0777775000777u);
		}
		EXPECT_EQ(rd.dirty, c.dirty);
	}
}

// The evacuate encoding: characters, the octets that stand for two, the word two characters
// straddle, raw words, and what it refuses.
TEST(packing, Evacuate)
{
	// Five characters as a word, bit 35 clear.
	auto t = [](word a, word b, word c, word d, word e) {
		return a << 29 | b << 22 | c << 15 | d << 8 | e << 1;
	};
	struct {
		bytes in;
		std::vector<word> out;
		int64_t bad; // the byte of the refusal, or -1
	} k[] = {
	        {{'A', 'B', 'C', 'D', 'E'}, {t('A', 'B', 'C', 'D', 'E')}, -1},
	        {{'A', 'B', 'C', 012}, {t('A', 'B', 'C', 015, 012)}, -1},
	        {{015, 0356, 0357, 'x', 'y'}, {t(012, 015, 0177, 'x', 'y')}, -1},
	        {{0177, 0207, 'z'}, {t(0177, 007, 0177, 0177, 'z')}, -1},
	        {{0212, 0215, 'q'}, {t(0177, 015, 0177, 012, 'q')}, -1},
	        {{0201, 0355, 'q'}, {t(0177, 001, 0177, 0155, 'q')}, -1},
	        // The fifth character's pair straddles: the word ends, the second starts the next.
	        {{'A', 'B', 'C', 'D', 0201, 'B', 'C', 'D', 'E'},
	         {t('A', 'B', 'C', 'D', 0177), t(001, 'B', 'C', 'D', 'E')},
	         -1},
	        {{0365, 0x60, 0, 0, 1, 'A', 'B', 'C', 'D', 'E'},
	         {0254000000001, t('A', 'B', 'C', 'D', 'E')},
	         -1},
	        {{0377, 0xFF, 0xFF, 0xFF, 0xFF}, {0777777777777}, -1},
	        {{'A', 0360, 0, 0, 0, 0}, {}, 1}, // a raw word inside a text word
	        {{'A', 'B', 'C', 'D', 'E', 'F'}, {t('A', 'B', 'C', 'D', 'E')}, 5}, // ends inside
	        {{0360, 0, 0}, {}, 0}, // a raw word cut short
	};
	for (auto &c : k) {
		reader rd = rfile(c.in.data(), c.in.size());
		rbegin(&rd, W_EVAC);
		std::vector<word> ws;
		word w;
		int r;
		while ((r = rget(&rd, &P, &w)) > 0)
			ws.push_back(w);
		EXPECT_EQ(ws, c.out) << c.in.size();
		EXPECT_EQ(r, c.bad < 0 ? 0 : -1);
		if (c.bad >= 0) {
			EXPECT_EQ(P.errat, c.bad);
		}
	}
}

// The checksums of RIM10B (a sum), ITS RIM10 and SBLK (rotate, then add).
TEST(packing, WorkedChecksums)
{
	// RIM10B: 777776,,777 + 201740,,3777 + 505740,,777600 = 707677,,4576.
	EXPECT_EQ(progroom(&P, 8, 8, 0), 0);
	P.blk[0] = {01000, 2, 0};
	P.nblk = 1;
	P.w[0] = 0201740003777;
	P.w[1] = 0505740777600;
	P.nw = 2;
	ASSERT_EQ(enc(F_RIM, P_AUTO, 01000), 0);
	bytes b = out();
	ASSERT_EQ(b.size(), 6u * (1 + 016 + 4 + 1));
	EXPECT_EQ(bytes(b.begin() + 6 * 017, b.begin() + 6 * 023),
	          frames({0777776000777, 0201740003777, 0505740777600, 0707677004576}));
	EXPECT_EQ(bytes(b.end() - 6, b.end()), frames({0254000001000}));

	// ITS RIM10: header 777777,,707070 with 254200,,0 gives 254177,,616161.
	EXPECT_EQ(itssum({0777777707070, 0254200000000}), 0254177616161u);
	std::vector<word> its(1 + 017, 0);
	its[0] = 0777761000000;
	for (word w : {0777777707070, 0254200000000, 0254177616161, 0254000000100})
		its.push_back(w);
	ASSERT_EQ(dec(frames(its)), 0) << P.err;
	EXPECT_STREQ(fmtname(&P), "ITS RIM10");
	ASSERT_EQ(P.nblk, 1u);
	EXPECT_EQ(P.blk[0].a, 0707070u);
	EXPECT_EQ(P.w[0], 0254200000000u);
	EXPECT_EQ(P.start, 0100);

	// SBLK: 777775,,100 with 255000,,0, 254000,,100, 254000,,123 gives 267750,,1327.
	std::vector<word> sb = {0254000000001, 0777775000100, 0255000000000, 0254000000100,
	                        0254000000123, 0267750001327, 0254000000100};
	ASSERT_EQ(dec(evraw(sb)), 0) << P.err;
	EXPECT_STREQ(fmtname(&P), "SBLK");
	ASSERT_EQ(P.nblk, 1u);
	EXPECT_EQ(P.blk[0].a, 0100u);
	EXPECT_EQ(P.blk[0].n, 3u);
	EXPECT_EQ(P.start, 0100);
	sb[5] ^= 1;
	EXPECT_EQ(dec(evraw(sb)), -1);
	EXPECT_EQ(P.errat, 25);
}
