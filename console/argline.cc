// The argument line: gathering argument keys and evaluating them, as the console reads them (with
// the program's names when there are symbols) or as DDT does.
#include <ctype.h>
#include <limits.h>
#include <string.h>

#include "console/console.h"
#include "console/expr.h"
#include "pdp6/pdp6.h"

// A key past the line's room is counted, not stored: the argument it belongs to is refused
// whole, so no part of it is read as a number.
void addkey(console *c, int key)
{
	argbuf *l = &c->l;
	if (l->nbuf < NBUF - 1) {
		l->buf[l->nbuf++] = char(key);
		l->buf[l->nbuf] = 0;
	} else if (l->nover < INT_MAX)
		l->nover++;
}

void ins(console *c, int key)
{
	addkey(c, key);
	tyo(key);
}

void clearline(console *c)
{
	c->l.nbuf = c->l.nover = c->l.spoilt = 0;
	c->l.buf[0] = 0;
}

void erase(console *c)
{
	argbuf *l = &c->l;
	if (l->nover)
		l->nover--;
	else if (--l->nbuf < 0)
		l->nbuf = 0;
	if (!l->nbuf && !l->nover)
		l->spoilt = 0; // erased down to nothing: what is typed next is a new argument
}

void spoil(console *c)
{
	if (c->l.nbuf || c->l.nover)
		c->l.spoilt = 1;
}

void trimbuf(console *c)
{
	argbuf *l = &c->l;
	l->bufstart = l->buf;
	while (isspace((unsigned char)*l->bufstart))
		l->bufstart++;
	while (l->buf + l->nbuf > l->bufstart && isspace((unsigned char)l->buf[l->nbuf - 1]))
		l->nbuf--;
	l->buf[l->nbuf] = 0;
}

// Digits of the radix only, and no value past 36 bits: a number that would wrap or that holds
// an 8 or a 9 names no word, and a deposit of it would land where nobody asked.
word parsenum(console *c)
{
	word v;
	return number(c->l.bufstart, c->l.buf + c->l.nbuf, RADIX, &v) ? v : PBAD;
}

word parsesym(console *c) { return strcmp(c->l.bufstart, ".") == 0 ? word(c->x.dot) : PBAD; }

// The syllable that ends the argument, looked up as DDT does when the key after it comes: an
// undefined name is answered "U" and the argument goes; one found only among another program's
// locals is read, "'" says so, and that program becomes the current one.
int lastsyl(const console *c)
{
	const argbuf *l = &c->l;
	int b = l->nbuf;
	while (b > 0 && namechr(l->buf[b - 1]))
		b--;
	if (b > 0 && l->buf[b - 1] == ESC) // $Q: no name
		b++;
	bool name = false;
	for (int i = b; i < l->nbuf; i++)
		name |= !(l->buf[i] >= '0' && l->buf[i] <= '9') && l->buf[i] != '.';
	return name ? b : -1;
}

bool lastname(console *c)
{
	argbuf *l = &c->l;
	int b = lastsyl(c);
	if (b < 0)
		return true;
	ddtctx x = {c->syms, c->x.dot, c->x.q};
	ddtval v = ddtread(l->buf + b, size_t(l->nbuf - b), &x);
	if (v.st == DV_UNDEF) {
		clearline(c);
		typestr("U   ");
		return false;
	}
	if (v.far) {
		tyo(v.mark == 3 ? '"' : '\'');
		c->d.ses.cur = v.grp;
		symsort(c->syms);
	}
	return true;
}

// DDT's argument: "U" for a name nobody defined, "?" for what has no value.
static word ddtparse(console *c)
{
	if (!lastname(c))
		return PBAD;
	ddtctx x = {c->syms, c->x.dot, c->x.q};
	ddtval v = ddtread(c->l.buf, size_t(c->l.nbuf), &x);
	bool over = c->l.nover;
	clearline(c);
	if (v.st == DV_UNDEF || v.st == DV_BAD || over) {
		typestr(v.st == DV_UNDEF ? "U   " : "?   ");
		return PBAD;
	}
	return v.st == DV_WORD ? v.v : PNONE;
}

word parse(console *c)
{
	if (c->ddt)
		return ddtparse(c);
	argbuf *l = &c->l;
	if (l->nover || l->spoilt) {
		l->nbuf = l->nover = l->spoilt = 0;
		typestr("?U? ");
		return PBAD;
	}
	trimbuf(c);
	if (l->bufstart >= l->buf + l->nbuf)
		return PNONE; // blanks stay in the line
	// With symbols the argument is an expression of names; without, a number or ".".
	word v = c->syms ? expr(l->bufstart, size_t(l->buf + l->nbuf - l->bufstart), c->syms,
	                        c->x.dot, RADIX)
	                 : parsenum(c);
	if (v == PBAD && !c->syms)
		v = parsesym(c);
	if (v == PBAD)
		typestr("?U? ");
	l->nbuf = 0;
	return v;
}
