// Ways out of con6-sim other than Ctrl-Z: signals, a stop and a continue, an image cut short
// under it, an image that does not fit; the terminal must come back every time.
#include <errno.h>
#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/lib/image.h"
#include "tests/lib/pty.h"

namespace fs = std::filesystem;

// A scratch directory, and an image in it holding 200040000300 (MOVE 1,300) at 100.
struct sig : testing::Test {
	std::string dir, img;
	void SetUp() override
	{
		dir = mkscratch("sig");
		ASSERT_NE(dir, "");
		img = dir + "/core.img";
		image w(IMG_N);
		w[0100] = 0200040000300;
		FILE *f = fopen(img.c_str(), "wb");
		ASSERT_TRUE(f && fwrite(w.data(), 8, IMG_N, f) == IMG_N && fclose(f) == 0);
	}
	void TearDown() override { rmscratch(dir); }
	uint64_t word(size_t a)
	{
		uint64_t w = ~uint64_t{0};
		int fd = open(img.c_str(), O_RDONLY);
		EXPECT_EQ(pread(fd, &w, 8, off_t(a * 8)), 8);
		close(fd);
		return w;
	}
	ptyopts opts()
	{
		ptyopts o;
		o.argv = {CON6_SIM, img};
		return o;
	}
	// Started, in raw mode, with location 100 open.
	void start(ptyproc &p, const ptyopts &o)
	{
		std::string why;
		ASSERT_TRUE(ptystart(p, o, &why)) << why;
		ASSERT_TRUE(ptywaitraw(p));
		ASSERT_TRUE(ptytype(p, "100/"));
		if (p.term) {
			ASSERT_TRUE(ptyexpect(p, "100/   MOVE 1,300   "));
		}
	}
};

static void restored(const ptyresult &r)
{
	EXPECT_FALSE(r.hung);
	ASSERT_TRUE(r.after_ok);
	EXPECT_TRUE(sametty(r.before, r.after)) << ttydiff(r.before, r.after);
}

static std::string killedby(int s) { return "killed by signal " + std::to_string(s); }

// Each signal that ends the process: the terminal as found, then death by that very signal.
// SIGBUS sent by a process is a signal like the others, not the machine's bus error. (SIGSEGV
// and SIGFPE are left out: the sanitized build keeps its runtime's handlers for them.)
TEST_F(sig, fatal_signal_restores_terminal_and_dies_of_it)
{
	for (int s :
	     {SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGUSR1, SIGALRM, SIGXCPU, SIGBUS, SIGRTMIN + 1}) {
		SCOPED_TRACE(strsignal(s));
		ptyproc p;
		start(p, opts());
		kill(p.pid, s);
		ptyresult r = ptyfinish(p);
		restored(r);
		EXPECT_EQ(status(r.status), killedby(s));
		EXPECT_EQ(r.err, "");
		EXPECT_EQ(show(r.out), show("100/   MOVE 1,300   "));
	}
}

