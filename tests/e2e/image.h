// What the tests of the real programs share about files: the simulated machine's image read and
// written whole, other files read whole, and a directory of its own for each test.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

// The image: core 0-777777, then the LED register, then the switches, little-endian words.
constexpr size_t LED = 01000000;
constexpr size_t SW = 01000001;
constexpr size_t NWORDS = 01000002;
constexpr off_t IMGBYTES = NWORDS * 8;

using image = std::vector<uint64_t>;

void save(const std::string &path, const image &m); // the words as the file, a failure if not
image load(const std::string &path);                // the file's words; a failure if it holds fewer
void sized(const std::string &path, off_t n);       // n bytes of words, each distinct and non-zero

std::string oct(uint64_t v);
// The words that differ, in octal, at most a few.
std::string imgdiff(const image &want, const image &got);

// A file's bytes, "" where it cannot be read.
std::string file(const std::string &path);
// What lies at a path, to show it unchanged: its kind, a regular file's bytes, a directory's
// number of entries.
std::string snapshot(const std::string &path);

// A directory of its own for each test's files, under TMPDIR (or /tmp), removed after it.
class tmpdir : public testing::Test
{
      protected:
	std::string dir;
	void SetUp() override;
	void TearDown() override;
	std::string at(const char *name) { return dir + "/" + name; }
};
