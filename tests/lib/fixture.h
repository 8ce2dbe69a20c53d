// The GoogleTest layer over the image helpers: reads and writes that fail the test, and a
// directory of its own for each test.
#pragma once

#include <gtest/gtest.h>

#include "tests/lib/image.h"
#include "tests/lib/pty.h"

void save(const std::string &path, const image &m); // the words as the file, a failure if not
image load(const std::string &path);                // the file's words; a failure if it holds fewer
void sized(const std::string &path, off_t n);       // n bytes of words, each distinct and non-zero

// What a program did: its standard output and error, and its exit status.
struct ran {
	std::string out, err;
	int code = -1; // exit status, -1 when it did not exit
};
// A program run to its end with stdin /dev/null and stdout a pipe (or, term, the pty), as uid
// when not 0, each step within ms; a failure if it cannot start or does not end.
ran runprog(const std::vector<std::string> &argv, bool term = false, uid_t uid = 0, int ms = 20000);

// Holds a file's lock as another con6 program does while it works: the descriptor, to let go
// by closing it.
int hold(const char *path);
// Nothing more on the terminal for ms milliseconds, never not shown: the program waits.
bool quiet(ptyproc &p, const std::string &never, int ms);
// The program started as o says, on a terminal it has put in raw mode; a failure if not (wrap
// the call in ASSERT_NO_FATAL_FAILURE to stop the test there).
void rawstart(ptyproc &p, const ptyopts &o);

// A directory of its own for each test's files, under TMPDIR (or /tmp), removed after it.
class tmpdir : public testing::Test
{
      protected:
	std::string dir;
	void SetUp() override;
	void TearDown() override;
	std::string at(const char *name) { return dir + "/" + name; }
};

// The same, and the working directory while the test runs: messages name the files as given.
class indir : public tmpdir
{
      protected:
	void SetUp() override;
	void TearDown() override;
};
