// con6-watch: its argument line and readings as text, the rate it reads off a word a writer steps,
// and the live view on a pseudo-terminal, its screen rendered by libvterm.
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <string.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdint>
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

// The words every test starts from, and a table that names two of them.
static image common()
{
	image m(IMG_N);
	m[01000] = 0201040000003; // MOVEI 1,3
	m[01001] = 0442131446236; // ASCII "HELLO"
	m[01002] = 0604460260000; // SIXBIT "PDP6"
	m[01003] = 0000001000002; // 1,,2
	m[IMG_SW] = 01234567;
	return m;
}

constexpr const char *SYMS = "BUF 1000\nCNT 2000\nBIG 1000002\n";

// One word of the image changed in place, as a running program's store lands: a file written
// anew would be short for a moment, and the watch would meet a bus error.
static uint64_t poke(const std::string &img, uint32_t a, uint64_t w)
{
	int fd = open(img.c_str(), O_WRONLY);
	EXPECT_EQ(pwrite(fd, &w, 8, off_t(a) * 8), 8);
	close(fd);
	return w;
}

class watchdir : public tmpdir
{
      protected:
	std::string img, syms;
	void SetUp() override
	{
		tmpdir::SetUp();
		img = at("core.img");
		syms = at("syms.txt");
		save(img, common());
		std::ofstream(syms) << SYMS;
	}
	// The watch's arguments, IMG and SYMS standing for the image and the table.
	std::vector<std::string> argv(const std::vector<std::string> &args)
	{
		std::vector<std::string> v = {CON6_WATCHER};
		for (auto &a : args)
			v.push_back(a == "IMG" ? img : a == "SYMS" ? syms : a);
		return v;
	}
};

// ---- The argument line and one reading as text: exact output, status and the image after.

struct cli {
	const char *name;
	std::vector<std::string> args;
	std::string out = "";
	std::string err = "";
	int code = 0;
};

static void PrintTo(const cli &c, std::ostream *o) { *o << c.name; }

const std::string USAGE =
        "usage: con6-watch {IMAGE | --link HOST:PORT} [-y FILE]... [-r HZ] [--once | --count N] ITEM...\n";

