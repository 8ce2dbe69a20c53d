// The argument line: gathering argument keys and evaluating them, with the program's names when
// there are symbols.
#include <ctype.h>
#include <limits.h>
#include <string.h>

#include "console/console.h"
#include "console/expr.h"

// A key past the line's room is echoed and counted, not stored: the argument it belongs to is
// refused whole, so no part of it is read as a number.
void ins()
{
	if (nbuf < NBUF - 1) {
		buf[nbuf++] = (char)ch;
		buf[nbuf] = 0;
	} else if (nover < INT_MAX)
		nover++;
	tyo(ch);
}

void trimbuf()
{
	bufstart = buf;
	while (isspace((unsigned char)*bufstart))
		bufstart++;
	while (buf + nbuf > bufstart && isspace((unsigned char)buf[nbuf - 1]))
		nbuf--;
	buf[nbuf] = 0;
}

// Digits of the radix only, and no value past 36 bits: a number that would wrap or that holds
// an 8 or a 9 names no word, and a deposit of it would land where nobody asked.
word parsenum()
{
	word v;
	return number(bufstart, buf + nbuf, base, &v) ? v : PBAD;
}

word parsesym() { return strcmp(bufstart, ".") == 0 ? word(dot) : PBAD; }

word parse()
{
	if (nover || spoilt) {
		nbuf = nover = spoilt = 0;
		typestr("?U? ");
		return PBAD;
	}
	trimbuf();
	if (bufstart >= buf + nbuf)
		return PNONE; // blanks stay in the line
	// With symbols the argument is an expression of names; without, a number or ".".
	word v = syms ? expr(bufstart, size_t(buf + nbuf - bufstart), syms, dot, base) : parsenum();
	if (v == PBAD && !syms)
		v = parsesym();
	if (v == PBAD)
		typestr("?U? ");
	nbuf = 0;
	return v;
}
