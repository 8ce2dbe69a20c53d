// The image helpers as GoogleTest assertions, and the per-test directory.
#include <errno.h>

#include "tests/lib/fixture.h"

void save(const std::string &path, const image &m) { ASSERT_TRUE(putimg(path, m)) << path; }

image load(const std::string &path)
{
	image m;
	EXPECT_EQ(getimg(path, m), IMG_BYTES) << path;
	return m;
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
	ASSERT_FALSE(HasFatalFailure());
	ASSERT_EQ(chdir(dir.c_str()), 0);
}

void indir::TearDown()
{
	(void)!chdir("/");
	tmpdir::TearDown();
}