const cli clis[] = {
        {"every_mode",
         {"IMG", "--once", "1000", "1000:n", "1001:a", "1002:s", "1003:h", "1003:i"},
         "1000/   MOVEI 1,3\n1000/   201040000003\n1001/   $0\"HELLO$\n1002/   $1'PDP6  $\n"
         "1003/   1,,2\n1003/   1000002\n"},
        {"range_and_registers",
         {"IMG", "--once", "776-1001:n", "1000000", "1000001"},
         "776/   0\n777/   0\n1000/   201040000003\n1001/   442131446236\n1000000/   0\n"
         "1000001/   1234567\n"},
        {"names",
         {"IMG", "-y", "SYMS", "--once", "buf", "BUF+2:s", "BUF+1-BUF+3:h"},
         "BUF/   MOVEI 1,3\nBUF+2/   $1'PDP6  $\nBUF+1/   442131,,446236\nBUF+2/   604460,,260000\n"
         "BUF+3/   1,,2\n"},
        {"no_table", {"IMG", "--once", "BUF"}, "", "ERROR: BUF: no symbol BUF\n", 1},
        {"no_such_symbol",
         {"IMG", "-y", "SYMS", "--once", "1000", "NOSUCH+1"},
         "",
         "ERROR: NOSUCH+1: no symbol NOSUCH\n",
         1},
        {"symbol_past_the_switches",
         {"IMG", "-y", "SYMS", "--once", "BIG"},
         "",
         "ERROR: BIG: not a location: core is 0-777777, the switches 1000001\n",
         1},
        {"number_past_the_switches",
         {"IMG", "--once", "1000002"},
         "",
         "ERROR: 1000002: not a location: core is 0-777777, the switches 1000001\n",
         1},
        {"offset_past_the_switches",
         {"IMG", "--once", "1000001+1"},
         "",
         "ERROR: 1000001+1: not a location: core is 0-777777, the switches 1000001\n",
         1},
        {"eight_is_no_octal_digit",
         {"IMG", "--once", "1008"},
         "",
         "ERROR: 1008: not an octal number\n",
         1},
        {"range_backwards",
         {"IMG", "--once", "1001-1000"},
         "",
         "ERROR: 1001-1000: a range ends below its start\n",
         1},
        {"range_too_long",
         {"IMG", "--once", "0-1000"},
         "",
         "ERROR: 0-1000: more lines than a watch follows (512)\n",
         1},
        {"one_past_512_lines",
         {"IMG", "--once", "0-776", "1000", "1001"},
         "",
         "ERROR: 1001: more lines than a watch follows (512)\n",
         1},
        {"bad_mode",
         {"IMG", "--once", "1000:x"},
         "",
         "ERROR: 1000:x: a mode is :i :n :h :a or :s\n",
         1},
        {"offset_not_a_number",
         {"IMG", "-y", "SYMS", "--once", "BUF+CNT"},
         "",
         "ERROR: BUF+CNT: an offset is an octal number\n",
         1},
        {"nothing_after_plus",
         {"IMG", "--once", "1000+"},
         "",
         "ERROR: 1000+: no number after +\n",
         1},
        {"trailing_junk",
         {"IMG", "--once", "1000/"},
         "",
         "ERROR: 1000/: not a location, NAME+k or a range A-B\n",
         1},
        {"rate_zero", {"IMG", "-r", "0", "1000"}, "", "ERROR: -r: reads a second, 1-100\n", 1},
        {"rate_too_high",
         {"IMG", "-r", "101", "1000"},
         "",
         "ERROR: -r: reads a second, 1-100\n",
         1},
        {"count_zero",
         {"IMG", "--count", "0", "1000"},
         "",
         "ERROR: --count: a count of readings, 1-1000000\n",
         1},
        {"once_and_count", {"IMG", "--once", "--count", "2", "1000"}, "", USAGE, 1},
        {"no_item", {"IMG", "--once"}, "", USAGE, 1},
        {"no_image", {"--once", "1000"}, "", USAGE, 1},
        {"unknown_option",
         {"IMG", "--onse", "1000"},
         "",
         "ERROR: --onse: no such option (con6-watch --help lists them)\n",
         1},
        {"options_anywhere_and_joined",
         {"IMG", "1000:n", "-r5", "--count=1", "--", "1001:n"},
         "1000/   201040000003                         0.0/s\n"
         "1001/   442131446236                         0.0/s\n"},
        {"item_in_caret_form", {"IMG", "--once", "\033[A"}, "", "ERROR: ^[[A: no location\n", 1},
        {"help", {"--help"}, USAGE, "", 0},
        {"missing_table",
         {"IMG", "-y", "nosuch.txt", "1000"},
         "",
         "ERROR: nosuch.txt: No such file or directory\n",
         1},
        {"live_needs_terminal",
         {"IMG", "1000"},
         "",
         "ERROR: the watch needs a terminal on standard input and output; --once and --count "
         "do without\n",
         1},
};

class cli_test : public watchdir, public testing::WithParamInterface<cli>
{
};

TEST_P(cli_test, output_status_image)
{
	const cli &c = GetParam();
	ptyopts o;
	o.argv = argv(c.args);
	o.in = stdin_kind::null;
	o.cwd = dir;
	ptyresult r = ptyrun(o, {});
	ran(r, c.code, c.out, c.err, img);
	EXPECT_EQ(imgdiff(common(), load(img)), "");
}

INSTANTIATE_TEST_SUITE_P(watch, cli_test, testing::ValuesIn(clis),
                         [](const testing::TestParamInfo<cli> &i) { return i.param.name; });

