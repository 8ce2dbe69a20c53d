// con6-panel: its uses for scripts as a table, and the live panel on a pseudo-terminal beside
// con6-sim.
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/lib/clock.h"
#include "tests/lib/fixture.h"
#include "tests/lib/live.h"
#include "tests/lib/pty.h"
#include "tests/lib/vt.h"

namespace fs = std::filesystem;

constexpr uint64_t HIGH = 0xabcd00000000; // above the 32 bits of a register: no one's to change

// What every test starts from: a word of core, the lamps at 17, the switches at 1234567.
static image common()
{
	image m(IMG_N);
	m[0100] = 0200040000300;
	m[IMG_LED] = HIGH | 017;
	m[IMG_SW] = HIGH | 01234567;
	return m;
}

// The panel on a terminal of a known kind and size; LINES and COLUMNS would override the size.
static ptyopts panelopts(const std::string &img, const char *term = "xterm", int rows = 24,
                         int cols = 80)
{
	ptyopts o;
	o.argv = {CON6_PANEL, img};
	o.env = {std::string("TERM=") + term, "LINES=", "COLUMNS="};
	o.rows = (unsigned short)rows;
	o.cols = (unsigned short)cols;
	return o;
}

// ---- The uses for scripts: arguments in, exact output, exit status and the image after.

struct cli {
	const char *name;
	std::vector<std::string> args; // "IMG" stands for the image's path
	std::string out = "";          // all of standard output
	std::string err = "";          // all of standard error, "IMG" standing for the path
	int code = 0;                  // exit status
	int64_t sw = -1;               // the switch word after, when not unchanged
};

static void PrintTo(const cli &c, std::ostream *o) { *o << c.name; }

const std::string SHOWN =
        "leds     1000000  00000000017  00 000 000 000 000 000 000 000 000 001 111\n"
        "switches 1000001  00001234567  00 000 000 000 001 010 011 100 101 110 111\n";
const std::string USAGE = "usage: con6-panel IMAGE [--switches N] [--show]\n";

const cli clis[] = {
        {"show", {"IMG", "--show"}, SHOWN},
        {"switches_set_quietly", {"IMG", "--switches", "777"}, "", "", 0, HIGH | 0777},
        {"switches_to_0", {"IMG", "--switches", "0"}, "", "", 0, HIGH},
        {"switches_then_show",
         {"IMG", "--switches", "37777777777", "--show"},
         "leds     1000000  00000000017  00 000 000 000 000 000 000 000 000 001 111\n"
         "switches 1000001  37777777777  11 111 111 111 111 111 111 111 111 111 111\n",
         "",
         0,
         HIGH | 037777777777},
        {"options_before_image",
         {"--show", "--switches", "00000000000000000000001", "IMG"},
         "leds     1000000  00000000017  00 000 000 000 000 000 000 000 000 001 111\n"
         "switches 1000001  00000000001  00 000 000 000 000 000 000 000 000 000 001\n",
         "",
         0,
         HIGH | 1},
        {"switches_past_32_bits",
         {"IMG", "--switches", "40000000000"},
         "",
         "ERROR: --switches 40000000000: not an octal number up to 37777777777\n",
         1},
        {"switches_decimal_digit",
         {"IMG", "--switches", "128"},
         "",
         "ERROR: --switches 128: not an octal number up to 37777777777\n",
         1},
        {"switches_empty",
         {"IMG", "--show", "--switches", ""},
         "",
         "ERROR: --switches : not an octal number up to 37777777777\n",
         1},
        {"switches_negative",
         {"IMG", "--switches", "-1"},
         "",
         "ERROR: --switches -1: not an octal number up to 37777777777\n",
         1},
        {"switches_without_value",
         {"IMG", "--switches"},
         "",
         "ERROR: --switches: needs a value: N\n",
         1},
        {"switches_twice", {"IMG", "--switches", "1", "--switches", "2"}, "", USAGE, 1},
        {"no_image", {"--show"}, "", USAGE, 1},
        {"two_images", {"IMG", "IMG", "--show"}, "", USAGE, 1},
        {"help_is_usage", {"IMG", "-h"}, USAGE, "", 0},
        {"long_help_is_usage", {"--help"}, USAGE, "", 0},
        {"unknown_option",
         {"IMG", "--swiches", "1"},
         "",
         "ERROR: --swiches: no such option (con6-panel --help lists them)\n",
         1},
        {"live_needs_terminal",
         {"IMG"},
         "",
         "ERROR: the panel needs a terminal on standard input and output; --show and "
         "--switches do without\n",
         1},
};

