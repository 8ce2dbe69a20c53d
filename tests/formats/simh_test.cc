// SimH scripts of deposits read as SimH's PDP-6 takes them, and refused, whole, at the line of
// anything else: the words each script below leaves are those SimH left (pdp6, do FILE, then
// ex, on 2026-12-31).
#include <gtest/gtest.h>

#include <map>

#include "tests/formats/files.h"

// The bytes stop before the terminating NUL, so a script in the tables below cannot hold a NUL of
// its own: strlen would cut it there.
static bytes text(const char *s) { return bytes(s, s + strlen(s)); }

// Each script is decoded with no format named, so finding the format from the content is tested
// along with the reading. load() then lays the decoded blocks out in loaded and written, which are
// compared with the table by address.
TEST(simh, Deposits)
{
	struct {
		const char *what, *script;
		// Only the non-zero words need listing. A zero that is written but not listed goes
		// unnoticed, so the script that clears all of core names just two addresses.
		std::map<uint32_t, word> want;
		// NOSTART where the script has no go or run.
		int64_t start;
	} k[] = {
	        {"the forms of address",
	         "; a comment\n# another\nd 1000 1\ndep 1001-1003 2\ndeposit 1004:1005 3\n"
	         "d 1006/2 4\nd 1010-1011,1013,1015-1016 5\n  DE\t1021\t7\r\ndepo 1036, 14\n"
	         "d 1024 777777777777\n",
	         {{01000, 1},
	          {01001, 2},
	          {01002, 2},
	          {01003, 2},
	          {01004, 3},
	          {01005, 3},
	          {01006, 4},
	          {01007, 4},
	          {01010, 5},
	          {01011, 5},
	          {01013, 5},
	          {01015, 5},
	          {01016, 5},
	          {01021, 7},
	          {01024, WORD_M},
	          {01036, 014}},
	         NOSTART},
	        {"a later deposit wins; go and run start",
	         "d 0-777777 0\nd 777777 12\nd 1000 254200000000\nd 1000 5\ngo 1000\n",
	         {{01000, 5}, {0777777, 012}},
	         01000},
	        {"run, abbreviated", "d 20 1\nRU 20\n", {{020, 1}}, 020},
	        {"only a start", "g 777777\n", {}, 0777777},
	        {"instructions, with -m or without",
	         "d -m 1000 MOVEI 1,3\nd -m 1001 MOVE 2,@1007(1)\nd 1002 ADD 1,2\n"
	         "d -m 1003 JRST 1000\nd -m 1004 CONO 4,12340\nd -m 1005 HRLI 1,-1\n"
	         "d -m 1007 JRST 4,\nd -m 1010 POPJ 17,\nD -M 1011 movei 3,@777777(17)\n"
	         "d -m 1014 DATAI 104,16\nd -m 1015 BLKI 104,1000\nd -m 1016 MOVEI\n"
	         "d -m 1017 1234\nd -m 1020 CONO PI,12340\n",
	         {{01000, 0201040000003},
	          {01001, 0200121001007},
	          {01002, 0270040000002},
	          {01003, 0254000001000},
	          {01004, 0700600012340},
	          {01005, 0505040777777},
	          {01007, 0254200000000},
	          {01010, 0263740000000},
	          {01011, 0201177777777},
	          {01014, 0710440000016},
	          {01015, 0710400001000},
	          {01016, 0201000000000},
	          {01017, 01234},
	          {01020, 0700600012340}},
	         NOSTART},

	};
	for (auto &c : k) {
		SCOPED_TRACE(c.what);
		ASSERT_EQ(dec(text(c.script)), 0) << P.err;
		EXPECT_STREQ(fmtname(&P), "SimH script");
		EXPECT_EQ(P.start, c.start);
		load();
		std::map<uint32_t, word> got;
		// An address listed in want is kept even if its word is zero, and one listed but never
		// written is missing from got, so the comparison fails.
		for (uint32_t a = 0; a < CORE_N; a++)
			if (written[a] && (loaded[a] || c.want.count(a)))
				got[a] = loaded[a];
		EXPECT_EQ(got, c.want);
	}
	// d 0-777777 0 writes every word, once each.
	ASSERT_EQ(dec(text("d 0-777777 0\nd 1000 5\n")), 0) << P.err;
	// The deposit at 1000 replaces a word the range already wrote. Counting both would give one
	// more than CORE_N.
	EXPECT_EQ(P.nw, CORE_N);
	// A single block covers all of core here, where runs() splits the same range in two at 400000.
	EXPECT_EQ(P.nblk, 1u);
}

