// The cost of every key: system calls and time per key of the console on a pseudo-terminal, against
// the floor of one read per key, one write per byte shown and a lock and unlock around each examine
// or deposit; the cost of a full-core load and dump, against copying the image; and the processor
// time of watching a hundred words; a full-core dump across a link, and SimH's SLAVE beside it;
// transactions a second one at a time, con6-serve's and SLAVE's.
#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "machine/image.h"
#include "tests/lib/clock.h"
#include "tests/lib/image.h"
#include "tests/lib/net.h"
#include "tests/lib/pty.h"
#include "tests/lib/rand.h"

constexpr unsigned char ERASE = 0177; // the terminal's erase and kill characters
constexpr unsigned char KILL = 025;
constexpr int SLOW = 600000; // ms: the longest any step of a session may take, under strace too

static std::string dir;                   // scratch directory
static int cpus[2] = {-1, -1};            // the driver's processor and the program's, when two
static std::string keys;                  // the session
static std::string strace;                // its path
static uint64_t rng = 0x9e3779b97f4a7c15; // the session's generator: the same keys every run

static void pin(int cpu)
{
	cpu_set_t s;
	CPU_ZERO(&s);
	CPU_SET(cpu, &s);
	sched_setaffinity(0, sizeof s, &s);
}

// Keep the driver and the program each on a processor of its own, away from migrations.
static void pick()
{
	cpu_set_t s;
	if (sched_getaffinity(0, sizeof s, &s) < 0)
		return;
	int n = 0;
	for (int c = 0; c < CPU_SETSIZE && n < 2; c++)
		if (CPU_ISSET(c, &s))
			cpus[n++] = c;
	if (n < 2)
		cpus[0] = cpus[1] = -1;
	else
		pin(cpus[0]);
}

static pid_t farpid = -1; // a far end the bench started (con6-serve, SimH), ended with it

[[noreturn]] static void die(const std::string &why)
{
	if (farpid > 0)
		kill(farpid, SIGKILL);
	fprintf(stderr, "ERROR: bench6: %s\n", why.c_str());
	exit(1);
}

// What a person does at the console, over and over: open, step, deposit, type out, mistype.
static std::string session(size_t n)
{
	std::string k;
	while (k.size() < n - 1) {
		std::string a = oct(rand64(rng) % 010000);
		std::string v = oct(rand64(rng) & ((uint64_t(1) << (3 + rand64(rng) % 34)) - 1));
		switch (rand64(rng) % 12) {
		case 0:
		case 1:
		case 2:
			k += a + "/[]!\\"[rand64(rng) % 5];
			break;
		case 3:
			k += rand64(rng) % 2 ? v + "\n" : "\n";
			break;
		case 4:
			k += "^";
			break;
		case 5:
			k += v + "\r";
			break;
		case 6:
		case 7:
			k += (rand64(rng) % 2 ? v : "") + "=_\"'&"[rand64(rng) % 5];
			break;
		case 8:
			k += "\t";
			break;
		case 9:
			k += v + char(ERASE) + char(ERASE) + "7";
			break;
		case 10:
			k += v + char(KILL);
			break;
		default:
			k += rand64(rng) % 2 ? "?" : "A/";
		}
	}
	k.resize(n - 1);
	return k + '\032';
}

// A machine with something in its first 4K words and the switches set, the same for every run.
static void machine(const std::string &path)
{
	image m(IMG_N);
	uint64_t s = 0x6d6;
	for (size_t i = 0; i < 010000; i++)
		m[i] = rand64(s) & WORD_M;
	m[IMG_SW] = 01234567;
	if (!putimg(path, m))
		die("cannot write " + path);
}

struct run {
	std::string out; // every byte shown
	double secs;     // from the first key to the last byte wanted
	double cpu;      // user and system time of the program, start-up included
	int status;      // its wait status
};

// Run argv on a fresh pty in cooked mode, wait for raw mode, type the keys and collect the
// output until the program has exited (and, with want, timed until it has shown want bytes).
static run onpty(const std::vector<std::string> &argv, size_t want)
{
	ptyopts o;
	o.argv = argv;
	o.erase = ERASE;
	o.kill = KILL;
	o.pin = cpus[1];
	o.ms = SLOW;
	ptyproc p;
	std::string why;
	if (!ptystart(p, o, &why))
		die(why);
	if (!ptywaitraw(p))
		die(argv[0] + " never set the terminal raw: " + show(p.ebuf));
	double t0 = now();
	if (!ptytype(p, keys) || (want && !ptyreadn(p, want)))
		die(argv[0] + " did not take every key and show what it should: " + show(p.ebuf));
	double t1 = now();
	ptyresult r = ptyfinish(p);
	if (r.hung)
		die(argv[0] + " did not end");
	return {r.out, (t1 - t0) / 1e3, r.cpu / 1e3, r.status};
}

// One system call of a trace: its name, its first argument and its result.
struct call {
	std::string name;
	long fd, ret;
	bool ex; // flock(fd, LOCK_EX): the lock taken, not released
};