class cli_test : public tmpdir, public testing::WithParamInterface<cli>
{
};

TEST_P(cli_test, output_status_image)
{
	const cli &c = GetParam();
	std::string img = at("core.img");
	image want = common();
	save(img, want);
	ptyopts o;
	o.argv = {CON6_PANEL};
	for (auto &a : c.args)
		o.argv.push_back(a == "IMG" ? img : a);
	o.in = stdin_kind::null;
	ptyresult r = ptyrun(o, {});
	ran(r, c.code, c.out, c.err, img);
	if (c.sw >= 0)
		want[IMG_SW] = uint64_t(c.sw);
	EXPECT_EQ(imgdiff(want, load(img)), "");
}

INSTANTIATE_TEST_SUITE_P(panel, cli_test, testing::ValuesIn(clis),
                         [](const testing::TestParamInfo<cli> &i) { return i.param.name; });

// ---- Images refused as con6-sim refuses them, and a missing one, which con6-sim would make.

struct badimage {
	const char *name;
	void (*make)(const std::string &path); // makes what lies at the path
	const char *path = "bad.img";          // under the test's directory, or absolute
	bool asuser = false;                   // run as an ordinary user: root opens anything
	const char *why = nullptr;             // the end of the message, when it is the panel's
};

const badimage badimages[] = {
        {"missing", [](const std::string &) {}, "bad.img", false,
         ": No such file or directory; con6-sim makes a new image\n"},
        {"dangling_link",
         [](const std::string &p) { ASSERT_EQ(symlink("nowhere.img", p.c_str()), 0); }, "bad.img",
         false,
         ": a symbolic link to a file that does not exist; no image is made through a link\n"},
        {"in_missing_directory", [](const std::string &) {}, "no/such/core.img", false,
         ": No such file or directory; con6-sim makes a new image\n"},
        {"short_by_one_word", [](const std::string &p) { sized(p, IMG_BYTES - 8); }},
        {"long_by_one_word", [](const std::string &p) { sized(p, IMG_BYTES + 8); }},
        {"empty", [](const std::string &p) { sized(p, 0); }},
        {"directory", [](const std::string &p) { ASSERT_EQ(mkdir(p.c_str(), 0755), 0); }},
        {"fifo", [](const std::string &p) { ASSERT_EQ(mkfifo(p.c_str(), 0644), 0); }},
        {"char_device", [](const std::string &) {}, "/dev/null"},
};

// The panel must write a read-only image to set its switches (--show alone only reads it).
const badimage readonly[] = {
        {"read_only",
         [](const std::string &p) {
	         sized(p, IMG_BYTES);
	         ASSERT_EQ(chmod(p.c_str(), 0444), 0);
         },
         "bad.img", true},
};

class badimage_test : public tmpdir,
                      public testing::WithParamInterface<std::tuple<badimage, const char *>>
{
};

TEST_P(badimage_test, refused_untouched)
{
	auto [b, mode] = GetParam();
	std::string p = b.path[0] == '/' ? b.path : at(b.path);
	b.make(p);
	std::string before = snapshot(p);
	ptyopts o = panelopts(p);
	if (!strcmp(mode, "--show"))
		o.argv.push_back(mode);
	else if (*mode)
		o.argv.insert(o.argv.end(), {mode, "5"});
	if (b.asuser && geteuid() == 0) {
		o.uid = 65534; // nobody: the test's directory must let it reach the file
		ASSERT_EQ(chmod(dir.c_str(), 0755), 0);
		o.argv[0] = at("con6-panel"); // the build tree may sit where nobody cannot reach
		fs::copy_file(CON6_PANEL, o.argv[0]);
		fs::permissions(o.argv[0], fs::perms(0755));
	}
	ptyresult r = ptyrun(o, {});
	EXPECT_FALSE(r.hung);
	EXPECT_EQ(status(r.status), "exited with 1");
	EXPECT_EQ(show(r.out), "");
	if (b.why) {
		EXPECT_EQ(r.err, "ERROR: " + p + b.why);
	}
	EXPECT_EQ(r.err.rfind("ERROR: " + p + ": ", 0), 0u) << r.err;
	EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
	ASSERT_TRUE(r.after_ok);
	EXPECT_TRUE(sametty(r.before, r.after)) << ttydiff(r.before, r.after);
	EXPECT_EQ(snapshot(p), before);
}

