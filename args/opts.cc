// The command line read one way for every program, and what each says of itself.
#include "args/opts.h"
#include "names/names.h"

#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

int nextarg(argscan *s, int argc, char *const argv[], const opt *o, const char **v)
{
	for (;;) {
		if (s->i >= argc)
			return A_END;
		const char *a = argv[s->i++];
		*v = a;
		if (s->ended || a[0] != '-' || !a[1])
			return A_OPERAND;
		if (!strcmp(a, "--")) {
			s->ended = true;
			continue;
		}
		const char *val = nullptr; // the value joined to the option
		const opt *k = o;
		if (a[1] == '-') {
			const char *eq = strchr(a + 2, '=');
			size_t n = eq ? size_t(eq - a - 2) : strlen(a + 2);
			for (; k->c; k++)
				if (k->name && strlen(k->name) == n && !strncmp(k->name, a + 2, n))
					break;
			if (k->c && eq)
				val = eq + 1;
			if (k->c && eq && !k->val)
				return A_UNKNOWN; // --check=x
		} else {
			for (; k->c && (k->c < 040 || k->c != a[1]); k++)
				;
			if (k->c && a[2]) {
				if (!k->val)
					return A_UNKNOWN; // -nx: flags are not run together
				val = a + 2;
			}
		}
		if (!k->c)
			return A_UNKNOWN;
		if (k->val && !val) {
			if (s->i >= argc)
				return A_NOVALUE;
			val = argv[s->i++];
		}
		*v = val;
		return k->c;
	}
}

#ifndef CON6_VERSION
#define CON6_VERSION "0"
#endif

constexpr int HELPCOL = 24; // where an option's text begins in --help

// Standard output flushed, or the failure said: 0 or 1, the program's exit status.
static int flushed()
{
	if (fflush(stdout) == 0 && !ferror(stdout))
		return 0;
	errline("standard output", strerror(errno));
	return 1;
}

// One line of --help: the option's forms at the left, its text from HELPCOL, a newline in the
// text going on at that column.
static void helpline(const char *c, const char *name, const char *arg, const char *help)
{
	int n = printf("  %s%s%s%s%s%s", c ? c : "  ",
	               c && name ? ", "
	               : name    ? "  "
	                         : "",
	               name ? "--" : "", name ? name : "", arg ? " " : "", arg ? arg : "");
	if (n >= HELPCOL - 1)
		n = printf("\n") - 1;
	printf("%*s", HELPCOL - n, "");
	for (const char *p = help ? help : ""; *p; p++)
		if (*p == '\n')
			printf("\n%*s", HELPCOL, "");
		else
			putchar(*p);
	putchar('\n');
}

[[noreturn]] static void help(const about *a)
{
	usageline(a, stdout);
	printf("%s\n\n", a->what);
	for (const opt *k = a->o; k->c; k++) {
		char c[3] = {'-', k->c, 0};
		helpline(k->c >= 040 ? c : nullptr, k->name, k->val ? k->arg : nullptr, k->help);
	}
	helpline("-h", "help", nullptr, "show this help and exit");
	helpline(nullptr, "version", nullptr, "show the version and licence and exit");
	printf("\nThe manual page: man %s\n", a->prog);
	exit(flushed());
}

[[noreturn]] static void version(const about *a)
{
	printf("%s (con6) %s\n"
	       "Copyright (C) 2026 the con6 developers\n"
	       "License MIT: <https://opensource.org/licenses/MIT>\n"
	       "This is free software: you are free to change and redistribute it.\n"
	       "There is NO WARRANTY, to the extent permitted by law.\n",
	       a->prog, CON6_VERSION);
	exit(flushed());
}

void stdopts(const about *a, int argc, char *const argv[])
{
	argscan s;
	const char *v;
	for (int c; (c = nextarg(&s, argc, argv, a->o, &v)) != A_END;) {
		if (c != A_UNKNOWN)
			continue;
		if (!strcmp(v, "-h") || !strcmp(v, "--help"))
			help(a);
		if (!strcmp(v, "--version"))
			version(a);
	}
}

void usageline(const about *a, FILE *f) { fprintf(f, "usage: %s\n", a->usage); }

// The option o names by its letter or its long name (n bytes), or null.
static const opt *named(const opt *o, char c, const char *name, size_t n)
{
	for (; o->c; o++)
		if (name ? o->name && strlen(o->name) == n && !strncmp(o->name, name, n)
		         : o->c >= 040 && o->c == c)
			return o;
	return nullptr;
}

void badopt(const about *a, int c, const char *v, int rc)
{
	char why[200];
	bool isl = v[1] == '-';
	const char *eq = isl ? strchr(v, '=') : nullptr;
	const opt *k = isl ? named(a->o, 0, v + 2, eq ? size_t(eq - v - 2) : strlen(v + 2))
	                   : named(a->o, v[1], nullptr, 0);
	if (c == A_NOVALUE && k)
		snprintf(why, sizeof why, "needs a value: %s", k->arg ? k->arg : "after it");
	else if (k && !k->val && isl)
		snprintf(why, sizeof why, "--%s takes no value", k->name);
	else if (k && !k->val)
		snprintf(why, sizeof why, "-%c takes no value: give each option apart", k->c);
	else
		snprintf(why, sizeof why, "no such option (%s --help lists them)", a->prog);
	errline(v, why);
	exit(rc);
}
