// A refused argument ends its command: no register is touched, nothing opens, nothing moves.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "console/console.h"
#include "tests/unit/rec6.h"
#include "tests/unit/unit.h"

struct refused : fresh {
	void SetUp() override
	{
		fresh::SetUp();
		init6(nullptr, false);
		clear6();
	}
};

// With location 100 open (dot 100, addr 100, q read from it) and addr moved to 5 by a Return
// elsewhere, each command key after a bad argument types its echo, its line break, "?U? " and
// no more.
TEST_F(refused, CommandEndsAtTheRefusal)
{
	struct {
		int key;
		const char *out; // after the argument's echo
		int open;        // opened afterwards
	} cases[] = {
	        {'/', "/?U? ", 0},       {'[', "[?U? ", 0},       {']', "]?U? ", 0},
	        {'!', "!?U? ", 0},       {'\\', "\\?U? ", 0},     {'\t', "\t\r\n\r?U? ", 0},
	        {'\n', "\r\n\r?U? ", 0}, {'^', "^\r\n\r?U? ", 0}, {'\r', "\r\n\r?U? ", 0},
	        {'=', "=?U?    ", 1}, // typeout leaves the location open
	        {'_', "_?U?    ", 1},
	};
	for (const char *arg : {"8", "1009", "1o00", "1000000000000", "A", "7 7"}) {
		for (auto &k : cases) {
			SCOPED_TRACE(std::string("argument ") + arg + ", key " + char(k.key));
			fresh::SetUp();
			con.x.opened = 1;
			con.x.dot = 0100;
			con.x.addr = 5;
			con.x.q = 0200040000300;
			put(arg);
			clear6();
			EXPECT_EQ(typed([&] { cmd(&con, k.key); }), k.out);
			EXPECT_EQ(log6, std::vector<acc>{}) << "a register was touched";
			EXPECT_EQ(con.x.opened, k.open);
			EXPECT_EQ(con.x.dot, 0100u);
			EXPECT_EQ(con.x.addr, 5u);
			EXPECT_EQ(con.x.q, 0200040000300u);
			EXPECT_EQ(con.l.nbuf, 0);
		}
	}
}

// The same keys with a good argument do go on, so the cases above tell something.
TEST_F(refused, GoodArgumentGoesOn)
{
	con.x.opened = 1;
	con.x.dot = con.x.addr = 0100;
	put("7");
	EXPECT_EQ(typed([] { cmd(&con, '\n'); }), "\r\n\r101/   0   ");
	EXPECT_EQ(log6, (std::vector<acc>{LOCK,
	                                  {0x10000, 'S', 0100},
	                                  {0x10004, 'S', 7},
	                                  {0x10008, 'S', 0},
	                                  UNLOCK,
	                                  LOCK,
	                                  {0x10000, 'S', 0101},
	                                  {0x10008, 'L', 0},
	                                  {0x10004, 'L', 0},
	                                  UNLOCK}));
	EXPECT_EQ(con.x.dot, 0101u);
}
