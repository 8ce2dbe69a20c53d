// What another user planted on the way to a file: a link or FIFO in a sticky directory.
#include "disk/planted.h"

#include <errno.h>
#include <limits.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

const char *planted(const char *path)
{
	char cur[PATH_MAX], dir[PATH_MAX], next[PATH_MAX];
	if (snprintf(cur, sizeof cur, "%s", path) >= int(sizeof cur))
		return strerror(ENAMETOOLONG);
	for (int hops = 0; hops < 40; hops++) { // as many as the kernel follows
		struct stat l, d;
		if (lstat(cur, &l) < 0 || !(S_ISLNK(l.st_mode) || S_ISFIFO(l.st_mode)))
			return nullptr;
		const char *slash = strrchr(cur, '/');
		int dn = slash ? int(slash - cur) + 1 : 0; // the directory, its slash kept
		snprintf(dir, sizeof dir, "%.*s", dn, dn ? cur : ".");
		if (stat(dir, &d) == 0 && (d.st_mode & S_ISVTX) && (d.st_mode & S_IWOTH) &&
		    l.st_uid != geteuid() && l.st_uid != d.st_uid)
			return S_ISLNK(l.st_mode)
			               ? "a symbolic link another user made in a sticky "
			                 "directory open to all: not written through"
			               : "a FIFO another user made in a sticky directory "
			                 "open to all: not written into";
		if (S_ISFIFO(l.st_mode))
			return nullptr;
		ssize_t k = readlink(cur, next, sizeof next - 1);
		if (k < 0)
			return nullptr;
		next[k] = 0;
		// The next name: the link's text, from the link's own directory when relative.
		int n = next[0] == '/' ? snprintf(dir, sizeof dir, "%s", next)
		                       : snprintf(dir, sizeof dir, "%.*s%s", dn, cur, next);
		if (n >= int(sizeof dir))
			return strerror(ENAMETOOLONG);
		memcpy(cur, dir, size_t(n) + 1);
	}
	return nullptr;
}
