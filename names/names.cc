// Names from outside in caret form, in messages.
#include "names/names.h"
#include "pdp6/pdp6.h"

#include <stdio.h>

char *carettext(char *p, const char *s)
{
	for (; *s; s++)
		p = caret(p, (unsigned char)*s);
	*p = 0;
	return p;
}

void fcaret(const char *s, std::FILE *f)
{
	char one[2] = {0, 0}, b[3];
	for (; *s; s++) {
		one[0] = *s;
		carettext(b, one);
		fputs(b, f);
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
