// con6-load and con6-dump on the simulated machine: options, messages, exit status, the image
// after, round trips through every format, the real samples, SimH's pdp10 as the peer, and the
// lock.
#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "pdp6/word.h"
#include "tests/lib/fixture.h"
#include "tests/lib/pty.h"
#include "tests/lib/rand.h"

namespace fs = std::filesystem;
using namespace std::string_literals;

static void spit(const std::string &path, const std::string &s)
{
	std::ofstream f(path, std::ios::binary | std::ios::trunc);
	f << s;
	ASSERT_TRUE(f.good()) << path;
}

static uint64_t rng = 0x2545f4914f6cdd1d; // xorshift: the same memory every run

using res = ran;

// A program with stdin /dev/null and stdout a pipe (or, term, the pty), as uid when not 0.
static res run(const std::vector<std::string> &argv, bool term = false, uid_t uid = 0)
{
	return runprog(argv, term, uid);
}

class loader : public indir
{
};

// The image every table row starts from: a few words, the last of core all ones.
static image start()
{
	image m(IMG_N);
	m[0] = 0254000001000;
	m[01000] = 0201040000003;
	m[01001] = 0200121001007;
	m[0777777] = WORD_M;
	m[01000001] = 01234567;
	return m;
}

struct row {
	const char *name;
	std::vector<std::string> args; // after the program; "IMG" the row's image
	std::string file;              // written to f.txt first, when not empty
	int code;
	std::string out, err;
	std::map<uint32_t, uint64_t> after; // words changed from start(); nothing else may change
	bool noimage = false;               // the image must not even be created
};

static const std::string USAGE =
        "usage: con6-load {IMAGE | --link HOST:PORT} [-n | --check | --no-verify] [-f "
        "sav|rim|sblk|text|simh] [-p core|ansi|data8] FILE\n";
static const std::string DUSAGE = "usage: con6-dump {IMAGE | --link HOST:PORT} [-a] [-s START] [-f "
                                  "sav|rim|sblk|text|simh] [-p core|ansi|data8] "
                                  "[-y FILE]... {FROM TO FILE | --diff OLD FROM TO}\n";

// Where a row wants the usage line on standard output, the help asked for: out's first line,
// which is all the row says of it (tests/e2e/cli_test.cc reads the rest).
static std::string helped(const std::string &out, const std::string &want)
{
	return want.rfind("usage: ", 0) == 0 ? out.substr(0, out.find('\n') + 1) : out;
}

// Words in the core-dump packing of a SAV file: 36 bits in five bytes, the last holding four.
static std::string sav5(const std::vector<uint64_t> &ws)
{
	std::string s;
	for (uint64_t w : ws)
		s += {char(w >> 28), char(w >> 20 & 0377), char(w >> 12 & 0377),
		      char(w >> 4 & 0377), char(w & 017)};
	return s;
}

static const std::string TEXT = "; three words\n0/ 1\n1000/ 777777777777 ; all ones\n\n"
                                "777777: 5\nstart 1000\n";

static const std::vector<row> loadrows = {
        {"text_loads_and_verifies",
         {"IMG", "f.txt"},
         TEXT,
         0,
         "f.txt: octal text, 3 words in 3 blocks, 0-777777, start 1000: loaded and verified\n",
         "",
         {{0, 1}, {01000, WORD_M}, {0777777, 5}}},
        {"no_verify",
         {"IMG", "--no-verify", "f.txt"},
         TEXT,
         0,
         "f.txt: octal text, 3 words in 3 blocks, 0-777777, start 1000: loaded, not verified\n",
         "",
         {{0, 1}, {01000, WORD_M}, {0777777, 5}}},
        {"list_touches_no_machine",
         {"IMG", "-n", "f.txt"},
         TEXT,
         0,
         "0-0 1 word\n1000-1000 1 word\n777777-777777 1 word\n"
         "f.txt: octal text, 3 words in 3 blocks, 0-777777, start 1000\n",
         "",
         {},
         true},
        {"check_equal",
         {"IMG", "--check", "f.txt"},
         "1000/ 201040000003\n1001/ 200121001007\n",
         0,
         "f.txt: octal text, 2 words in 1 block, 1000-1001: core holds the same\n",
         "",
         {}},
        {"check_differs_deposits_nothing",
         {"IMG", "--check", "f.txt"},
         TEXT,
         2,
         "f.txt: octal text, 3 words in 3 blocks, 0-777777, start 1000: differs from core\n"
         "3 of 3 words differ:\n0/ file 000000000001, core 254000001000\n"
         "1000/ file 777777777777, core 201040000003\n"
         "777777/ file 000000000005, core 777777777777\n",
         "",
         {}},
        {"bad_line_deposits_nothing",
         {"IMG", "f.txt"},
         "1000/ 5\n1001/ 1000000000000\n",
         1,
         "",
         "ERROR: f.txt: line 2: ",
         {}},
        {"forced_format_refuses_text",
         {"IMG", "-f", "sav", "f.txt"},
         TEXT,
         1,
         "",
         "ERROR: f.txt: ",
         {}},
        {"missing_file",
         {"IMG", "nothing.sav"},
         "",
         1,
         "",
         "ERROR: nothing.sav: No such file or directory\n",
         {},
         true},
        {"directory", {"IMG", "."}, "", 1, "", "ERROR: .: Is a directory\n", {}, true},
        {"unknown_option",
         {"IMG", "-x", "f.txt"},
         TEXT,
         1,
         "",
         "ERROR: -x: no such option (con6-load --help lists them)\n",
         {},
         true},
        {"no_file", {"IMG"}, "", 1, "", USAGE, {}, true},
        {"two_files", {"IMG", "f.txt", "f.txt"}, TEXT, 1, "", USAGE, {}, true},
        {"list_needs_no_image",
         {"-n", "f.txt"},
         TEXT,
         0,
         "0-0 1 word\n1000-1000 1 word\n777777-777777 1 word\n"
         "f.txt: octal text, 3 words in 3 blocks, 0-777777, start 1000\n",
         "",
         {},
         true},
        {"no_image", {"f.txt"}, TEXT, 1, "", USAGE, {}, true},
        {"list_and_check", {"IMG", "-n", "--check", "f.txt"}, TEXT, 1, "", USAGE, {}, true},
        {"list_and_no_verify", {"-n", "--no-verify", "f.txt"}, TEXT, 1, "", USAGE, {}, true},
        {"check_and_no_verify",
         {"IMG", "--no-verify", "--check", "f.txt"},
         TEXT,
         1,
         "",
         USAGE,
         {},
         true},
        {"image_after_dashes_is_no_option", {"--", "-x", "f.txt"}, TEXT, 1, "", USAGE, {}, true},
        // Two SAV blocks over 1000: one word of core, the later block's.
        {"summary_counts_each_address_once",
         {"IMG", "-f", "sav", "f.txt"},
         sav5({0777777000777, 1, 0777776000777, 2, 3}),
         0,
         "f.txt: SAV (core-dump), 2 words in 2 blocks, 1000-1001: loaded and verified\n",
         "",
         {{01000, 2}, {01001, 3}}},
        {"simh_script",
         {"IMG", "f.txt"},
         "; typed in\nd 1000-1001,1003 5\ndep 0 254000001000\ngo 1000\n",
         0,
         "f.txt: SimH script, 4 words in 3 blocks, 0-1003, start 1000: loaded and verified\n",
         "",
         {{01000, 5}, {01001, 5}, {01003, 5}}},
        {"simh_script_with_a_command",
         {"IMG", "f.txt"},
         "d 1000 5\nattach ptr tape.rim\nboot ptr\n",
         1,
         "",
         "ERROR: f.txt: line 2: SimH script: SimH's attach command: only deposits (d ADDR WORD) "
         "and go ADDR are read\n",
         {}},
        {"bad_format_name",
         {"IMG", "-f", "tape", "f.txt"},
         TEXT,
         1,
         "",
         "ERROR: -f: tape is not sav, rim, sblk, text or simh\n",
         {},
         true},
        {"bad_packing_name",
         {"IMG", "-pcore8", "f.txt"},
         TEXT,
         1,
         "",
         "ERROR: -p: core8 is not core, ansi or data8\n",
         {},
         true},
        {"packing_of_text",
         {"IMG", "-f", "text", "-p", "core", "f.txt"},
         TEXT,
         1,
         "",
         "ERROR: -p: only a SAV file has a packing\n",
         {},
         true},
        {"format_without_value",
         {"IMG", "f.txt", "-f"},
         TEXT,
         1,
         "",
         "ERROR: -f: needs a value: FORMAT\n",
         {},
         true},
        {"help", {"IMG", "--help"}, "", 0, USAGE, "", {}, true},
        {"help_alone", {"-h"}, "", 0, USAGE, "", {}, true},
        {"help_after_dashes_is_a_file",
         {"IMG", "--", "-h"},
         "",
         1,
         "",
         "ERROR: -h: No such file or directory\n",
         {},
         true},
        // Only a load may make a new image: a mistyped name is no empty machine to compare.
        {"check_of_a_missing_image",
         {"IMG", "--check", "f.txt"},
         TEXT,
         1,
         "",
         "ERROR: core.img: No such file or directory; con6-sim makes a new image\n",
         {},
         true},
};

