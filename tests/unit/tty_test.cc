// The terminal's output primitives: one write per character, ESC as "$", LF followed by CR.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "console/console.h"
#include "tests/unit/unit.h"

using termout = fresh; // the console as at start-up

using strs = std::vector<std::string>;

TEST_F(termout, TyoWritesEachCharacterAlone)
{
	struct {
		int c;
		strs out;
	} cases[] = {
	        {'A', {"A"}},         {033, {"$"}}, // ESC is shown as a dollar sign
	        {012, {"\n", "\r"}}, // the terminal is raw: the console returns the carriage
	        {015, {"\r"}},       // CR alone gets nothing added
	        {0200, {"\x80"}},    // eight-bit characters pass unchanged
	        {0377, {"\xff"}},     {0x100 | 'A', {"A"}}, // only the low 8 bits count
	        {0x100 | 033, {"$"}}, {0x100 | 012, {"\n", "\r"}},
	};
	for (auto &k : cases)
		EXPECT_EQ(writes([&] { tyo(k.c); }), k.out) << "tyo(" << k.c << ")";
}

TEST_F(termout, TypestrGoesThroughTyo)
{
	EXPECT_EQ(writes([] { typestr("\r\n"); }), (strs{"\r", "\n", "\r"}));
	EXPECT_EQ(typed([] { typestr("A\033B"); }), "A$B");
	EXPECT_EQ(writes([] { typestr(""); }), strs{});
}

TEST_F(termout, NumberOctalOneWritePerDigit)
{
	struct {
		word v;
		std::string out;
	} cases[] = {
	        {0, "0"},
	        {7, "7"},
	        {010, "10"},
	        {01000002, "1000002"},                // inner zeros stay
	        {0777777777777, "777777777777"},      // all 36 bits
	        {~word{0}, "1777777777777777777777"}, // 64 bits: 22 digits, the first a 1
	};
	for (auto &k : cases) {
		strs w = writes([&] { typeout(&con, MODE_NUM, k.v); });
		std::string all;
		for (auto &s : w) {
			EXPECT_EQ(s.size(), 1u) << k.out;
			all += s;
		}
		EXPECT_EQ(all, k.out);
	}
}
