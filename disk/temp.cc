// Temporary files beside the file they become: made locked, and swept once their writer is gone.
#include <ctype.h>
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "disk/temp.h"

// Whether name is the prefix followed by six letters or digits, as mkostemp makes them.
static bool ours(const char *name, const char *pre, size_t n)
{
	if (strncmp(name, pre, n) || strlen(name) != n + 6)
		return false;
	for (const char *c = name + n; *c; c++)
		if (!isalnum((unsigned char)*c))
			return false;
	return true;
}

// The same file at both: a name still naming what was opened.
static bool same(const struct stat &a, const struct stat &b)
{
	return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Remove each regular file in dir named pre and six characters whose lock nobody holds. Only
// regular files are opened (no device, FIFO or link is), and a name is removed only while its
// file is locked here, so a live writer's temp, which it keeps locked, stays.
static void sweep(int dir, const char *pre)
{
	int fd = dup(dir);
	DIR *d = fd >= 0 ? fdopendir(fd) : nullptr;
	if (!d) {
		if (fd >= 0)
			close(fd);
		return;
	}
	size_t n = strlen(pre);
	while (struct dirent *e = readdir(d)) {
		struct stat a, b;
		if (!ours(e->d_name, pre, n) ||
		    fstatat(dir, e->d_name, &a, AT_SYMLINK_NOFOLLOW) < 0 || !S_ISREG(a.st_mode))
			continue;
		int t = openat(dir, e->d_name,
		               O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
		if (t < 0)
			continue;
		if (fstat(t, &b) == 0 && same(a, b) && flock(t, LOCK_EX | LOCK_NB) == 0 &&
		    fstatat(dir, e->d_name, &a, AT_SYMLINK_NOFOLLOW) == 0 && same(a, b))
			unlinkat(dir, e->d_name, 0);
		close(t);
	}
	closedir(d);
}

int mktmp(char *tmpl)
{
	char *slash = strrchr(tmpl, '/');
	const char *base = slash ? slash + 1 : tmpl;
	size_t n = strlen(base);
	if (n < 6) {
		errno = EINVAL;
		return -1;
	}
	char pre[256]; // the temp's name before its XXXXXX
	if (n - 6 >= sizeof pre) {
		errno = ENAMETOOLONG;
		return -1;
	}
	memcpy(pre, base, n - 6);
	pre[n - 6] = 0;
	int dir;
	if (slash) {
		*slash = 0;
		dir = open(*tmpl ? tmpl : "/", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
		*slash = '/';
	} else {
		dir = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
	}
	if (dir >= 0) {
		sweep(dir, pre);
		close(dir);
	}
	char *x = tmpl + strlen(tmpl) - 6;
	for (;;) {
		memcpy(x, "XXXXXX", 6);
		int fd = mkostemp(tmpl, O_CLOEXEC);
		if (fd < 0)
			return -1;
		// Another writer's sweep may take the new file before its lock is ours: once it
		// is, the name must still be this file's, or it was swept, and a new one is made.
		struct stat a, b;
		while (flock(fd, LOCK_EX) < 0 && errno == EINTR)
			;
		int r = lstat(tmpl, &b);
		if (fstat(fd, &a) < 0 || (r < 0 && errno != ENOENT) || (r == 0 && same(a, b)))
			return fd; // its own, or nothing to tell otherwise by
		close(fd);
	}
}
