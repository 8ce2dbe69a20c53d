// Octal text: the console's ADDR/ WORD, SimH's ADDR:<TAB>WORD, comments, blank lines and
// start N; every malformed line refused with its number.
#include <gtest/gtest.h>

#include "tests/formats/files.h"

// Feeds small listings to the decoder and checks what it leaves in the shared P. Both tests walk a
// table, turning a row's string into bytes without its terminating NUL and passing them to dec.
// Accepted rows then go through load(), and their words are looked up in written and loaded;
// refused rows must leave P with an error and no program.
static bytes text(const char *s) { return bytes(s, s + strlen(s)); }

struct wordat {
	uint32_t a;
	word w;
};

TEST(text, Accepted)
{
	struct {
		const char *in;
		std::vector<wordat> words;
		int64_t start;
		// Runs of rising addresses in file order: 1000, 1001 make one, but 2, 1, 3 make three, as
		// nothing is sorted first.
		uint32_t nblk;
	} k[] = {
	        {"1000/ 201040000003 ; MOVEI 1,3\nstart 1000\n",
	         {{01000, 0201040000003}},
	         01000,
	         1},
	        {"1000:\t201740003777\n1001:\t254000001000\n",
	         {{01000, 0201740003777}, {01001, 0254000001000}},
	         NOSTART,
	         1},
	        {"; a listing\n\n  0/777777777777\r\n777777/ 1   ; the last word\n\tSTART  0\n",
	         {{0, 0777777777777}, {0777777, 1}},
	         0,
	         2},
	        {"start 777777", {}, 0777777, 0},
	        {"2/ 0\n1/ 000000000005\n3/ 7\n", {{2, 0}, {1, 5}, {3, 7}}, NOSTART, 3},
	};
	for (auto &c : k) {
		SCOPED_TRACE(c.in);
		ASSERT_EQ(dec(text(c.in)), 0) << P.err;
		EXPECT_STREQ(fmtname(&P), "octal text");
		EXPECT_EQ(P.start, c.start);
		EXPECT_EQ(P.nblk, c.nblk);
		// The loop below looks only at expected words; this count is what catches an extra one.
		ASSERT_EQ(P.nw, c.words.size());
		load();
		for (const wordat &w : c.words) {
			EXPECT_TRUE(written[w.a]) << std::oct << w.a;
			EXPECT_EQ(loaded[w.a], w.w) << std::oct << w.a;
		}
	}
}

TEST(text, Refused)
{
	struct {
		const char *in;
		int64_t line; // -1: the file as a whole
		const char *what;
	} k[] = {
	        {"1000/ 1\n2000/ 8\n", 2, "8 is not an octal digit"},
	        {"1009/ 1\n", 1, "9 is not an octal digit"},
	        {"1000000/ 1\n", 1, "address past 777777"},
	        {"1000/ 1000000000000\n", 1, "word past 36 bits"},
	        {"1000/ 77777777777777777777777777777\n", 1, "word past 36 bits"},
	        {"; c\n\n1000 1\n", 3, "not ADDR/ WORD"},
	        {"1000/\n", 1, "not ADDR/ WORD"},
	        {"1000/ 1 2\n", 1, "not ADDR/ WORD"},
	        {"1000/ MOVEI 1,3\n", 1, "not ADDR/ WORD"},
	        {"-1/ 0\n", 1, "not ADDR/ WORD"},
	        {"1000/ 1\n1001/ 2\n1000/ 3\n", 3, "a second word for 1000"},
	        {"start 1000000\n", 1, "start address past 777777"},
	        {"start\n", 1, "not ADDR/ WORD"},
	        {"start 100\n1/ 2\nstart 200\n", 3, "a second start line"},
	        {"start 1x\n", 1, "not start N"},
	        {"; nothing but a comment\n\n", -1, "no words and no start line"},
	};
	for (auto &c : k) {
		SCOPED_TRACE(c.in);
		ASSERT_EQ(dec(text(c.in), F_TEXT), -1);
		EXPECT_EQ(P.errat, c.line);
		EXPECT_EQ(P.errline, c.line >= 0);
		EXPECT_NE(strstr(P.err, c.what), nullptr) << P.err;
		// Good lines before the bad one must not survive: in the first row 1000/ 1 is well formed,
		// yet nothing of it may remain.
		EXPECT_EQ(P.nblk, 0u);
		EXPECT_EQ(P.nw, 0u);
		EXPECT_EQ(P.start, NOSTART);
		// The content says text, so the same refusal without -f.
		if (c.line > 0 && c.in[0] != '-') {
			// The comment-only row, whose line is -1, and the one starting with a minus are tried
			// only with F_TEXT.
			ASSERT_EQ(dec(text(c.in)), -1);
			EXPECT_EQ(P.errat, c.line) << P.err;
			EXPECT_TRUE(P.errline);
		}
	}
}