class loadtable : public loader, public testing::WithParamInterface<row>
{
};

static void PrintTo(const row &r, std::ostream *o) { *o << r.name; }

TEST_P(loadtable, load)
{
	const row &c = GetParam();
	image before = start();
	bool fresh = c.noimage;
	if (!fresh)
		save("core.img", before);
	if (!c.file.empty())
		spit("f.txt", c.file);
	std::vector<std::string> argv = {CON6_LOAD};
	for (auto &a : c.args)
		argv.push_back(a == "IMG" ? "core.img" : a);
	res r = run(argv);
	EXPECT_EQ(r.code, c.code);
	EXPECT_EQ(show(helped(r.out, c.out)), show(c.out));
	if (c.err.size() && c.err.back() != '\n') { // the reason is the decoder's: its start only
		EXPECT_EQ(r.err.rfind(c.err, 0), 0u) << r.err;
		EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
	} else {
		EXPECT_EQ(r.err, c.err);
	}
	if (fresh) {
		EXPECT_FALSE(fs::exists("core.img")) << "the image was created";
		return;
	}
	image want = before;
	for (auto [a, w] : c.after)
		want[a] = w;
	EXPECT_EQ(imgdiff(want, load("core.img")), "");
}

INSTANTIATE_TEST_SUITE_P(e2e, loadtable, testing::ValuesIn(loadrows),
                         [](const testing::TestParamInfo<row> &i) { return i.param.name; });

// "-" is standard input.
TEST_F(loader, file_from_standard_input)
{
	save("core.img", start());
	spit("f.txt", TEXT);
	ptyopts o;
	o.argv = {"/bin/sh", "-c", CON6_LOAD " core.img - <f.txt"s};
	o.in = stdin_kind::null;
	ptyresult r = ptyrun(o, {});
	EXPECT_EQ(
	        r.out,
	        "-: octal text, 3 words in 3 blocks, 0-777777, start 1000: loaded and verified\n");
	EXPECT_EQ(r.err, "");
	EXPECT_EQ(load("core.img")[01000], WORD_M);
}

// A file one byte longer than the most a program file may have: refused before decoding.
TEST_F(loader, file_too_long)
{
	save("core.img", start());
	int fd = open("big.sav", O_WRONLY | O_CREAT | O_TRUNC, 0644);
	ASSERT_GE(fd, 0);
	ASSERT_EQ(ftruncate(fd, (64 << 20) + 1), 0);
	close(fd);
	res r = run({CON6_LOAD, "core.img", "big.sav"});
	EXPECT_EQ(r.code, 1);
	EXPECT_EQ(r.err,
	          "ERROR: big.sav: longer than 67108864 bytes, the most a program file has\n");
	EXPECT_EQ(imgdiff(start(), load("core.img")), "");
}