// The watch only reads: a missing image is refused and not made.
TEST_F(watchdir, missing_image_not_made)
{
	ptyopts o;
	o.argv = {CON6_WATCHER, at("new.img"), "--once", "1000"};
	o.in = stdin_kind::null;
	ptyresult r = ptyrun(o, {});
	EXPECT_EQ(status(r.status), "exited with 1");
	EXPECT_EQ(r.err, "ERROR: " + at("new.img") +
	                         ": No such file or directory; con6-sim makes a new image\n");
	EXPECT_EQ(snapshot(at("new.img")), snapshot(at("nothing-here")));
}

// ---- Readings against a writer: one word stepped at a known rate, another changed once.

constexpr uint32_t STEPPED = 02000, ONCE = 02001, STILL = 01000;

// In a child: step the word at STEPPED hz times a second for secs seconds, straight into the
// mapped image as a running program's stores would land, and change ONCE once, after 1.5 s
// (the watch is reading by then, however slow its start).
static pid_t writer(const std::string &img, int hz, double secs)
{
	volatile uint64_t *m;
	if (pid_t pid = imgwriter(img, &m))
		return pid;
	struct timespec t0;
	clock_gettime(CLOCK_MONOTONIC, &t0);
	for (int i = 1; i <= int(hz * secs); i++) {
		long long ns = t0.tv_nsec + 1000000000LL * i / hz;
		struct timespec t = {t0.tv_sec + time_t(ns / 1000000000), long(ns % 1000000000)};
		clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &t, nullptr);
		m[STEPPED] = uint64_t(i);
		if (i == 3 * hz / 2)
			m[ONCE] = 0777;
	}
	_exit(0);
}

struct reading {
	std::vector<std::string> text; // each line's "NAME/   typeout"
	std::vector<double> rate;      // and its rate
	std::vector<bool> changed;     // and its *
};

// --count's output: readings separated by blank lines, each line the text padded to 40, the
// rate as "%7.1f/s", and "  *" after a changed word.
static std::vector<reading> readings(const std::string &out, std::string *bad)
{
	std::vector<reading> v(1);
	std::istringstream in(out);
	for (std::string l; std::getline(in, l);) {
		if (l.empty()) {
			v.emplace_back();
			continue;
		}
		bool star = l.size() > 3 && l.compare(l.size() - 3, 3, "  *") == 0;
		std::string body = star ? l.substr(0, l.size() - 3) : l;
		if (body.size() != 50 || body.compare(48, 2, "/s") != 0) {
			*bad = "a line not as --count writes it: \"" + l + "\"";
			return {};
		}
		std::string t = body.substr(0, 40);
		v.back().text.push_back(t.erase(t.find_last_not_of(' ') + 1));
		v.back().rate.push_back(std::stod(body.substr(41, 7)));
		v.back().changed.push_back(star);
	}
	return v;
}

