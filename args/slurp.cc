// A file named on the command line read whole into a static buffer.
#include "args/slurp.h"

#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

size_t slurp(int fd, const char *path, unsigned char *b, size_t max)
{
	size_t n = 0;
	for (;;) {
		ssize_t k = read(fd, b + n, max - n);
		if (k < 0 && errno == EINTR)
			continue;
		if (k < 0) {
			fprintf(stderr, "ERROR: %s: %s\n", path, strerror(errno));
			exit(1);
		}
		if (k == 0)
			return n;
		n += size_t(k);
		if (n == max) {
			fprintf(stderr,
			        "ERROR: %s: longer than %zu bytes, the most a program file has\n",
			        path, max - 1);
			exit(1);
		}
	}
}