static const std::vector<row> dumprows = {
        {"text_to_stdout",
         {"IMG", "777", "1002", "-"},
         "",
         0,
         "1000/ 201040000003 ; MOVEI 1,3\n1001/ 200121001007 ; MOVE 2,@1007(1)\n",
         "",
         {}},
        {"all_words_and_start",
         {"IMG", "-a", "-s", "1000", "1000", "1002", "-"},
         "",
         0,
         "1000/ 201040000003 ; MOVEI 1,3\n1001/ 200121001007 ; MOVE 2,@1007(1)\n"
         "1002/ 000000000000\nstart 1000\n",
         "",
         {}},
        {"to_a_file",
         {"IMG", "-s", "1000", "0", "777777", "d.sav"},
         "",
         0,
         "d.sav: SAV (core-dump), 4 words in 3 blocks, 0-777777, start 1000\n",
         "",
         {}},
        {"text_with_symbols",
         {"IMG", "-a", "-y", "f.txt", "1000", "1002", "-"},
         "GO 1000\nPTR 1007\nTWO 2\nNUL 1002\n",
         0,
         "1000/ 201040000003 ; GO: MOVEI 1,3\n1001/ 200121001007 ; MOVE TWO,@PTR(1)\n"
         "1002/ 000000000000 ; NUL:\n",
         "",
         {}},
        {"from_above_to",
         {"IMG", "1001", "1000", "-"},
         "",
         1,
         "",
         "ERROR: 1000: TO lies below FROM\n",
         {},
         true},
        {"past_core",
         {"IMG", "0", "1000000", "-"},
         "",
         1,
         "",
         "ERROR: 1000000: TO is an octal address, 0-777777\n",
         {},
         true},
        {"not_octal",
         {"IMG", "18", "20", "-"},
         "",
         1,
         "",
         "ERROR: 18: FROM is an octal address, 0-777777\n",
         {},
         true},
        {"bad_start",
         {"IMG", "-s", "1000000", "0", "7", "-"},
         "",
         1,
         "",
         "ERROR: -s: the start address is octal, 0-777777\n",
         {},
         true},
        {"no_format",
         {"IMG", "0", "7", "d.out"},
         "",
         1,
         "",
         "ERROR: d.out: no format: name it with -f sav|rim|sblk|text|simh or a .sav, .rim, "
         ".bin, .txt or .simh name\n",
         {},
         true},
        {"packing_of_rim",
         {"IMG", "-p", "data8", "0", "7", "d.rim"},
         "",
         1,
         "",
         "ERROR: -p: only a SAV file has a packing\n",
         {},
         true},
        {"diff",
         {"IMG", "--diff", "f.txt", "777", "1002"},
         "1000/ 201040000003\n1001/ 5\n1002/ 7\n",
         1,
         "1001/ 200121001007 ; was 000000000005 ; MOVE 2,@1007(1)\n"
         "1002/ 000000000000 ; was 000000000007\n; 2 of 4 words differ\n",
         "",
         {}},
        {"diff_none",
         {"IMG", "--diff", "f.txt", "0", "0"},
         "0/ 254000001000\n",
         0,
         "; 0 of 1 words differ\n",
         "",
         {}},
        {"diff_old_refused",
         {"IMG", "--diff", "f.txt", "0", "0"},
         "0/ 8\n",
         2,
         "",
         "ERROR: f.txt: line 1: octal text: 8 is not an octal digit\n",
         {}},
        {"diff_old_missing",
         {"IMG", "--diff", "nothing.sav", "0", "0"},
         "",
         2,
         "",
         "ERROR: nothing.sav: No such file or directory\n",
         {}},
        {"diff_with_a_file", {"IMG", "--diff", "f.txt", "0", "7", "d.sav"}, "", 2, "", DUSAGE, {}},
        {"diff_unknown_option",
         {"IMG", "--diff", "f.txt", "0", "7", "-Q"},
         "",
         2,
         "",
         "ERROR: -Q: no such option (con6-dump --help lists them)\n",
         {}},
        {"diff_with_a_start",
         {"IMG", "-s", "0", "--diff", "f.txt", "0", "7"},
         "",
         2,
         "",
         DUSAGE,
         {}},
        {"unknown_format",
         {"IMG", "-f", "tape", "0", "7", "-"},
         "",
         1,
         "",
         "ERROR: -f: tape is not sav, rim, sblk, text or simh\n",
         {},
         true},
        {"simh_script",
         {"IMG", "-s", "1000", "777", "1002", "-f", "simh", "-"},
         "",
         0,
         "d 1000 201040000003\nd 1001 200121001007\ngo 1000\n",
         "",
         {}},
        {"simh_by_its_name",
         {"IMG", "1000", "1000", "d.simh"},
         "",
         0,
         "d.simh: SimH script, 1 word in 1 block, 1000-1000\n",
         "",
         {}},
        {"sblk_by_its_name",
         {"IMG", "-s", "1000", "0", "777777", "d.bin"},
         "",
         0,
         "d.bin: SBLK, 4 words in 3 blocks, 0-777777, start 1000\n",
         "",
         {}},
        {"symbols_only_for_text",
         {"IMG", "-y", "f.txt", "0", "7", "d.sav"},
         "GO 1000\n",
         1,
         "",
         "ERROR: -y: only an octal text dump names symbols (-f text) and only an SBLK file "
         "carries them (-f sblk)\n",
         {}},
        {"bad_symbol_file",
         {"IMG", "0", "7", "--symbols", "f.txt", "-"},
         "GO 1000\nBAD 18\n",
         1,
         "",
         "ERROR: f.txt: line 2: the value is not an octal number of 36 bits\n",
         {}},
        {"symbols_without_file",
         {"IMG", "0", "7", "-", "-y"},
         "",
         1,
         "",
         "ERROR: -y: needs a value: FILE\n",
         {}},
        {"missing_argument", {"IMG", "0", "7"}, "", 1, "", DUSAGE, {}, true},
        {"help", {"-h"}, "", 0, DUSAGE, "", {}, true},
        {"missing_image",
         {"IMG", "0", "7", "-"},
         "",
         1,
         "",
         "ERROR: core.img: No such file or directory; con6-sim makes a new image\n",
         {},
         true},
        {"only_zeros",
         {"IMG", "-s", "1000", "2", "777", "z.sav"},
         "",
         1,
         "",
         "ERROR: z.sav: the range holds only zero words, nothing to write (-a writes them)\n",
         {}},
        {"unwritable",
         {"IMG", "0", "7", "no/such/d.txt"},
         "",
         1,
         "",
         "ERROR: no/such/d.txt: No such file or directory\n",
         {}},
};

class dumptable : public loader, public testing::WithParamInterface<row>
{
};