TEST_F(watchdir, rate_within_a_tenth_and_one_change_once)
{
	constexpr int HZ = 8, READS = 20,
	              N = 150; // 7.5 s of readings; the writer goes on past them
	pid_t w = writer(img, HZ, 8.5);
	ptyopts o;
	o.argv = {CON6_WATCHER, img,
	          "-r",         std::to_string(READS),
	          "--count",    std::to_string(N),
	          oct(STEPPED), oct(ONCE) + ":n",
	          oct(STILL)};
	o.in = stdin_kind::null;
	o.ms = 20000;
	long long t0 = now();
	ptyresult r = ptyrun(o, {});
	double took = double(now() - t0) / 1e3;
	int st;
	waitpid(w, &st, 0);
	ASSERT_EQ(status(r.status), "exited with 0") << r.err;
	EXPECT_EQ(status(st), "exited with 0");
	// N readings at READS a second take (N - 1) / READS seconds, and not much more.
	EXPECT_GT(took, double(N - 1) / READS);
	EXPECT_LT(took, double(N - 1) / READS + 3);
	std::string bad;
	std::vector<reading> v = readings(r.out, &bad);
	ASSERT_EQ(bad, "");
	ASSERT_EQ(v.size(), size_t(N));
	int steps = 0, once = 0;
	long last = -1;
	for (size_t i = 0; i < v.size(); i++) {
		SCOPED_TRACE("reading " + std::to_string(i + 1));
		ASSERT_EQ(v[i].text.size(), 3u);
		// The stepped word's value only grows, and a reading marks it exactly when it
		// moved.
		long now =
		        std::stol(v[i].text[0].substr(v[i].text[0].find("/   ") + 4), nullptr, 8);
		EXPECT_GE(now, last);
		EXPECT_EQ(v[i].changed[0], i > 0 && now != last);
		steps += v[i].changed[0];
		last = now;
		once += v[i].changed[1];
		EXPECT_EQ(v[i].changed[1], v[i].text[1] == "2001/   777" &&
		                                   (i == 0 || v[i - 1].text[1] != "2001/   777"));
		EXPECT_EQ(v[i].text[2], "1000/   MOVEI 1,3");
		EXPECT_FALSE(v[i].changed[2]);
		EXPECT_EQ(v[i].rate[2], 0.0);
		EXPECT_EQ(v[i].rate[0] == 0.0, i == 0 || steps == 0);
	}
	EXPECT_EQ(once, 1) << "the word changed once";
	EXPECT_EQ(v.back().text[1], "2001/   777");
	EXPECT_GT(steps, HZ * 6);
	// Over the last five seconds: the writer's rate within a tenth, the single change gone.
	EXPECT_NEAR(v.back().rate[0], HZ, HZ / 10.0) << r.out.substr(r.out.size() - 200);
	EXPECT_EQ(v.back().rate[1], 0.0);
	// The rate of the single change while it is in the window: one over the window's span.
	EXPECT_NEAR(v[3 * READS].rate[1], 1.0 / (3 * READS / double(READS)), 0.1);
}

// Each reading holds the machine once, whatever the number of words: one lock and unlock of the
// image a reading.
TEST_F(watchdir, one_hold_a_reading)
{
	std::string strace = which("strace");
	if (strace.empty())
		GTEST_SKIP() << "strace is not installed (make bench installs it)";
	ptyopts o;
	o.argv = {strace, "-qq", "-e",  "trace=flock", "-o", at("trace"), CON6_WATCHER,
	          img,    "-r",  "100", "--count",     "7",  "0-776",     "1000001"};
	o.in = stdin_kind::null;
	o.env = {"ASAN_OPTIONS=detect_leaks=0"}; // the sanitized build's leak check cannot run
	                                         // traced
	ptyresult r = ptyrun(o, {});
	ASSERT_EQ(status(r.status), "exited with 0") << r.err;
	std::string t = file(at("trace"));
	size_t ex = 0, un = 0;
	for (size_t i = 0; (i = t.find("LOCK_EX", i)) != std::string::npos; i++)
		ex++;
	for (size_t i = 0; (i = t.find("LOCK_UN", i)) != std::string::npos; i++)
		un++;
	EXPECT_EQ(ex, 7u) << t;
	EXPECT_EQ(un, 7u) << t;
}

// ---- The live view, seen through libvterm.

// One line of the view as it should show: the cursor mark, the text, the rate and the mode.
static std::string row(bool cursor, const std::string &t, const char *rate, const char *mode,
                       int cols = 80)
{
	std::string s = (cursor ? "> " : "  ") + t.substr(0, size_t(cols - 21)); // cut to fit
	s.resize(size_t(cols - 18), ' ');
	return s + rate + "/s  " + mode;
}

static const char *KEYS = "Up Down: pick  a: add  d: remove  m: mode  p: pause  q: leave";

