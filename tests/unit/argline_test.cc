// The argument line: storing keys, and evaluating it as an octal number or as ".".
#include <string.h>

#include <string>

#include <gtest/gtest.h>

#include "console/console.h"
#include "tests/unit/unit.h"

using argline = fresh; // the console as at start-up

constexpr uint32_t DOT = 01234567; // a current location with all 19 address bits in use

// What ins echoes for one argument key.
static std::string key(char c)
{
	return typed([c] { ins(&con, c); });
}

TEST_F(argline, ParseTable)
{
	struct {
		const char *line;
		word v;
		const char *out; // typed by parse
		int left;        // nbuf afterwards
	} cases[] = {
	        {"", PNONE, "", 0},
	        {"   ", PNONE, "", 3}, // blanks only: nothing consumed
	        {"17", 017, "", 0},
	        {"  17  ", 017, "", 0},
	        {"0", 0, "", 0},
	        {"777777777777", 0777777777777, "", 0},
	        {"400000000000", 0400000000000, "", 0},                // bit 35
	        {"000000000000000777777777777", 0777777777777, "", 0}, // leading zeros are free
	        {"00000000000000000", 0, "", 0},
	        // Only octal digits: an 8 or a 9 anywhere names no word.
	        {"8", PBAD, "?U? ", 0},
	        {"9", PBAD, "?U? ", 0},
	        {"19", PBAD, "?U? ", 0},
	        {"1009", PBAD, "?U? ", 0},
	        {"1o00", PBAD, "?U? ", 0},
	        // 2^36 and beyond do not wrap into a word.
	        {"1000000000000", PBAD, "?U? ", 0},
	        {"0001000000000000", PBAD, "?U? ", 0},
	        {"7777777777777", PBAD, "?U? ", 0},
	        {"1000000000000000000000000", PBAD, "?U? ", 0}, // 2^72: wraps a 64-bit word
	        {".", DOT, "", 0},
	        {" . ", DOT, "", 0},
	        {"7 7", PBAD, "?U? ", 0},
	        {"..", PBAD, "?U? ", 0},
	        {"A", PBAD, "?U? ", 0},
	        {"%", PBAD, "?U? ", 0},
	        {"1A", PBAD, "?U? ", 0},
	        {".5", PBAD, "?U? ", 0},
	        {"5.", PBAD, "?U? ", 0},
	};
	for (auto &k : cases) {
		SetUp();
		con.x.dot = DOT;
		put(k.line);
		word v = 0;
		EXPECT_EQ(typed([&] { v = parse(&con); }), k.out) << '"' << k.line << '"';
		EXPECT_EQ(v, k.v) << '"' << k.line << '"';
		EXPECT_EQ(con.l.nbuf, k.left) << '"' << k.line << '"';
	}
}

TEST_F(argline, ParseConsumesTheLine)
{
	for (const char *line : {"17", "A", " . "}) {
		put(line);
		typed([] { parse(&con); });
		word v = 0;
		EXPECT_EQ(typed([&] { v = parse(&con); }), "") << line;
		EXPECT_EQ(v, PNONE) << line;
	}
}

TEST_F(argline, BlanksStayBeforeLaterKeys)
{
	put("  ");
	EXPECT_EQ(parse(&con), PNONE);
	put("5");
	EXPECT_STREQ(con.l.buf, "  5");
	EXPECT_EQ(parse(&con), 5u);
}

TEST_F(argline, InsStoresAndEchoes)
{
	EXPECT_EQ(key('x'), "x");
	EXPECT_EQ(con.l.nbuf, 1);
	EXPECT_STREQ(con.l.buf, "x");
}

// The 200th key and those after it are echoed, not stored: the argument is refused whole, and
// the line is empty again after.
TEST_F(argline, LongArgumentRefused)
{
	std::string keys(199, '1');
	put(keys.c_str());
	EXPECT_EQ(con.l.nbuf, 199);
	EXPECT_EQ(con.l.buf[199], 0);
	EXPECT_EQ(key('2'), "2");
	EXPECT_EQ(key('3'), "3");
	EXPECT_EQ(con.l.nbuf, 199);
	EXPECT_EQ(con.l.buf[199], 0);
	word v = 0;
	EXPECT_EQ(typed([&] { v = parse(&con); }), "?U? ");
	EXPECT_EQ(v, PBAD);
	EXPECT_EQ(con.l.nbuf, 0);
	put("5");
	EXPECT_EQ(parse(&con), 5u);
}

TEST_F(argline, EraseShortensTheLine)
{
	con.k.erasec = 0177;
	put("12");
	typed([] { cmd(&con, 0177); });
	EXPECT_EQ(parse(&con), 1u);
	typed([] { cmd(&con, 0177); });
	EXPECT_EQ(con.l.nbuf, 0);
	EXPECT_EQ(parse(&con), PNONE);
	con.k.erasec = 0;
}