// What SimH would refuse (Invalid argument, Address space exceeded) or would do besides
// deposits is refused at its line, with nothing to load.
TEST(simh, Refusals)
{
	struct {
		const char *script;
		// Counted from 1, blank lines included: boot ptr after an empty second line is refused at
		// 3.
		int64_t line;
		// The message without its "SimH script: " prefix, which the loop puts in front.
		const char *err;
	} k[] = {
	        {"d 1000 1\nset cpu 256k\n", 2,
	         "SimH's set command: only deposits (d ADDR WORD) and go ADDR are read"},
	        {"attach ptr x.rim\n", 1,
	         "SimH's attach command: only deposits (d ADDR WORD) and go ADDR are read"},
	        {"d 1000 1\n\nboot ptr\n", 3,
	         "SimH's boot command: only deposits (d ADDR WORD) and go ADDR are read"},
	        {"d 1020 6 ; trailing\n", 1, "a comment after the word, which SimH refuses"},
	        {"d 1025 1000000000000\n", 1, "the word 1000000000000 is wider than 36 bits"},
	        {"d 1026 8\n", 1, "not d ADDR WORD: 8 is not an octal word"},
	        {"d 1027 -1\n", 1, "not d ADDR WORD: -1 is not an octal word"},
	        {"d 1033 1 2\n", 1, "not d ADDR WORD: 1 2 is not an octal word"},
	        {"d 1032-1031 5\n", 1, "the range 1032-1031 ends below its start"},
	        {"d 1777777 1\n", 1, "the address 1777777 is past 777777"},
	        {"d 1000/0 1\n", 1, "a count of 0 in 1000/0"},
	        {"d 10x0 1\n", 1, "the address 10x0 is not octal"},
	        {"d pc 1000\n", 1, "the address pc is not octal"},
	        {"d -d 1000 10\n", 1, "the switch -d is not read: deposits are octal or -m"},
	        {"d -m 1000 FOO 1,2\n", 1, "not d -m ADDR INSTRUCTION: FOO 1,2 is no instruction"},
	        {"d 0 ANDB (-(,(-\033DB\n", 1,
	         "not d -m ADDR INSTRUCTION: a control character in it"},
	        {"d 1000\n", 1, "not d ADDR WORD:  is not an octal word"},
	        {"go 1000\nd 1000 1\n", 2, "d after the go: SimH runs it once the program stops"},
	        {"go\n", 1,
	         "go without an address starts where the machine stopped: name the start"},
	        {"go 1000000\n", 1, "start address past 777777"},
	};
	for (auto &c : k) {
		SCOPED_TRACE(c.script);
		// The format is forced, so these cases do not depend on recognising a script; the checks
		// after the loop cover that.
		ASSERT_EQ(dec(text(c.script), F_SIMH), -1);
		EXPECT_TRUE(P.errline);
		// With errline set, errat is a line number; for the binary formats it is a byte offset.
		EXPECT_EQ(P.errat, c.line);
		EXPECT_STREQ(P.err, (std::string("SimH script: ") + c.err).c_str());
		EXPECT_EQ(P.nblk, 0u);
		// Likewise a start already read: go 1000 followed by a deposit leaves none.
		EXPECT_EQ(P.start, NOSTART);
	}
	// Found from the content: a first command of SimH's, any, says it is a script.
	ASSERT_EQ(dec(text("set cpu 256k\nd 1000 1\n")), -1);
	EXPECT_EQ(P.errat, 1);
	EXPECT_STREQ(P.err, "SimH script: SimH's set command: only deposits (d ADDR WORD) and go "
	                    "ADDR are read");
	ASSERT_EQ(dec(text("d 1000 1\nset cpu 256k\n")), -1);
	EXPECT_EQ(P.errat, 2);
	EXPECT_STREQ(P.err, "SimH script: SimH's set command: only deposits (d ADDR WORD) and go "
	                    "ADDR are read");
	// Ranges count against a bound, eight times core: SimH would take hours over a file of
	// them.
	std::string many;
	// Each line deposits 1000000 words, octal, so eight reach the bound of 10000000 exactly and
	// are accepted, and the ninth passes it. All nine write the same addresses: the bound counts
	// deposits, not distinct words.
	for (int i = 0; i < 9; i++)
		many += "d 0-777777 0\n";
	ASSERT_EQ(dec(text(many.c_str())), -1);
	EXPECT_EQ(P.errat, 9);
	EXPECT_STREQ(P.err, "SimH script: more than 10000000 words deposited in all");
}