TEST_P(dumptable, dump)
{
	const row &c = GetParam();
	if (!c.noimage)
		save("core.img", start());
	if (!c.file.empty()) // a symbol file
		spit("f.txt", c.file);
	std::vector<std::string> argv = {CON6_DUMP};
	for (auto &a : c.args)
		argv.push_back(a == "IMG" ? "core.img" : a);
	res r = run(argv);
	EXPECT_EQ(r.code, c.code);
	EXPECT_EQ(show(helped(r.out, c.out)), show(c.out));
	EXPECT_EQ(r.err, c.err);
	if (c.noimage)
		EXPECT_FALSE(fs::exists("core.img")) << "the image was created";
	else
		EXPECT_EQ(imgdiff(start(), load("core.img")), "") << "a dump changed core";
}

INSTANTIATE_TEST_SUITE_P(e2e, dumptable, testing::ValuesIn(dumprows),
                         [](const testing::TestParamInfo<row> &i) { return i.param.name; });

// Standard output that cannot take the answer is an error, not a success.
TEST_F(loader, full_standard_output)
{
	save("core.img", start());
	spit("f.txt", TEXT);
	for (auto &args :
	     std::vector<std::vector<std::string>>{{CON6_LOAD, "core.img", "-n", "f.txt"},
	                                           {CON6_LOAD, "core.img", "f.txt"},
	                                           {CON6_DUMP, "core.img", "0", "7", "-"}}) {
		SCOPED_TRACE(args[2] + " " + args.back());
		std::string cmd;
		for (auto &a : args)
			cmd += a + " ";
		cmd += ">/dev/full 2>err.txt";
		int st = system(cmd.c_str());
		EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 1) << st;
		EXPECT_EQ(file("err.txt").rfind("ERROR: ", 0), 0u) << file("err.txt");
	}
}

// A binary file is not sent to a terminal; text is.
TEST_F(loader, binary_not_to_a_terminal)
{
	save("core.img", start());
	res r = run({CON6_DUMP, "core.img", "-f", "rim", "1000", "1000", "-"}, true);
	EXPECT_EQ(r.code, 1);
	EXPECT_EQ(r.err,
	          "ERROR: -: a binary file is not written to a terminal: redirect it or name a "
	          "file\n");
	EXPECT_EQ(r.out, "");
	r = run({CON6_DUMP, "core.img", "1000", "1000", "-"}, true);
	EXPECT_EQ(r.code, 0);
	EXPECT_EQ(show(r.out), show("1000/ 201040000003 ; MOVEI 1,3\r\n"));
}

// Random core with the edges that matter: words at 0 and 777777, all-ones words, gaps.
static image randomcore()
{
	image m(IMG_N);
	for (uint32_t a = 0; a < 01000000; a++) {
		uint64_t r = rand64(rng);
		if (a < 040 || (a >= 01000 && a < 03000 && r % 7) || a > 0777700)
			m[a] = r % 5 == 0 ? WORD_M : r % 5 == 1 ? 0 : rand64(rng) & WORD_M;
	}
	m[0] = WORD_M;
	m[0777777] = WORD_M;
	return m;
}

// Dump, load into a fresh image, compare: every format and packing, runs and every word.
TEST_F(loader, round_trips)
{
	image m = randomcore();
	save("a.img", m);
	struct {
		const char *file;
		std::vector<std::string> opts;
	} cases[] = {
	        {"c.sav", {}},
	        {"a.sav", {"-p", "ansi"}},
	        {"d.sav", {"-p", "data8"}},
	        {"r.rim", {}},
	        {"t.txt", {}},
	        {"x.out", {"-f", "sav", "-p", "data8", "-a"}},
	        {"y.out", {"-f", "rim", "-a"}},
	        {"z.out", {"-f", "text", "-a"}},
	        {"s.bin", {}},
	        {"v.simh", {}},
	        {"w.out", {"-f", "sblk", "-a"}},
	        {"u.out", {"-f", "simh", "-a"}},
	};
	for (auto &k : cases) {
		SCOPED_TRACE(k.file);
		bool rim = strstr(k.file, ".rim") || (k.opts.size() > 1 && k.opts[1] == "rim");
		for (auto [from, to] : {std::pair{rim ? 020u : 0u, 0777777u},
		                        {01000u, 02777u},
		                        {0777777u, 0777777u}}) {
			std::vector<std::string> d = {CON6_DUMP, "a.img", "-s", "1000"};
			d.insert(d.end(), k.opts.begin(), k.opts.end());
			d.insert(d.end(), {oct(from), oct(to), k.file});
			res r = run(d);
			ASSERT_EQ(r.code, 0) << r.err;
			fs::remove("b.img");
			std::vector<std::string> l = {CON6_LOAD, "b.img", k.file};
			if (!k.opts.empty() && k.opts[0] == "-f")
				l.insert(l.end() - 1, {"-f", k.opts[1]});
			r = run(l);
			ASSERT_EQ(r.code, 0) << r.err;
			EXPECT_NE(r.out.find(", start 1000: loaded and verified\n"),
			          std::string::npos)
			        << r.out;
			image want(IMG_N);
			for (uint32_t a = from; a <= to; a++)
				want[a] = m[a];
			EXPECT_EQ(imgdiff(want, load("b.img")), "") << oct(from) << "-" << oct(to);
		}
	}
}

// Broken files made from a good dump: each refused, and the image not changed by one byte.
TEST_F(loader, refused_files_leave_the_image)
{
	image m = randomcore();
	save("a.img", m);
	for (const char *f : {"c.sav", "r.rim"})
		ASSERT_EQ(run({CON6_DUMP, "a.img", "-s", "1000", "1000", "1777", f}).code, 0);
	std::string sav = file("c.sav"), rim = file("r.rim");
	struct {
		const char *name, *file, *opts;
		std::string bytes;
	} cases[] = {
	        {"sav_cut_inside_a_block", "x.sav", "", sav.substr(0, 5 * 40)},
	        {"sav_partial_word", "x.sav", "", sav.substr(0, sav.size() - 2)},
	        {"rim_cut_inside_a_block", "x.rim", "", rim.substr(0, rim.size() / 2)},
	        {"rim_checksum", "x.rim", "",
	         rim.substr(0, 100) + char(rim[100] ^ 1) + rim.substr(101)},
	};
	for (auto &k : cases) {
		SCOPED_TRACE(k.name);
		save("b.img", start());
		std::string before = file("b.img");
		spit(k.file, k.bytes);
		res r = run({CON6_LOAD, "b.img", k.file});
		EXPECT_EQ(r.code, 1);
		EXPECT_EQ(r.out, "");
		EXPECT_EQ(r.err.rfind("ERROR: "s + k.file + ": byte ", 0), 0u) << r.err;
		EXPECT_TRUE(file("b.img") == before) << "the image changed";
	}
}

