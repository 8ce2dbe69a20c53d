// A file named on the command line read whole into memory mapped for it.
#pragma once

#include <cstddef>

// A file's bytes.
struct filebuf {
	unsigned char *b; // the bytes, in a mapping of their own (room)
	size_t n;         // how many
	size_t cap;       // the mapping's length
};

// The whole of the open file fd, named path in the messages, into f, in as few reads as the
// kernel allows: the mapping is as long as the file, or grows while it is read (a pipe). A read
// error, a file of more than max bytes, or no memory for it: "ERROR: path: ..." on standard
// error and false (the caller picks its exit status).
bool slurp(int fd, const char *path, filebuf *f, size_t max);
// The file named path ("-": standard input) opened and slurped into f; one that cannot be
// opened is said as slurp says the others: false.
bool slurpname(const char *path, filebuf *f, size_t max);
// The mapping given back.
void unslurp(filebuf *f);
