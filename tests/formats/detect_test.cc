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
	EXPECT_NE(strstr(ferr, "-p core|ansi|data8"), nullptr) << ferr;
	EXPECT_NE(strstr(ferr, "SAV (core-dump) and SAV (data8)"), nullptr) << ferr;
	EXPECT_EQ(ferrat, -1);
	EXPECT_EQ(nblk, 0u);
	EXPECT_EQ(fstart, NOSTART);
	// The extension names no packing.
	EXPECT_EQ(dec(both, F_AUTO, P_AUTO, ".sav"), -1);
	EXPECT_EQ(dec(both, F_SAV), -1);
	ASSERT_EQ(dec(both, F_AUTO, P_CORE), 0) << ferr;
	EXPECT_EQ(fstart, 03005);
	EXPECT_STREQ(fmtname(), "SAV (core-dump)");
	ASSERT_EQ(dec(both, F_SAV, P_DATA8), 0) << ferr;
	EXPECT_EQ(fstart, 0126);
	EXPECT_STREQ(fmtname(), "SAV (data8)");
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
	EXPECT_NE(strstr(ferr, "SAV (ANSI-ASCII) and octal text"), nullptr) << ferr;
	EXPECT_NE(strstr(ferr, "-f sav|rim|sblk|text"), nullptr) << ferr;
	ASSERT_EQ(dec(b, F_AUTO, P_AUTO, ".txt"), 0) << ferr;
	EXPECT_STREQ(fmtname(), "octal text");
	EXPECT_EQ(fstart, 0100);
	ASSERT_EQ(dec(b, F_AUTO, P_AUTO, ".SAV"), 0) << ferr;
	EXPECT_STREQ(fmtname(), "SAV (ANSI-ASCII)");
	ASSERT_EQ(dec(b, F_TEXT), 0) << ferr;
	EXPECT_STREQ(fmtname(), "octal text");
	ASSERT_EQ(dec(b, F_AUTO, P_ANSI), 0) << ferr;
	EXPECT_STREQ(fmtname(), "SAV (ANSI-ASCII)");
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
		EXPECT_NE(strstr(ferr, "-f sav|rim|sblk|text"), nullptr) << ferr;
		EXPECT_EQ(ferrat, -1);
		EXPECT_EQ(nblk, 0u);
	}
	EXPECT_EQ(dec(bytes()), -1);
	EXPECT_STREQ(ferr, "empty file");
}

// Nothing fits, but the extension or the beginning says what the file was meant to be:
// that format's refusal is told. One header is too little to say a file is a SAV.
TEST(detect, MeantAs)
{
	word m[] = {1, 2, 3};
	runs(m, 01000, 01002, false);
	ASSERT_EQ(encode(F_SAV, P_ANSI, 01000), 0);
	bytes b = out();
	b.resize(b.size() - 8); // inside the block
	ASSERT_EQ(dec(b), -1);
	EXPECT_EQ(strncmp(ferr, "fits no format", 14), 0) << ferr;
	ASSERT_EQ(dec(b, F_AUTO, P_AUTO, ".sav"), -1);
	EXPECT_STREQ(ferr, "SAV (ANSI-ASCII): the block of 3 words for 1000-1002 runs past the end "
	                   "of the file");
	EXPECT_EQ(ferrat, 0);
	bytes t = {'1', '/', ' ', '9', '\n'};
	ASSERT_EQ(dec(t), -1);
	EXPECT_TRUE(ferrline);
	EXPECT_EQ(ferrat, 1);
	ASSERT_EQ(dec(bytes{0x01, 0x02, 0x03}, F_AUTO, P_AUTO, ".rim"), -1);
	EXPECT_EQ(strncmp(ferr, "RIM10B: no data frames", 22), 0) << ferr;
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
		size_t k = strlen(ferr);
		EXPECT_TRUE(k > 2 && strcmp(ferr + k - 2, ": ") != 0) << ferr;
		EXPECT_FALSE(ferrline);
		EXPECT_LE(ferrat, int64_t(b.size()));
	}
}
