// The pseudo-terminal harness: start a program on a pty, type at it, collect its bytes, reap it.
#include <errno.h>
#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <pty.h>
#include <pwd.h>
#include <sched.h>
#include <signal.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

#include "tests/lib/clock.h"
#include "tests/lib/pty.h"

static void cloexec(int fd) { fcntl(fd, F_SETFD, FD_CLOEXEC); }

static void nonblock(int fd) { fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK); }

static void closefd(int &fd)
{
	if (fd >= 0)
		close(fd);
	fd = -1;
}

// Note the program's end, its status and the processor time it used.
static bool reap(ptyproc &p, int how)
{
	if (p.done)
		return true;
	int st;
	struct rusage ru;
	if (wait4(p.pid, &st, how, &ru) != p.pid)
		return false;
	p.status = st;
	p.done = true;
	p.cpu = double(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) * 1e3 +
	        double(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) * 1e-3;
	return true;
}

// Read what fd has into s, up to max bytes; close it at end of file. Returns the bytes read.
// A step reads a piece at a time: a program writing as fast as we read would otherwise keep one
// step reading until it stopped, and what a test waits for would be seen only then.
constexpr size_t PIECE = 16384;
static size_t drain(int &fd, std::string &s, size_t max = PIECE)
{
	size_t got = 0;
	char b[4096];
	while (fd >= 0 && got < max) {
		ssize_t n = read(fd, b, sizeof b);
		if (n > 0) {
			s.append(b, size_t(n));
			got += size_t(n);
		} else if (n < 0 && errno == EINTR) {
			continue;
		} else if (n < 0 && errno == EAGAIN) {
			break;
		} else {
			closefd(fd); // end of file, or a pty whose slave is gone
		}
	}
	return got;
}

// Wait up to ms for output, take all there is, and note whether the program ended.
static size_t pump(ptyproc &p, int ms, int wfd = -1)
{
	struct pollfd f[4];
	int n = 0;
	int stdout_fd = p.term ? p.master : p.out;
	for (int fd : {stdout_fd, p.err})
		if (fd >= 0)
			f[n++] = {fd, POLLIN, 0};
	if (wfd >= 0)
		f[n++] = {wfd, POLLOUT, 0};
	poll(f, nfds_t(n), ms);
	size_t got = p.term ? drain(p.master, p.obuf) : drain(p.out, p.obuf);
	got += drain(p.err, p.ebuf);
	reap(p, WNOHANG);
	return got;
}

static void cooked(struct termios &t, cc_t erase, cc_t kill)
{
	t.c_iflag = ICRNL | IXON | IXANY | IMAXBEL | IUTF8;
	t.c_oflag = OPOST | ONLCR;
	t.c_cflag = CS8 | CREAD | HUPCL;
	t.c_lflag = ISIG | ICANON | ECHO | ECHOE | ECHOK | ECHOCTL | ECHOKE | IEXTEN;
	memset(t.c_cc, 0, sizeof t.c_cc);
	t.c_cc[VINTR] = 003;
	t.c_cc[VQUIT] = 034;
	t.c_cc[VERASE] = erase;
	t.c_cc[VKILL] = kill;
	t.c_cc[VEOF] = 004;
	t.c_cc[VSTART] = 021;
	t.c_cc[VSTOP] = 023;
	t.c_cc[VSUSP] = 032;
	t.c_cc[VREPRINT] = 022;
	t.c_cc[VWERASE] = 027;
	t.c_cc[VLNEXT] = 026;
	t.c_cc[VDISCARD] = 017;
	t.c_cc[VMIN] = 1;
	t.c_cc[VTIME] = 0;
	cfsetispeed(&t, B38400);
	cfsetospeed(&t, B38400);
}