// The real files: each loads exactly the words SimH's PDP-6 holds after loading it, with its start.
TEST_F(loader, samples_load_as_simh_loads_them)
{
	// cerber.sav carries a table of 1834 entries (the symbols' notes); the others none.
	for (auto [name, syms] :
	     {std::pair{"cerber.sav", ", 1834 symbols"}, {"dskdmp.rim", ""}, {"pdp6.blt", ""}}) {
		SCOPED_TRACE(name);
		std::string f = CON6_DATA "/"s + name;
		ASSERT_TRUE(fs::exists(f)) << f << " is missing";
		std::ifstream e(f + ".expect");
		std::string pc, k;
		e >> k >> pc;
		ASSERT_EQ(k, "pc");
		pc = oct(std::stoul(pc, nullptr, 8));
		image want(IMG_N);
		for (std::string a, w; e >> a >> w;)
			want[std::stoul(a, nullptr, 8)] = std::stoull(w, nullptr, 8);
		fs::remove("s.img");
		res r = run({CON6_LOAD, "s.img", f});
		EXPECT_EQ(r.code, 0) << r.err;
		EXPECT_NE(r.out.find(", start " + pc + syms + ": loaded and verified\n"),
		          std::string::npos)
		        << r.out;
		image got = load("s.img");
		for (uint32_t a = 0; a < 020; a++) // SimH shows its accumulators there, not core
			got[a] = 0;
		EXPECT_EQ(imgdiff(want, got), "");
	}
}

// An ITS tape that goes on after the JRST ending it (778 words of a real one): loaded as SimH's
// PDP-6 loads it, what dskdmp.rim.expect holds, the rest counted in the summary.
TEST_F(loader, tape_going_on_after_its_end)
{
	std::string f = CON6_DATA "/dskdmp.rim"s, t = file(f);
	for (uint32_t k = 0; k < 778; k++)
		for (int i = 0; i < 6; i++)
			t += char(0200 | ((k * 0123457 + 0777) >> (6 * i) & 077));
	spit("t.rim", t);
	std::ifstream e(f + ".expect");
	std::string k, pc;
	e >> k >> pc;
	image want(IMG_N);
	for (std::string a, w; e >> a >> w;)
		want[std::stoul(a, nullptr, 8)] = std::stoull(w, nullptr, 8);
	res r = run({CON6_LOAD, "s.img", "t.rim"});
	EXPECT_EQ(r.code, 0) << r.err;
	EXPECT_EQ(r.out, "t.rim: ITS RIM10, 946 words in 34 blocks, 100-3765, start 100, 778 words "
	                 "after the end ignored: loaded and verified\n");
	image got = load("s.img");
	for (uint32_t a = 0; a < 020; a++)
		got[a] = 0;
	EXPECT_EQ(imgdiff(want, got), "");
}

// The samples dumped as SBLK with their own tables (-y the sample itself) and loaded back: the
// same words, the same start, and con6-load -n lists the same symbols as from the sample.
TEST_F(loader, samples_back_through_sblk)
{
	for (auto [name, from, to, start] : {std::tuple{"magdmp.bin", "777200", "777777", "777200"},
	                                     {"pornis.bin", "20", "37777", "100"},
	                                     {"pdp6.blt", "20", "1541", "100"}}) {
		SCOPED_TRACE(name);
		std::string f = CON6_DATA "/"s + name;
		fs::remove("a.img");
		fs::remove("b.img");
		ASSERT_EQ(run({CON6_LOAD, "a.img", f}).code, 0);
		bool syms = strcmp(name, "pdp6.blt") != 0; // a table of its own, or none
		std::vector<std::string> d = {CON6_DUMP, "a.img", "-s", start, from, to, "o.bin"};
		if (syms)
			d.insert(d.begin() + 2, {"-y", f});
		res r = run(d);
		ASSERT_EQ(r.code, 0) << r.err;
		r = run({CON6_LOAD, "b.img", "o.bin"});
		ASSERT_EQ(r.code, 0) << r.err;
		EXPECT_NE(r.out.find(", start "s + start), std::string::npos) << r.out;
		EXPECT_EQ(imgdiff(load("a.img"), load("b.img")), "");
		// The listing: the blocks (which differ), the symbols, the summary (which differs).
		auto syms_of = [](const std::string &out) {
			std::string k, last;
			std::istringstream in(out);
			for (std::string ln; std::getline(in, ln); last = ln)
				if (!last.empty() && last.find(" word") == std::string::npos)
					k += last + "\n";
			return k;
		};
		std::string was = run({CON6_LOAD, "-n", f}).out,
		            now = run({CON6_LOAD, "-n", "o.bin"}).out;
		EXPECT_EQ(syms_of(now), syms_of(was));
		EXPECT_EQ(syms_of(now).empty(), !syms);
	}
}

// A running program's state as two dumps and a diff, by name: pornis.bin in core, two words
// changed, against the sample; the diff's lines load as octal text, the new words.
TEST_F(loader, diff_by_name)
{
	std::string f = CON6_DATA "/pornis.bin"s;
	ASSERT_EQ(run({CON6_LOAD, "a.img", f}).code, 0);
	spit("c.txt", "100/ 201040000005\n3360/ 0\n");
	ASSERT_EQ(run({CON6_LOAD, "a.img", "c.txt"}).code, 0);
	res r = run({CON6_DUMP, "a.img", "-y", f, "--diff", f, "0", "37777"});
	EXPECT_EQ(r.code, 1) << r.err;
	EXPECT_EQ(r.out, "100/ 201040000005 ; was 700200635550 ; GO: MOVEI A,E\n"
	                 "3360/ 000000000000 ; was 200000200000 ; DISOUT+1:\n"
	                 "; 2 of 16384 words differ\n");
	spit("d.txt", r.out);
	r = run({CON6_LOAD, "-n", "d.txt"});
	EXPECT_EQ(r.code, 0) << r.err;
	EXPECT_NE(r.out.find("d.txt: octal text, 2 words in 2 blocks, 100-3360\n"),
	          std::string::npos)
	        << r.out;
}

