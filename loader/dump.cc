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
#include "args/opts.h"
#include "disk/planted.h"
#include "disk/temp.h"
#include "files/symfile.h"
#include "loader/xfer.h"
#include "names/names.h"
#include "room/room.h"
#include "term/term.h"

static program pg;        // the range as examined, made into its blocks in place
static unsigned char *ob; // the file written from them, in memory mapped for it
static size_t nob;        // its length
static symtab st;         // the -y files' symbols, for a text dump's comments
static bool syms;         // some -y was given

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
	if (!there && errno != ENOENT) // a loop of links, a name too long, a part no directory
		die(file, strerror(errno));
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
	if (snprintf(tmp, sizeof tmp, "%.*s.con6-dump.XXXXXX", slash ? int(slash - to + 1) : 0,
	             to) >= int(sizeof tmp))
		die(file, strerror(ENAMETOOLONG)); // as the kernel says of the name itself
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

// The path the kernel would reach for file, into out (n bytes): absolute, with ".", ".." and
// every symbolic link that exists resolved, and whatever does not exist kept as spelled. False,
// with errno set, when that cannot be worked out.
static bool canon(const char *file, char *out, size_t n)
{
	char rest[2 * PATH_MAX], link[PATH_MAX];
	size_t k = 0; // out[0..k) is resolved; 0 stands for "/"
	int links = 0;
	if (snprintf(rest, sizeof rest, "%s", file) >= int(sizeof rest))
		return errno = ENAMETOOLONG, false;
	if (*file != '/') {
		if (!getcwd(out, n))
			return false;
		k = strlen(out) == 1 ? 0 : strlen(out);
	}
	for (char *p = rest; *p;) {
		char *e = strchrnul(p, '/'), *next = *e ? e + 1 : e;
		size_t len = size_t(e - p);
		if (len == 0 || (len == 1 && *p == '.')) {
			p = next;
			continue;
		}
		if (len == 2 && p[0] == '.' && p[1] == '.') {
			while (k > 0 && out[--k] != '/')
				;
			p = next;
			continue;
		}
		if (k + 1 + len >= n)
			return errno = ENAMETOOLONG, false;
		out[k] = '/';
		memcpy(out + k + 1, p, len);
		out[k + 1 + len] = 0;
		struct stat st;
		if (lstat(out, &st) == 0 && S_ISLNK(st.st_mode)) {
			ssize_t l = readlink(out, link, sizeof link - 1);
			if (++links > 40)
				return errno = ELOOP, false;
			if (l < 0)
				return false;
			link[l] = 0;
			char tail[sizeof rest]; // the link's target, then what followed it
			if (snprintf(tail, sizeof tail, "%s/%s", link, next) >= int(sizeof tail))
				return errno = ENAMETOOLONG, false;
			memcpy(rest, tail, sizeof rest);
			if (*link == '/')
				k = 0;
			p = rest;
			continue;
		}
		k += 1 + len;
		p = next;
	}
	if (k == 0)
		out[k++] = '/';
	out[k] = 0;
	return true;
}

// A dump into the machine's own file would replace core with the dump: the image, or
// "/dev/mem" on the board. FILE (or standard output) is refused as that file, with this line.
[[noreturn]] static void itself(const char *file)
{
	die(file, *lead6 ? "the machine's image itself: name another file for the dump"
	                 : "the machine's memory itself: name another file for the dump");
}

// f is what file (or standard output) names.
static void notmachine(const char *file, const struct stat *f, const char *mach)
{
	if (ismachine(f, mach))
		itself(file);
}

// The options, each an option's letter as nextarg gives it.
constexpr int O_DIFF = 1; // --diff OLD, which has no letter
constexpr int O_LINK = 2; // --link HOST:PORT
constexpr opt opts[] = {
        linkopt(O_LINK), // the board's con6-dump begins past it
        {'a', nullptr, false, nullptr, "every word of the range, zero or not"},
        {'s', nullptr, true, "START", "end the file with this start address (octal)"},
        {'f', nullptr, true, "FORMAT",
         "write " FWORDS ", whatever\n"
         "FILE's name (with --diff: how to read OLD)"},
        {'p', nullptr, true, "PACKING", "pack a SAV file as " PWORDS},
        {'y', "symbols", true, "FILE",
         "read the symbols of FILE (as con6-sim -y does),\n"
         "for a text dump's comments and an SBLK table"},
        {O_DIFF, "diff", true, "OLD",
         "compare the range with the file OLD, write\n"
         "nothing (exit 1: words differ, 2: trouble)"},
        {0, nullptr, false}};

