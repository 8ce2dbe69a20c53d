// SAV edges SimH settles: zero padding after the last block, and a data8 word too wide.
#include <gtest/gtest.h>

#include "tests/formats/files.h"

// One block, -2,,777: 1000/ 201040000003, 1001/ 254000001000, packed by the encoder.
static bytes twowords(int pk)
{
	EXPECT_EQ(progroom(&P, 8, 8, 0), 0);
	P.nblk = 1;
	P.nw = 2;
	P.blk[0] = {01000, 2, 0};
	P.w[0] = 0201040000003;
	P.w[1] = 0254000001000;
	EXPECT_EQ(enc(F_SAV, pk, NOSTART), 0) << P.err;
	return out();
}

// A file padded with zero words after its last block and no JRST loads as SimH loads it:
// each zero is a header of no words. Anything else after the zeros is still refused.
TEST(sav, ZeroPaddingAfterTheLastBlock)
{
	for (int pk : {P_CORE, P_ANSI, P_DATA8}) {
		SCOPED_TRACE(pk);
		bytes b = twowords(pk);
		size_t end = b.size();
		b.resize(end + 128 * (pk == P_DATA8 ? 8 : 5), 0);
		ASSERT_EQ(dec(b, F_SAV, pk), 0) << P.err;
		EXPECT_EQ(P.nblk, 1u);
		EXPECT_EQ(P.nw, 2u);
		EXPECT_EQ(P.start, NOSTART);
		b.back() = 1;
		EXPECT_EQ(dec(b, F_SAV, pk), -1);
	}
}

// A data8 word with bits above its 36 is refused at that word, not loaded as whatever the
// previous file left in its place.
TEST(sav, Data8WordTooWide)
{
	bytes b = twowords(P_DATA8);
	ASSERT_EQ(dec(b, F_SAV, P_DATA8), 0) << P.err;
	b[8 + 8 + 4] |= 0x10; // bit 36 of the second data word, at 1001
	EXPECT_EQ(dec(b, F_SAV, P_DATA8), -1);
	EXPECT_EQ(P.errat, 16);
	EXPECT_NE(strstr(P.err, "bits above"), nullptr) << P.err;
}
