// The terminal's output primitives: the console's one write per character, ESC as "$", LF followed
// by CR; DDT's a write a key, or a line of a listing.
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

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
		strs w = writes([&] { typeout(&con, TM_NUM, k.v); });
		std::string all;
		for (auto &s : w) {
			EXPECT_EQ(s.size(), 1u) << k.out;
			all += s;
		}
		EXPECT_EQ(all, k.out);
	}
}

// DDT's table writes what one key makes at once, and a listing a line a write to a terminal (as
// its output was when it started), whole blocks of lines elsewhere; the console's table keeps
// its write a byte (above).
TEST(ddtout, AKeyOrALineAWrite)
{
	static symtab t;
	symclear(&t);
	// A pseudo-terminal, where there is one (the board's sealed root has none).
	int pt = posix_openpt(O_RDWR | O_NOCTTY), tty = -1;
	if (pt >= 0 && grantpt(pt) == 0 && unlockpt(pt) == 0)
		tty = open(ptsname(pt), O_RDWR | O_NOCTTY);
	const std::string list = "W\r\n0/   0\r\n1/   0\r\n2/   0\r\n\r\n";
	struct {
		bool tty; // standard output a terminal when DDT started
		const char *keys;
		strs out; // the writes of the last key
	} cases[] = {
	        {false, "1000/", {"/   0   "}},
	        {false, "1000/\n", {"\r\n1001/   0   "}},
	        {false, "0<2>0\033W", {list}},
	        {true, "0<2>0\033W", {"W\r\n0/   0\r\n", "1/   0\r\n", "2/   0\r\n", "\r\n"}},
	};
	for (auto &k : cases) {
		SCOPED_TRACE(k.keys);
		if (k.tty && tty < 0)
			continue;
		int saved = dup(1);
		dup2(k.tty ? tty : open("/dev/null", O_WRONLY), 1);
		coninit(&con, &t, true);
		dup2(saved, 1);
		close(saved);
		std::string keys = k.keys;
		typed([&] {
			for (size_t i = 0; i + 1 < keys.size(); i++)
				cmd(&con, keys[i]);
		});
		EXPECT_EQ(writes([&] { cmd(&con, keys.back()); }), k.out);
	}
	coninit(&con, nullptr, false);
	if (pt >= 0)
		close(pt);
	if (tty < 0)
		GTEST_SKIP() << "no pseudo-terminal: the row of a terminal not run";
	close(tty);
}
