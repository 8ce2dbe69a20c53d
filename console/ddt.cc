// DDT's key table: the PDP-6 DDT's command language over the console's engine (the argument line,
// the examination, the typeouts, the symbols and the machine).
#include <string.h>

#include "console/console.h"
#include "pdp6/pdp6.h"

constexpr int MAXIND = 64; // indirect words an effective address follows before it gives up

void ddtinit(console *c)
{
	ddtstate *d = &c->d;
	d->pfmt = d->tfmt = {TM_SYM, 8, false};
	d->mask = WORD_M;
	d->lo = 0;
	d->hi = ADR_CORE;
	d->alt = 0;
	d->altn = -1;
	d->bang = 0;
	d->ses = {0, 0, c->ddt};
	if (c->ddt && c->syms) {
		c->syms->ses = &d->ses;
		symsort(c->syms);
	}
	tyohold(c->ddt);
}

static void sp() { typestr("   "); }

// A refusal: DDT's "?" or "U", and the argument gone.
static void refuse(console *c, const char *why)
{
	clearline(c);
	typestr(why);
}

// "/", "[", "]" and "!": open the location named, or that of the last quantity; only a named
// one becomes the current location.
static void open(console *c, int key)
{
	tyo(key);
	uint32_t a;
	int got = aclose(c, 0, &a);
	if (!got)
		return;
	c->d.bang = key == '!';
	if (got == 2)
		moveto(c, a);
	else
		setaddr(c, a);
	aopen(c, key == '[' ? TM_NUM : key == ']' ? TM_SYM : CURMODE);
}

// An effective-address search's words between its limits, each examined once: the indirect
// words it follows are mostly among them.
static word held[CORE_N];

// The word at a the search follows: from held when the search read it, else from the machine.
static word follow(uint32_t a, uint32_t lo, uint32_t hi)
{
	return a >= lo && a <= hi ? held[a] : examine(a);
}

// The address a word names once its index and indirection are followed, with the index
// registers as ac holds them and the words held has between lo and hi; ~0 for a loop.
static word effective(word w, const word *ac, uint32_t lo, uint32_t hi)
{
	for (int n = 0; n < MAXIND; n++) {
		word y = rh(w);
		if (word x = xr(w))
			y = (y + rh(ac[x])) & HALF_M;
		if (!ind(w))
			return y;
		w = follow(uint32_t(y), lo, hi);
	}
	return ~word{0};
}

// The limits hold for one search or zeroing, then all of core again.
static void unlimit(console *c)
{
	c->d.lo = 0;
	c->d.hi = ADR_CORE;
}

// DDT is back at its start: no location open, the modes of one altmode end.
static void restart(console *c)
{
	shut(c);
	c->d.tfmt = c->d.pfmt;
}

// Every word between the limits that matches v: its location and word, one a line. The machine
// is held once for the whole range and each word examined once.
static void search(console *c, int kind, word v)
{
	breakline(c);
	holdm(c);
	// An effective-address search reads its range first, then the index registers (once, as
	// the held machine has them) where the range does not hold them: each word is examined
	// once, and an indirect word within the range costs no access to the machine.
	word ac[INST_M_XR + 1] = {};
	uint32_t lo = c->d.lo, hi = c->d.hi < ADR_CORE ? c->d.hi : ADR_CORE;
	if (kind == SRCH_EFF) {
		for (uint32_t a = lo; a <= hi; a++)
			held[a] = examine(a);
		for (uint32_t x = 1; x <= INST_M_XR; x++)
			ac[x] = follow(x, lo, hi);
	}
	for (uint32_t a = c->d.lo; a <= c->d.hi; a++) {
		bool eff = kind == SRCH_EFF;
		word w = eff && a <= hi ? held[a] : examine(a);
		bool hit = kind == SRCH_WORD  ? !((w ^ v) & c->d.mask)
		           : kind == SRCH_NOT ? ((w ^ v) & c->d.mask) != 0
		                              : effective(w, ac, lo, hi) == rh(v);
		if (hit) {
			found(c, a, w);
			propen(c, a);
			sp();
			typeout(c, CURMODE, w);
			breakline(c);
		}
		if (a == ADR_M)
			break;
	}
	release6();
	breakline(c);
	unlimit(c);
	restart(c);
}

// Zero the words from the lower limit to the top of core: DDT's zeroing passes over the upper
// limit.
static void zero(console *c)
{
	holdm(c);
	for (uint32_t a = c->d.lo; a <= ADR_CORE; a++) {
		deposit(a, 0);
	}
	release6();
	breakline(c);
	unlimit(c);
	restart(c);
}