INSTANTIATE_TEST_SUITE_P(panel, badimage_test,
                         testing::Combine(testing::ValuesIn(badimages),
                                          testing::Values("", "--show", "--switches")),
                         [](const testing::TestParamInfo<std::tuple<badimage, const char *>> &i) {
	                         const char *m = std::get<1>(i.param);
	                         return std::string(std::get<0>(i.param).name) +
	                                (*m ? "_" : "_live") + (*m ? m + 2 : "");
                         });
INSTANTIATE_TEST_SUITE_P(panel_ro, badimage_test,
                         testing::Combine(testing::ValuesIn(readonly),
                                          testing::Values("", "--switches")),
                         [](const testing::TestParamInfo<std::tuple<badimage, const char *>> &i) {
	                         const char *m = std::get<1>(i.param);
	                         return std::string(std::get<0>(i.param).name) +
	                                (*m ? "_" : "_live") + (*m ? m + 2 : "");
                         });

// --show only reads: a read-only image, another user's, is shown and not changed.
TEST_F(tmpdir, read_only_image_shown)
{
	if (geteuid() != 0)
		GTEST_SKIP() << "runs the panel as another user: needs root";
	std::string p = at("ro.img");
	save(p, common());
	ASSERT_EQ(chmod(p.c_str(), 0444), 0);
	ASSERT_EQ(chmod(dir.c_str(), 0755), 0);
	std::string before = snapshot(p);
	ptyopts o;
	o.argv = {at("con6-panel"), p, "--show"};
	fs::copy_file(CON6_PANEL, o.argv[0]);
	fs::permissions(o.argv[0], fs::perms(0755));
	o.in = stdin_kind::null;
	o.uid = 65534;
	ptyresult r = ptyrun(o, {});
	EXPECT_EQ(status(r.status), "exited with 0") << r.err;
	EXPECT_EQ(r.out, SHOWN);
	EXPECT_EQ(snapshot(p), before);
}

// ---- The live panel, seen through a terminal emulator (tests/lib/vt.h).

// The panel on an image holding the lamps at 17 and the switches at 1234567, 80 by 24.
static std::string picture(const std::string &img, int cols = 80)
{
	return ("con6-panel  " + img).substr(0, size_t(cols - 1)) +
	       "\n\n"
	       "  4    6      9      12     15     18     21     24     27     30     33\n"
	       "  leds 1000000                                                  00000000017\n"
	       "  . .  . . .  . . .  . . .  . . .  . . .  . . .  . . .  . . .  . . *  * * *\n"
	       "   0     0      0      0      0      0      0      0      0      1      7\n"
	       "\n"
	       "  switches 1000001                                              00001234567\n"
	       "  0 0  0 0 0  0 0 0  0 0 0  0 0 1  0 1 0  0 1 1  1 0 0  1 0 1  1 1 0  1 1 1\n"
	       "   0     0      0      0      1      2      3      4      5      6      7\n"
	       "                                                                          ^\n"
	       "\n"
	       "  Left Right: pick a switch   Space: flip it   Up: set   Down: clear\n"
	       "  0-7: type the switches in octal, Return sets   q: leave\n";
}

constexpr int ROW_LAMPS = 4; // the screen line of the lamps

class panel_live : public tmpdir
{
      protected:
	std::string img;
	ptyproc p;
	ptyproc sim; // the console, in the tests that run one beside the panel
	screen sc;
	void SetUp() override
	{
		tmpdir::SetUp();
		struct rlimit none = {0, 0}; // the signals that dump core must leave no core behind
		setrlimit(RLIMIT_CORE, &none);
		img = at("core.img");
		save(img, common());
	}
	void TearDown() override
	{
		liveend(p, sc);
		if (sim.pid > 0 && !sim.done)
			ptyfinish(sim);
		tmpdir::TearDown();
	}
	// Start the panel and wait for its first picture.
	void start(ptyopts o) { livestart(p, sc, o); }
	// A console on the image beside the panel, on a terminal of its own, raw.
	void console()
	{
		ptyopts o;
		o.argv = {CON6_SIM, img};
		ASSERT_NO_FATAL_FAILURE(rawstart(sim, o));
	}
	// After the panel has gone: the terminal as it was, the screen the shell's again.
	void restored(const ptyresult &r)
	{
		::restored(p, sc, r);
		size_t kx = r.out.rfind("\033[?1h"), lx = r.out.rfind("\033[?1l");
		EXPECT_TRUE(kx == std::string::npos || (lx != std::string::npos && lx > kx))
		        << "the cursor keys were left in application mode";
	}
};

