// A file named on the command line read whole into a static buffer.
#pragma once

#include <cstddef>

// The whole of the open file fd, named path in the messages, into b[0..max-1], in as few reads
// as the kernel allows: its length. A read error, or a file of max bytes or more (make max one
// more than the most a file may have): "ERROR: path: ..." on standard error and exit 1.
size_t slurp(int fd, const char *path, unsigned char *b, size_t max);