static std::vector<call> trace(const std::string &path)
{
	std::vector<call> v;
	FILE *f = fopen(path.c_str(), "r");
	if (!f)
		die("no trace " + path);
	char line[4096];
	while (fgets(line, sizeof line, f)) {
		char *p = strchr(line, '(');
		char *q = strstr(line, " = ");
		if (!p || !q || line[0] == '+' || line[0] == '-')
			continue;
		while (char *r = strstr(q + 1, " = "))
			q = r;
		v.push_back({std::string(line, p), strtol(p + 1, nullptr, 10),
		             strtol(q + 3, nullptr, 10), strstr(p, "LOCK_EX") != nullptr});
	}
	fclose(f);
	return v;
}

// A trace cut into start-up, the keys and shutdown.
struct cost {
	long start = 0, reads = 0, writes = 0, bytes = 0, locks = 0, other = 0, stop = 0, tail = 0;
	long most = 0;                     // the most lock pairs after one key
	std::map<std::string, long> extra; // calls among the keys beyond the floor
	std::vector<uint32_t> shown;       // bytes shown after each key
	std::vector<uint32_t> pairs;       // lock and unlock pairs after each key
};

static cost count(const std::vector<call> &v)
{
	cost c;
	auto iskey = [](const call &x) { return x.name == "read" && x.fd == 0 && x.ret == 1; };
	auto first = std::find_if(v.begin(), v.end(), iskey);
	auto last = std::find_if(v.rbegin(), v.rend(), iskey).base() - 1;
	if (first == v.end())
		die("the trace has no key read");
	c.start = first - v.begin();
	for (auto x = first; x <= last; x++) {
		if (iskey(*x)) {
			c.reads++;
			c.shown.push_back(0);
			c.pairs.push_back(0);
		} else if (x->name == "flock" && x->ex && x + 1 <= last && x[1].name == "flock" &&
		           !x[1].ex && x[1].fd == x->fd && !x->ret && !x[1].ret) {
			// A lock is only at the floor taken and at once released, nothing between.
			c.locks += 2;
			c.most = std::max(c.most, long(++c.pairs.back()));
			x++;
		} else if (x->name == "write" && x->fd == 1 && x->ret > 0) {
			c.writes++;
			c.bytes += x->ret;
			c.shown.back() += uint32_t(x->ret);
		} else {
			c.other++;
			c.extra[x->name]++;
		}
	}
	for (auto x = last + 1; x != v.end(); x++) {
		c.stop++;
		if (x->name == "write" && x->fd == 1 && x->ret > 0)
			c.tail += x->ret;
	}
	return c;
}

static run traced(const std::vector<std::string> &argv, const std::string &out, cost *c)
{
	std::vector<std::string> a = {strace, "-qq", "-s", "0", "-o", out};
	a.insert(a.end(), argv.begin(), argv.end());
	run r = onpty(a, 0);
	*c = count(trace(out));
	return r;
}

static void script(const std::string &path, const cost &c, const std::string &out)
{
	FILE *f = fopen(path.c_str(), "wb");
	uint32_t n = uint32_t(c.shown.size());
	if (!f || fwrite(&n, 4, 1, f) != 1 || fwrite(c.shown.data(), 4, n, f) != n ||
	    fwrite(c.pairs.data(), 4, n, f) != n ||
	    fwrite(out.data(), 1, out.size(), f) != out.size() || fclose(f) != 0)
		die("cannot write " + path);
}

static double median(std::vector<double> v)
{
	std::sort(v.begin(), v.end());
	return v[v.size() / 2];
}

// In a child: argv in its place, argv[0] a path, or exit status 127 where it cannot start.
[[noreturn]] static void execute(const std::vector<std::string> &argv)
{
	std::vector<char *> a;
	for (auto &x : argv)
		a.push_back(const_cast<char *>(x.c_str()));
	a.push_back(nullptr);
	execv(a[0], a.data());
	_exit(127);
}

// Run argv to its end, standard output to /dev/null (or the file out): the wall time in
// seconds, or die if it fails; with in, standard input from that file.
static double timed(const std::vector<std::string> &argv, const std::string &in = "",
                    const std::string &out = "")
{
	double t0 = now();
	pid_t pid = fork();
	if (pid == 0) {
		dup2(out.empty() ? open("/dev/null", O_WRONLY)
		                 : open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600),
		     1);
		if (!in.empty())
			dup2(open(in.c_str(), O_RDONLY), 0);
		execute(argv);
	}
	int st;
	waitpid(pid, &st, 0);
	if (!WIFEXITED(st) || WEXITSTATUS(st) != 0)
		die(argv[0] + " failed");
	return (now() - t0) / 1e3;
}

// Every system call of a run, start-up and exit included.
static long calls(const std::vector<std::string> &argv)
{
	std::vector<std::string> a = {strace, "-qq", "-o", dir + "/x.trace"};
	a.insert(a.end(), argv.begin(), argv.end());
	timed(a);
	return long(trace(dir + "/x.trace").size());
}