// The picture on terminals with and without colour: the same characters; a lit lamp bold,
// and red where there are colours.
struct termkind {
	const char *term;
	bool colour;
};

static void PrintTo(const termkind &t, std::ostream *o) { *o << t.term; }

class live_term : public panel_live, public testing::WithParamInterface<termkind>
{
};

TEST_P(live_term, picture)
{
	auto [term, colour] = GetParam();
	start(panelopts(img, term));
	EXPECT_EQ(text(sc), picture(img));
	int lit = 0;
	for (int c = 0; c < sc.cols; c++) {
		VTermScreenCell x = cell(sc, ROW_LAMPS, c);
		if (x.chars[0] == '*') {
			lit++;
			EXPECT_TRUE(x.attrs.bold) << "column " << c;
			bool red = VTERM_COLOR_IS_INDEXED(&x.fg) && x.fg.indexed.idx == 1;
			EXPECT_EQ(red, colour) << "column " << c;
		} else if (x.chars[0] == '.') {
			EXPECT_FALSE(x.attrs.bold) << "column " << c;
			EXPECT_TRUE(VTERM_COLOR_IS_DEFAULT_FG(&x.fg)) << "column " << c;
		}
	}
	EXPECT_EQ(lit, 4);
	// The cursor's switch, and only it, in reverse video: the rightmost.
	std::vector<int> rev;
	for (int c = 0; c < sc.cols; c++)
		if (cell(sc, ROW_LAMPS + 4, c).attrs.reverse)
			rev.push_back(c);
	EXPECT_EQ(rev, std::vector<int>{74});
	ASSERT_TRUE(ptytype(p, "q"));
	ptyresult r = ptyfinish(p);
	EXPECT_EQ(status(r.status), "exited with 0");
	EXPECT_EQ(r.err, "");
	ASSERT_TRUE(r.after_ok);
	EXPECT_TRUE(sametty(r.before, r.after)) << ttydiff(r.before, r.after);
}

const termkind terms[] = {
        {"xterm", true}, {"xterm-256color", true}, {"vt100", false}, {"xterm-mono", false}};

INSTANTIATE_TEST_SUITE_P(panel, live_term, testing::ValuesIn(terms),
                         [](const testing::TestParamInfo<termkind> &i) {
	                         return replace(i.param.term, "-", "_");
                         });

// A console on another terminal deposits at 1000000: the lamps follow within a fraction of a
// second, and nothing of the image changes but what the console deposited.
TEST_F(panel_live, lamps_follow_console)
{
	start(panelopts(img));
	ASSERT_NO_FATAL_FAILURE(console());
	struct step {
		const char *value;
		const char *lamps;
	};
	const step steps[] = {
	        {"525252",
	         "  . .  . . .  . . .  . . .  . . .  * . *  . * .  * . *  . * .  * . *  . * ."},
	        {"37777777777",
	         "  * *  * * *  * * *  * * *  * * *  * * *  * * *  * * *  * * *  * * *  * * *"},
	        {"0",
	         "  . .  . . .  . . .  . . .  . . .  . . .  . . .  . . .  . . .  . . .  . . ."},
	};
	for (auto [value, lamps] : steps) {
		ASSERT_TRUE(ptytype(sim, std::string("1000000/") + value + "\r"));
		ASSERT_TRUE(ptyexpect(sim, value + std::string("\r\n\r")));
		long long t0 = now();
		EXPECT_TRUE(seen(p, sc, std::string(lamps) + "\n")) << text(sc);
		EXPECT_LT(now() - t0, 1500) << "the lamps lagged the deposit of " << value;
		EXPECT_NE(text(sc).find(std::string(11 - strlen(value), '0') + value),
		          std::string::npos)
		        << text(sc);
		sim.obuf.clear();
	}
	ASSERT_TRUE(ptytype(sim, "\032"));
	EXPECT_EQ(status(ptyfinish(sim).status), "exited with 0");
	ASSERT_TRUE(ptytype(p, "q"));
	ptyresult r = ptyfinish(p);
	EXPECT_EQ(status(r.status), "exited with 0");
	restored(r);
	image want = common();
	want[IMG_LED] = 0; // the console deposits the low 32 bits as a whole word
	EXPECT_EQ(imgdiff(want, load(img)), "");
}