bool ptystart(ptyproc &p, const ptyopts &o, std::string *why)
{
	signal(SIGPIPE, SIG_IGN); // a program that has gone must not take the test with it
	p = ptyproc{};
	p.ms = o.ms;
	p.term = o.in == stdin_kind::term && !o.pipeout;
	if (openpty(&p.master, &p.slave, nullptr, nullptr, nullptr) < 0) {
		*why = std::string("openpty: ") + strerror(errno);
		return false;
	}
	cloexec(p.master);
	cloexec(p.slave);
	struct winsize ws = {o.rows, o.cols, 0, 0};
	if (o.rows && ioctl(p.slave, TIOCSWINSZ, &ws) < 0) {
		*why = std::string("setting the window size: ") + strerror(errno);
		return false;
	}
	nonblock(p.master);
	struct termios t;
	tcgetattr(p.slave, &t);
	cooked(t, o.erase, o.kill);
	if (tcsetattr(p.slave, TCSANOW, &t) < 0 || tcgetattr(p.slave, &p.before) < 0) {
		*why = std::string("setting the pty: ") + strerror(errno);
		return false;
	}

	int ep[2], ip[2] = {-1, -1}, op[2] = {-1, -1};
	if (pipe2(ep, O_CLOEXEC) < 0 || (!p.term && pipe2(op, O_CLOEXEC) < 0) ||
	    (o.in == stdin_kind::pipe && pipe2(ip, O_CLOEXEC) < 0)) {
		*why = std::string("pipe: ") + strerror(errno);
		return false;
	}
	int nullfd = o.in == stdin_kind::null ? open("/dev/null", O_RDONLY | O_CLOEXEC) : -1;
	gid_t gid = 0;
	if (o.uid) {
		struct passwd *pw = getpwuid(o.uid);
		gid = pw ? pw->pw_gid : gid_t(o.uid);
	}
	std::vector<char *> args;
	for (auto &a : o.argv)
		args.push_back(const_cast<char *>(a.c_str()));
	args.push_back(nullptr);

	p.pid = fork();
	if (p.pid < 0) {
		*why = std::string("fork: ") + strerror(errno);
		return false;
	}
	if (p.pid == 0) {
		signal(SIGPIPE, SIG_DFL);
		if (o.pin >= 0) {
			cpu_set_t one;
			CPU_ZERO(&one);
			CPU_SET(o.pin, &one);
			sched_setaffinity(0, sizeof one, &one);
		}
		if (o.ignore)
			signal(o.ignore, SIG_IGN);
		struct rlimit none = {0, 0};
		setrlimit(RLIMIT_CORE, &none); // no core files from the signals the tests send
		if (o.job)
			setpgid(0, 0);
		else
			setsid();
		if (o.in == stdin_kind::term) {
			if (o.ctty && !o.job)
				ioctl(p.slave, TIOCSCTTY, 0);
			dup2(p.slave, 0);
			dup2(o.pipeout ? op[1] : p.slave, 1);
		} else {
			dup2(o.in == stdin_kind::pipe ? ip[0] : nullfd, 0);
			dup2(op[1], 1);
		}
		dup2(ep[1], 2);
		if (!o.cwd.empty() && chdir(o.cwd.c_str()) < 0) {
			perror(o.cwd.c_str());
			_exit(126);
		}
		if (o.uid && (setgroups(0, nullptr) < 0 || setgid(gid) < 0 || setuid(o.uid) < 0)) {
			perror("dropping to the test user");
			_exit(126);
		}
		for (auto &e : o.env)
			putenv(const_cast<char *>(e.c_str()));
		execv(args[0], args.data());
		fprintf(stderr, "exec %s: %s\n", args[0], strerror(errno));
		_exit(127);
	}
	close(ep[1]);
	p.err = ep[0];
	nonblock(p.err);
	if (!p.term) {
		close(op[1]);
		p.out = op[0];
		nonblock(p.out);
	}
	if (o.in == stdin_kind::pipe) {
		close(ip[0]);
		p.in = ip[1];
		nonblock(p.in);
	}
	if (nullfd >= 0)
		close(nullfd);
	return true;
}

bool ptywaitraw(ptyproc &p)
{
	double end = now() + p.ms;
	while (now() < end) {
		struct termios t;
		if (tcgetattr(p.slave, &t) == 0 && !(t.c_lflag & (ICANON | ECHO)))
			return true;
		if (p.done)
			return false;
		pump(p, 1);
	}
	return false;
}

bool ptytype(ptyproc &p, std::string_view keys)
{
	int fd = p.in >= 0 ? p.in : p.master;
	double end = now() + p.ms;
	while (!keys.empty()) {
		if (fd < 0 || p.done || now() >= end)
			return false;
		ssize_t n = write(fd, keys.data(), keys.size());
		if (n > 0)
			keys.remove_prefix(size_t(n));
		else if (n < 0 && errno != EAGAIN && errno != EINTR)
			return false;
		pump(p, n > 0 ? 0 : 5, fd);
	}
	return true;
}

bool ptyreadn(ptyproc &p, size_t n)
{
	double end = now() + p.ms;
	while (p.obuf.size() < n) {
		if (p.done || now() >= end) {
			pump(p, 0);
			return p.obuf.size() >= n;
		}
		pump(p, 5);
	}
	return true;
}

// Read until buf (p's stdout or stderr) contains s, looking only at what came since the last
// look (and s's length before it).
static bool expect(ptyproc &p, const std::string &buf, std::string_view s)
{
	double end = now() + p.ms;
	size_t from = 0;
	auto seen = [&] {
		if (buf.find(s, from) != std::string::npos)
			return true;
		from = buf.size() < s.size() ? 0 : buf.size() - s.size() + 1;
		return false;
	};
	while (!seen()) {
		if (p.done || now() >= end) {
			pump(p, 0);
			return seen();
		}
		pump(p, 5);
	}
	return true;
}

bool ptyexpect(ptyproc &p, std::string_view s) { return expect(p, p.obuf, s); }

void ptyquiet(ptyproc &p, int ms)
{
	int was = p.ms;
	p.ms = ms;
	for (size_t n = p.obuf.size(); !p.done && ptyreadn(p, n + 1); n = p.obuf.size())
		;
	p.ms = was;
}

bool ptyexpecterr(ptyproc &p, std::string_view s) { return expect(p, p.ebuf, s); }