// Run argv with the keys on a pipe held open, as a terminal stays open, standard output to
// /dev/null, until it has written bytes (read from /proc/PID/io); then the pipe ends and so does
// the run. The wall time in seconds. Under strace (trace non-empty) the run is traced into it.
static double whilekeys(std::vector<std::string> argv, const std::string &keys, long long bytes,
                        const std::string &trace = "")
{
	if (!trace.empty())
		argv.insert(argv.begin(), {strace, "-qq", "-o", trace});
	int p[2];
	if (pipe(p) < 0)
		die("no pipe");
	double t0 = now();
	pid_t pid = fork();
	if (pid == 0) {
		dup2(open("/dev/null", O_WRONLY), 1);
		dup2(p[0], 0);
		close(p[0]);
		close(p[1]);
		execute(argv);
	}
	close(p[0]);
	if (write(p[1], keys.data(), keys.size()) != ssize_t(keys.size()))
		die("cannot type the keys");
	// The console's own writes: under strace it is strace's child.
	std::string io = "/proc/" + std::to_string(pid) + "/io";
	for (long long w = 0; w < bytes;) {
		usleep(200);
		if (!trace.empty()) {
			std::string kids = "/proc/" + std::to_string(pid) + "/task/" +
			                   std::to_string(pid) + "/children";
			FILE *k = fopen(kids.c_str(), "r");
			long child = 0;
			if (k && fscanf(k, "%ld", &child) == 1)
				io = "/proc/" + std::to_string(child) + "/io";
			if (k)
				fclose(k);
		}
		FILE *f = fopen(io.c_str(), "r");
		char line[80];
		while (f && fgets(line, sizeof line, f))
			sscanf(line, "wchar: %lld", &w);
		if (f)
			fclose(f);
		int st;
		if (waitpid(pid, &st, WNOHANG) == pid)
			die(argv[0] + " ended before it had listed");
	}
	close(p[1]);
	int st;
	waitpid(pid, &st, 0);
	if (!WIFEXITED(st) || WEXITSTATUS(st) != 0)
		die(argv[0] + " failed");
	return (now() - t0) / 1e3;
}

// DDT's searches over all of core (the image of random non-zero words: a word search for 0
// and an effective-address search for 0 list nothing), against copying the image; and the
// system calls of a full search against one of 1000 (octal) words, which must be the same. The
// keys end with the file: a key after them would stop the search. Then the listing of every
// word ($N of 0) to /dev/null against a text dump of all core, its writes, and where a key
// typed with it stops it.
static void searches(const std::string &sim, const std::string &full, int runs)
{
	std::string cp = which("cp"), copy = dir + "/copy.img";
	std::string dump = sim.substr(0, sim.rfind('/') + 1) + "con6-dump";
	struct {
		const char *name, *keys;
	} k[] = {
	        {"word search, $W", "0\033W"},
	        {"effective-address search, $E", "0\033E"},
	        {"word search of all of core, with limits", "0<777777>0\033W"},
	        {"word search of 1000 words", "0<000777>0\033W"}, // as many keys
	        {"listing of all of core, $N", "0\033N"},
	        {"listing stopped by a key typed with it", "0\033NX"},
	};
	constexpr int NK = sizeof k / sizeof k[0];
	for (int i = 0; i < NK; i++) {
		FILE *f = fopen((dir + "/keys" + std::to_string(i)).c_str(), "w");
		if (!f || fputs(k[i].keys, f) < 0 || fclose(f) != 0)
			die("cannot write the keys");
	}
	auto keys = [&](int i) { return dir + "/keys" + std::to_string(i); };
	std::string out = dir + "/listing.txt";
	timed({sim, "--ddt", full}, keys(4), out);
	struct stat whole, cut;
	stat(out.c_str(), &whole);
	timed({sim, "--ddt", full}, keys(5), out);
	stat(out.c_str(), &cut);
	long listed = -3; // the lines of the stopped listing: not the echo's, its end or the last
	if (FILE *f = fopen(out.c_str(), "r")) {
		for (int ch; (ch = getc(f)) != EOF;)
			listed += ch == '\n';
		fclose(f);
	}
	std::vector<double> tc, ts[2], tl, td;
	for (int r = 0; r < runs; r++) {
		unlink(copy.c_str());
		tc.push_back(timed({cp, full, copy}));
		for (int i = 0; i < 2; i++)
			ts[i].push_back(timed({sim, "--ddt", full}, keys(i)));
		tl.push_back(whilekeys({sim, "--ddt", full}, k[4].keys, whole.st_size - 1));
		td.push_back(timed({dump, full, "-f", "text", "0", "777777", "/dev/null"}));
	}
	auto count = [&](int i) {
		std::vector<std::string> a = {strace, "-qq",   "-o", dir + "/s.trace",
		                              sim,    "--ddt", full};
		timed(a, keys(i));
		return long(trace(dir + "/s.trace").size());
	};
	long full_calls = count(2), small_calls = count(3);
	// The listing traced, its keyboard open: its writes, and its looks at the keyboard.
	double traced =
	        whilekeys({sim, "--ddt", full}, k[4].keys, whole.st_size - 1, dir + "/l.trace");
	std::vector<call> lv = trace(dir + "/l.trace");
	auto calls = [&](const char *name, long fd) {
		return long(std::count_if(lv.begin(), lv.end(), [&](const call &x) {
			return x.name == name && x.fd == fd;
		}));
	};
	long writes = calls("write", 1), looks = calls("poll", 0);
	double c = median(tc) * 1e3;
	printf("\nDDT's searches of all of core (262144 words; cp %.2f ms, median of %d runs; "
	       "system calls of the whole run, a search of 1000 words: %ld, of all of core: "
	       "%ld):\n\n",
	       c, runs, small_calls, full_calls);
	printf("| search | ms | against cp |\n|---|---|---|\n");
	for (int i = 0; i < 2; i++) {
		double m = median(ts[i]) * 1e3;
		printf("| %s | %.2f | %.2f |\n", k[i].name, m, m / c);
	}
	double w = median(ts[0]) * 1e3 / c;
	printf("\nword search of all of core: %s of copying the image (%.2fx), %s system calls as "
	       "for 1000 words\n",
	       w <= 2 ? "within 2x" : "MORE than 2x", w,
	       full_calls == small_calls ? "the same" : "NOT the same");
	double l = median(tl) * 1e3, d = median(td) * 1e3;
	printf("\nDDT's $N listing of all of core to /dev/null, its keys on a pipe held open "
	       "(262144 "
	       "lines, %lld bytes): %.2f ms; a text dump of all of core (con6-dump -f text): %.2f "
	       "ms; the listing %s of the dump (%.2fx)\n",
	       (long long)whole.st_size, l, d, l <= 3 * d ? "within 3x" : "MORE than 3x", l / d);
	printf("the listing under strace (%.2f s): %ld writes of its lines, %ld looks at the "
	       "keyboard between them (poll, at most one every 2 ms)\n",
	       traced, writes, looks);
	printf("a key typed with the listing: %ld lines listed (%lld bytes shown), %s\n", listed,
	       (long long)cut.st_size,
	       listed >= 1 && listed <= 8 ? "stopped at its first look" : "NOT stopped at once");
}

