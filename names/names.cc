// Names from outside in caret form, in messages.
#include "names/names.h"
#include "pdp6/pdp6.h"

#include <stdio.h>

// Control characters become visible text through caretc, piece by piece, into memory or onto a
// stream; errline sends both its parts that way.
char *carettext(char *p, const char *s)
{
	while (*s)
		s = caretc(p, s, &p);
	*p = 0;
	return p;
}

void fcaret(const char *s, std::FILE *f)
{
	// The longest form, such as M-^[, takes four characters.
	char b[5], *e;
	while (*s) {
		s = caretc(b, s, &e);
		fwrite(b, 1, size_t(e - b), f);
	}
}

void errline(const char *what, const char *why)
{
	fputs("ERROR: ", stderr);
	fcaret(what, stderr);
	fputs(": ", stderr);
	fcaret(why, stderr);
	putc('\n', stderr);
}
