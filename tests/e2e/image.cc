// The image and file helpers of the tests that run the real programs.
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "tests/e2e/image.h"

namespace fs = std::filesystem;

void save(const std::string &path, const image &m)
{
	std::ofstream f(path, std::ios::binary | std::ios::trunc);
	f.write(reinterpret_cast<const char *>(m.data()), std::streamsize(m.size() * 8));
	// ASSERT_TRUE returns from save alone, so the caller runs on unless it checks for a fatal
	// failure itself.
	ASSERT_TRUE(f.good()) << path;
}

image load(const std::string &path)
{
	image m(NWORDS);
	std::ifstream f(path, std::ios::binary);
	f.read(reinterpret_cast<char *>(m.data()), std::streamsize(m.size() * 8));
	// A short file fails the test but still yields NWORDS words, the ones it lacks left 0.
	EXPECT_EQ(f.gcount(), IMGBYTES) << path;
	return m;
}

void sized(const std::string &path, off_t n)
{
	// Rounded down to whole words: n = 20 gives 2 words, a file of 16 bytes.
	image m(size_t(n / 8));
	for (size_t i = 0; i < m.size(); i++)
		m[i] = i | 1;
	save(path, m);
}

std::string oct(uint64_t v)
{
	char b[32];
	snprintf(b, sizeof b, "%llo", (unsigned long long)v);
	return b;
}

std::string imgdiff(const image &want, const image &got)
{
	std::string s;
	int n = 0;
	// Only the length both share is compared, so an empty result does not show that the sizes
	// agree.
	for (size_t a = 0; a < want.size() && a < got.size(); a++)
		if (want[a] != got[a] && n++ < 8)
			s += oct(a) + ": want " + oct(want[a]) + ", got " + oct(got[a]) + "\n";
	return s;
}

std::string file(const std::string &path)
{
	std::ifstream f(path, std::ios::binary);
	return std::string(std::istreambuf_iterator<char>(f), {});
}

std::string snapshot(const std::string &path)
{
	struct stat st;
	// lstat describes a symbolic link itself, not its target.
	if (lstat(path.c_str(), &st) < 0)
		return "missing";
	std::string s = std::to_string(st.st_mode) + " " + std::to_string(st.st_size);
	// std::hash need only repeat within one run, so snapshots are to be compared inside the same
	// process.
	if (S_ISREG(st.st_mode))
		s += " " + std::to_string(std::hash<std::string>{}(file(path)));
	if (S_ISDIR(st.st_mode))
		s += " " + std::to_string(std::distance(fs::directory_iterator(path), {}));
	return s;
}

// Named after the test program, so a directory left behind says whose it is.
void tmpdir::SetUp()
{
	const char *t = getenv("TMPDIR");
	std::string tmpl = std::string(t && *t ? t : "/tmp") + "/con6-" +
	                   program_invocation_short_name + ".XXXXXX";
	// mkdtemp replaces the X's in tmpl itself, so dir can take the name only afterwards.
	ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
	dir = tmpl;
}

void tmpdir::TearDown()
{
	std::error_code e;
	// Given an error_code, remove_all does not throw on a file it cannot remove, and the test's
	// result stands.
	fs::remove_all(dir, e);
}
