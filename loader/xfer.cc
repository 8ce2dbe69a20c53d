// The loader's and dumper's arguments and messages.
#include "loader/xfer.h"
#include "names/names.h"
#include "term/term.h"

#include <ctype.h>
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

int dierc = 1;   // the exit status of a refusal
static about me; // the program, as begin had it, its usage line whole

static char obuf[BUFSIZ]; // standard output's buffer, static: nothing comes from the heap

[[noreturn]] void usage()
{
	usageline(&me, stderr);
	exit(dierc);
}

[[noreturn]] void misuse(int c, const char *v)
{
	if (c == A_UNKNOWN || c == A_NOVALUE)
		badopt(&me, c, v, dierc);
	usage();
}

[[noreturn]] void die(const char *what, const char *why)
{
	errline(what, why);
	quit();
}

[[noreturn]] void quit() { exit(dierc); }

const char *refusal(const program *p)
{
	static char why[sizeof p->err + 40];
	if (p->errat < 0)
		snprintf(why, sizeof why, "%s", p->err);
	else
		snprintf(why, sizeof why, "%s %lld: %s", p->errline ? "line" : "byte",
		         (long long)p->errat, p->err);
	return why;
}

int finish(int rc)
{
	if (fflush(stdout) != 0 || ferror(stdout))
		die("standard output", strerror(errno));
	return rc;
}

void begin(const about *a, int argc, char *argv[])
{
	me = *a;
	// A bus error at a register is the machine's message, not a crash.
	sigs({nullptr, nullptr, buserr6, true, false, fault6, nullptr});
	setvbuf(stdout, obuf, isatty(1) ? _IOLBF : _IOFBF, sizeof obuf);
	static char line[200]; // the usage line whole
	snprintf(line, sizeof line, "%s %s%s", a->prog, lead6, a->usage);
	me.usage = line;
	stdopts(&me, argc, argv);
}

bool same(const struct stat *a, const struct stat *b)
{
	return (a->st_dev == b->st_dev && a->st_ino == b->st_ino) ||
	       (S_ISCHR(a->st_mode) && S_ISCHR(b->st_mode) && a->st_rdev == b->st_rdev);
}

bool ismachine(const struct stat *f, const char *mach)
{
	struct stat m;
	return stat(mach, &m) == 0 && same(f, &m);
}

int pick(const char *opt, const char *v, const char *const *names, const char *all)
{
	for (int i = 0; names[i]; i++)
		if (*names[i] && !strcmp(v, names[i]))
			return i;
	fprintf(stderr, "ERROR: %s: ", opt);
	fcaret(v, stderr);
	fprintf(stderr, " is not %s\n", all);
	quit();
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

void summary(FILE *f, const char *file, const program *p, uint32_t nw)
{
	uint32_t lo = ADR_CORE, hi = 0;
	for (const block *b = p->blk, *e = b + p->nblk; b < e; b++)
		if (b->n) {
			lo = b->a < lo ? b->a : lo;
			hi = b->a + b->n - 1 > hi ? b->a + b->n - 1 : hi;
		}
	fcaret(file, f);
	fprintf(f, ": %s, %u word%s in %u block%s", fmtname(p), nw, nw == 1 ? "" : "s", p->nblk,
	        p->nblk == 1 ? "" : "s");
	if (nw)
		fprintf(f, ", %o-%o", lo, hi);
	if (p->start != NOSTART)
		fprintf(f, ", start %llo", (unsigned long long)p->start);
	if (p->nafter)
		fprintf(f, ", %u word%s after the end ignored", p->nafter,
		        p->nafter == 1 ? "" : "s");
}