bool ptykey(ptyproc &p, std::string_view keys)
{
	if (p.master < 0 || write(p.master, keys.data(), keys.size()) != ssize_t(keys.size()))
		return false;
	double end = now() + p.ms;
	for (int n = 0; now() < end && !reap(p, WNOHANG); usleep(1000))
		if (ioctl(p.slave, FIONREAD, &n) == 0 && n > 0)
			return true;
	return true; // taken (the program ended, or is held writing what it did after)
}

void ptyhangup(ptyproc &p)
{
	if (p.master >= 0)
		drain(p.master, p.obuf, SIZE_MAX);
	closefd(p.master);
}

ptyresult ptyfinish(ptyproc &p)
{
	ptyresult r;
	closefd(p.in);
	double end = now() + p.ms;
	while (!p.done && now() < end)
		pump(p, 5);
	if (!p.done) {
		r.hung = true;
		kill(p.pid, SIGKILL);
		reap(p, 0);
	}
	// The pipes end at end of file; the pty's last bytes may still be on their way in the
	// kernel, so read until it has been quiet a moment.
	end = now() + p.ms;
	while ((p.out >= 0 || p.err >= 0) && now() < end)
		pump(p, 5);
	if (p.term && p.master >= 0)
		while (pump(p, 20) && now() < end)
			;
	if (p.slave >= 0)
		r.after_ok = tcgetattr(p.slave, &r.after) == 0;
	r.before = p.before;
	r.status = p.status;
	r.cpu = p.cpu;
	r.out = p.obuf;
	r.err = p.ebuf;
	for (int *fd : {&p.master, &p.slave, &p.in, &p.out, &p.err})
		closefd(*fd);
	return r;
}

ptyresult ptyrun(const ptyopts &o, const std::vector<std::string> &chunks, int gap)
{
	ptyproc p;
	std::string why;
	if (!ptystart(p, o, &why)) {
		ptyresult r;
		r.why = why;
		return r;
	}
	bool ok = o.in != stdin_kind::term || ptywaitraw(p);
	if (!ok && !p.done)
		why = "the program never put the terminal into raw mode";
	for (size_t i = 0; ok && i < chunks.size(); i++) {
		if (i && gap) {
			// The wait left, read once: read again after the test, a late clock makes
			// it negative, and poll would then wait for ever on a program waiting for
			// its key.
			double end = now() + gap;
			for (double left; (left = end - now()) > 0;)
				pump(p, int(left) + 1);
		}
		if (!ptytype(p, chunks[i]))
			ok = false;
	}
	ptyresult r = ptyfinish(p);
	if (r.why.empty())
		r.why = why;
	return r;
}

bool sametty(const struct termios &a, const struct termios &b)
{
	return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
	       a.c_lflag == b.c_lflag && memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

std::string ttydiff(const struct termios &a, const struct termios &b)
{
	std::string s;
	char line[80];
	auto field = [&](const char *name, tcflag_t x, tcflag_t y) {
		if (x != y) {
			snprintf(line, sizeof line, "%s %#o -> %#o; ", name, x, y);
			s += line;
		}
	};
	field("c_iflag", a.c_iflag, b.c_iflag);
	field("c_oflag", a.c_oflag, b.c_oflag);
	field("c_cflag", a.c_cflag, b.c_cflag);
	field("c_lflag", a.c_lflag, b.c_lflag);
	for (size_t i = 0; i < NCCS; i++)
		if (a.c_cc[i] != b.c_cc[i]) {
			snprintf(line, sizeof line, "c_cc[%zu] %#o -> %#o; ", i, a.c_cc[i],
			         b.c_cc[i]);
			s += line;
		}
	return s;
}

std::string status(int st)
{
	if (st == -1)
		return "not reaped";
	if (WIFEXITED(st))
		return "exited with " + std::to_string(WEXITSTATUS(st));
	if (WIFSIGNALED(st))
		return "killed by signal " + std::to_string(WTERMSIG(st));
	return "wait status " + std::to_string(st);
}

std::string show(std::string_view s)
{
	std::string o;
	char b[8];
	for (unsigned char c : s) {
		if (c == '\r')
			o += "\\r";
		else if (c == '\n')
			o += "\\n";
		else if (c == '\t')
			o += "\\t";
		else if (c == '\b')
			o += "\\b";
		else if (c == '\\')
			o += "\\\\";
		else if (c < 040 || c >= 0177) {
			snprintf(b, sizeof b, "\\%03o", c);
			o += b;
		} else
			o += char(c);
	}
	return o;
}

std::string which(const std::string &prog)
{
	const char *path = getenv("PATH");
	std::string dirs = path ? path : "/usr/bin:/bin";
	for (size_t i = 0, j; i <= dirs.size(); i = j + 1) {
		j = dirs.find(':', i);
		if (j == std::string::npos)
			j = dirs.size();
		std::string f = dirs.substr(i, j - i) + "/" + prog;
		if (access(f.c_str(), X_OK) == 0)
			return f;
	}
	return "";
}
