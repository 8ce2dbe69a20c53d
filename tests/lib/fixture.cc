// The image helpers as GoogleTest assertions, a lock held and a program awaited on its
// terminal, and the per-test directory.
#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>

#include "tests/lib/fixture.h"

// Turns the results of the image and terminal helpers into GoogleTest failures, and gives tests a
// scratch directory that lasts from SetUp to TearDown. The void helpers stop at a failed ASSERT,
// which leaves only the helper itself, while those returning a value record the failure and still
// return.
void save(const std::string &path, const image &m) { ASSERT_TRUE(putimg(path, m)) << path; }

image load(const std::string &path)
{
	image m;
	EXPECT_EQ(getimg(path, m), IMG_BYTES) << path;
	return m;
}

int hold(const char *path)
{
	int fd = open(path, O_RDONLY | O_CLOEXEC);
	EXPECT_GE(fd, 0) << path;
	EXPECT_EQ(flock(fd, LOCK_EX), 0);
	return fd;
}

bool quiet(ptyproc &p, const std::string &never, int ms)
{
	int was = p.ms;
	p.ms = ms;
	bool came = ptyexpect(p, never);
	p.ms = was;
	// A set p.done also gives false, so silence from an ended program does not count as waiting.
	return !came && !p.done;
}

void rawstart(ptyproc &p, const ptyopts &o)
{
	std::string why;
	ASSERT_TRUE(ptystart(p, o, &why)) << why;
	ASSERT_TRUE(ptywaitraw(p));
}

ran runprog(const std::vector<std::string> &argv, bool term, uid_t uid, int ms)
{
	ptyopts o;
	o.argv = argv;
	o.uid = uid;
	o.in = term ? stdin_kind::term : stdin_kind::null;
	o.ms = ms;
	ptyproc p;
	std::string why;
	ran x;
	if (!ptystart(p, o, &why)) {
		ADD_FAILURE() << why;
		return x;
	}
	ptyresult r = ptyfinish(p);
	EXPECT_FALSE(r.hung) << argv[0] << " did not end";
	x.out = r.out;
	x.err = r.err;
	x.code = WIFEXITED(r.status) ? WEXITSTATUS(r.status) : -1;
	return x;
}

void sized(const std::string &path, off_t n) { save(path, distinct(size_t(n / 8))); }

// Named after the test program.
void tmpdir::SetUp()
{
	dir = mkscratch(program_invocation_short_name);
	ASSERT_NE(dir, "");
}

void tmpdir::TearDown() { rmscratch(dir); }

void indir::SetUp()
{
	tmpdir::SetUp();
	// A failed ASSERT in the base SetUp returns only from there; without this check chdir would
	// run with an empty dir.
	ASSERT_FALSE(HasFatalFailure());
	ASSERT_EQ(chdir(dir.c_str()), 0);
}

void indir::TearDown()
{
	(void)!chdir("/");
	tmpdir::TearDown();
}
