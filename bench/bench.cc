// The cost of every key: system calls and time per key of the console on a pseudo-terminal, against
// the floor of one read per key, one write per byte shown and a lock and unlock around each examine
// or deposit; and the cost of a full-core load and dump.
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sched.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

constexpr unsigned char ERASE = 0177; // the terminal's erase and kill characters
constexpr unsigned char KILL = 025;
constexpr size_t IMG_N = 01000002; // words of the image: core, LED, switches

static std::string dir;        // scratch directory
static int cpus[2] = {-1, -1}; // the driver's processor and the program's, when there are two
static std::string keys;       // the session

static double now()
{
	struct timespec t;
	clock_gettime(CLOCK_MONOTONIC, &t);
	return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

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

[[noreturn]] static void die(const std::string &why)
{
	fprintf(stderr, "bench6: %s\n", why.c_str());
	exit(1);
}

static uint64_t rng = 0x9e3779b97f4a7c15; // xorshift state: the same session every run

static uint64_t rand64()
{
	rng ^= rng << 13;
	rng ^= rng >> 7;
	rng ^= rng << 17;
	return rng;
}

static std::string octal(uint64_t v)
{
	char b[24];
	snprintf(b, sizeof b, "%llo", (unsigned long long)v);
	return b;
}

// What a person does at the console, over and over: open, step, deposit, type out, mistype.
static std::string session(size_t n)
{
	std::string k;
	while (k.size() < n - 1) {
		std::string a = octal(rand64() % 010000);
		std::string v = octal(rand64() & ((uint64_t(1) << (3 + rand64() % 34)) - 1));
		switch (rand64() % 12) {
		case 0:
		case 1:
		case 2:
			k += a + "/[]!\\"[rand64() % 5];
			break;
		case 3:
			k += rand64() % 2 ? v + "\n" : "\n";
			break;
		case 4:
			k += "^";
			break;
		case 5:
			k += v + "\r";
			break;
		case 6:
		case 7:
			k += (rand64() % 2 ? v : "") + "=_\"'&"[rand64() % 5];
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
			k += rand64() % 2 ? "?" : "A/";
		}
	}
	k.resize(n - 1);
	return k + '\032';
}

// A machine with something in its first 4K words, the same for every run.
static void image(const std::string &path)
{
	static uint64_t w[IMG_N];
	uint64_t s = rng;
	rng = 0x6d6;
	for (size_t i = 0; i < 010000; i++)
		w[i] = rand64() & 0777777777777;
	rng = s;
	w[IMG_N - 1] = 01234567;
	FILE *f = fopen(path.c_str(), "wb");
	if (!f || fwrite(w, sizeof w, 1, f) != 1 || fclose(f) != 0)
		die("cannot write " + path);
}

struct run {
	std::string out; // every byte shown
	double secs;     // from the first key to the end of the output
	double cpu;      // user and system time of the program, start-up included
	int status;
};

// In a child: argv in its place, or exit status 127 where it cannot start.
[[noreturn]] static void execute(const std::vector<std::string> &argv)
{
	std::vector<char *> a;
	for (auto &x : argv)
		a.push_back(const_cast<char *>(x.c_str()));
	a.push_back(nullptr);
	execvp(a[0], a.data());
	_exit(127);
}

// Run argv on a fresh pty in cooked mode, wait for raw mode, type the keys and collect the
// output until the program has exited and shown want bytes (or, without want, gone quiet).
static run onpty(const std::vector<std::string> &argv, size_t want)
{
	int m, s;
	if (openpty(&m, &s, nullptr, nullptr, nullptr) < 0)
		die("openpty");
	struct termios t;
	tcgetattr(s, &t);
	t.c_iflag = ICRNL | IXON;
	t.c_oflag = OPOST | ONLCR;
	t.c_lflag = ISIG | ICANON | ECHO | ECHOE | ECHOK | IEXTEN;
	t.c_cc[VERASE] = ERASE;
	t.c_cc[VKILL] = KILL;
	tcsetattr(s, TCSANOW, &t);
	fcntl(m, F_SETFL, O_NONBLOCK);
	fcntl(m, F_SETFD, FD_CLOEXEC);
	fcntl(s, F_SETFD, FD_CLOEXEC);
	pid_t pid = fork();
	if (pid == 0) {
		if (cpus[1] >= 0)
			pin(cpus[1]);
		setsid();
		ioctl(s, TIOCSCTTY, 0);
		dup2(s, 0);
		dup2(s, 1);
		execute(argv);
	}
	for (double end = now() + 10;; usleep(20)) {
		tcgetattr(s, &t);
		if (!(t.c_lflag & ICANON))
			break;
		if (now() > end || waitpid(pid, nullptr, WNOHANG) == pid)
			die(argv[0] + " never set the terminal raw");
	}
	run r{};
	r.status = -1;
	size_t sent = 0;
	char b[65536];
	double t0 = now(), quiet = 0;
	for (;;) {
		struct pollfd p = {m, short(POLLIN | (sent < keys.size() ? POLLOUT : 0)), 0};
		poll(&p, 1, 2);
		if (sent < keys.size()) {
			ssize_t w = write(m, keys.data() + sent, keys.size() - sent);
			if (w > 0)
				sent += size_t(w);
		}
		ssize_t n;
		bool got = false;
		while ((n = read(m, b, sizeof b)) > 0) {
			r.out.append(b, size_t(n));
			got = true;
		}
		struct rusage ru;
		if (r.status < 0 && wait4(pid, &r.status, WNOHANG, &ru) != pid)
			r.status = -1;
		else if (r.status >= 0 && !r.cpu)
			r.cpu = double(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) +
			        double(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) * 1e-6;
		if (r.status >= 0) {
			if (want ? r.out.size() >= want : (!got && quiet && now() > quiet + 0.2))
				break;
			if (got || !quiet)
				quiet = now();
		}
	}
	r.secs = now() - t0;
	close(m);
	close(s);
	return r;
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
	std::vector<std::string> a = {"strace", "-qq", "-s", "0", "-o", out};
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

// Run argv to its end, standard output to /dev/null: the wall time, or die if it fails.
static double timed(const std::vector<std::string> &argv)
{
	double t0 = now();
	pid_t pid = fork();
	if (pid == 0) {
		int null = open("/dev/null", O_WRONLY);
		dup2(null, 1);
		execute(argv);
	}
	int st;
	waitpid(pid, &st, 0);
	if (!WIFEXITED(st) || WEXITSTATUS(st) != 0)
		die(argv[0] + " failed");
	return now() - t0;
}

// Every system call of a run, start-up and exit included.
static long calls(const std::vector<std::string> &argv)
{
	std::vector<std::string> a = {"strace", "-qq", "-o", dir + "/x.trace"};
	a.insert(a.end(), argv.begin(), argv.end());
	timed(a);
	return long(trace(dir + "/x.trace").size());
}

// A full-core dump and load (262,144 words, every one non-zero) in each format, against a
// small one: words per second and system calls, which must not grow with the file.
static void transfers(const std::string &sim, int runs)
{
	std::string bin = sim.substr(0, sim.rfind('/') + 1);
	std::string load = bin + "con6-load", dump = bin + "con6-dump";
	std::string full = dir + "/full.img", to = dir + "/to.img";
	{
		static uint64_t w[IMG_N];
		for (size_t i = 0; i < 01000000; i++)
			w[i] = (rand64() & 0777777777777) | 1;
		FILE *f = fopen(full.c_str(), "wb");
		if (!f || fwrite(w, sizeof w, 1, f) != 1 || fclose(f) != 0)
			die("cannot write " + full);
	}
	struct {
		const char *name, *file;
		std::vector<std::string> opts;
	} fmts[] = {
	        {"SAV, core-dump", "x.sav", {}},
	        {"SAV, data8", "d.sav", {"-p", "data8"}},
	        {"RIM10B", "x.rim", {}},
	        {"octal text", "x.txt", {}},
	};
	printf("\nFull core, 262144 words (median of %d runs; calls of the whole run, start-up "
	       "included, against a dump or load of 1000 octal words):\n\n",
	       runs);
	printf("| format | file bytes | dump, words per second | dump, calls: full, small | load "
	       "and "
	       "verify, words per second | load, calls: full, small "
	       "|\n|---|---|---|---|---|---|\n");
	long most = 0;
	for (auto &f : fmts) {
		std::string file = dir + "/" + f.file, small = dir + "/small" + f.file;
		auto dumpv = [&](const char *hi, const std::string &out) {
			std::vector<std::string> a = {dump, full};
			a.insert(a.end(), f.opts.begin(), f.opts.end());
			a.insert(a.end(), {"-s", "1000", "0", hi, out});
			return a;
		};
		std::vector<double> td, tl;
		for (int i = 0; i < runs; i++) {
			td.push_back(timed(dumpv("777777", file)));
			unlink(to.c_str());
			tl.push_back(timed({load, to, file}));
		}
		long dc = calls(dumpv("777777", file)), ds = calls(dumpv("777", small));
		unlink(to.c_str());
		long lc = calls({load, to, file});
		unlink(to.c_str());
		long ls = calls({load, to, small});
		most = std::max({most, dc, lc});
		struct stat st;
		stat(file.c_str(), &st);
		printf("| %s | %lld | %.0f | %ld, %ld | %.0f | %ld, %ld |\n", f.name,
		       (long long)st.st_size, 262144 / median(td), dc, ds, 262144 / median(tl), lc,
		       ls);
	}
	printf("\nsystem calls per word of a full core: at most %.6f\n", double(most) / 262144);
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
	if (system("command -v strace >/dev/null") != 0)
		die("strace counts the system calls: install it (make bench does)");
	char tmp[] = "/tmp/con6-bench.XXXXXX";
	if (!mkdtemp(tmp))
		die("mkdtemp");
	dir = tmp;
	std::string img = dir + "/bench.img", scr = dir + "/floor.script";
	keys = session(n);

	// The console under strace: its calls, and what it shows after each key.
	cost con, flo;
	image(img);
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
		image(img);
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
	transfers(sim, 5);
	std::string rm = "rm -rf " + dir;
	if (system(rm.c_str()) != 0)
		return 1;
	return 0;
}
