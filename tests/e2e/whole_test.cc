// Nothing half-done and nothing left behind: a load killed part-way, the temps of killed writers,
// a file size limit, the image on the disk before "loaded", and a wait for another program's lock
// that says so and that Ctrl-Z leaves.
#include <fcntl.h>
#include <signal.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/vfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/lib/clock.h"
#include "tests/lib/fixture.h"
#include "tests/lib/pty.h"

namespace fs = std::filesystem;

class whole : public indir
{
};

static void spit(const std::string &path, const std::string &s)
{
	FILE *f = fopen(path.c_str(), "wb");
	ASSERT_TRUE(f && fwrite(s.data(), 1, s.size(), f) == s.size() && fclose(f) == 0) << path;
}

// The names in the directory, sorted.
static std::vector<std::string> names(const std::string &d = ".")
{
	std::vector<std::string> v;
	for (auto &e : fs::directory_iterator(d))
		v.push_back(e.path().filename());
	std::sort(v.begin(), v.end());
	return v;
}

// A program with standard input /dev/null, to its end.
static ptyresult run(const std::vector<std::string> &argv)
{
	ptyopts o;
	o.argv = argv;
	o.in = stdin_kind::null;
	o.ms = 20000;
	return ptyrun(o, {});
}

// Core as an octal text file: every word of it, the word at a being w(a).
template <class F> static std::string text(F w)
{
	std::string s;
	char ln[40];
	for (uint32_t a = 0; a < CORE_N; a++)
		s.append(ln, size_t(snprintf(ln, sizeof ln, "%o/ %llo\n", a,
		                             (unsigned long long)w(a))));
	return s;
}

static uint64_t oldw(uint32_t a) { return uint64_t(a) << 18 | 0707070; }
static uint64_t neww(uint32_t a) { return ~(uint64_t(a) << 18 | 0707070) & WORD_M; }

// SIGTERM reaches con6-load as soon as its first word is in core: core holds either what it held
// or the whole program, never part of each, and the signal still ends it.
TEST_F(whole, killed_load_leaves_all_or_nothing)
{
	spit("new.txt", text(neww));
	int torn = 0, hit = 0;
	for (int i = 0; i < 20; i++) {
		image m(IMG_N);
		for (uint32_t a = 0; a < CORE_N; a++)
			m[a] = oldw(a);
		save("core.img", m);
		int fd = open("core.img", O_RDONLY);
		ASSERT_GE(fd, 0);
		void *p = mmap(nullptr, IMG_BYTES, PROT_READ, MAP_SHARED, fd, 0);
		ASSERT_NE(p, MAP_FAILED);
		volatile const uint64_t *w = (const uint64_t *)p;
		pid_t pid = fork();
		if (pid == 0) {
			int nul = open("/dev/null", O_RDWR);
			dup2(nul, 0), dup2(nul, 1), dup2(nul, 2);
			execl(CON6_LOAD, CON6_LOAD, "core.img", "new.txt", (char *)nullptr);
			_exit(127);
		}
		ASSERT_GT(pid, 0);
		int st = 0;
		pid_t done =
		        0; // the loader, once reaped: it may end before the first deposit is seen
		while (w[0] == oldw(0) && (done = waitpid(pid, &st, WNOHANG)) == 0)
			; // the first deposit
		ASSERT_GE(done, 0);
		if (!done) {
			kill(pid, SIGTERM);
			ASSERT_EQ(waitpid(pid, &st, 0), pid);
		}
		size_t n = 0;
		for (uint32_t a = 0; a < CORE_N; a++)
			n += w[a] == neww(a);
		munmap(p, IMG_BYTES);
		close(fd);
		if (n != 0 && n != CORE_N)
			torn++;
		hit += WIFSIGNALED(st) && WTERMSIG(st) == SIGTERM;
		EXPECT_TRUE(n == 0 || n == CORE_N) << n << " of the program's words in core";
		EXPECT_TRUE((WIFSIGNALED(st) && WTERMSIG(st) == SIGTERM) ||
		            (WIFEXITED(st) && WEXITSTATUS(st) == 0))
		        << status(st);
	}
	EXPECT_EQ(torn, 0) << "of 20 loads killed part-way";
	EXPECT_GT(hit, 0) << "no load was still running when the signal came";
}

