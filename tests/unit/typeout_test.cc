// Word typeout: the five notations, the argument's precedence and the modes typed as numbers.
#include <string.h>

#include <string>

#include <gtest/gtest.h>

#include "console/console.h"
#include "pdp6/pdp6.h"
#include "tests/unit/unit.h"

using wordout = fresh; // the console as at start-up

struct row {
	int mode;
	word w;
	std::string out; // as the terminal shows it: ESC as "$"
};

static std::string show(int mode, word w)
{
	return typed([&] { typeout(&con, mode, w); });
}

TEST_F(wordout, WorkedResults)
{
	row cases[] = {
	        {TM_NUM, 0777777777777, "777777777777"},
	        {TM_ASCII, 0442131446236, "$0\"HELLO$"},
	        {TM_ASCII, 0404250277706, "$0\"A^JB^?c$"},  // A, LF, B, DEL, c
	        {TM_ASCII, 0442220000001, "$1\"HI^@^@^@$"}, // bit 0 set
	        {TM_SIXBIT, 0635170425164, "$1'SIXBIT$"},
	        {TM_SIXBIT, 0465757000000, "$1'FOO   $"},
	        {TM_RAD50, 0014544175000, "$0&FOO   $"},
	        {TM_RAD50, 0054544175000, "$4&FOO   $"},  // code bits 0001
	        {TM_RAD50, 0772524060520, "$74&X.$%9 $"}, // code bits 1111
	};
	for (auto &k : cases)
		EXPECT_EQ(show(k.mode, k.w), k.out) << k.mode << " " << std::oct << k.w;
}

TEST_F(wordout, EdgeWords)
{
	row cases[] = {
	        // A zero word in every mode.
	        {TM_NUM, 0, "0"},
	        {TM_SYM, 0, "0"},
	        {TM_ASCII, 0, "$0\"^@^@^@^@^@$"},
	        {TM_SIXBIT, 0, "$1'      $"},
	        {TM_RAD50, 0, "$0&      $"},
	        // ASCII: the caret form is chosen before tyo, so ESC shows as ^[.
	        {TM_ASCII, 0154000000000, "$0\"^[^@^@^@^@$"},
	        {TM_ASCII, 0175017677400, "$0\"^_ ~^?^@$"}, // 31, 32, 126, 127, 0
	        // SIXBIT: every field plus 32, up to 077 as "_".
	        {TM_SIXBIT, 0777777777777, "$1'______$"},
	        // RADIX-50: the last character is the least significant digit.
	        {TM_RAD50, 1, "$0&     0$"},
	        {TM_RAD50, 047, "$0&     %$"},
	        {TM_RAD50, 036411000000,
	         "$0&      $"}, // 40^6: what lies above six digits is dropped
	        {TM_RAD50, 036411000001, "$0&     0$"},
	        {TM_RAD50, 0777777777777, "$74&0.RXLE$"}, // 2^32-1 with every code bit
	};
	for (auto &k : cases)
		EXPECT_EQ(show(k.mode, k.w), k.out) << k.mode << " " << std::oct << k.w;
}

TEST_F(wordout, OtherModesTypeANumber)
{
	const word w = 0201040000003; // MOVEI 1,3 as an instruction
	for (int mode : {int(TM_NUM), int(TM_HALF), int(TM_FLOAT), int(TM_SILENT), -1, 100, -100})
		EXPECT_EQ(show(mode, w), "201040000003") << mode;
	EXPECT_EQ(show(TM_SYM, w), "MOVEI 1,3");
}

// The keys that type a word: = _ " ' & for modes 1-5; each types its argument, or the word last
// read, and three blanks.
static std::string key(int mode)
{
	return typed([&] { cmd(&con, "=_\"'&"[mode - 1]); });
}

TEST_F(wordout, ArgumentReplacesTheWord)
{
	const char *five[] = {
	        "", "=5   ", "_5   ", "\"$1\"^@^@^@^@^B$   ", "'$1'     %$   ", "&$0&     4$   "};
	con.x.q = 0777777777777;
	for (int mode = 1; mode <= 5; mode++) {
		put("5");
		EXPECT_EQ(key(mode), five[mode]) << mode;
		EXPECT_EQ(con.l.nbuf, 0) << mode;
	}
	con.x.dot = 01000;
	put(".");
	EXPECT_EQ(key(1), "=1000   ");
	con.x.q = 7;
	put("  ");
	EXPECT_EQ(key(1), "=7   ") << "blanks are no argument";
}

TEST_F(wordout, BadArgumentTypesNothingElse)
{
	con.x.q = 0777777777777;
	for (int mode = 1; mode <= 5; mode++) {
		put("A");
		EXPECT_EQ(key(mode), std::string(1, "=_\"'&"[mode - 1]) + "?U?    ") << mode;
		EXPECT_EQ(con.l.nbuf, 0) << mode;
	}
}

TEST_F(wordout, Unrad50)
{
	char out[8];
	memset(out, 'x', sizeof out);
	EXPECT_EQ(unrad50(0772524060520, out), 074);
	EXPECT_STREQ(out, "X.$%9 ");
	EXPECT_EQ(out[7], 'x') << "seven bytes only";
}