// A mode, radix or addressing letter after one ESC (until Return) or two (for good).
static void setfmt(console *c, char u, int n, int num)
{
	ddtfmt *f[2] = {&c->d.tfmt, &c->d.pfmt};
	for (int i = 0; i < (n == 2 ? 2 : 1); i++)
		switch (u) {
		case 'S':
			f[i]->mode = TM_SYM;
			break;
		case 'C':
			f[i]->mode = TM_NUM;
			break;
		case 'H':
			f[i]->mode = TM_HALF;
			break;
		case 'F':
			f[i]->mode = TM_FLOAT;
			break;
		case 'D':
			f[i]->radix = 10;
			break;
		case 'A':
			f[i]->absa = true;
			break;
		case 'R':
			f[i]->absa = false;
			if (num == 8) // $8R: octal, as $O, whose ESC O a terminal's keys send
				f[i]->radix = 8;
			break;
		}
	if (n == 2)
		sp();
}

// The letter (or ":") that ends an ESC command.
static void altcmd(console *c, int key)
{
	int n = c->d.alt, num = c->d.altn;
	c->d.alt = 0;
	c->d.altn = -1;
	char u = upchar(key);
	if (key >= 040 && key <= 0176) // DDT echoes what it can type, and answers the rest
		tyo(key);
	word v;
	switch (u) {
	case 'Q':
		if (!lastname(c))
			return;
		addkey(c, ESC);
		addkey(c, 'Q');
		return;
	case ':': {
		int len = c->l.nbuf;
		uint32_t g;
		bool ok = len > 0 && c->syms && symprog(c->syms, c->l.buf, uint32_t(len), &g);
		if (ok) {
			c->d.ses.cur = g;
			symsort(c->syms);
		}
		clearline(c);
		typestr(ok ? "   " : "U   ");
		return;
	}
	case 'S':
	case 'C':
	case 'H':
	case 'F':
	case 'D':
	case 'A':
	case 'R':
		setfmt(c, u, n, num);
		return;
	case 'M':
		if ((v = parse(c)) == PBAD)
			return;
		if (v != PNONE) {
			c->d.mask = v;
			sp();
		} else { // alone, a quantity: where DDT keeps its mask
			addkey(c, ESC);
			addkey(c, 'M');
		}
		return;
	case 'I': // where DDT keeps the saved PI status
		if (!lastname(c))
			return;
		addkey(c, ESC);
		addkey(c, 'I');
		return;
	case 'W':
	case 'N':
	case 'E':
		if ((v = parse(c)) == PBAD)
			return;
		if (v == PNONE) {
			typestr("?   ");
			return;
		}
		search(c, u == 'W' ? SRCH_WORD : u == 'N' ? SRCH_NOT : SRCH_EFF, v);
		return;
	case 'Z':
		if (n == 2 && parse(c) != PBAD)
			zero(c);
		else if (n != 2)
			refuse(c, "?   ");
		return;
	}
	// Anything else, the processor's commands (start, execute, breakpoints, proceed) among
	// them, is a command this DDT does not have.
	refuse(c, "?   ");
}

// A key after ESC: another ESC, the digits of a number, or the command.
static void altkey(console *c, int key)
{
	ddtstate *d = &c->d;
	if (key == DEL) { // rubout takes the ESC back with the argument
		d->alt = 0;
		d->altn = -1;
		tyo(key);
		refuse(c, "XXX   ");
		return;
	}
	if (key == ESC) {
		tyo(key);
		if (d->alt < 2)
			d->alt++;
		seqstart(c);
		return;
	}
	if (key >= '0' && key <= '9') {
		tyo(key);
		d->altn = (d->altn < 0 ? 0 : d->altn % 100000 * 10) + (key - '0');
		return;
	}
	altcmd(c, key);
}

// An operator of an expression: it ends the syllable before it.
static void oper(console *c, int key)
{
	tyo(key);
	if (!lastname(c))
		return;
	if (key == ')') {
		int open = 0;
		for (int i = 0; i < c->l.nbuf; i++)
			open += c->l.buf[i] == '(' ? 1 : c->l.buf[i] == ')' ? -1 : 0;
		if (open <= 0) {
			refuse(c, "?   ");
			return;
		}
	}
	addkey(c, key);
}