class watch_live : public watchdir
{
      protected:
	ptyproc p;
	screen sc;
	void SetUp() override
	{
		watchdir::SetUp();
		struct rlimit none = {0, 0}; // the signals that dump core must leave no core behind
		setrlimit(RLIMIT_CORE, &none);
	}
	void TearDown() override
	{
		liveend(p, sc);
		watchdir::TearDown();
	}
	void start(const std::vector<std::string> &args, int rows = 24, int cols = 80)
	{
		ptyopts o;
		o.argv = argv(args);
		o.env = {"TERM=xterm", "LINES=", "COLUMNS="};
		o.rows = (unsigned short)rows;
		o.cols = (unsigned short)cols;
		livestart(p, sc, o);
	}
	// Wait until the screen is exactly want.
	void shows(const std::string &want, int ms = 5000)
	{
		long long end = now() + ms;
		while (now() < end && text(sc) != want) {
			ptyreadn(p, p.obuf.size() + 1);
			feed(sc, p);
		}
		EXPECT_EQ(text(sc), want);
	}
	// After the watch has gone: the terminal as it was, the screen the shell's again.
	void restored(const ptyresult &r) { ::restored(p, sc, r); }
	// The typeout of a screen row in reverse video, and nothing else of the row.
	std::string reversed(int r)
	{
		std::string s;
		for (int c = 0; c < sc.cols; c++)
			if (cell(sc, r, c).attrs.reverse)
				s += char(cell(sc, r, c).chars[0] ? cell(sc, r, c).chars[0] : ' ');
		return s;
	}
};

// A session as a person has it: the first picture, a word changing under the view, a line
// added by name, one refused, a mode cycled, a line removed, a pause, and q.
TEST_F(watch_live, session)
{
	start({"IMG", "-y", "SYMS", "BUF", "1001:a", "1002-1003:h"});
	std::string head = "con6-watch  " + img + "  10 Hz\n\n";
	std::string lines = row(true, "BUF/   MOVEI 1,3", "    0.0", "instr") + "\n" +
	                    row(false, "BUF+1/   $0\"HELLO$", "    0.0", "ASCII") + "\n" +
	                    row(false, "BUF+2/   604460,,260000", "    0.0", "halves") + "\n" +
	                    row(false, "BUF+3/   1,,2", "    0.0", "halves") + "\n";
	std::string foot = std::string(24 - 2 - 4 - 2, '\n') + KEYS + "\n";
	shows(head + lines + foot);

	// A word that changes: reverse video at once, for about a second.
	image m = common();
	m[01003] = poke(img, 01003, 0000001000003);
	EXPECT_TRUE(seen(p, sc, "BUF+3/   1,,3")) << text(sc);
	EXPECT_EQ(reversed(5), "1,,3");
	long long t0 = now();
	while (now() - t0 < 3000 && !reversed(5).empty()) {
		ptyreadn(p, p.obuf.size() + 1);
		feed(sc, p);
	}
	double dark = double(now() - t0) / 1e3;
	EXPECT_TRUE(reversed(5).empty()) << "still lit";
	EXPECT_GT(dark, 0.7);
	EXPECT_LT(dark, 1.5);
	EXPECT_EQ(reversed(2), "") << "a word that did not change is lit";

	// Added by name at the prompt; the cursor goes to it.
	ASSERT_TRUE(ptytype(p, "aCNT+1:n"));
	EXPECT_TRUE(seen(p, sc, "\nadd: CNT+1:n_   (Return adds, Esc cancels)\n")) << text(sc);
	ASSERT_TRUE(ptytype(p, "\r"));
	EXPECT_TRUE(seen(p, sc, row(true, "CNT+1/   0", "    0.0", "number"))) << text(sc);
	EXPECT_EQ(line(sc, 2), row(false, "BUF/   MOVEI 1,3", "    0.0", "instr"));
	// Refused, with why, and nothing added; erase and Esc at the prompt.
	ASSERT_TRUE(ptytype(p, "aNOSUCH\r"));
	EXPECT_TRUE(seen(p, sc, "\nNOSUCH: no symbol NOSUCH\n")) << text(sc);
	ASSERT_TRUE(ptytype(p, "a1000\033"));
	EXPECT_TRUE(seen(p, sc, KEYS + std::string("\n"))) << text(sc);
	EXPECT_EQ(line(sc, 7), "");
	// The cursor up to BUF+1, its mode cycled, then the line removed.
	ASSERT_TRUE(ptytype(p, "\033OA\033OA\033OAm"));
	EXPECT_TRUE(seen(p, sc, row(true, "BUF+1/   $1'D19DR>$", "    0.0", "SIXBIT"))) << text(sc);
	ASSERT_TRUE(ptytype(p, "mmmm"));
	EXPECT_TRUE(seen(p, sc, row(true, "BUF+1/   $0\"HELLO$", "    0.0", "ASCII"))) << text(sc);
	ASSERT_TRUE(ptytype(p, "d"));
	EXPECT_TRUE(seen(p, sc, row(true, "BUF+2/   604460,,260000", "    0.0", "halves")))
	        << text(sc);
	EXPECT_EQ(text(sc).find("HELLO"), std::string::npos);
	// Paused, a change does not show; continued, it does.
	ASSERT_TRUE(ptytype(p, "p"));
	EXPECT_TRUE(seen(p, sc, "paused")) << text(sc);
	m[01002] = poke(img, 01002, 7);
	EXPECT_FALSE(seen(p, sc, "BUF+2/   0,,7", 500)) << text(sc);
	ASSERT_TRUE(ptytype(p, "p"));
	EXPECT_TRUE(seen(p, sc, "BUF+2/   0,,7")) << text(sc);
	EXPECT_EQ(line(sc, 0), "con6-watch  " + img + "  10 Hz");

	ASSERT_TRUE(ptytype(p, "q"));
	ptyresult r = ptyfinish(p);
	EXPECT_EQ(status(r.status), "exited with 0");
	EXPECT_EQ(r.err, "");
	restored(r);
	EXPECT_EQ(imgdiff(m, load(img)), "");
}

