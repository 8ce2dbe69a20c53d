// The argument's value with a program's names: magdmp.bin's real table, sums, halves, ".",
// numbers as the argument line reads them, and what is refused.
#include <stdio.h>
#include <string.h>

#include <gtest/gtest.h>

#include "console/expr.h"
#include "formats/symread.h"
#include "tests/unit/unit.h"

static symtab st; // magdmp.bin's table

constexpr word DOT = 01234; // the current location

static void magdmp()
{
	static unsigned char f[1 << 16];
	FILE *in = fopen(CON6_DATA "/magdmp.bin", "rb");
	ASSERT_TRUE(in);
	size_t n = fread(f, 1, sizeof f, in);
	fclose(in);
	static program pr; // the file decoded on the way to its table
	ASSERT_EQ(symread(&st, &pr, f, n), 0) << st.why;
}

static word ex(const char *s, int radix = 8) { return expr(s, strlen(s), &st, DOT, radix); }

TEST(expr, Values)
{
	magdmp();
	struct {
		const char *s;
		word v;
	} cases[] = {
	        {"LOOKL+3", 0777304},
	        {"GO", 0777200},
	        {"lookl", 0777301}, // lower case as upper
	        {"LooKL-1", 0777300},
	        {"LISTF2XYZ", 0777356}, // seven and more: the first six count
	        {"JOBDON", 0100},       // half-killed: for input
	        {"556BPI", 1},          // digits first, but a letter: a name
	        {"U+P", 034},
	        {".", DOT},
	        {".+1", DOT + 1},
	        {"GO-.", 0777200 - DOT},
	        {"123", 0123},
	        {"0", 0},
	        {"777777777777", WORD_M},
	        {"-1", WORD_M}, // a leading sign negates
	        {"+1", 1},
	        {"0-1", WORD_M}, // sums wrap to 36 bits as ADD does
	        {"777777777777+2", 1},
	        {"1-GO", 01000000000001 - 0777200},
	        {"LOOKL+3,,GO", 0777304777200},
	        {"-5,,DMP6", 0777773777550}, // an AOBJN pointer
	        {"A,,.", 01000000 | DOT},
	        {"1000001,,-1", 01777777}, // each half cut to 18 bits
	        {"0,,0", 0},
	};
	for (auto &c : cases)
		EXPECT_EQ(ex(c.s), c.v) << c.s;
	EXPECT_EQ(ex("9", 10), 9u);
	EXPECT_EQ(ex("GO+10", 10), 0777200u + 10);
}

// An unknown name and anything malformed: the refusal, which the key loop answers "?U? ".
TEST(expr, Refused)
{
	magdmp();
	const char *bad[] = {
	        "NOSUCH",
	        "LOOK",
	        "LOOKLX", // not in the table (LOOKLX is six characters)
	        "8",
	        "18",            // not octal
	        "1000000000000", // 2^36
	        "1.5",
	        "$",
	        "%%",
	        "..", // no letter, so no name; no number either
	        "",
	        "+",
	        "-",
	        "LOOKL+",
	        "+-1",
	        "1++2",
	        "LOOKL 3",
	        " GO",
	        "1,2",
	        ",,1",
	        "1,,",
	        "1,,2,,3",
	        "1,,,2",
	        "GO*2",
	        "(A)",
	        "@GO",
	};
	for (const char *s : bad)
		EXPECT_EQ(ex(s), PBAD) << '"' << s << '"';
	// The length counts, not a NUL: "GO" of "GOX".
	EXPECT_EQ(expr("GOX", 2, &st, DOT, 8), 0777200u);
	// No table: no names, the rest as with one.
	EXPECT_EQ(expr("GO", 2, nullptr, DOT, 8), PBAD);
	EXPECT_EQ(expr(".+1", 3, nullptr, DOT, 8), DOT + 1);
}

using exprline = fresh; // the console as at start-up

// A number reads as the argument line's own parsenum reads it.
TEST_F(exprline, NumbersAsParsenum)
{
	const char *nums[] = {"0",
	                      "7",
	                      "10",
	                      "8",
	                      "19",
	                      "777777777777",
	                      "1000000000000",
	                      "687194767359",
	                      "687194767360",
	                      "99999999999999"};
	for (const char *s : nums) {
		con.l.nbuf = 0;
		put(s);
		trimbuf(&con);
		EXPECT_EQ(expr(s, strlen(s), nullptr, DOT, RADIX), parsenum(&con)) << s;
	}
}