constexpr about me = {
        "con6-dump",
        "[-a] [-s START] [-f " FLIST "] [-p " PLIST "] [-y FILE]... "
        "{FROM TO FILE | --diff OLD FROM TO}",
        "Write core from FROM to TO (octal) as a program file (\"-\": standard output).", opts};

// A dump over a -y file would replace the table it was made with.
static void notsymbols(const char *file, const struct stat *f, int argc, char *argv[])
{
	argscan sc;
	const char *v;
	for (int c; (c = nextarg(&sc, argc, argv, opts, &v)) != A_END;) {
		struct stat y;
		if (c == 'y' && (strcmp(v, "-") ? stat(v, &y) : fstat(0, &y)) == 0 && same(f, &y))
			die(file, "a file the symbols are read from (-y): name another file for "
			          "the dump");
	}
}

// What the dump is written into, checked before the machine is touched: not the machine's own
// file, nor a -y file; standard output too, whatever the shell opened there.
static void notown(const char *file, const char *mach, int argc, char *argv[])
{
	// On the board any spelling of "/dev/mem" is refused by its name alone, even where stat
	// cannot reach the file (an emulator that sends stat to another root), and a name that
	// cannot be resolved is refused.
	char c[PATH_MAX], m[PATH_MAX];
	if (!*lead6 && strcmp(file, "-")) {
		if (!canon(file, c, sizeof c))
			die(file, strerror(errno));
		if (!strcmp(c, mach) || (canon(mach, m, sizeof m) && !strcmp(c, m)))
			itself(file);
	}
	struct stat f;
	if (!strcmp(file, "-") ? fstat(1, &f) < 0 : stat(file, &f) < 0)
		return; // a file not there yet is none of them
	notmachine(!strcmp(file, "-") ? "standard output" : file, &f, mach);
	notsymbols(!strcmp(file, "-") ? "standard output" : file, &f, argc, argv);
}

// Once the machine is open: FILE (or standard output) against the file it holds, by its fstat,
// whatever the names say. A FILE that exists but cannot be looked at is refused, since nothing
// tells it apart.
static void notheld(const char *file)
{
	struct stat f, m;
	bool out = !strcmp(file, "-");
	if (!stat6(&m))
		return;
	if (out ? fstat(1, &f) < 0 : stat(file, &f) < 0) {
		if (errno == ENOENT)
			return; // a new file
		die(file, strerror(errno));
	}
	if (same(&f, &m))
		itself(out ? "standard output" : file);
}

// Room for the file: about what the format takes for the range's words, more when that is not
// enough, up to the most a file may have. Each block costs a header and a checksum at most.
static int encoded(const char *file, int f, int pk, int64_t start)
{
	uint64_t per = f == F_TEXT ? 64 : f == F_SIMH ? 24 : f == F_RIM ? 6 : 8;
	uint64_t want = (uint64_t(pg.nw) + 2 * uint64_t(pg.nblk) + 64) * per + 4096;
	size_t n = want < MAXFILE ? size_t(want) : MAXFILE;
	for (size_t had = 0;; n = n * 2 < MAXFILE ? n * 2 : MAXFILE) {
		unroom(ob, had);
		if (!(ob = (unsigned char *)room(n))) {
			char why[120];
			snprintf(why, sizeof why, "no memory for the file (%zu bytes): %s", n,
			         strerror(errno));
			die(file, why);
		}
		had = n;
		if (encode(&pg, f, pk, start, ob, n, &nob, syms ? &st : nullptr) == 0)
			return 0;
		if (n == MAXFILE)
			return -1;
	}
}