// A terminal that goes away ends the watch (as a controlling terminal it would be SIGHUP).
TEST_F(watch_live, hangup_ends)
{
	ptyopts o;
	o.argv = argv({"IMG", "1000"});
	o.env = {"TERM=xterm", "LINES=", "COLUMNS="};
	o.rows = 24;
	o.cols = 80;
	o.ctty = false;
	livestart(p, sc, o);
	ptyhangup(p);
	ptyresult r = ptyfinish(p);
	EXPECT_FALSE(r.hung) << "the watch did not notice its terminal had gone";
	EXPECT_EQ(status(r.status), "exited with 0");
}

// A new window size redraws the view; one too small says so, and keys wait for room.
TEST_F(watch_live, window_size_changes)
{
	start({"IMG", "1000-1003:n"});
	struct size {
		int rows, cols;
		std::string want;
	};
	auto picture = [&](int rows, int cols, int shown) {
		// The image's name as much as fits before the rate of reading.
		std::string s = "con6-watch  " + img.substr(0, size_t(cols - 36)) + "  10 Hz\n\n";
		const char *w[] = {"1000/   201040000003", "1001/   442131446236",
		                   "1002/   604460260000", "1003/   1000002"};
		for (int i = 0; i < shown; i++)
			s += row(i == 0, w[i], "    0.0", "number", cols) + "\n";
		s += std::string(size_t(rows - 2 - shown - 2), '\n');
		return s + std::string(KEYS).substr(0, size_t(cols - 1)) + "\n";
	};
	const std::string small = "needs 40 columns, 6 lines; q leaves\n";
	const size sizes[] = {
	        {30, 100, picture(30, 100, 4)}, {5, 40, small},
	        {6, 40, picture(6, 40, 2)},     {10, 39, small},
	        {24, 60, picture(24, 60, 4)},
	};
	for (auto &z : sizes) {
		SCOPED_TRACE(std::to_string(z.cols) + " by " + std::to_string(z.rows));
		struct winsize ws = {(unsigned short)z.rows, (unsigned short)z.cols, 0, 0};
		ASSERT_EQ(ioctl(p.master, TIOCSWINSZ, &ws), 0);
		vtresize(sc, z.rows, z.cols);
		shows(z.want);
		if (z.want == small) {
			ASSERT_TRUE(ptytype(p, "dda7\r")); // no room: nothing removed or added
		}
	}
	// The cursor on the last line scrolls a window of two lines.
	struct winsize ws = {6, 40, 0, 0};
	ASSERT_EQ(ioctl(p.master, TIOCSWINSZ, &ws), 0);
	vtresize(sc, 6, 40);
	ASSERT_TRUE(ptytype(p, "jjj"));
	EXPECT_TRUE(seen(p, sc, row(true, "1003/   1000002", "    0.0", "number", 40))) << text(sc);
	EXPECT_EQ(line(sc, 2), row(false, "1002/   604460260000", "    0.0", "number", 40));
	ASSERT_TRUE(ptytype(p, "q"));
	ptyresult r = ptyfinish(p);
	EXPECT_EQ(status(r.status), "exited with 0");
	restored(r);
}

