// con6-dump: the words of a range of core, examined through the bridge and written as a program
// file.
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "args/octal.h"
#include "args/symfile.h"
#include "disk/temp.h"
#include "loader/xfer.h"
#include "term/term.h"

alignas(HUGEPG) static program pg; // the range's blocks
static word *const m = pg.w;       // the range as examined, made into its blocks in place
alignas(HUGEPG) static unsigned char ob[MAXFILE]; // the file written from them
static size_t nob;                                // its length
static symtab st; // the -y files' symbols, for a text dump's comments
static bool syms; // some -y was given

const char *prog = "con6-dump";
const char *synopsis =
        "[-a] [-s START] [-f sav|rim|text] [-p core|ansi|data8] [-y FILE]... FROM TO FILE";

// The formats -f names, by their F_ numbers: no SBLK.
constexpr const char *fnames[] = {"", "sav", "rim", "", "text", nullptr};

// ob to fd, in as few calls as the kernel allows; 0, or the errno of the failure.
static int put(int fd)
{
	for (size_t n = 0; n < nob;) {
		ssize_t k = write(fd, ob + n, nob - n);
		if (k < 0 && errno == EINTR)
			continue;
		if (k < 0)
			return errno;
		n += size_t(k);
	}
	return 0;
}

// ob to the file. A regular file (or a new one) is made whole beside it, synced, and renamed over
// it with the old one's permissions, so a failure part-way leaves what was there; standard output
// and what is no regular file (a FIFO, a tape, a serial line) take the bytes directly.
static void emit(const char *file)
{
	int err;
	if (!strcmp(file, "-")) {
		if ((err = put(1)))
			die(file, strerror(err));
		return;
	}
	struct stat st;
	bool there = stat(file, &st) == 0;
	if (there && !S_ISREG(st.st_mode)) {
		int fd = open(file, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
		if (fd < 0 || (err = put(fd)) || (close(fd) < 0 && (err = errno)))
			die(file, strerror(fd < 0 ? errno : err));
		return;
	}
	// Through a symbolic link, the file it names is the one replaced.
	char real[PATH_MAX], tmp[PATH_MAX + 32];
	const char *to = file;
	struct stat ln;
	if (lstat(file, &ln) == 0 && S_ISLNK(ln.st_mode)) {
		if (!there || !realpath(file, real))
			die(file, "a symbolic link to a file that does not exist");
		to = real;
	}
	if (there && faccessat(AT_FDCWD, to, W_OK, AT_EACCESS) < 0)
		die(file, strerror(errno)); // a file its owner keeps from being written stays so
	const char *slash = strrchr(to, '/');
	snprintf(tmp, sizeof tmp, "%.*s.con6-dump.XXXXXX", slash ? int(slash - to + 1) : 0, to);
	// Signals that come from outside wait while the new file is made: it is whole in its
	// place, or gone, before one can end the process. Faults cannot wait.
	hush(true);
	int fd = mktmp(tmp); // locked until it is renamed into place: no later dump removes it
	if (fd < 0)
		die(file, strerror(errno));
	mode_t mask = umask(0);
	umask(mask);
	if (there && geteuid() == 0) // root's dump of another's file leaves it theirs
		(void)!fchown(fd, st.st_uid, st.st_gid);
	err = fchmod(fd, there ? st.st_mode & 07777 : 0666 & ~mask) < 0 ? errno : put(fd);
	if (!err && fsync(fd) < 0)
		err = errno;
	if (!err && rename(tmp, to) < 0)
		err = errno;
	if (err)
		unlink(tmp);
	if (close(fd) < 0 && !err) // the lock let go only once the temp's name is gone
		err = errno;
	if (err)
		die(file, strerror(err));
	// The new name outlasts a crash once its directory is on the disk too.
	tmp[slash ? slash - to + 1 : 0] = 0;
	if ((fd = open(*tmp ? tmp : ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC)) >= 0) {
		fsync(fd);
		close(fd);
	}
	hush(false);
}

// A dump into the machine's own file would replace core with the dump: the image (by device and
// inode, through any name or link), or "/dev/mem" on the board.
static void notmachine(const char *file, const char *mach)
{
	struct stat f, m;
	if (stat(file, &f) < 0 || stat(mach, &m) < 0)
		return;
	if ((f.st_dev == m.st_dev && f.st_ino == m.st_ino) ||
	    (S_ISCHR(f.st_mode) && S_ISCHR(m.st_mode) && f.st_rdev == m.st_rdev))
		die(file, *lead6 ? "the machine's image itself: name another file for the dump"
		                 : "the machine's memory itself: name another file for the dump");
}

int main(int argc, char *argv[])
{
	int i = lead(argc, argv);
	int f = F_AUTO, pk = P_AUTO;
	bool all = false;
	int64_t start = NOSTART;
	symclear(&st);
	const char *pos[3];
	int npos = 0;
	for (bool opts = true; i < argc; i++) {
		const char *a = argv[i];
		if (opts && !strcmp(a, "--")) {
			opts = false;
		} else if (opts &&
		           (!strncmp(a, "-f", 2) || !strncmp(a, "-p", 2) || !strncmp(a, "-s", 2))) {
			const char *v = a[2] ? a + 2 : i + 1 < argc ? argv[++i] : nullptr;
			if (!v)
				usage();
			uint32_t s;
			if (a[1] == 'f')
				f = pick("-f", v, fnames, "sav, rim or text");
			else if (a[1] == 'p')
				pk = pick("-p", v, PNAMES, "core, ansi or data8");
			else if (octal(v, ADR_CORE, &s))
				start = s;
			else
				die("-s", "the start address is octal, 0-777777");
		} else if (opts && (!strcmp(a, "-y") || !strcmp(a, "--symbols"))) {
			if (i + 1 == argc)
				usage();
			symfile(&st, argv[++i]);
			syms = true;
		} else if (opts && !strcmp(a, "-a")) {
			all = true;
		} else if (opts && a[0] == '-' && a[1]) {
			usage();
		} else if (npos < 3) {
			pos[npos++] = a;
		} else {
			usage();
		}
	}
	if (npos != 3)
		usage();
	uint32_t from, to;
	if (!octal(pos[0], ADR_CORE, &from))
		die(pos[0], "FROM is an octal address, 0-777777");
	if (!octal(pos[1], ADR_CORE, &to))
		die(pos[1], "TO is an octal address, 0-777777");
	if (to < from)
		die(pos[1], "TO lies below FROM");
	const char *image = *lead6 ? argv[1] : nullptr, *file = pos[2];
	bool out = !strcmp(file, "-");
	if (!out)
		notmachine(file, image ? image : "/dev/mem");
	if (f == F_AUTO) {
		const char *e = extof(file);
		f = !strcmp(e, ".sav")          ? F_SAV
		    : !strcmp(e, ".rim")        ? F_RIM
		    : !strcmp(e, ".txt") || out ? F_TEXT
		                                : F_AUTO;
		if (f == F_AUTO)
			die(file,
			    "no format: name it with -f sav|rim|text or a .sav, .rim or .txt name");
	}
	if ((to - from + 1) * sizeof(word) >= BIG) { // its words, and about as many bytes of file
		huge(&pg, sizeof pg);
		huge(ob, sizeof ob);
	}
	if (pk != P_AUTO && f != F_SAV)
		die("-p", "only a SAV file has a packing");
	if (syms && f != F_TEXT)
		die("-y", "only an octal text dump names symbols (-f text)");
	if (syms)
		symsort(&st);
	if (out && f != F_TEXT && isatty(1))
		die(file, "a binary file is not written to a terminal: redirect it or name a file");

	init6(image, false); // a dump of a new image would be nothing but a mistyped name
	take6();             // the whole range is one conversation with the memory interface
	get6(from, to, m);
	release6();
	deinit6();
	runs(&pg, m, from, to, all);
	if (!pg.nblk) // an empty SAV or text file would not load back
		die(file, "the range holds only zero words, nothing to write (-a writes them)");
	// The machine reads a RIM10B tape in with a loader in 1-16 and its pointer in 17: a block
	// there would overwrite it while it runs (blocks come in address order).
	if (f == F_RIM && pg.blk[0].a < 020)
		die(file,
		    "a RIM10B tape cannot carry words for 0-17, where its read-in loader runs: "
		    "start the range at 20, or use SAV (-f sav)");
	if (encode(&pg, f, pk, start, ob, sizeof ob, &nob, syms ? &st : nullptr) < 0)
		die(file, pg.err);
	emit(file);
	pg.start = start;
	if (!out) {
		char s[300];
		summary(s, sizeof s, file, &pg);
		printf("%s\n", s);
	}
	return finish(0);
}