// A file's symbol table: counted in the summary (magdmp.bin 128 entries, pornis.bin 126: the
// data's notes), and listed by -n after the blocks as the file's .sym lists it.
TEST_F(loader, symbols_counted_and_listed)
{
	std::string m = CON6_DATA "/magdmp.bin"s;
	res r = run({CON6_LOAD, "s.img", m});
	EXPECT_EQ(r.code, 0) << r.err;
	EXPECT_EQ(r.out, m + ": SBLK, 304 words in 11 blocks, 777200-777700, start 777200, 128 "
	                     "symbols: loaded and verified\n");
	for (auto [name, tail] : {std::pair{"magdmp.bin", ", start 777200, 128 symbols\n"},
	                          {"pornis.bin", ", start 100, 126 symbols\n"}}) {
		SCOPED_TRACE(name);
		std::string f = CON6_DATA "/"s + name, sym = file(f + ".sym");
		sym = sym.substr(sym.find('\n') + 1); // its first line is a comment
		r = run({CON6_LOAD, "-n", f});
		EXPECT_EQ(r.code, 0) << r.err;
		size_t at = r.out.find("\ngroup ");
		ASSERT_NE(at, std::string::npos) << r.out;
		EXPECT_EQ(r.out.find(" words\n"), r.out.find('\n') - 6) << "a block comes first";
		EXPECT_EQ(r.out.substr(at + 1, sym.size()), sym);
		std::string last = r.out.substr(at + 1 + sym.size());
		EXPECT_EQ(last.rfind(f + ": SBLK, ", 0), 0u) << last;
		EXPECT_TRUE(last.ends_with(tail)) << last;
	}
}

// A table whose program names carry the value 1,,0, as an older MIDAS writes them: each name
// starts the program after it, counted and listed by -n.
TEST_F(loader, old_program_names_counted_and_listed)
{
	auto sq = [](const char *s) { // squoze, left-justified as MIDAS writes it
		const char *set = " 0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ.$%";
		uint64_t v = 0;
		for (int k = 0; k < 6; k++)
			v = v * 050 + uint64_t(*s ? strchr(set, *s++) - set : 0);
		return v;
	};
	auto sum = [](const std::vector<uint64_t> &b) { // the header, then rotate and add
		uint64_t c = 0;
		for (uint64_t w : b)
			c = ((c << 1 | c >> 35) + w) & WORD_M;
		return c;
	};
	std::vector<uint64_t> data = {0777777001000, 0201000000001};
	std::vector<uint64_t> tab = {0777770000000, sq("MAIN"), 01000000, 0100000000000 | sq("A"),
	                             01000,         sq("SUBR"), 01000000, 0040000000000 | sq("B"),
	                             02000};
	std::vector<uint64_t> w = {0254000000001};
	w.insert(w.end(), data.begin(), data.end());
	w.push_back(sum(data));
	w.push_back(0254000001000);
	w.insert(w.end(), tab.begin(), tab.end());
	w.push_back(sum(tab));
	w.push_back(0254000001000);
	std::string b; // evacuate: four bits, then four octets
	for (uint64_t x : w) {
		b += char(0360 | x >> 32);
		for (int i = 3; i >= 0; i--)
			b += char(x >> 8 * i);
	}
	spit("f.bin", b);
	res r = run({CON6_LOAD, "-n", "f.bin"});
	EXPECT_EQ(r.code, 0) << r.err;
	EXPECT_EQ(r.err, "");
	EXPECT_EQ(r.out, "1000-1000 1 word\n"
	                 "group MAIN 1\n"
	                 "A 10 000000001000\n"
	                 "group SUBR 1\n"
	                 "B 04 000000002000\n"
	                 "f.bin: SBLK, 1 word in 1 block, 1000-1000, start 1000, 2 symbols\n");
}

// A text dump with magdmp.bin's symbols: each comment names its location where a symbol does
// and types the instruction in the program's names (its listing: LOOKL: CAMN W,(A)); the
// words are those of a dump without them, and the dump loads back word for word.
TEST_F(loader, text_dump_with_symbols_loads_back)
{
	std::string m = CON6_DATA "/magdmp.bin"s;
	ASSERT_EQ(run({CON6_LOAD, "a.img", m}).code, 0);
	res r = run({CON6_DUMP, "a.img", "-y", m, "777200", "777777", "s.txt"});
	ASSERT_EQ(r.code, 0) << r.err;
	// The non-zero words: 302, as SimH holds them (magdmp.bin.expect).
	EXPECT_EQ(r.out, "s.txt: octal text, 302 words in 4 blocks, 777200-777700\n");
	ASSERT_EQ(run({CON6_DUMP, "a.img", "777200", "777777", "n.txt"}).code, 0);
	std::string s = file("s.txt"), n = file("n.txt");
	for (const char *line : {"\n777301/ 316541000000 ; LOOKL: CAMN W,0(A)\n",
	                         "\n777302/ 312601000001 ; CAME H,A(A)\n",
	                         "\n777230/ 201740777654 ; DIRIN: MOVEI P,SKPL+4\n",
	                         "\n777561/ 253100777550 ; AOBJN B,DMP6\n"})
		EXPECT_NE(s.find(line), std::string::npos) << line;
	std::stringstream a(s), b(n);
	int lines = 0;
	for (std::string x, y; std::getline(a, x) && std::getline(b, y); lines++)
		EXPECT_EQ(x.substr(0, 20), y.substr(0, 20));
	EXPECT_EQ(lines, 302);
	r = run({CON6_LOAD, "b.img", "s.txt"});
	EXPECT_EQ(r.code, 0) << r.err;
	EXPECT_EQ(imgdiff(load("a.img"), load("b.img")), "");
}