// Switches set on the panel, each step seen at once by a console examining 1000001.
TEST_F(panel_live, switches_reach_console)
{
	start(panelopts(img));
	ASSERT_NO_FATAL_FAILURE(console());
	struct step {
		const char *name;
		std::string keys; // as an xterm sends them in keypad mode
		const char *sw;   // what the console types at 1000001 after them
	};
	const step steps[] = {
	        {"space flips the rightmost", " ", "1234566"},
	        {"left twice, space", "\033OD\033OD ", "1234562"},
	        {"up sets", "\033OA", "1234566"},
	        {"up again keeps", "\033OA", "1234566"},
	        {"down clears", "\033OB", "1234562"},
	        {"home, space: the leftmost", "\033OH ", "20001234562"},
	        {"left at the leftmost stays", "\033OD ", "1234562"},
	        {"end, space", "\033OF ", "1234563"},
	        {"right at the rightmost stays", "\033OC ", "1234562"},
	        {"a typed value", "17\r", "17"},
	        {"the largest", "37777777777\r", "37777777777"},
	        {"a digit past 32 bits is refused", "40000000000\r", "4000000000"},
	        {"erase", "12\1773\r", "13"},
	        {"escape abandons", "5\033", "13"},
	        {"so return after it sets nothing", "\r", "13"},
	        {"return on nothing typed", "7\177\r", "13"},
	        {"zero", "0\r", "0"},
	};
	for (auto &s : steps) {
		SCOPED_TRACE(s.name);
		ASSERT_TRUE(ptytype(p, s.keys));
		std::string shown = std::string(11 - strlen(s.sw), '0') + s.sw;
		EXPECT_TRUE(
		        seen(p, sc, "\n  switches 1000001" + std::string(46, ' ') + shown + "\n"))
		        << text(sc);
		sim.obuf.clear();
		ASSERT_TRUE(ptytype(sim, "1000001[\r"));
		EXPECT_TRUE(ptyexpect(sim, std::string("1000001[   ") + s.sw + "   \r\n\r"))
		        << show(sim.obuf);
	}
	ASSERT_TRUE(ptytype(sim, "\032"));
	EXPECT_EQ(status(ptyfinish(sim).status), "exited with 0");
	// The cursor went back to the rightmost switch with End.
	EXPECT_EQ(line(sc, ROW_LAMPS + 6), std::string(74, ' ') + "^");
	ASSERT_TRUE(ptytype(p, "q"));
	ptyresult r = ptyfinish(p);
	EXPECT_EQ(status(r.status), "exited with 0");
	restored(r);
	image want = common();
	want[IMG_SW] = HIGH; // the word's high half is no switch's
	EXPECT_EQ(imgdiff(want, load(img)), "");
}

// Every way out gives the terminal back: keys, signals, and the image shrinking under it.
const wayout wayouts[] = {
        {"q", "q"},
        {"capital_q", "Q"},
        {"ctrl_z", "\032"},
        {"ctrl_c", "\003"},
        {"q_while_typing", "12q"},
        {"sigterm", "", SIGTERM, false, "killed by signal 15"},
        {"sighup", "", SIGHUP, false, "killed by signal 1"},
        {"sigint", "", SIGINT, false, "killed by signal 2"},
        {"sigquit", "", SIGQUIT, false, "killed by signal 3"},
        {"sigusr1", "", SIGUSR1, false, "killed by signal 10"},
        {"sigalrm", "", SIGALRM, false, "killed by signal 14"},
        {"sigsegv", "", SIGSEGV, false, "killed by signal 11"},
        {"image_shrinks", "", 0, true, "exited with 1",
         "ERROR: IMG: the image shrank under the panel\n"},
};

