// The loader's and dumper's arguments and messages.
#include "loader/xfer.h"
#include "term/term.h"

#include <ctype.h>
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <unistd.h>

[[noreturn]] void usage()
{
	fprintf(stderr, "usage: %s %s%s\n", prog, lead6, synopsis);
	exit(1);
}

[[noreturn]] void help()
{
	printf("usage: %s %s%s\n", prog, lead6, synopsis);
	exit(0);
}

[[noreturn]] void die(const char *what, const char *why)
{
	fprintf(stderr, "ERROR: %s: %s\n", what, why);
	exit(1);
}

static char obuf[BUFSIZ]; // standard output's buffer, static: nothing comes from the heap

int finish(int rc)
{
	if (fflush(stdout) != 0 || ferror(stdout))
		die("standard output", strerror(errno));
	return rc;
}

void begin(int argc, char *argv[])
{
	// A bus error at a register is the machine's message, not a crash.
	sigs({nullptr, nullptr, buserr6, true, false, fault6});
	setvbuf(stdout, obuf, isatty(1) ? _IOLBF : _IOFBF, sizeof obuf);
	for (int i = 1; i < argc && strcmp(argv[i], "--"); i++) // after --, -h is a file
		if (!strcmp(argv[i], "-h") || !strcmp(argv[i], "--help"))
			help();
}

int lead(int argc, char *argv[])
{
	begin(argc, argv);
	if (!*lead6)
		return 1;
	// The simulation's image comes first; an option there means it was left out.
	if (argc < 2 || argv[1][0] == '-')
		usage();
	return 2;
}

int pick(const char *opt, const char *v, const char *const *names, const char *all)
{
	for (int i = 0; names[i]; i++)
		if (*names[i] && !strcmp(v, names[i]))
			return i;
	char why[120];
	snprintf(why, sizeof why, "%s is not %s", v, all);
	die(opt, why);
}

const char *extof(const char *path)
{
	static char e[8]; // the extension, lower-cased
	const char *base = strrchr(path, '/');
	const char *dot = strrchr(base ? base + 1 : path, '.');
	e[0] = 0;
	if (dot && strlen(dot) < sizeof e)
		for (size_t i = 0; i <= strlen(dot); i++)
			e[i] = char(tolower((unsigned char)dot[i]));
	return e;
}

int summary(char *s, size_t n, const char *file, const program *p)
{
	uint32_t lo = ADR_CORE, hi = 0;
	for (const block *b = p->blk, *e = b + p->nblk; b < e; b++)
		if (b->n) {
			lo = b->a < lo ? b->a : lo;
			hi = b->a + b->n - 1 > hi ? b->a + b->n - 1 : hi;
		}
	uint32_t nw = distinct(p); // a word given twice is one word of core
	int k = snprintf(s, n, "%s: %s, %u word%s in %u block%s", file, fmtname(p), nw,
	                 nw == 1 ? "" : "s", p->nblk, p->nblk == 1 ? "" : "s");
	if (nw)
		k += snprintf(s + k, n - size_t(k), ", %o-%o", lo, hi);
	if (p->start != NOSTART)
		k += snprintf(s + k, n - size_t(k), ", start %llo", (unsigned long long)p->start);
	return k;
}

void huge(void *a, size_t n)
{
	(void)madvise(a, n, MADV_HUGEPAGE); // only advice: refused, the small pages serve
}