// Debian's pdp10 reads SAV files in data8 packing: a dump loads there word for word, start and all.
TEST_F(loader, simh_pdp10_loads_a_data8_dump)
{
	std::string pdp10 = which("pdp10");
	ASSERT_FALSE(pdp10.empty())
	        << "pdp10 not found: install Debian's simh package (make test does)";
	image m = randomcore();
	save("a.img", m);
	res r = run({CON6_DUMP, "a.img", "-p", "data8", "-s", "1000", "20", "777777", "x.sav"});
	ASSERT_EQ(r.code, 0) << r.err;
	spit("cmd.sim", "load x.sav\nex pc\nex 20-3777\nex 777000-777777\nquit\n");
	r = run({pdp10, "cmd.sim"});
	ASSERT_EQ(r.code, 0) << r.err;
	std::map<uint32_t, uint64_t> seen;
	std::stringstream lines(r.out);
	std::string pc;
	for (std::string l; std::getline(lines, l);) {
		size_t tab = l.find(":\t");
		if (l.rfind("PC:\t", 0) == 0)
			pc = l.substr(4);
		else if (tab != std::string::npos && isdigit((unsigned char)l[0]))
			seen[uint32_t(std::stoul(l.substr(0, tab), nullptr, 8))] =
			        std::stoull(l.substr(tab + 2), nullptr, 8);
	}
	EXPECT_EQ(std::stoul(pc.empty() ? "0" : pc, nullptr, 8), 01000u) << r.out;
	ASSERT_EQ(seen.size(), size_t(03777 - 020 + 1 + 01000)) << r.out.substr(0, 2000);
	int bad = 0;
	for (auto [a, w] : seen)
		if (w != m[a] && bad++ < 8)
			ADD_FAILURE()
			        << oct(a) << ": dumped " << oct(m[a]) << ", pdp10 holds " << oct(w);
}

// The console's examine and deposit wait while another program holds the lock, then complete.
TEST_F(loader, console_waits_for_the_lock)
{
	save("core.img", start());
	ptyopts o;
	o.argv = {CON6_SIM, "core.img"};
	ptyproc p;
	ASSERT_NO_FATAL_FAILURE(rawstart(p, o));
	int fd = hold("core.img");
	ASSERT_TRUE(ptytype(p, "1000/"));
	EXPECT_TRUE(quiet(p, "MOVEI", 300)) << show(p.obuf);
	close(fd);
	EXPECT_TRUE(ptyexpect(p, "1000/   MOVEI 1,3   ")) << show(p.obuf);

	fd = hold("core.img");
	ASSERT_TRUE(ptytype(p, "5\n")); // deposit, then open the next location
	EXPECT_TRUE(quiet(p, "1001/", 300));
	EXPECT_EQ(load("core.img")[01000], 0201040000003u) << "deposited through the lock";
	close(fd);
	EXPECT_TRUE(ptyexpect(p, "5\r\n\r1001/   MOVE 2,@1007(1)   ")) << show(p.obuf);
	EXPECT_EQ(load("core.img")[01000], 5u);
	ASSERT_TRUE(ptytype(p, "\032"));
	ptyresult r = ptyfinish(p);
	EXPECT_EQ(status(r.status), "exited with 0");
}

// A load and a dump wait for the lock as a whole, then run.
TEST_F(loader, load_and_dump_wait_for_the_lock)
{
	save("core.img", start());
	spit("f.txt", TEXT);
	for (const char *prog : {CON6_LOAD, CON6_DUMP}) {
		SCOPED_TRACE(prog);
		ptyopts o;
		o.argv = {prog, "core.img", "f.txt"};
		if (prog == std::string(CON6_DUMP))
			o.argv = {prog, "core.img", "1000", "1000", "-"};
		o.in = stdin_kind::null;
		int fd = hold("core.img");
		ptyproc p;
		std::string why;
		ASSERT_TRUE(ptystart(p, o, &why)) << why;
		EXPECT_TRUE(quiet(p, "\n", 300));
		EXPECT_EQ(load("core.img")[01000],
		          prog == std::string(CON6_LOAD) ? 0201040000003u : WORD_M);
		close(fd);
		ptyresult r = ptyfinish(p);
		EXPECT_EQ(status(r.status), "exited with 0") << r.err;
		EXPECT_EQ(load("core.img")[01000], WORD_M);
	}
}

// The image named as the dump's FILE, by any name or link, is refused before anything is read
// or written.
TEST_F(loader, dump_never_onto_its_image)
{
	save("core.img", start());
	std::string before = file("core.img");
	ASSERT_EQ(symlink("core.img", "soft.img"), 0);
	ASSERT_EQ(link("core.img", "hard.img"), 0);
	for (const char *f : {"core.img", "./core.img", "soft.img", "hard.img"}) {
		SCOPED_TRACE(f);
		res r = run({CON6_DUMP, "core.img", "-f", "sav", "0", "7", f});
		EXPECT_EQ(r.code, 1);
		EXPECT_EQ(r.out, "");
		EXPECT_EQ(r.err,
		          "ERROR: "s + f +
		                  ": the machine's image itself: name another file for the dump\n");
		EXPECT_TRUE(file("core.img") == before) << "the image changed";
	}
}

// A dump replaces the file whole: a new file renamed over the old, with the old one's
// permissions, and no file of its own left beside it. Through a symbolic link the file it names
// is replaced; what is no regular file (a FIFO) takes the bytes as they come.
TEST_F(loader, dump_replaces_the_file_whole)
{
	save("core.img", start());
	spit("d.txt", "old\n");
	ASSERT_EQ(chmod("d.txt", 0640), 0);
	ASSERT_EQ(link("d.txt", "old.txt"), 0); // the old file, to see it was not written in place
	ASSERT_EQ(symlink("d.txt", "via.txt"), 0);
	const std::string want = "1000/ 201040000003 ; MOVEI 1,3\n";
	for (const char *f : {"d.txt", "via.txt"}) {
		SCOPED_TRACE(f);
		res r = run({CON6_DUMP, "core.img", "1000", "1000", f});
		EXPECT_EQ(r.code, 0) << r.err;
		EXPECT_EQ(file("d.txt"), want);
		struct stat st;
		ASSERT_EQ(stat("d.txt", &st), 0);
		EXPECT_EQ(st.st_mode & 07777, 0640u);
		ASSERT_EQ(lstat("via.txt", &st), 0);
		EXPECT_TRUE(S_ISLNK(st.st_mode)) << "the link was replaced";
	}
	EXPECT_EQ(file("old.txt"), "old\n");
	// A new file gets the mode open gives it, less the umask.
	mode_t mask = umask(022);
	EXPECT_EQ(run({CON6_DUMP, "core.img", "1000", "1000", "new.txt"}).code, 0);
	umask(mask);
	struct stat st;
	ASSERT_EQ(stat("new.txt", &st), 0);
	EXPECT_EQ(st.st_mode & 07777, 0644u);
	// Into a FIFO, read by a shell's cat.
	ASSERT_EQ(mkfifo("fifo", 0644), 0);
	int rc = system("cat fifo >got.txt & " CON6_DUMP
	                " core.img -f text 1000 1000 fifo >/dev/null; "
	                "wait");
	EXPECT_EQ(rc, 0);
	EXPECT_EQ(file("got.txt"), want);
	std::vector<std::string> names;
	for (auto &e : fs::directory_iterator("."))
		names.push_back(e.path().filename());
	std::sort(names.begin(), names.end());
	EXPECT_EQ(testing::PrintToString(names),
	          R"({ "core.img", "d.txt", "fifo", "got.txt", "new.txt", "old.txt", "via.txt" })");
}