class wayout_test : public panel_live, public testing::WithParamInterface<wayout>
{
};

TEST_P(wayout_test, terminal_restored)
{
	const wayout &w = GetParam();
	start(panelopts(img));
	ptyresult r = leave(p, w, img);
	restored(r);
	if (!w.shrink) {
		EXPECT_EQ(imgdiff(common(), load(img)), "");
	}
}

INSTANTIATE_TEST_SUITE_P(panel, wayout_test, testing::ValuesIn(wayouts),
                         [](const testing::TestParamInfo<wayout> &i) { return i.param.name; });

// The processor time a process has used, in clock ticks.
static long cputicks(pid_t pid)
{
	std::ifstream f("/proc/" + std::to_string(pid) + "/stat");
	std::string st((std::istreambuf_iterator<char>(f)), {});
	std::istringstream in(st.substr(st.rfind(')') + 2));
	std::string field;
	long ticks = 0;
	for (int i = 3; i <= 15 && in >> field; i++)
		if (i >= 14)
			ticks += std::stol(field); // utime and stime
	return ticks;
}

// Left alone, the panel sleeps between its looks at the image and sends the terminal nothing.
TEST_F(panel_live, idle_without_busy_loop)
{
	start(panelopts(img));
	size_t shown = p.obuf.size();
	long before = cputicks(p.pid);
	long long end = now() + 1000;
	p.ms = 50;
	while (now() < end)
		ptyreadn(p, p.obuf.size() + 1);
	p.ms = 5000;
	long used = cputicks(p.pid) - before;
	EXPECT_LT(used, sysconf(_SC_CLK_TCK) / 5) << "ticks of processor time in a second idle";
	EXPECT_EQ(show(p.obuf.substr(shown)), "") << "drawn again with nothing changed";
	ASSERT_TRUE(ptytype(p, "q"));
	EXPECT_EQ(status(ptyfinish(p).status), "exited with 0");
}

// A terminal that goes away ends the panel (as a controlling terminal it would be SIGHUP).
TEST_F(panel_live, hangup_ends)
{
	ptyopts o = panelopts(img);
	o.ctty = false;
	start(o);
	ptyhangup(p);
	ptyresult r = ptyfinish(p);
	EXPECT_FALSE(r.hung) << "the panel did not notice its terminal had gone";
	EXPECT_EQ(status(r.status), "exited with 0");
}

// Keys that arrive in one read (a paste, a slow link) each act, in order, before the panel looks
// at the image again; the q among them leaves, and what follows it is never acted on.
TEST_F(panel_live, keys_of_one_read_all_act)
{
	start(panelopts(img));
	// Flip the rightmost, then two to the left clear, then q: the blank after it would flip
	// that one back.
	ASSERT_TRUE(ptytype(p, " \033OD\033OD\033OBq "));
	ptyresult r = ptyfinish(p);
	EXPECT_FALSE(r.hung);
	EXPECT_EQ(status(r.status), "exited with 0");
	image want = common();
	want[IMG_SW] = HIGH | 01234562;
	EXPECT_EQ(imgdiff(want, load(img)), "");
}

// A new window size redraws the panel; one too small for it says so.
TEST_F(panel_live, window_size_changes)
{
	start(panelopts(img));
	const std::string small = "con6-panel needs 77 columns and 15 lines; q leaves\n";
	struct size {
		int rows, cols;
		std::string want;
	};
	const size sizes[] = {
	        {20, 60, small}, {30, 100, picture(img, 100)},
	        {14, 77, small}, {15, 77, picture(img, 77)},
	        {24, 76, small},
	};
	for (auto &z : sizes) {
		SCOPED_TRACE(std::to_string(z.cols) + " by " + std::to_string(z.rows));
		struct winsize ws = {(unsigned short)z.rows, (unsigned short)z.cols, 0, 0};
		ASSERT_EQ(ioctl(p.master, TIOCSWINSZ, &ws), 0);
		vtresize(sc, z.rows, z.cols);
		long long end = now() + 5000;
		while (now() < end && text(sc) != z.want) {
			ptyreadn(p, p.obuf.size() + 1);
			feed(sc, p);
		}
		EXPECT_EQ(text(sc), z.want);
	}
	ASSERT_TRUE(ptytype(p, "q"));
	ptyresult r = ptyfinish(p);
	EXPECT_EQ(status(r.status), "exited with 0");
	restored(r);
}

