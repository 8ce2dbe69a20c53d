// The simulated machine's image and other files, as the tests and the bench read and write them
// whole, and scratch directories; plain C++, no test framework.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

#include "machine/image.h"

using image = std::vector<uint64_t>;

bool putimg(const std::string &path, const image &m); // the words as the file; false if not
off_t getimg(const std::string &path, image &m);      // m the file's first IMG_N words; bytes read
image distinct(size_t n);                             // n words, each distinct and non-zero

std::string oct(uint64_t v);
// The words that differ, in octal, at most a few.
std::string imgdiff(const image &want, const image &got);

// A child that writes straight into the image, as a running program's stores land: in the
// parent its pid (-1 when fork fails); in the child 0, with *m the image mapped shared for
// writing (a child that cannot map it exits 1).
pid_t imgwriter(const std::string &img, volatile uint64_t **m);

// A file's bytes, "" where it cannot be read.
std::string file(const std::string &path);
// What lies at a path, to show it unchanged: its kind, a regular file's bytes, a directory's
// number of entries.
std::string snapshot(const std::string &path);

// A new directory con6-who.XXXXXX under TMPDIR (or /tmp), "" where it cannot be made; and the
// removal of it and all it holds.
std::string mkscratch(const char *who);
void rmscratch(const std::string &dir);