// The formats a full core goes through; RIM10B's read-in loader runs in 0-17, so its tape starts
// at 20.
struct fmt {
	const char *name, *file;
	std::vector<std::string> opts;
	uint32_t lo; // the first address dumped and loaded
};
static const fmt fmts[] = {
        {"SAV, core-dump", "x.sav", {}, 0},
        {"SAV, data8", "d.sav", {"-p", "data8"}, 0},
        {"RIM10B", "x.rim", {}, 020},
        {"octal text", "x.txt", {}, 0},
};
constexpr size_t NFMT = sizeof fmts / sizeof fmts[0];

// A full-core dump and load (262,144 words of random 36-bit data, every one non-zero) in each
// format, against a small one: words per second and system calls, which must not grow with the
// file; and each against a copy of the image by cp, timed in turn with them.
static void transfers(const std::string &sim, int runs)
{
	std::string bin = sim.substr(0, sim.rfind('/') + 1);
	std::string load = bin + "con6-load", dump = bin + "con6-dump", cp = which("cp");
	std::string full = dir + "/full.img", to = dir + "/to.img", copy = dir + "/copy.img";
	if (cp.empty())
		die("no cp on PATH");
	image core(IMG_N);
	for (size_t i = 0; i <= ADR_CORE; i++)
		core[i] = (rand64(rng) & WORD_M) | 1;
	if (!putimg(full, core))
		die("cannot write " + full);
	auto dumpv = [&](const fmt &f, const std::string &hi, const std::string &out) {
		std::vector<std::string> a = {dump, full};
		a.insert(a.end(), f.opts.begin(), f.opts.end());
		a.insert(a.end(), {"-s", "1000", oct(f.lo), hi, out});
		return a;
	};
	std::vector<double> tc, td[NFMT], tl[NFMT];
	for (int i = 0; i < runs; i++) {
		unlink(copy.c_str());
		tc.push_back(timed({cp, full, copy}));
		for (size_t k = 0; k < NFMT; k++) {
			std::string file = dir + "/" + fmts[k].file;
			unlink(file.c_str());
			td[k].push_back(timed(dumpv(fmts[k], "777777", file)));
			unlink(to.c_str());
			tl[k].push_back(timed({load, to, file}));
		}
	}
	printf("\nFull core, 262144 words of random 36-bit data (median of %d runs; calls of the "
	       "whole run, start-up included, against a dump or load of 1000 octal words; RIM10B "
	       "from 20):\n\n",
	       runs);
	printf("| format | file bytes | dump, words per second | dump, calls: full, small | load "
	       "and "
	       "verify, words per second | load, calls: full, small "
	       "|\n|---|---|---|---|---|---|\n");
	long most = 0;
	for (size_t k = 0; k < NFMT; k++) {
		const fmt &f = fmts[k];
		std::string file = dir + "/" + f.file, small = dir + "/small" + f.file;
		// Each dump makes its file anew, as in the timed runs: over an old one it makes
		// more calls.
		unlink(file.c_str());
		unlink(small.c_str());
		long dc = calls(dumpv(f, "777777", file)), ds = calls(dumpv(f, "777", small));
		unlink(to.c_str());
		long lc = calls({load, to, file});
		// What the loader left must be the image's core, or its speed means nothing.
		image got;
		getimg(to, got);
		for (size_t a = f.lo; a <= ADR_CORE; a++)
			if (got[a] != core[a])
				die(std::string(f.name) + ": the loaded image differs at " +
				    oct(a));
		unlink(to.c_str());
		long ls = calls({load, to, small});
		most = std::max({most, dc, lc});
		struct stat st;
		stat(file.c_str(), &st);
		double words = double(CORE_N - f.lo);
		printf("| %s | %lld | %.0f | %ld, %ld | %.0f | %ld, %ld |\n", f.name,
		       (long long)st.st_size, words / median(td[k]), dc, ds, words / median(tl[k]),
		       lc, ls);
	}
	printf("\nsystem calls per word of a full core: at most %.6f\n", double(most) / 262144);

	// The targets, side by side: load and verify within 2x of copying the image, dump within
	// 1.5x; the other formats for comparison.
	double c = median(tc) * 1e3;
	printf("\nAgainst copying the image (cp, %lld bytes: %.2f ms, median of the same "
	       "runs):\n\n",
	       (long long)IMG_BYTES, c);
	printf("| format | load and verify, ms | load against cp | dump, ms | dump against cp "
	       "|\n|---|---|---|---|---|\n");
	for (size_t k = 0; k < NFMT; k++) {
		double l = median(tl[k]) * 1e3, d = median(td[k]) * 1e3;
		printf("| %s | %.2f | %.2f | %.2f | %.2f |\n", fmts[k].name, l, l / c, d, d / c);
	}
	double l = median(tl[0]) * 1e3 / c, d = median(td[0]) * 1e3 / c;
	printf("\n%s: load and verify %s of copying the image (%.2fx), dump %s (%.2fx)\n",
	       fmts[0].name, l <= 2 ? "within 2x" : "MORE than 2x", l,
	       d <= 1.5 ? "within 1.5x" : "MORE than 1.5x", d);
	searches(sim, full, runs);
}