// While the window is too small to show the switches, keys change nothing; q still leaves.
TEST_F(panel_live, keys_wait_for_room)
{
	start(panelopts(img));
	struct winsize ws = {10, 40, 0, 0};
	ASSERT_EQ(ioctl(p.master, TIOCSWINSZ, &ws), 0);
	vtresize(sc, 10, 40);
	EXPECT_TRUE(seen(p, sc, "q leaves")) << text(sc);
	ASSERT_TRUE(ptytype(p, " \033OD \033OA7\r12"));
	ws = {24, 80, 0, 0};
	ASSERT_EQ(ioctl(p.master, TIOCSWINSZ, &ws), 0);
	vtresize(sc, 24, 80);
	long long end = now() + 5000;
	while (now() < end && text(sc) != picture(img)) {
		ptyreadn(p, p.obuf.size() + 1);
		feed(sc, p);
	}
	EXPECT_EQ(text(sc), picture(img)) << "the cursor moved or a value is being typed";
	ASSERT_TRUE(ptytype(p, "q"));
	EXPECT_EQ(status(ptyfinish(p).status), "exited with 0");
	EXPECT_EQ(imgdiff(common(), load(img)), "");
}

// An image deleted and made anew under its name, or another renamed over it: the panel shows
// the new file and sets its switches there, not in the old.
TEST_F(panel_live, follows_a_new_image)
{
	start(panelopts(img));
	ASSERT_EQ(link(img.c_str(), at("old.img").c_str()), 0); // the first file, to look at after
	image m = common();
	m[IMG_LED] = 0525252;
	ASSERT_EQ(unlink(img.c_str()), 0);
	EXPECT_FALSE(seen(p, sc, "00000525252", 300)) << "no image yet: the old one stays";
	save(img, m);
	EXPECT_TRUE(seen(p, sc, "00000525252")) << text(sc);
	m[IMG_LED] = 07070;
	save(at("next.img"), m);
	ASSERT_EQ(rename(at("next.img").c_str(), img.c_str()), 0);
	EXPECT_TRUE(seen(p, sc, "00000007070")) << text(sc);
	ASSERT_TRUE(ptytype(p, " "));
	EXPECT_TRUE(seen(p, sc, "00001234566")) << text(sc);
	ASSERT_TRUE(ptytype(p, "q"));
	ptyresult r = ptyfinish(p);
	EXPECT_EQ(status(r.status), "exited with 0");
	restored(r);
	m[IMG_SW] ^= 1;
	EXPECT_EQ(imgdiff(m, load(img)), "");
	EXPECT_EQ(imgdiff(common(), load(at("old.img"))), "");
}

// Terminals the panel cannot draw on: one line, exit 1, the terminal and the image untouched.
struct badterm {
	const char *name;
	const char *term;
	std::string err;
};

const badterm badterms[] = {
        {"unknown", "nosuchterminal",
         "ERROR: TERM=nosuchterminal: not a terminal this system knows, or one without cursor "
         "addressing\n"},
        {"dumb", "dumb",
         "ERROR: TERM=dumb: not a terminal this system knows, or one without cursor "
         "addressing\n"},
        {"unset", "", "ERROR: TERM is not set: the panel cannot tell what the terminal is\n"},
};

static void PrintTo(const badterm &b, std::ostream *o) { *o << b.name; }

class badterm_test : public panel_live, public testing::WithParamInterface<badterm>
{
};

TEST_P(badterm_test, refused)
{
	const badterm &b = GetParam();
	ptyresult r = ptyrun(panelopts(img, b.term), {});
	EXPECT_FALSE(r.hung);
	EXPECT_EQ(status(r.status), "exited with 1");
	EXPECT_EQ(show(r.out), "");
	EXPECT_EQ(r.err, b.err);
	ASSERT_TRUE(r.after_ok);
	EXPECT_TRUE(sametty(r.before, r.after)) << ttydiff(r.before, r.after);
	EXPECT_EQ(imgdiff(common(), load(img)), "");
}

INSTANTIATE_TEST_SUITE_P(panel, badterm_test, testing::ValuesIn(badterms),
                         [](const testing::TestParamInfo<badterm> &i) { return i.param.name; });