int main(int argc, char *argv[])
{
	for (int k = 1; k < argc && strcmp(argv[k], "--"); k++) // with --diff, 1 says "differ"
		dierc = strncmp(argv[k], "--diff", 6) ? dierc : 2;
	rc6 = dierc;     // the machine failing under a --diff is trouble too, not an answer
	about mine = me; // the board's programs take no --link: they begin past its row
	mine.o = *lead6 ? opts : opts + 1;
	begin(&mine, argc, argv);
	int f = F_AUTO, pk = P_AUTO;
	bool all = false;
	int64_t start = NOSTART;
	symclear(&st);
	const char *pos[4], *old = nullptr, *far = nullptr; // far: --link's HOST:PORT
	int npos = 0, want = *lead6 ? 4 : 3; // the simulation's image first, unless --link
	argscan sc;
	const char *v;
	for (int c; (c = nextarg(&sc, argc, argv, mine.o, &v)) != A_END;) {
		uint32_t s;
		if (c == 'f') {
			f = pick("-f", v, FNAMES, FWORDS);
		} else if (c == 'p') {
			pk = pick("-p", v, PNAMES, PWORDS);
		} else if (c == 's') {
			if (!octal(v, ADR_CORE, &s))
				die("-s", "the start address is octal, 0-777777");
			start = s;
		} else if (c == 'y') {
			if (!symfile(&st, v))
				quit();
			syms = true;
		} else if (c == 'a') {
			all = true;
		} else if (c == O_DIFF && !old) {
			old = v;
			want--; // no FILE
		} else if (c == O_LINK && !far) {
			far = v;
			want--; // no IMAGE
		} else if (c == A_OPERAND && npos < want) {
			pos[npos++] = v;
		} else {
			misuse(c, v);
		}
	}
	bool image1 = *lead6 && !far; // the image is the first operand
	if (npos != want || (image1 && pos[0][0] == '-') || (old && (all || start != NOSTART)))
		usage();
	const char *image = image1 ? pos[0] : nullptr;
	const char *const *rng = pos + (image1 ? 1 : 0); // FROM TO FILE
	uint32_t from, to;
	if (!octal(rng[0], ADR_CORE, &from))
		die(rng[0], "FROM is an octal address, 0-777777");
	if (!octal(rng[1], ADR_CORE, &to))
		die(rng[1], "TO is an octal address, 0-777777");
	if (to < from)
		die(rng[1], "TO lies below FROM");
	if (old) { // -f and -p say how to read the old file
		if (progroom(&pg, to - from + 1, to - from + 1, 0) < 0)
			die(old, strerror(errno));
		if (syms)
			symsort(&st);
		if (far ? !link6(far) : !init6(image, false))
			quit();
		hold6();
		get6(from, to, pg.w);
		release6();
		if (!deinit6())
			quit();
		return finish(diff6(old, f, pk, from, to, pg.w, syms ? &st : nullptr));
	}
	const char *file = rng[2];
	bool out = !strcmp(file, "-");
	notown(file, image ? image : "/dev/mem", argc, argv);
	const char *why = out ? nullptr : planted(file);
	if (why)
		die(file, why);
	if (f == F_AUTO) {
		f = out ? F_TEXT : extfmt(extof(file));
		if (f == F_AUTO) {
			char why[120];
			snprintf(why, sizeof why,
			         "no format: name it with -f " FLIST " or a %s name", extlist());
			die(file, why);
		}
	}
	uint32_t len = to - from + 1;
	if (progroom(&pg, len, len, 0) < 0) {
		char why[120];
		snprintf(why, sizeof why, "no memory for %u words: %s", len, strerror(errno));
		die(file, why);
	}
	if (pk != P_AUTO && f != F_SAV)
		die("-p", "only a SAV file has a packing");
	if (syms && f != F_TEXT && f != F_SBLK)
		die("-y", "only an octal text dump names symbols (-f text) and only an SBLK file "
		          "carries them (-f sblk)");
	if (syms)
		symsort(&st);
	if (out && f != F_TEXT && isatty(1))
		die(file, "a binary file is not written to a terminal: redirect it or name a file");

	// A dump of a new image would be nothing but a mistyped name.
	if (far ? !link6(far) : !init6(image, false))
		quit();
	notheld(file);
	take6(); // the whole range is one conversation with the memory interface
	get6(from, to, pg.w);
	release6();
	if (!deinit6())
		quit();
	runs(&pg, pg.w, from, to, all);
	if (!pg.nblk) // an empty SAV or text file would not load back
		die(file, "the range holds only zero words, nothing to write (-a writes them)");
	// The machine reads a RIM10B tape in with a loader in 1-16 and its pointer in 17: a block
	// there would overwrite it while it runs (blocks come in address order).
	if (f == F_RIM && pg.blk[0].a < 020)
		die(file,
		    "a RIM10B tape cannot carry words for 0-17, where its read-in loader runs: "
		    "start the range at 20, or use SAV (-f sav)");
	if (encoded(file, f, pk, start) < 0)
		die(file, pg.err);
	emit(file);
	pg.start = start;
	if (!out) {
		summary(stdout, file, &pg, distinct(&pg));
		putchar('\n');
	}
	return finish(0);
}