// con6-serve on the image img, its log thrown away, listening: the port.
static int served(const std::string &serve, const std::string &img)
{
	int port = freeport();
	pid_t pid = fork();
	if (pid == 0) {
		int null = open("/dev/null", O_WRONLY);
		dup2(null, 2);
		execute({serve, "--listen", std::to_string(port), img});
	}
	farpid = pid;
	int fd; // until it listens: a connection made and let go
	for (int i = 0; i < 500 && (fd = dial(port)) < 0; i++)
		usleep(10000);
	if (fd >= 0)
		close(fd);
	return port;
}

// The server ended, as SIGTERM ends it.
static void unserved()
{
	kill(farpid, SIGTERM);
	waitpid(farpid, nullptr, 0);
	farpid = -1;
}

// SimH's PDP-6 on a terminal of its own, counting in 1000 as the tests have it run, its SLAVE
// listening: the port.
static int slave(ptyproc &p)
{
	int port = freeport();
	std::string p6 = dir + "/p6.sim";
	FILE *f = fopen(p6.c_str(), "w");
	if (!f || port == 0)
		die("cannot write " + p6 + " or find a free port");
	fprintf(f,
	        "set slave enabled\nattach slave %d\ndep 1000 0\ndep 100 350000001000\n"
	        "dep 101 254000000100\ngo 100\n",
	        port);
	fclose(f);
	ptyopts o;
	o.argv = {CON6_PDP6, p6};
	o.ms = 120000;
	std::string why;
	if (!ptystart(p, o, &why) || !ptyexpect(p, "Listening on port"))
		die("SimH's PDP-6 did not start: " + why + show(p.obuf));
	farpid = p.pid;
	return port;
}

