// The loader's and dumper's words against the recording machine: three register accesses a word, in
// order, all inside one lock.
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "loader/xfer.h"
#include "tests/unit/rec6.h"

constexpr uint32_t RA = 0x10000, RR = 0x10004, RL = 0x10008; // address, right half, left half

using accs = std::vector<acc>;

static program P;                 // the file's blocks
static unsigned char ob[1 << 12]; // a small file encoded from them
static size_t nob;

static int enc(int f, int pk, int64_t start)
{
	return encode(&P, f, pk, start, ob, sizeof ob, &nob);
}

struct xfer : testing::Test {
	void SetUp() override
	{
		init6(nullptr, false);
		clear6();
		ASSERT_EQ(progroom(&P, 64, 01000, 0), 0);
		P.nblk = P.nw = 0;
	}
	void add(uint32_t a, std::vector<word> w)
	{
		P.blk[P.nblk++] = {a, uint32_t(w.size()), P.nw};
		for (word x : w)
			P.w[P.nw++] = x;
	}
};

// Every word of every block in file order, the edges of core included: address, right, left.
TEST_F(xfer, LoadIsThreeStoresAWord)
{
	add(0, {0777777777777, 1});
	add(0777776, {0201040000003, 0123456000000});
	hold6();
	put6(&P);
	release6();
	EXPECT_EQ(log6, (accs{LOCK,
	                      {RA, 'S', 0},
	                      {RR, 'S', 0777777},
	                      {RL, 'S', 0777777},
	                      {RA, 'S', 1},
	                      {RR, 'S', 1},
	                      {RL, 'S', 0},
	                      {RA, 'S', 0777776},
	                      {RR, 'S', 3},
	                      {RL, 'S', 0201040},
	                      {RA, 'S', 0777777},
	                      {RR, 'S', 0},
	                      {RL, 'S', 0123456},
	                      UNLOCK}));
}

// The read-back: three accesses a distinct address, in address order, against the last word the
// file gives it; the first differences with what was written and what came back.
TEST_F(xfer, VerifyIsThreeAccessesAWord)
{
	add(01000, {5, 6, 7});
	add(0777, {1, 2}); // 1000 again: its word is now 2
	set6(RL, 0);
	set6(RR, 2); // every address reads back 2
	diff d[NSHOW];
	hold6();
	uint32_t k = cmp6(&P, d);
	release6();
	EXPECT_EQ(distinct(&P), 4u);
	accs want = {LOCK};
	for (uint32_t a : {0777u, 01000u, 01001u, 01002u})
		want.insert(want.end(), {{RA, 'S', a}, {RL, 'L', 0}, {RR, 'L', 2}});
	want.push_back(UNLOCK);
	EXPECT_EQ(log6, want);
	ASSERT_EQ(k, 3u);
	EXPECT_EQ(d[0].a, 0777u);
	EXPECT_EQ(d[0].want, 1u);
	EXPECT_EQ(d[0].got, 2u);
	EXPECT_EQ(d[1].a, 01001u);
	EXPECT_EQ(d[2].a, 01002u);
	EXPECT_EQ(d[2].want, 7u);
}

// Past NSHOW differences only the count grows.
TEST_F(xfer, VerifyKeepsTheFirstFew)
{
	std::vector<word> w(100, 1);
	add(0100, w);
	diff d[NSHOW];
	EXPECT_EQ(cmp6(&P, d), 100u);
	EXPECT_EQ(d[NSHOW - 1].a, 0100u + NSHOW - 1);
	// Three accesses a word; unheld, each piece the read-back moves takes the lock once (the
	// first 64 words, then the other 36).
	EXPECT_EQ(log6.size(), 100u * 3 + 2 * 2);
}

// A dump: three accesses a word of the range and nothing else.
TEST_F(xfer, DumpIsThreeAccessesAWord)
{
	set6(RL, 0254000);
	set6(RR, 01000);
	static word m[4];
	hold6();
	get6(0777774, 0777777, m);
	release6();
	accs want = {LOCK};
	for (uint32_t a = 0777774; a <= 0777777; a++)
		want.insert(want.end(), {{RA, 'S', a}, {RL, 'L', 0254000}, {RR, 'L', 01000}});
	want.push_back(UNLOCK);
	EXPECT_EQ(log6, want);
	for (word x : m)
		EXPECT_EQ(x, 0254000001000u);
}

// Half registers that answer bits above 17: the dump's words, the read-back's and the octal text
// written from them are the 36-bit word; a word wider than that is refused, not written.
TEST_F(xfer, WideHalvesGiveA36BitWord)
{
	set6(RL, 0xfffc0000 | 0254000);
	set6(RR, 0xfffc0000 | 01000);
	static word m[1];
	get6(01000, 01000, m);
	EXPECT_EQ(m[0], 0254000001000u);
	runs(&P, m, 01000, 01000, true);
	ASSERT_EQ(enc(F_TEXT, P_AUTO, NOSTART), 0) << P.err;
	EXPECT_EQ(std::string((const char *)ob, nob), "1000/ 254000001000 ; JRST 0,1000\n");
	diff d[NSHOW];
	EXPECT_EQ(cmp6(&P, d), 0u) << "the file's word read back";

	const word wide = word(1) << 36 | 5;
	for (int f : {F_TEXT, F_SAV, F_RIM}) {
		SCOPED_TRACE(f);
		runs(&P, &wide, 01000, 01000, true);
		EXPECT_EQ(enc(f, P_AUTO, NOSTART), -1);
		EXPECT_STREQ(P.err, "the word for 1000 is wider than 36 bits (1000000000005)");
	}
}
