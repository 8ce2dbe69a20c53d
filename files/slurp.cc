// A file named on the command line read whole into memory mapped for it.
#include "files/slurp.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "room/room.h"
#include "names/names.h"

constexpr size_t FIRST = 1u << 16; // the first room for a file of no known size (a pipe)

static bool nomem(const char *path, size_t n)
{
	char why[120];
	snprintf(why, sizeof why, "no memory to read it into (%zu bytes): %s", n, strerror(errno));
	errline(path, why);
	return false;
}

static bool toolong(const char *path, size_t max)
{
	char why[100];
	snprintf(why, sizeof why, "longer than %zu bytes, the most a program file has", max);
	errline(path, why);
	return false;
}

bool slurp(int fd, const char *path, filebuf *f, size_t max)
{
	// One byte more than the file: the read that returns 0 shows it has ended.
	struct stat st;
	size_t want = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0
	                      ? size_t(st.st_size) + 1
	                      : FIRST;
	if (want > max + 1) // too long before a byte is read
		return toolong(path, max);
	f->n = 0;
	if (f->cap < want) {
		unslurp(f);
		if (!(f->b = (unsigned char *)room(want)))
			return nomem(path, want);
		f->cap = want;
	}
	for (;;) {
		if (f->n == f->cap) {
			if (f->cap > max)
				return toolong(path, max);
			size_t m = f->cap * 2 > max + 1 ? max + 1 : f->cap * 2;
			void *b = reroom(f->b, f->cap, m);
			if (!b)
				return nomem(path, m);
			f->b = (unsigned char *)b;
			f->cap = m;
		}
		ssize_t k = read(fd, f->b + f->n, f->cap - f->n);
		if (k < 0 && errno == EINTR)
			continue;
		if (k < 0) {
			errline(path, strerror(errno));
			return false;
		}
		if (k == 0)
			return true;
		f->n += size_t(k);
	}
}

bool slurpname(const char *path, filebuf *f, size_t max)
{
	int fd = strcmp(path, "-") ? open(path, O_RDONLY | O_CLOEXEC) : 0;
	if (fd < 0) {
		errline(path, strerror(errno));
		return false;
	}
	bool ok = slurp(fd, path, f, max);
	if (fd)
		close(fd);
	return ok;
}

void unslurp(filebuf *f)
{
	unroom(f->b, f->cap);
	f->b = nullptr;
	f->n = f->cap = 0;
}