// A dump or a new image sweeps its directory: a temp nobody holds (its writer died) goes, a live
// writer's (locked) stays, and so do what is not a temp of that kind: another kind's, a name
// mkostemp would not make, a symbolic link, a directory.
TEST_F(whole, temps_of_dead_writers_are_swept)
{
	spit("f.txt", "1000/ 5\n");
	image m(IMG_N);
	m[01000] = 5;
	save("core.img", m);
	struct row {
		const char *name;
		std::vector<std::string> argv;
		const char *pre; // the temps' prefix
		const char *other;
	} rows[] = {
	        {"a dump",
	         {CON6_DUMP, "core.img", "1000", "1000", "d/x.txt"},
	         ".con6-dump.",
	         ".con6-new."},
	        {"a new image by con6-load",
	         {CON6_LOAD, "d/new.img", "f.txt"},
	         ".con6-new.",
	         ".con6-dump."},
	        {"a new image by con6-sim", {CON6_SIM, "d/new.img"}, ".con6-new.", ".con6-dump."},
	};
	for (auto &r : rows) {
		SCOPED_TRACE(r.name);
		fs::remove_all("d");
		ASSERT_EQ(mkdir("d", 0755), 0);
		std::string pre = std::string("d/") + r.pre;
		spit(pre + "dead01", "part of a file");
		spit(pre + "live01", "a writer at work");
		spit(std::string("d/") + r.other + "dead02", "another kind's");
		spit(pre + "dead0", "five characters");
		ASSERT_EQ(symlink("../f.txt", (pre + "link01").c_str()), 0);
		ASSERT_EQ(mkdir((pre + "dir001").c_str(), 0755), 0);
		int fd = hold((pre + "live01").c_str());
		ptyresult x = run(r.argv);
		close(fd);
		EXPECT_EQ(status(x.status), "exited with 0") << x.err;
		std::vector<std::string> want = {std::string(r.other) + "dead02",
		                                 std::string(r.pre) + "dead0",
		                                 std::string(r.pre) + "dir001",
		                                 std::string(r.pre) + "link01",
		                                 std::string(r.pre) + "live01",
		                                 r.argv[1] == "d/new.img" ? "new.img" : "x.txt"};
		std::sort(want.begin(), want.end());
		EXPECT_EQ(testing::PrintToString(names("d")), testing::PrintToString(want));
	}
}

// A dump killed by SIGKILL while it writes leaves its temp; the next dump there removes it.
TEST_F(whole, killed_dump_temp_removed_by_the_next)
{
	image m(IMG_N);
	for (uint32_t a = 0; a < CORE_N; a++)
		m[a] = oldw(a);
	save("core.img", m);
	ASSERT_EQ(mkdir("d", 0755), 0);
	bool left = false;
	for (int i = 0; i < 50 && !left; i++) {
		pid_t pid = fork();
		if (pid == 0) {
			int nul = open("/dev/null", O_RDWR);
			dup2(nul, 0), dup2(nul, 1), dup2(nul, 2);
			execl(CON6_DUMP, CON6_DUMP, "core.img", "0", "777777", "d/all.txt",
			      (char *)nullptr);
			_exit(127);
		}
		ASSERT_GT(pid, 0);
		int st = 0;
		while (waitpid(pid, &st, WNOHANG) == 0) {
			bool temp = false;
			for (auto &n : names("d"))
				temp |= n.rfind(".con6-dump.", 0) == 0;
			if (temp) {
				kill(pid, SIGKILL);
				waitpid(pid, &st, 0);
				break;
			}
		}
		for (auto &n : names("d"))
			left |= n.rfind(".con6-dump.", 0) == 0;
	}
	ASSERT_TRUE(left) << "no dump was caught while its temp was there";
	ptyresult x = run({CON6_DUMP, "core.img", "1000", "1000", "d/one.txt"});
	EXPECT_EQ(status(x.status), "exited with 0") << x.err;
	std::vector<std::string> v = names("d");
	v.erase(std::remove(v.begin(), v.end(), "all.txt"), v.end()); // from a dump not killed
	EXPECT_EQ(testing::PrintToString(v), R"({ "one.txt" })");
}

