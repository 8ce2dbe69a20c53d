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
	if (con.nbuf < NBUF - 1) {
		con.buf[con.nbuf++] = (char)con.ch;
		con.buf[con.nbuf] = 0;
	} else if (con.nover < INT_MAX)
		con.nover++;
	tyo(con.ch);
}

void trimbuf()
{
	con.bufstart = con.buf;
	while (isspace((unsigned char)*con.bufstart))
		con.bufstart++;
	while (con.buf + con.nbuf > con.bufstart && isspace((unsigned char)con.buf[con.nbuf - 1]))
		con.nbuf--;
	con.buf[con.nbuf] = 0;
}

// Digits of the radix only, and no value past 36 bits: a number that would wrap or that holds
// an 8 or a 9 names no word, and a deposit of it would land where nobody asked.
word parsenum()
{
	word v;
	return number(con.bufstart, con.buf + con.nbuf, RADIX, &v) ? v : PBAD;
}

word parsesym() { return strcmp(con.bufstart, ".") == 0 ? word(con.dot) : PBAD; }

word parse()
{
	if (con.nover || con.spoilt) {
		con.nbuf = con.nover = con.spoilt = 0;
		typestr("?U? ");
		return PBAD;
	}
	trimbuf();
	if (con.bufstart >= con.buf + con.nbuf)
		return PNONE; // blanks stay in the line
	// With symbols the argument is an expression of names; without, a number or ".".
	word v = con.syms ? expr(con.bufstart, size_t(con.buf + con.nbuf - con.bufstart), con.syms,
	                         con.dot, RADIX)
	                  : parsenum();
	if (v == PBAD && !con.syms)
		v = parsesym();
	if (v == PBAD)
		typestr("?U? ");
	con.nbuf = 0;
	return v;
}