// The handlers are in place before the terminal goes raw: a signal between the two would end the
// console with the terminal left raw. The system calls' order shows it (strace, the bench's tool).
TEST_F(sig, handlers_before_raw_mode)
{
	if (access("/usr/bin/strace", X_OK) != 0)
		GTEST_SKIP() << "no strace";
	std::string log = dir + "/trace";
	ptyopts o;
	// LeakSanitizer cannot run under ptrace: the sanitized build's leak check is left out here.
	o.argv = {
	        "/usr/bin/env", "ASAN_OPTIONS=detect_leaks=0", "/usr/bin/strace", "-qq", "-o", log,
	        "-e",           "trace=rt_sigaction,ioctl",    CON6_SIM,          img};
	ptyresult r = ptyrun(o, {"\032"});
	EXPECT_EQ(status(r.status), "exited with 0");
	std::ifstream f(log);
	std::string t((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
	size_t term = t.find("rt_sigaction(SIGTERM, {sa_handler=0x");
	size_t rawset = t.find("TCSETSF");
	ASSERT_NE(term, std::string::npos) << t;
	ASSERT_NE(rawset, std::string::npos) << t;
	EXPECT_LT(term, rawset) << t;
}

// A terminal that hangs up kills its session's leader with SIGHUP: it dies of it.
TEST_F(sig, hangup_of_the_controlling_terminal)
{
	ptyproc p;
	start(p, opts());
	ptyhangup(p);
	ptyresult r = ptyfinish(p);
	EXPECT_FALSE(r.hung);
	EXPECT_EQ(status(r.status), killedby(SIGHUP));
}

// Standard output a pipe nobody reads: the next character shown is a SIGPIPE.
TEST_F(sig, closed_pipe_on_stdout)
{
	ptyproc p;
	ptyopts o = opts();
	o.pipeout = true;
	start(p, o);
	ASSERT_TRUE(ptyexpect(p, "100/   MOVE 1,300   "));
	close(p.out);
	p.out = -1;
	ASSERT_TRUE(ptytype(p, "5"));
	ptyresult r = ptyfinish(p);
	restored(r);
	EXPECT_EQ(status(r.status), killedby(SIGPIPE));
	EXPECT_EQ(word(0100), 0200040000300u);
}

// A signal ignored when the console starts (nohup, a shell's background job) stays ignored.
TEST_F(sig, inherited_ignore_is_kept)
{
	ptyproc p;
	ptyopts o = opts();
	o.ignore = SIGHUP;
	start(p, o);
	kill(p.pid, SIGHUP);
	ASSERT_TRUE(ptytype(p, "5\r"));
	ASSERT_TRUE(ptyexpect(p, "5\r\n\r"));
	ASSERT_TRUE(ptytype(p, "\032"));
	ptyresult r = ptyfinish(p);
	restored(r);
	EXPECT_EQ(status(r.status), "exited with 0");
	EXPECT_EQ(word(0100), 5u);
}

// Waits until pid has stopped; the signal that stopped it, or 0 if it did not.
static int stopped(pid_t pid)
{
	for (int i = 0; i < 1000; i++) {
		siginfo_t si = {};
		if (waitid(P_PID, id_t(pid), &si, WSTOPPED | WNOHANG) == 0 && si.si_pid == pid)
			return si.si_code == CLD_STOPPED ? si.si_status : 0;
		usleep(5000);
	}
	return 0;
}

static bool slaveis(const ptyproc &p, const struct termios &want)
{
	struct termios t;
	return tcgetattr(p.slave, &t) == 0 && sametty(t, want);
}

// kill -TSTP stops the console with the terminal as found; SIGCONT makes it raw again and
// the keys act where they left off.
TEST_F(sig, stop_and_continue)
{
	struct row {
		const char *name;
		int stop;
		bool shell; // the shell takes its settings back while the job is stopped
	};
	for (row c :
	     {row{"TSTP", SIGTSTP, false}, row{"STOP, with the shell's settings", SIGSTOP, true}}) {
		SCOPED_TRACE(c.name);
		ASSERT_EQ(word(0100), 0200040000300u);
		ptyproc p;
		ptyopts o = opts();
		o.job = true;
		start(p, o);
		kill(p.pid, c.stop);
		ASSERT_EQ(stopped(p.pid), c.stop);
		if (c.stop == SIGTSTP) {
			EXPECT_TRUE(slaveis(p, p.before)) << "stopped with the terminal raw";
		}
		if (c.shell) {
			ASSERT_EQ(tcsetattr(p.slave, TCSANOW, &p.before), 0);
		}
		kill(p.pid, SIGCONT);
		ASSERT_TRUE(ptywaitraw(p)) << "not raw again after SIGCONT";
		ASSERT_TRUE(ptytype(p, "5\r100["));
		EXPECT_TRUE(ptyexpect(p, "5\r\n\r100[   5   "));
		ASSERT_TRUE(ptytype(p, "\032"));
		ptyresult r = ptyfinish(p);
		restored(r);
		EXPECT_EQ(status(r.status), "exited with 0");
		EXPECT_EQ(word(0100), 5u);
		TearDown(); // a fresh directory and image for the next case, none left behind
		SetUp();
	}
}

// A process's state letter in /proc (T stopped, S asleep, ...), 0 once it is gone.
static char state(pid_t pid)
{
	char st = 0;
	if (FILE *f = fopen(("/proc/" + std::to_string(pid) + "/stat").c_str(), "r")) {
		if (fscanf(f, "%*d (%*[^)]) %c", &st) != 1)
			st = 0;
		fclose(f);
	}
	return st;
}

// How often pid has been switched out: it grows once a stopped process has been continued.
static long switches(pid_t pid)
{
	long n = 0, k;
	char line[256];
	if (FILE *f = fopen(("/proc/" + std::to_string(pid) + "/status").c_str(), "r")) {
		while (fgets(line, sizeof line, f))
			if (sscanf(line, "voluntary_ctxt_switches: %ld", &k) == 1 ||
			    sscanf(line, "nonvoluntary_ctxt_switches: %ld", &k) == 1)
				n += k;
		fclose(f);
	}
	return n;
}

// Under a shell with job control: stopped, then continued in the background with bg, the console
// leaves the terminal as the shell has it and stops at its next read (SIGTTIN); fg makes it raw
// again and the keys act.
TEST_F(sig, continued_in_the_background)
{
	ptyproc p;
	ptyopts o;
	o.argv = {"/bin/dash", "-i"};
	o.env = {"ENV="};
	std::string why;
	ASSERT_TRUE(ptystart(p, o, &why)) << why << " (dash is Debian's package dash)";
	usleep(100000); // dash's prompts and job messages go to its standard error, a pipe here
	ASSERT_TRUE(ptytype(p, std::string(CON6_SIM) + " " + img + "\n"));
	ASSERT_TRUE(ptywaitraw(p));
	pid_t con = 0;
	if (FILE *f = fopen(("/proc/" + std::to_string(p.pid) + "/task/" + std::to_string(p.pid) +
	                     "/children")
	                            .c_str(),
	                    "r")) {
		if (fscanf(f, "%d", &con) != 1)
			con = 0;
		fclose(f);
	}
	ASSERT_GT(con, 0) << "no console under the shell";
	kill(con, SIGTSTP);
	for (int i = 0; i < 1000 && state(con) != 'T'; i++)
		usleep(2000);
	ASSERT_EQ(state(con), 'T');
	long ran = switches(con);
	ASSERT_TRUE(ptytype(p, "bg\n"));
	// Continued, it has run (been switched out since) and stopped again, or it never will.
	for (int i = 0; i < 2500 && (switches(con) == ran || state(con) != 'T'); i++)
		usleep(2000);
	EXPECT_NE(switches(con), ran) << "bg never continued it";
	EXPECT_EQ(state(con), 'T') << "continued in the background and not stopped at its read";
	EXPECT_TRUE(slaveis(p, p.before)) << "the terminal made raw under the shell";
	ASSERT_TRUE(ptytype(p, "fg\n"));
	ASSERT_TRUE(ptywaitraw(p)) << "not raw again after fg";
	ASSERT_TRUE(ptytype(p, "100/"));
	EXPECT_TRUE(ptyexpect(p, "100/   MOVE 1,300   "));
	ASSERT_TRUE(ptytype(p, "\032"));
	for (int i = 0; i < 1000 && state(con) != 0 && state(con) != 'Z'; i++)
		usleep(2000);
	ASSERT_TRUE(ptytype(p, "exit\n"));
	ptyresult r = ptyfinish(p);
	EXPECT_EQ(status(r.status), "exited with 0") << r.out;
	EXPECT_TRUE(r.after_ok && sametty(r.before, r.after)) << ttydiff(r.before, r.after);
}

// The signal delivered and handled: nothing pending, and the process asleep again (in its read).
static bool settled(pid_t pid)
{
	std::string path = "/proc/" + std::to_string(pid) + "/status";
	for (int i = 0; i < 2000; i++) {
		FILE *f = fopen(path.c_str(), "r");
		if (!f)
			return false;
		char line[256], state = 0;
		bool pending = false;
		while (fgets(line, sizeof line, f)) {
			if (strncmp(line, "State:", 6) == 0)
				sscanf(line + 6, " %c", &state);
			if (strncmp(line, "SigPnd:", 7) == 0 || strncmp(line, "ShdPnd:", 7) == 0)
				pending |= strtoull(line + 7, nullptr, 16) != 0;
		}
		fclose(f);
		if (state == 'S' && !pending)
			return true;
		usleep(1000);
	}
	return false;
}

// The only process group of its session cannot stop: the terminal is raw again at once.
TEST_F(sig, stop_dropped_by_an_orphaned_group)
{
	ptyproc p;
	start(p, opts());
	kill(p.pid, SIGTSTP);
	ASSERT_TRUE(settled(p.pid)); // a key typed while it is cooked would be the tty's
	ASSERT_TRUE(ptytype(p, "5\r100["));
	EXPECT_TRUE(ptyexpect(p, "5\r\n\r100[   5   ")) << show(p.obuf);
	ASSERT_TRUE(ptytype(p, "\032"));
	ptyresult r = ptyfinish(p);
	restored(r);
	EXPECT_EQ(status(r.status), "exited with 0");
}

// Another program truncates the image under the console: the next open or deposit is a bus
// error on the mapping, which ends it with a message and status 1, on a line of its own.
TEST_F(sig, image_cut_short)
{
	struct {
		off_t to;
		const char *keys;
		const char *out; // after "100/   MOVE 1,300   "
	} cases[] = {
	        {0, "2000/", "2000/\r\n\r"},
	        {4096, "2000/", "2000/\r\n\r"},
	        {0, "5\r", "5\r\n\r"}, // the break was typed already
	};
	for (auto &c : cases) {
		SCOPED_TRACE("truncated to " + std::to_string(c.to) + ", keys " + show(c.keys));
		ptyproc p;
		start(p, opts());
		ASSERT_EQ(truncate(img.c_str(), c.to), 0);
		ASSERT_TRUE(ptytype(p, c.keys));
		ptyresult r = ptyfinish(p);
		restored(r);
		EXPECT_EQ(status(r.status), "exited with 1");
		EXPECT_EQ(show(r.out), show(std::string("100/   MOVE 1,300   ") + c.out));
		EXPECT_EQ(r.err, "ERROR: " + img +
		                         ": bus error on the image: another program cut the file "
		                         "short, or its filesystem failed\n");
		TearDown(); // a fresh directory and image for the next case, none left behind
		SetUp();
	}
}

// A tmpfs of 64 KiB of this process's own, attached nowhere, so that no mount of it can
// reach another namespace, whether or not "/" is a mount point (a chroot's is not): *path,
// "/proc/self/fd/N", reaches it while its descriptor *fd is open, here and in every program
// started from here, which inherits it. Where this process may not mount, a user namespace of
// its own gives it the right. "", or the call that failed and why.
static std::string tinyfs(int *fd, std::string *path)
{
	int fs = fsopen("tmpfs", FSOPEN_CLOEXEC);
	if (fs < 0 && errno == EPERM) {
		uid_t uid = getuid();
		gid_t gid = getgid();
		if (unshare(CLONE_NEWUSER | CLONE_NEWNS) < 0)
			return std::string("unshare(CLONE_NEWUSER | CLONE_NEWNS): ") +
			       strerror(errno) + ": run as root or allow user namespaces";
		std::string m = "0 " + std::to_string(uid) + " 1";
		std::string g = "0 " + std::to_string(gid) + " 1";
		FILE *f;
		if ((f = fopen("/proc/self/setgroups", "w")))
			fputs("deny", f), fclose(f);
		if (!(f = fopen("/proc/self/uid_map", "w")) || fputs(m.c_str(), f) < 0 || fclose(f))
			return std::string("writing /proc/self/uid_map: ") + strerror(errno);
		if (!(f = fopen("/proc/self/gid_map", "w")) || fputs(g.c_str(), f) < 0 || fclose(f))
			return std::string("writing /proc/self/gid_map: ") + strerror(errno);
		fs = fsopen("tmpfs", FSOPEN_CLOEXEC);
	}
	if (fs < 0)
		return std::string("fsopen(\"tmpfs\"): ") + strerror(errno);
	if (fsconfig(fs, FSCONFIG_SET_STRING, "size", "64k", 0) < 0 ||
	    fsconfig(fs, FSCONFIG_CMD_CREATE, nullptr, nullptr, 0) < 0) {
		std::string why = std::string("fsconfig(tmpfs, size=64k): ") + strerror(errno);
		close(fs);
		return why;
	}
	*fd = fsmount(fs, 0, 0); // inherited: the programs under test reach it through it
	std::string why = std::string("fsmount(tmpfs): ") + strerror(errno);
	close(fs);
	if (*fd < 0)
		return why;
	*path = "/proc/self/fd/" + std::to_string(*fd);
	return "";
}

// A new image on a filesystem without room for it is refused at start, and not left behind.
TEST_F(sig, new_image_on_a_full_filesystem)
{
	std::string full;
	int fd = -1;
	std::string why = tinyfs(&fd, &full);
	ASSERT_EQ(why, "") << "a tiny filesystem for the test";
	std::string p = full + "/new.img";
	ptyopts o;
	o.argv = {CON6_SIM, p};
	ptyresult r = ptyrun(o, {"100/5\r\032"});
	restored(r);
	EXPECT_EQ(status(r.status), "exited with 1");
	EXPECT_EQ(r.out, "");
	EXPECT_EQ(r.err, "ERROR: " + p + ": No space left on device\n");
	EXPECT_TRUE(fs::is_empty(full)) << "the new file was left behind";
	close(fd);
}

// A dump that fills its filesystem part-way leaves the old file byte for byte, and nothing
// beside it.
TEST_F(sig, dump_on_a_full_filesystem)
{
	std::string full;
	int fd = -1;
	std::string why = tinyfs(&fd, &full);
	ASSERT_EQ(why, "") << "a tiny filesystem for the test";
	std::string d = full + "/d.txt", old(40000, 'x');
	FILE *f = fopen(d.c_str(), "wb");
	ASSERT_TRUE(f && fwrite(old.data(), 1, old.size(), f) == old.size() && fclose(f) == 0);
	ptyopts o;
	o.argv = {CON6_DUMP, img, "-a", "0", "7777", d}; // about 80 KB of text
	o.in = stdin_kind::null;
	ptyresult r = ptyrun(o, {});
	EXPECT_EQ(status(r.status), "exited with 1");
	EXPECT_EQ(r.out, "");
	EXPECT_EQ(r.err, "ERROR: " + d + ": No space left on device\n");
	EXPECT_TRUE(file(d) == old) << "the old file changed";
	EXPECT_EQ(std::distance(fs::directory_iterator(full), {}), 1) << "a file was left behind";
	close(fd);
}

// The tests above leave nothing in the temp directory, pass or fail: run in a process of their
// own with a temp directory of their own (TMPDIR, empty, wherever this tree lies), they leave it
// empty.
TEST_F(sig, leaves_nothing_in_the_temp_directory)
{
	char self[4096];
	ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
	ASSERT_GT(n, 0);
	self[n] = 0;
	std::string tmp = dir + "/tmp";
	ASSERT_EQ(mkdir(tmp.c_str(), 0700), 0);
	pid_t pid = fork();
	if (pid == 0) {
		setenv("TMPDIR", tmp.c_str(), 1);
		int nul = open("/dev/null", O_WRONLY);
		dup2(nul, 1), dup2(nul, 2);
		execl(self, self, "--gtest_filter=sig.*-sig.leaves_nothing_in_the_temp_directory",
		      (char *)nullptr);
		_exit(127);
	}
	ASSERT_GT(pid, 0);
	int st = 0;
	waitpid(pid, &st, 0);
	ASSERT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) <= 1)
	        << "the tests did not run: " << status(st);
	std::string left;
	for (auto &e : fs::directory_iterator(tmp))
		left += e.path().filename().string() + " ";
	EXPECT_EQ(left, "") << "left in the temp directory";
}