// NAME: names the location last opened (by "\" too, which leaves "." as it was).
static void define(console *c)
{
	tyo(':');
	const argbuf *l = &c->l;
	int n = l->nbuf;
	bool name = n > 0 && c->syms;
	bool letter = false;
	for (int i = 0; i < n && name; i++) {
		name &= namechr(l->buf[i]);
		letter |= !(l->buf[i] >= '0' && l->buf[i] <= '9') && l->buf[i] != '.';
	}
	char s[SYMLEN + 1]; // the first six characters count
	upname(s, l->buf, n < SYMLEN ? size_t(n) : SYMLEN);
	clearline(c);
	if (!name || !letter || !symdef(c->syms, &c->d.ses, s, c->x.addr)) {
		typestr("?   ");
		return;
	}
	sp();
}

// The last quantity, or the argument, which becomes it; false when the argument was refused.
static bool lastq(console *c)
{
	word v = parse(c);
	if (v == PBAD)
		return false;
	if (v != PNONE)
		quantity(c, v);
	return true;
}

int ddtcmd(console *c, int key)
{
	ddtstate *d = &c->d;
	if (c->k.seq == ESC && (key == '[' || (key == 'O' && seqsoon(c)))) {
		// An arrow or function key: no command of DDT's, the rest of it swallowed. An O
		// typed after a while is DDT's $O.
		inseq(c, (unsigned char)key);
		d->alt = 0;
		d->altn = -1;
		refuse(c, "?   ");
		return 1;
	}
	if (c->k.seq && c->k.seq != ESC && inseq(c, (unsigned char)key))
		return 1;
	seqend(c);
	if (key == CTRL_Z)
		return 0;
	if (d->alt) {
		altkey(c, key);
		return 1;
	}
	switch (key) {
	case ESC:
		tyo(key);
		d->alt = 1;
		d->altn = -1;
		seqstart(c);
		return 1;
	case DEL:
		tyo(key);
		refuse(c, "XXX   ");
		return 1;
	case '/':
	case '[':
	case ']':
	case '!':
		open(c, key);
		return 1;
	case '\\': {
		tyo(key);
		uint32_t a;
		if (!aclose(c, 1, &a))
			return 1;
		setaddr(c, a);
		aopen(c, CURMODE);
		return 1;
	}
	case '\n':
		step(c, 1);
		return 1;
	case '^':
		tyo(key);
		step(c, ADR_M);
		return 1;
	case '\t':
		jump(c);
		return 1;
	case '\r':
		if (!aclose(c, 1))
			return 1;
		breakline(c);
		shut(c);
		d->tfmt = d->pfmt; // "!" holds on: only the next open ends it
		return 1;
	case '=':
	case '_':
		tyo(key);
		if (!lastq(c))
			return 1;
		typeout(c, key == '=' ? TM_NUM : TM_SYM, c->x.q);
		sp();
		return 1;
	case ':':
		define(c);
		return 1;
	case '"':
	case '&': {
		// The last quantity (or the argument, which becomes it) as text or in RADIX-50.
		tyo(key);
		if (!lastq(c))
			return 1;
		char t[40];
		if (key == '"')
			ddttext(t, c->x.q);
		else
			ddtr50(t, c->x.q, d->tfmt.radix);
		for (char *k = t; *k; k++)
			tyob(*k); // control characters as they are, as DDT's teletype gets them
		sp();
		return 1;
	}
	case '?':
		// DDT lists the names used before their definition; the console keeps none. The
		// argument goes, the location is closed and the modes of one altmode end.
		tyo(key);
		if (parse(c) == PBAD)
			return 1;
		breakline(c);
		breakline(c);
		restart(c);
		return 1;
	case '#': // DDT's plus
		tyo(key);
		if (lastname(c))
			addkey(c, '+');
		return 1;
	case '<':
	case '>': {
		tyo(key);
		word v = parse(c);
		if (v == PBAD)
			return 1;
		if (v == PNONE) {
			typestr("?   ");
			return 1;
		}
		(key == '<' ? d->lo : d->hi) = uint32_t(v) & ADR_M;
		return 1;
	}
	case '+':
	case '-':
	case '*':
	case '\'':
	case ',':
	case '@':
	case '(':
	case ')':
	case ' ':
		oper(c, key);
		return 1;
	}
	if (namechr(key)) {
		tyo(key);
		addkey(c, key);
		return 1;
	}
	if (key >= 041 && key <= 0176)
		tyo(key); // a printable key is echoed before DDT says it has no such command
	refuse(c, "?   ");
	return 1;
}