// Keys that come in one read, as a paste or key repeat over a slow link brings them: the cursor
// stays among the lines after each, so the key after it acts on a line that is shown. From four
// lines, 1000-1003, on a window of 24 rows (20 lines a page).
struct burst {
	const char *name;
	std::string keys;
	std::vector<std::string> want; // the lines after: "*" the cursor's, "!" its mode cycled
};
static void PrintTo(const burst &b, std::ostream *o) { *o << b.name; }

// The key sequence k n times.
static std::string times(const std::string &k, int n)
{
	std::string s;
	while (n--)
		s += k;
	return s;
}

const burst bursts[] = {
        {"up_past_the_first", times("k", 30) + "m", {"*1000!", "1001", "1002", "1003"}},
        {"page_up_past_the_first",
         times("\033[5~", 2000) + "m",
         {"*1000!", "1001", "1002", "1003"}},
        {"page_down_past_the_last",
         times("\033[6~", 2000) + "m",
         {"1000", "1001", "1002", "*1003!"}},
        {"down_past_the_last_then_up", "jjjjjjjkm", {"1000", "1001", "*1002!", "1003"}},
        // The second d removes the line that came up under the cursor.
        {"last_removed_twice", "jjjdd", {"1000", "*1001"}},
        {"every_line_removed", "dddddm", {}},
};

class burst_test : public watch_live, public testing::WithParamInterface<burst>
{
};

TEST_P(burst_test, cursor_among_the_lines)
{
	const burst &b = GetParam();
	start({"IMG", "1000-1003:n"});
	ASSERT_TRUE(ptytype(p, b.keys));
	// Each word as a number, and in halves once m has cycled its mode.
	const char *num[] = {"201040000003", "442131446236", "604460260000", "1000002"};
	const char *half[] = {"201040,,3", "442131,,446236", "604460,,260000", "1,,2"};
	std::string lines;
	for (auto &l : b.want) {
		bool at = l[0] == '*', cycled = l.back() == '!';
		std::string a = l.substr(at ? 1 : 0, 4);
		int i = std::stoi(a, nullptr, 8) - 01000;
		lines += row(at, a + "/   " + (cycled ? half[i] : num[i]), "    0.0",
		             cycled ? "halves" : "number") +
		         "\n";
	}
	if (b.want.empty())
		lines = "  nothing watched: a adds a location\n";
	std::string head = "con6-watch  " + img + "  10 Hz\n\n";
	std::string foot =
	        std::string(24 - 2 - (b.want.empty() ? 1 : b.want.size()) - 2, '\n') + KEYS + "\n";
	shows(head + lines + foot);
	ASSERT_TRUE(ptytype(p, "q"));
	ptyresult r = ptyfinish(p);
	EXPECT_EQ(status(r.status), "exited with 0");
	EXPECT_EQ(r.err, "");
	restored(r);
	EXPECT_EQ(imgdiff(common(), load(img)), "");
}

