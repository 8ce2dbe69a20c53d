// con6-dump: the words of a range of core, examined through the bridge and written as a program
// file.
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include "args/octal.h"
#include "loader/xfer.h"

static word m[CORE_N]; // the range, as examined

const char *prog = "con6-dump";
const char *synopsis = "[-a] [-s START] [-f sav|rim|text] [-p core|ansi|data8] FROM TO FILE";

// The formats -f names, by their F_ numbers: no SBLK.
constexpr const char *fnames[] = {"", "sav", "rim", "", "text", nullptr};

// ob to the file, in as few calls as the kernel allows.
static void emit(const char *file)
{
	bool out = !strcmp(file, "-");
	int fd = out ? 1 : open(file, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
	if (fd < 0)
		die(file, strerror(errno));
	for (size_t n = 0; n < nob;) {
		ssize_t k = write(fd, ob + n, nob - n);
		if (k < 0 && errno == EINTR)
			continue;
		if (k < 0)
			die(file, strerror(errno));
		n += size_t(k);
	}
	if (!out && close(fd) < 0)
		die(file, strerror(errno));
}

int main(int argc, char *argv[])
{
	int i = lead(argc, argv);
	int f = F_AUTO, pk = P_AUTO;
	bool all = false;
	int64_t start = NOSTART;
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
	const char *file = pos[2];
	bool out = !strcmp(file, "-");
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
	if (pk != P_AUTO && f != F_SAV)
		die("-p", "only a SAV file has a packing");
	if (out && f != F_TEXT && isatty(1))
		die(file, "a binary file is not written to a terminal: redirect it or name a file");

	fresh6 = false; // a dump of a new image would be nothing but a mistyped name
	init6();
	hold6(); // the whole range is one conversation with the memory interface
	get6(from, to, m);
	release6();
	deinit6();
	runs(m, from, to, all);
	if (!nblk) // an empty SAV or text file would not load back
		die(file, "the range holds only zero words, nothing to write (-a writes them)");
	if (encode(f, pk, start) < 0)
		die(file, ferr);
	emit(file);
	fstart = start;
	if (!out) {
		char s[300];
		summary(s, sizeof s, file);
		printf("%s\n", s);
	}
	return finish(0);
}