// Under a file size limit smaller than an image, making one is refused with the reason and
// leaves nothing, as a dump past it is.
TEST_F(whole, new_image_past_the_file_size_limit)
{
	spit("f.txt", "1000/ 5\n");
	save("core.img", image(IMG_N));
	ASSERT_EQ(mkdir("d", 0755), 0);
	struct row {
		std::vector<std::string> argv;
		std::string err;
	} rows[] = {
	        {{CON6_SIM, "d/n.img"}, "ERROR: d/n.img: File too large\n"},
	        {{CON6_LOAD, "d/n.img", "f.txt"}, "ERROR: d/n.img: File too large\n"},
	        {{CON6_DUMP, "core.img", "-a", "0", "77777", "d/n.txt"},
	         "ERROR: d/n.txt: File too large\n"},
	};
	for (auto &r : rows) {
		SCOPED_TRACE(r.argv[0]);
		std::vector<std::string> argv = {"/bin/sh", "-c", "ulimit -f 100; exec \"$@\"",
		                                 "sh"};
		argv.insert(argv.end(), r.argv.begin(), r.argv.end());
		ptyresult x = run(argv);
		EXPECT_EQ(status(x.status), "exited with 1");
		EXPECT_EQ(x.out, "");
		EXPECT_EQ(x.err, r.err);
		EXPECT_TRUE(fs::is_empty("d")) << testing::PrintToString(names("d"));
	}
}

// The page cache's count of the file's dirty pages (cachestat, Linux 6.5), or -1 where there
// is none.
#ifndef __NR_cachestat
#define __NR_cachestat 451 // the same number on every architecture
#endif
static long long dirty(const char *path)
{
	struct {
		uint64_t off, len;
	} range = {0, 0};
	struct {
		uint64_t cache, dirty, writeback, evicted, recent;
	} cs = {};
	int fd = open(path, O_RDONLY);
	long r = syscall(__NR_cachestat, fd, &range, &cs, 0);
	close(fd);
	return r == 0 ? (long long)cs.dirty : -1;
}

// When con6-load says "loaded", the words are on the disk: no page of the image is dirty.
TEST_F(whole, loaded_words_are_on_the_disk)
{
	struct statfs fsb;
	ASSERT_EQ(statfs(".", &fsb), 0);
	if (fsb.f_type == 0x01021994) // tmpfs: its pages have no disk to go to
		GTEST_SKIP() << "the temp directory is a tmpfs";
	spit("f.txt", text(neww));
	save("old.img", image(IMG_N));
	if (dirty("old.img") < 0)
		GTEST_SKIP() << "no cachestat on this kernel";
	for (const char *img : {"old.img", "new.img"}) {
		SCOPED_TRACE(img);
		ptyresult x = run({CON6_LOAD, img, "f.txt"});
		ASSERT_EQ(status(x.status), "exited with 0") << x.err;
		EXPECT_NE(x.out.find(": loaded and verified"), std::string::npos) << x.out;
		EXPECT_EQ(dirty(img), 0);
	}
}

static const std::string SAYS =
        "waiting for core.img: another program holds it (Ctrl-Z leaves)\r\n\r";