// A full-core dump across a link to con6-serve on an image, against the same dump from the
// image; and SimH's PDP-6 serving its core (SLAVE) on a small range, with the rate it gives:
// it answers one request a clock tick, so a full core would take over an hour.
static void linked(const std::string &sim, int runs)
{
	std::string bin = sim.substr(0, sim.rfind('/') + 1);
	std::string serve = bin + "con6-serve", dump = bin + "con6-dump";
	std::string full = dir + "/link.img", out = dir + "/link.sav";
	printf("\nAcross a link (con6-dump -f sav of all of core, 262144 words of random 36-bit "
	       "data; median of %d runs):\n\n",
	       runs);
	if (access(serve.c_str(), X_OK) != 0) {
		printf("no %s: the dump across a link to it is not measured\n", serve.c_str());
	} else {
		image core(IMG_N);
		for (size_t i = 0; i <= ADR_CORE; i++)
			core[i] = (rand64(rng) & WORD_M) | 1;
		if (!putimg(full, core))
			die("cannot write " + full);
		int port = served(serve, full);
		std::string at = "127.0.0.1:" + std::to_string(port);
		std::vector<double> tl, ti;
		for (int i = 0; i < runs; i++) {
			unlink(out.c_str());
			tl.push_back(timed({dump, "--link", at, "-f", "sav", "0", "777777", out}));
			unlink(out.c_str());
			ti.push_back(timed({dump, full, "-f", "sav", "0", "777777", out}));
		}
		unserved();
		double l = median(tl) * 1e3, m = median(ti) * 1e3;
		printf("| from | ms | words per second | against the image |\n|---|---|---|---|\n");
		printf("| the image | %.2f | %.0f | 1 |\n", m, 262144 / m * 1e3);
		printf("| con6-serve on the image, across loopback | %.2f | %.0f | %.2f |\n", l,
		       262144 / l * 1e3, l / m);
		printf("\ncon6-serve: the full-core dump across the link takes %.2fx the dump from "
		       "the image\n",
		       l / m);
	}
	if (access(CON6_PDP6, X_OK) != 0) {
		printf("\nno %s: SimH's SLAVE is not measured\n", CON6_PDP6);
		return;
	}
	ptyproc p;
	int port = slave(p);
	std::string at = "127.0.0.1:" + std::to_string(port);
	// Just started, SLAVE can take many seconds to take its first link: that one is not timed.
	double t0 = now();
	timed({dump, "--link", at, "-a", "0", "0", out});
	double first = (now() - t0) / 1e3;
	constexpr int N = 0200; // words of each timed dump: about two seconds of SLAVE's
	std::vector<double> ts;
	for (int i = 0; i < 3; i++) {
		unlink(out.c_str());
		ts.push_back(timed({dump, "--link", at, "-a", "-f", "sav", "0", oct(N - 1), out}));
	}
	kill(p.pid, SIGKILL);
	ptyfinish(p);
	farpid = -1;
	double t = median(ts);
	printf("\nSimH's PDP-6 (SLAVE), running a program: %d words (0-%s) in %.2f s, %.1f words "
	       "per second, median of 3 runs, every request sent ahead (its first link took "
	       "%.1f s)\n",
	       N, oct(N - 1).c_str(), t, N / t, first);
}

// n reads (DATI) on the connection fd, each sent when the answer before it has come (an ACK and
// its word, 8 bytes): the seconds they took, or -1 when an answer did not come.
static double oneatatime(int fd, int n)
{
	struct timeval limit = {60, 0}; // SLAVE takes its first link in its own time
	setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
	double t0 = now();
	for (int i = 0; i < n; i++) {
		uint32_t a = uint32_t(i) * 0173 & 07777; // addresses spread over the first 4K
		unsigned char q[6] = {0, 4, 2, uint8_t(a), uint8_t(a >> 8), uint8_t(a >> 16)}, b[8];
		if (send(fd, q, sizeof q, MSG_NOSIGNAL) != ssize_t(sizeof q))
			return -1;
		for (size_t got = 0; got < sizeof b;) {
			ssize_t k = recv(fd, b + got, sizeof b - got, 0);
			if (k <= 0)
				return -1;
			got += size_t(k);
		}
		if (b[0] != 0 || b[1] != 6 || b[2] != 3)
			return -1;
	}
	return (now() - t0) / 1e3;
}

// Transactions a second over loopback when each waits for its answer: con6-serve on an image,
// and SimH's PDP-6 serving its core (SLAVE) in the same run.
static void transactions(const std::string &sim, int runs)
{
	std::string serve = sim.substr(0, sim.rfind('/') + 1) + "con6-serve";
	constexpr int N = 50000, NS = 8; // reads a run: con6-serve's, SLAVE's (about a second)
	printf("\nTransactions one at a time over loopback (a read, DATI, sent when the answer "
	       "before "
	       "it has come; median of %d runs for con6-serve, 3 for SLAVE):\n\n",
	       runs);
	printf("| server | reads a run | s | transactions per second |\n|---|---|---|---|\n");
	// Neither the bench nor the server pinned, as a KA10 and a server run: each answer wakes
	// the other side, and two busy processors of their own would make it wait for them.
	cpu_set_t was, any;
	sched_getaffinity(0, sizeof was, &was);
	CPU_ZERO(&any);
	for (int c = 0; c < CPU_SETSIZE; c++)
		CPU_SET(c, &any);
	sched_setaffinity(0, sizeof any, &any);
	double mine = 0;
	if (access(serve.c_str(), X_OK) == 0) {
		std::string img = dir + "/serve.img";
		machine(img);
		int port = served(serve, img);
		std::vector<double> t;
		for (int i = 0; i < runs; i++) {
			int fd = dial(port);
			double s = fd < 0 ? -1 : oneatatime(fd, N);
			if (s < 0)
				die("con6-serve did not answer every read");
			t.push_back(s);
			close(fd);
			usleep(20000); // the connection's end seen before the next is made
		}
		unserved();
		mine = N / median(t);
		printf("| con6-serve on an image | %d | %.3f | %.0f |\n", N, median(t), mine);
	}
	double theirs = 0;
	if (access(CON6_PDP6, X_OK) == 0) {
		ptyproc p;
		int port = slave(p), fd = dial(port);
		// Just started, SLAVE takes its first link late: that read is not timed.
		if (fd < 0 || oneatatime(fd, 1) < 0)
			die("SimH's SLAVE did not answer");
		std::vector<double> t;
		for (int i = 0; i < 3; i++) {
			double s = oneatatime(fd, NS);
			if (s < 0)
				die("SimH's SLAVE did not answer every read");
			t.push_back(s);
		}
		close(fd);
		kill(p.pid, SIGKILL);
		ptyfinish(p);
		farpid = -1;
		theirs = NS / median(t);
		printf("| SimH's PDP-6 (SLAVE), running a program | %d | %.3f | %.1f |\n", NS,
		       median(t), theirs);
	}
	sched_setaffinity(0, sizeof was, &was);
	char t[32] = "not measured";
	if (theirs > 0)
		snprintf(t, sizeof t, "%.1f", theirs);
	if (mine == 0)
		printf("\nno %s: con6-serve is not measured\n", serve.c_str());
	else
		printf("\ncon6-serve: %.0f transactions a second one at a time (SLAVE: %s)\n", mine,
		       t);
}