// The words of a paper tape: six data frames each, other bytes skipped.
static std::vector<uint64_t> tape(const std::string &b)
{
	std::vector<uint64_t> ws;
	uint64_t w = 0;
	int k = 0;
	for (unsigned char c : b)
		if (c & 0200) {
			w = w << 6 | (c & 077);
			if (++k == 6)
				ws.push_back(w), w = 0, k = 0;
		}
	return ws;
}

// The machine reads a RIM10B tape in with its loader in 1-16 and the block pointer in 17: a
// range with words to write there is refused, no file made; one from 20 up writes blocks that
// all lie at 20 or above, so the loader is whole until its final jump.
TEST_F(loader, rim_keeps_off_the_loader)
{
	image m = start(); // words at 0 and 1000
	m[017] = 7;
	m[020] = 1;
	m[021] = 2;
	save("core.img", m);
	const std::string why = ": a RIM10B tape cannot carry words for 0-17, where its read-in "
	                        "loader runs: start the range at 20, or use SAV (-f sav)\n";
	for (auto &args : std::vector<std::vector<std::string>>{{"0", "1777", "d.rim"},
	                                                        {"17", "17", "d.rim"},
	                                                        {"-a", "1", "30", "d.rim"},
	                                                        {"-f", "rim", "0", "7", "d.out"}}) {
		SCOPED_TRACE(testing::PrintToString(args));
		std::vector<std::string> argv = {CON6_DUMP, "core.img"};
		argv.insert(argv.end(), args.begin(), args.end());
		res r = run(argv);
		EXPECT_EQ(r.code, 1);
		EXPECT_EQ(r.err, "ERROR: " + args.back() + why);
		EXPECT_FALSE(fs::exists(args.back()));
	}
	// Zeros at 1-17 are not written: the range may start below 20 and the tape still reads in.
	m[0] = m[017] = 0;
	save("core.img", m);
	for (auto [args, blocks] : std::vector<std::pair<std::vector<std::string>, size_t>>{
	             {{"-s", "1000", "0", "777777", "d.rim"}, 3},
	             {{"-a", "20", "1777", "e.rim"}, 1}}) {
		SCOPED_TRACE(args.back());
		std::vector<std::string> argv = {CON6_DUMP, "core.img"};
		argv.insert(argv.end(), args.begin(), args.end());
		res r = run(argv);
		ASSERT_EQ(r.code, 0) << r.err;
		std::vector<uint64_t> ws = tape(file(args.back()));
		ASSERT_GT(ws.size(), 16u);
		EXPECT_EQ(ws[0], 0777762000000u); // the loader's IOWD: 1-16
		size_t nblk = 0;
		for (size_t i = 15; i < ws.size() && ws[i] >> 35;
		     i += (01000000 - (ws[i] >> 18)) + 2) {
			uint64_t first = ((ws[i] & 0777777) + 1) & 0777777; // -n,,a-1
			EXPECT_GE(first, 020u) << "block " << nblk << ": " << oct(ws[i]);
			nblk++;
		}
		EXPECT_EQ(nblk, blocks);
	}
}

// Programs that only read core open the image read-only: a read-only image, another user's, is
// dumped and checked. A load still needs to write it.
TEST_F(loader, read_only_image_is_read)
{
	if (geteuid() != 0)
		GTEST_SKIP() << "runs the programs as another user: needs root";
	ASSERT_EQ(chmod(dir.c_str(), 0777), 0);
	save("core.img", start());
	ASSERT_EQ(chmod("core.img", 0444), 0);
	spit("f.txt", "1000/ 201040000003\n");
	std::string before = file("core.img");
	// The build tree may sit where nobody cannot reach.
	for (const char *p : {CON6_LOAD, CON6_DUMP})
		fs::copy_file(p, fs::path(p).filename(), fs::copy_options::overwrite_existing);
	res r = run({"./con6-dump", "core.img", "1000", "1000", "-"}, false, 65534);
	EXPECT_EQ(r.code, 0) << r.err;
	EXPECT_EQ(r.out, "1000/ 201040000003 ; MOVEI 1,3\n");
	r = run({"./con6-load", "core.img", "--check", "f.txt"}, false, 65534);
	EXPECT_EQ(r.code, 0) << r.err;
	EXPECT_EQ(r.out, "f.txt: octal text, 1 word in 1 block, 1000-1000: core holds the same\n");
	r = run({"./con6-load", "core.img", "f.txt"}, false, 65534);
	EXPECT_EQ(r.code, 1);
	EXPECT_EQ(r.err, "ERROR: core.img: Permission denied\n");
	EXPECT_TRUE(file("core.img") == before);
}

// Programs making the same new image at once: each gets the one image, whole, and none fails in
// the window between making the file and reserving its room.
TEST_F(loader, new_image_made_once)
{
	spit("f.txt", "1000/ 5\n");
	for (int round = 0; round < 10; round++) {
		SCOPED_TRACE(round);
		fs::remove("new.img");
		ptyproc ps[6];
		for (auto &p : ps) {
			ptyopts o;
			o.argv = {CON6_LOAD, "new.img", "f.txt"};
			o.in = stdin_kind::null;
			std::string why;
			ASSERT_TRUE(ptystart(p, o, &why)) << why;
		}
		for (auto &p : ps) {
			ptyresult r = ptyfinish(p);
			EXPECT_EQ(status(r.status), "exited with 0") << r.err;
		}
		EXPECT_EQ(fs::file_size("new.img"), uintmax_t(IMG_BYTES));
		EXPECT_EQ(load("new.img")[01000], 5u);
		EXPECT_EQ(std::distance(fs::directory_iterator("."), {}), 2)
		        << "a file left behind";
	}
}