// A console whose key waits for the lock another program holds says so once, after about a
// second, on a line of its own; Ctrl-Z then leaves at once, and what waited is not deposited.
TEST_F(whole, console_says_it_waits_and_ctrl_z_leaves)
{
	image m(IMG_N);
	m[01000] = 0201040000003; // MOVEI 1,3
	struct row {
		const char *name;
		const char *before; // typed with the lock free, its echo awaited
		const char *keys;   // typed while the lock is held
		std::string shown;  // after before's echo, once the wait is said
	} rows[] = {
	        {"an open", "", "1000/", "1000/\r\n\r" + SAYS},
	        {"a deposit", "1000/", "5\r", "5\r\n\r" + SAYS},
	        {"a step", "1000/", "6\n", "6\r\n\r" + SAYS},
	};
	for (auto &r : rows) {
		SCOPED_TRACE(r.name);
		save("core.img", m);
		ptyopts o;
		o.argv = {CON6_SIM, "core.img"};
		ptyproc p;
		ASSERT_NO_FATAL_FAILURE(rawstart(p, o));
		ASSERT_TRUE(ptytype(p, r.before));
		if (*r.before) {
			ASSERT_TRUE(ptyexpect(p, "1000/   MOVEI 1,3   "));
		}
		size_t at = p.obuf.size();
		int fd = hold("core.img");
		double t0 = now();
		ASSERT_TRUE(ptytype(p, r.keys));
		EXPECT_TRUE(quiet(p, "waiting", 700)) << "said before a wait of a second";
		EXPECT_TRUE(ptyexpect(p, SAYS)) << show(p.obuf);
		EXPECT_LT(now() - t0, 2500);
		EXPECT_TRUE(quiet(p, SAYS + "waiting", 300)) << "said twice";
		EXPECT_EQ(show(p.obuf.substr(at)), show(r.shown));
		ASSERT_TRUE(ptytype(p, "\032"));
		ptyresult x = ptyfinish(p);
		close(fd);
		EXPECT_FALSE(x.hung) << "Ctrl-Z did not leave while the console waited";
		EXPECT_EQ(status(x.status), "exited with 0");
		EXPECT_EQ(show(x.out.substr(at)), show(r.shown + "\r\n"));
		EXPECT_TRUE(x.after_ok && sametty(x.before, x.after));
		EXPECT_EQ(imgdiff(m, load("core.img")), "") << "deposited while waiting";
	}
}

// The wait over, the key that waited acts, and so do the keys typed meanwhile, in order.
TEST_F(whole, console_acts_once_the_lock_is_free)
{
	image m(IMG_N);
	m[01000] = 0201040000003;
	save("core.img", m);
	ptyopts o;
	o.argv = {CON6_SIM, "core.img"};
	ptyproc p;
	ASSERT_NO_FATAL_FAILURE(rawstart(p, o));
	int fd = hold("core.img");
	ASSERT_TRUE(ptytype(p, "1000/"));
	EXPECT_TRUE(ptyexpect(p, SAYS)) << show(p.obuf);
	ASSERT_TRUE(ptytype(p, "7\r1000["));
	EXPECT_TRUE(quiet(p, "   ", 300));
	close(fd);
	EXPECT_TRUE(ptyexpect(p, "1000/\r\n\r" + SAYS + "   MOVEI 1,3   7\r\n\r1000[   7   "))
	        << show(p.obuf);
	ASSERT_TRUE(ptytype(p, "\032"));
	ptyresult x = ptyfinish(p);
	EXPECT_EQ(status(x.status), "exited with 0");
	EXPECT_EQ(load("core.img")[01000], 7u);
}

// con6-load and con6-dump waiting for the lock say so on standard error, once.
TEST_F(whole, tools_say_they_wait)
{
	spit("f.txt", "1000/ 5\n");
	save("core.img", image(IMG_N));
	for (auto argv : {std::vector<std::string>{CON6_LOAD, "core.img", "f.txt"},
	                  std::vector<std::string>{CON6_DUMP, "core.img", "1000", "1000", "-"}}) {
		SCOPED_TRACE(argv[0]);
		ptyopts o;
		o.argv = argv;
		o.in = stdin_kind::null;
		int fd = hold("core.img");
		ptyproc p;
		std::string why;
		ASSERT_TRUE(ptystart(p, o, &why)) << why;
		// Its second of trying counts from when it reached the lock, however late it
		// started.
		EXPECT_TRUE(ptyexpecterr(p, "another program holds it\n")) << p.ebuf;
		ptyquiet(p, 300);
		EXPECT_FALSE(p.done);
		close(fd);
		ptyresult x = ptyfinish(p);
		EXPECT_EQ(status(x.status), "exited with 0") << x.err;
		EXPECT_EQ(x.err, "waiting for core.img: another program holds it\n");
	}
}
