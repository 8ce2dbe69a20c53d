// The format found from the content, the extension as a hint, and the refusals that name
// the option which settles a file that fits no format or more than one.
#include <gtest/gtest.h>

#include "tests/formats/files.h"

// 56 00 00 60 05 00 00 00: JRST 0,3005 and three bytes of padding in core-dump packing,
// JRST 0,126 in data8.
static const bytes both = {0x56, 0x00, 0x00, 0x60, 0x05, 0x00, 0x00, 0x00};

TEST(detect, TwoPackings)
{
	ASSERT_EQ(dec(both), -1);
	EXPECT_NE(strstr(P.err, "-p core|ansi|data8"), nullptr) << P.err;
	EXPECT_NE(strstr(P.err, "SAV (core-dump) and SAV (data8)"), nullptr) << P.err;
	EXPECT_EQ(P.errat, -1);
	EXPECT_EQ(P.nblk, 0u);
	EXPECT_EQ(P.start, NOSTART);
	// The extension names no packing.
	EXPECT_EQ(dec(both, F_AUTO, P_AUTO, ".sav"), -1);
	EXPECT_EQ(dec(both, F_SAV), -1);
	ASSERT_EQ(dec(both, F_AUTO, P_CORE), 0) << P.err;
	EXPECT_EQ(P.start, 03005);
	EXPECT_STREQ(fmtname(&P), "SAV (core-dump)");
	ASSERT_EQ(dec(both, F_SAV, P_DATA8), 0) << P.err;
	EXPECT_EQ(P.start, 0126);
	EXPECT_STREQ(fmtname(&P), "SAV (data8)");
	EXPECT_EQ(dec(both, F_RIM, P_CORE), -1) << "a packing is for SAV only";
}

// A text file whose first line, read as ANSI-ASCII, is a block header counting the rest of
// the file: the extension settles it, or -f.
TEST(detect, TwoFormats)
{
	std::string s = "start 100\n;";
	s.resize(5 * (1 + 24756) - 1, 'x');
	s += '\n';
	bytes b(s.begin(), s.end());
	ASSERT_EQ(dec(b), -1);
	EXPECT_NE(strstr(P.err, "SAV (ANSI-ASCII) and octal text"), nullptr) << P.err;
	EXPECT_NE(strstr(P.err, "-f sav|rim|sblk|text"), nullptr) << P.err;
	ASSERT_EQ(dec(b, F_AUTO, P_AUTO, ".txt"), 0) << P.err;
	EXPECT_STREQ(fmtname(&P), "octal text");
	EXPECT_EQ(P.start, 0100);
	ASSERT_EQ(dec(b, F_AUTO, P_AUTO, ".SAV"), 0) << P.err;
	EXPECT_STREQ(fmtname(&P), "SAV (ANSI-ASCII)");
	ASSERT_EQ(dec(b, F_TEXT), 0) << P.err;
	EXPECT_STREQ(fmtname(&P), "octal text");
	ASSERT_EQ(dec(b, F_AUTO, P_ANSI), 0) << P.err;
	EXPECT_STREQ(fmtname(&P), "SAV (ANSI-ASCII)");
}

// Files of no format are refused as a whole, naming -f; an empty one too.
TEST(detect, NoFormat)
{
	const bytes k[] = {
	        {0x01, 0x02, 0x03},
	        {'h', 'e', 'l', 'l', 'o', '\n'},
	        {0x00, 0x00, 0x00, 0x00, 0x00},
	};
	for (const bytes &b : k) {
		ASSERT_EQ(dec(b), -1);
		EXPECT_NE(strstr(P.err, "-f sav|rim|sblk|text"), nullptr) << P.err;
		EXPECT_EQ(P.errat, -1);
		EXPECT_EQ(P.nblk, 0u);
	}
	EXPECT_EQ(dec(bytes()), -1);
	EXPECT_STREQ(P.err, "empty file");
}

// Nothing fits, but the extension or the beginning says what the file was meant to be:
// that format's refusal is told. One header is too little to say a file is a SAV.
TEST(detect, MeantAs)
{
	word m[] = {1, 2, 3};
	runs(&P, m, 01000, 01002, false);
	ASSERT_EQ(enc(F_SAV, P_ANSI, 01000), 0);
	bytes b = out();
	b.resize(b.size() - 8); // inside the block
	ASSERT_EQ(dec(b), -1);
	EXPECT_EQ(strncmp(P.err, "fits no format", 14), 0) << P.err;
	ASSERT_EQ(dec(b, F_AUTO, P_AUTO, ".sav"), -1);
	EXPECT_STREQ(P.err,
	             "SAV (ANSI-ASCII): the block of 3 words for 1000-1002 runs past the end "
	             "of the file");
	EXPECT_EQ(P.errat, 0);
	bytes t = {'1', '/', ' ', '9', '\n'};
	ASSERT_EQ(dec(t), -1);
	EXPECT_TRUE(P.errline);
	EXPECT_EQ(P.errat, 1);
	ASSERT_EQ(dec(bytes{0x01, 0x02, 0x03}, F_AUTO, P_AUTO, ".rim"), -1);
	EXPECT_EQ(strncmp(P.err, "RIM10B: no data frames", 22), 0) << P.err;
}

// A packing that fits only with ignored bits, set aside for a clean one the file surely began
// as, gives no reason of its own: the refusal is a guess that failed, with its own words and
// place, not what an earlier file left behind. (Found by the fuzz target.)
TEST(detect, SetAsideFitGivesNoReason)
{
	const bytes b = {0xff, 0xff, 0x48, 0x00, 0x00, 0x03, 0x40, 0x00, 0x00, 0x00, 0xf5, 0x60,
	                 0x00, 0x00, 0x01, 0x00, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff,
	                 0xff, 0xff, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
	for (int pass = 0; pass < 2; pass++) { // the second after another file's refusal
		if (pass) {
			ASSERT_EQ(dec(bytes{'1', '/', ' ', '9', '\n'}, F_TEXT), -1);
		}
		ASSERT_EQ(dec(b, F_AUTO, P_AUTO, ".SAV"), -1);
		size_t k = strlen(P.err);
		EXPECT_TRUE(k > 2 && strcmp(P.err + k - 2, ": ") != 0) << P.err;
		EXPECT_FALSE(P.errline);
		EXPECT_LE(P.errat, int64_t(b.size()));
	}
}