INSTANTIATE_TEST_SUITE_P(watch, burst_test, testing::ValuesIn(bursts),
                         [](const testing::TestParamInfo<burst> &i) { return i.param.name; });

// A window wider than any row: the rate and the mode stand at its right edge still.
TEST_F(watch_live, wide_window)
{
	start({"IMG", "1000:n", "1003:h"}, 8, 516);
	for (int cols : {516, 530, 1200}) {
		SCOPED_TRACE(cols);
		struct winsize ws = {8, (unsigned short)cols, 0, 0};
		ASSERT_EQ(ioctl(p.master, TIOCSWINSZ, &ws), 0);
		vtresize(sc, 8, cols);
		shows("con6-watch  " + img + "  10 Hz\n\n" +
		      row(true, "1000/   201040000003", "    0.0", "number", cols) + "\n" +
		      row(false, "1003/   1,,2", "    0.0", "halves", cols) + "\n\n\n" + KEYS +
		      "\n");
	}
	ASSERT_TRUE(ptytype(p, "q"));
	ptyresult r = ptyfinish(p);
	EXPECT_EQ(status(r.status), "exited with 0");
	restored(r);
}

// An image whose name holds C1 controls (CSI as a byte, OSC in UTF-8): the top line and the bus
// error's message show it in caret form, as every message does, and the terminal acts on none.
TEST_F(watch_live, name_in_caret_form)
{
	std::string c1 = at("c\2332J\302\235.img"), shown = dir + "/cM-^[2JM-^].img";
	save(c1, common());
	start({c1, "1000:n"});
	shows("con6-watch  " + shown + "  10 Hz\n\n" +
	      row(true, "1000/   201040000003", "    0.0", "number") + "\n" +
	      std::string(24 - 2 - 1 - 2, '\n') + KEYS + "\n");
	ptyresult r = leave(p,
	                    {"cut", "", 0, true, "exited with 1",
	                     "ERROR: " + shown +
	                             ": bus error on the image: another program cut "
	                             "the file short, or its filesystem failed\n"},
	                    c1);
	EXPECT_EQ(r.out.find("\233"), std::string::npos);
	EXPECT_EQ(r.out.find("\302\235"), std::string::npos);
	restored(r);
}

// Every way out gives the terminal back: keys, signals, a hang-up, and the image cut short under
// the watch, which is the machine's bus error.
const wayout wayouts[] = {
        {"q", "q"},
        {"capital_q", "Q"},
        {"ctrl_z", "\032"},
        {"ctrl_c", "\003"},
        {"ctrl_c_at_the_prompt", "aEQU\003"},
        {"sigterm", "", SIGTERM, false, "killed by signal 15"},
        {"sighup", "", SIGHUP, false, "killed by signal 1"},
        {"sigint", "", SIGINT, false, "killed by signal 2"},
        {"sigquit", "", SIGQUIT, false, "killed by signal 3"},
        {"sigsegv", "", SIGSEGV, false, "killed by signal 11"},
        {"image_cut_short", "", 0, true, "exited with 1",
         "ERROR: IMG: bus error on the image: another program cut the file short, or its "
         "filesystem failed\n"},
};

class wayout_test : public watch_live, public testing::WithParamInterface<wayout>
{
};

TEST_P(wayout_test, terminal_restored)
{
	const wayout &w = GetParam();
	start({"IMG", "1000", "777777"});
	ptyresult r = leave(p, w, img);
	restored(r);
	if (!w.shrink) {
		EXPECT_EQ(imgdiff(common(), load(img)), "");
	}
}

INSTANTIATE_TEST_SUITE_P(watch, wayout_test, testing::ValuesIn(wayouts),
                         [](const testing::TestParamInfo<wayout> &i) { return i.param.name; });