// The processor time a running process has used, in seconds, from the scheduler's count in
// nanoseconds (the clock ticks of /proc/PID/stat are too coarse for a program that idles).
static double oncpu(pid_t pid)
{
	std::string f = file("/proc/" + std::to_string(pid) + "/schedstat");
	if (f.empty())
		die("no /proc/" + std::to_string(pid) + "/schedstat to read the watch's time from");
	return strtod(f.c_str(), nullptr) / 1e9;
}

// In a child: every one of the n words from 0 stepped hz times a second, straight into the
// mapped image, until the child is killed.
static pid_t stepper(const std::string &img, int n, int hz)
{
	volatile uint64_t *m;
	if (pid_t pid = imgwriter(img, &m))
		return pid;
	for (uint64_t v = 1;; v++) {
		for (int a = 0; a < n; a++)
			m[a] = v;
		usleep(useconds_t(1000000 / hz));
	}
}

// The processor time of con6-watch following 100 words at 10 Hz, live on a terminal tall enough
// to draw every line, with none of them changing and with all of them changing between reads,
// and as text readings; the goal is under 1 % of one core.
static void watching(const std::string &sim)
{
	constexpr int WORDS = 100, HZ = 10, SETTLE = 2, SECS = 10;
	std::string watch = sim.substr(0, sim.rfind('/') + 1) + "con6-watch";
	std::string img = dir + "/watch.img", last = "143"; // 0-143: a hundred words
	machine(img);
	struct result {
		const char *name;
		double cpu, bytes;
	};
	std::vector<result> res;
	for (int moving = 0; moving < 2; moving++) {
		pid_t w = moving ? stepper(img, WORDS, HZ * 3) : -1;
		ptyopts o;
		o.argv = {watch, img, "-r", std::to_string(HZ), "0-" + last};
		o.env = {"TERM=xterm", "LINES=", "COLUMNS="};
		o.rows = WORDS + 10;
		o.cols = 80;
		o.pin = cpus[1];
		ptyproc p;
		std::string why;
		if (!ptystart(p, o, &why))
			die(why);
		p.ms = 50;
		auto idle = [&](double secs) {
			double end = now() + secs * 1e3;
			while (now() < end)
				ptyreadn(p, p.obuf.size() + 1);
		};
		idle(SETTLE);
		double c0 = oncpu(p.pid);
		size_t b0 = p.obuf.size();
		idle(SECS);
		double c1 = oncpu(p.pid);
		size_t b1 = p.obuf.size();
		p.ms = 5000;
		ptytype(p, "q");
		ptyresult r = ptyfinish(p);
		if (w > 0) {
			kill(w, SIGKILL);
			waitpid(w, nullptr, 0);
		}
		if (r.status != 0)
			die("the watch did not leave on q: " + status(r.status) + " " + r.err);
		res.push_back({moving ? "live, every word changing between reads"
		                      : "live, no word changing",
		               (c1 - c0) / SECS, double(b1 - b0) / SECS});
	}
	// Text: the readings of ten seconds, start-up and exit included, to /dev/null.
	std::vector<std::string> a = {
	        watch,      img, "-r", std::to_string(HZ), "--count", std::to_string(HZ * SECS),
	        "0-" + last};
	pid_t pid = fork();
	if (pid == 0) {
		int null = open("/dev/null", O_WRONLY);
		dup2(null, 1);
		execute(a);
	}
	struct rusage ru;
	int st;
	wait4(pid, &st, 0, &ru);
	if (!WIFEXITED(st) || WEXITSTATUS(st) != 0)
		die("con6-watch --count failed");
	double t = double(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) +
	           double(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e6;
	res.push_back(
	        {"text readings (--count 100), start-up included, to /dev/null", t / SECS, -1});

	printf("\nWatching %d words at %d Hz (con6-watch IMAGE -r %d 0-%s; live on a "
	       "pseudo-terminal "
	       "of 80 by %d, so every line is drawn, measured over %d s after %d s of "
	       "start-up):\n\n",
	       WORDS, HZ, HZ, last.c_str(), WORDS + 10, SECS, SETTLE);
	printf("| case | processor time per second | of one core | bytes shown per second "
	       "|\n|---|---|---|---|\n");
	double most = 0;
	for (auto &x : res) {
		printf("| %s | %.3f ms | %.3f %% | %s |\n", x.name, x.cpu * 1e3, x.cpu * 100,
		       x.bytes >= 0 ? std::to_string(long(x.bytes)).c_str() : "");
		most = std::max(most, x.cpu);
	}
	printf("\nwatching %d words at %d Hz: at most %.3f %% of one core, %s\n", WORDS, HZ,
	       most * 100, most < 0.01 ? "under the goal of 1 %" : "NOT under the goal of 1 %");
}

int main(int argc, char *argv[])
{
	if (argc < 3) {
		fputs("usage: bench6 CON6-SIM FLOOR6 [KEYS [RUNS]]\n", stderr);
		return 2;
	}
	std::string sim = argv[1], floor = argv[2];
	size_t n = argc > 3 ? strtoul(argv[3], nullptr, 10) : 100000;
	int runs = argc > 4 ? atoi(argv[4]) : 11;
	signal(SIGPIPE, SIG_IGN);
	strace = which("strace");
	if (strace.empty())
		die("strace counts the system calls: install it (make bench does)");
	dir = mkscratch("bench6");
	if (dir.empty())
		die("cannot make a scratch directory");
	std::string img = dir + "/bench.img", scr = dir + "/floor.script";
	keys = session(n);

	// The console under strace: its calls, and what it shows after each key.
	cost con, flo;
	machine(img);
	run ref = traced({sim, img}, dir + "/con6.trace", &con);
	if (ref.status != 0 || con.reads != long(n))
		die("the traced console did not read every key and exit 0");
	// What follows the keys is shown on the restored terminal, which turns "\n" into "\r\n".
	std::string raw = ref.out.substr(0, size_t(con.bytes)), tail = ref.out.substr(raw.size());
	for (size_t i; (i = tail.find("\r\n")) != std::string::npos;)
		tail.erase(i, 1);
	if (ref.out.size() < raw.size() || long(tail.size()) != con.tail)
		die("the trace and the terminal disagree on the bytes shown");
	script(scr, con, raw + tail);
	run fref = traced({floor, scr, img}, dir + "/floor.trace", &flo);
	if (fref.out != ref.out)
		die("the floor program showed other bytes than the console");

	// Time, alternating the two on the same keys; each console run starts from the same image.
	std::vector<double> tc, tf, uc, uf;
	pick();
	for (int i = 0; i < runs; i++) {
		machine(img);
		run a = onpty({sim, img}, ref.out.size());
		run b = onpty({floor, scr, img}, ref.out.size());
		if (a.out != ref.out || b.out != ref.out)
			die("a timed run showed other bytes than the traced one");
		tc.push_back(a.secs);
		tf.push_back(b.secs);
		uc.push_back(a.cpu);
		uf.push_back(b.cpu);
	}
	double us = 1e6 / double(n), mc = median(tc) * us, mf = median(tf) * us;
	auto [c0, c1] = std::minmax_element(tc.begin(), tc.end());
	auto [f0, f1] = std::minmax_element(tf.begin(), tf.end());

	double floorkey = double(n + con.bytes + con.locks) / double(n);
	printf("%zu keys, %ld bytes shown (%.3f per key), %d timed runs of each\n\n", n, con.bytes,
	       double(con.bytes) / double(n), runs);
	printf("| | console | floor program | floor |\n|---|---|---|---|\n");
	printf("| system calls per key | %.3f | %.3f | %.3f |\n",
	       double(con.reads + con.writes + con.locks + con.other) / double(n),
	       double(flo.reads + flo.writes + flo.locks + flo.other) / double(n), floorkey);
	printf("| reads, writes, lock calls, other calls among the keys | %ld, %ld, %ld, %ld | "
	       "%ld, "
	       "%ld, %ld, %ld | %zu, %ld, %ld, 0 |\n",
	       con.reads, con.writes, con.locks, con.other, flo.reads, flo.writes, flo.locks,
	       flo.other, n, con.bytes, con.locks);
	printf("| start-up calls, before the first key | %ld | %ld | |\n", con.start, flo.start);
	printf("| shutdown calls, after the last key | %ld | %ld | |\n", con.stop, flo.stop);
	printf("| wall time per key, median | %.3f us | %.3f us | |\n", mc, mf);
	printf("| wall time per key, fastest and slowest run | %.3f, %.3f us | %.3f, %.3f us | |\n",
	       *c0 * us, *c1 * us, *f0 * us, *f1 * us);
	printf("| time against the floor program | %.3f | 1 | |\n", mc / mf);
	printf("| processor time per key, median | %.3f us | %.3f us | |\n", median(uc) * us,
	       median(uf) * us);
	for (auto &[name, k] : con.extra)
		printf("console: %ld %s calls among the keys\n", k, name.c_str());
	printf("most lock pairs after one key: %ld (a deposit and an examine)\n", con.most);
	bool ok =
	        con.reads + con.writes + con.locks + con.other == long(n) + con.bytes + con.locks &&
	        con.most <= 2;
	printf("\nsystem calls: %s; time: %s\n", ok ? "at the floor" : "NOT at the floor",
	       mc / mf <= 1.05 ? "within 1.05 of the floor program"
	                       : "MORE than 1.05 of the floor program");
	transfers(sim, runs);
	watching(sim);
	linked(sim, runs);
	transactions(sim, runs);
	rmscratch(dir);
	return 0;
}
