// DDT's key table: the PDP-6 DDT's command language over the console's engine (the argument line,
// the examination, the typeouts, the symbols and the machine).
#include <string.h>

#include "console/console.h"
#include "pdp6/pdp6.h"

constexpr int MAXIND = 64; // indirect words an effective address follows before it gives up

// An effective-address search's words between its limits, each examined once: the indirect
// words it follows are mostly among them.
static word held[CORE_N];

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
	c->d.keep = false;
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

// The limits forgotten: all of core again.
static void unlimit(console *c)
{
	c->d.lo = 0;
	c->d.hi = ADR_CORE;
	c->d.low = false;
}

// DDT is back at its start: no location open, the modes of one altmode end.
static void restart(console *c)
{
	shut(c);
	c->d.tfmt = c->d.pfmt;
}

// A key typed while DDT lists or zeroes: it stops the command there and is swallowed, as DDT's
// teletype stops it. 0 for none, 1 a key, 2 Ctrl-Z, which leaves at once. Looked for between
// words, every WORDS words and every LINES lines typed, through typedin, which asks the
// terminal at most once every few milliseconds: no system call for a word examined.
constexpr uint32_t WORDS = 0400;
constexpr uint32_t LINES = 8;
static int stopkey(console *c)
{
	int k = typedin(c);
	return k < 0 ? 0 : k == CTRL_Z ? 2 : 1;
}

// The words from a up to the next multiple of WORDS (at most to last): a piece read or zeroed
// together, across a link all in flight; a key is looked for after each, as between words.
static uint32_t piece(uint32_t a, uint32_t last)
{
	uint32_t n = WORDS - (a & (WORDS - 1));
	return last - a + 1 < n ? last - a + 1 : n;
}

// The end of a listing or zeroing, stopped by stop (stopkey's): the machine let go and, unless
// that was Ctrl-Z (0: the console leaves), a machine lost said, the limits and modes as at start.
static int ended(console *c, int stop)
{
	release6();
	if (stop == 2)
		return 0;
	gone(c);
	breakline(c);
	restart(c);
	return 1;
}

// Every word between the limits that matches v: its location and word, one a line, each line
// written whole. The machine is held once for the whole range and each word examined once, a
// piece at a time. 0 when Ctrl-Z stopped it: the console leaves. A machine lost part-way ends
// the listing: no word it did not read is typed.
static int search(console *c, int kind, word v)
{
	static word got[WORDS]; // the piece of the range being listed
	breakline(c);
	holdm(c);
	// An effective-address search reads its range first, then the index registers (once, as
	// the held machine has them) where the range does not hold them: each word is examined
	// once, and an indirect word within the range costs no access to the machine.
	word ac[INST_M_XR + 1] = {};
	bool eff = kind == SRCH_EFF;
	uint32_t lo = c->d.lo, hi = c->d.hi < ADR_CORE ? c->d.hi : ADR_CORE;
	if (eff) {
		if (lo <= hi && examines(lo, hi - lo + 1, held + lo) < hi - lo + 1)
			return ended(c, 0);
		for (uint32_t x = 1; x <= INST_M_XR; x++)
			ac[x] = follow(x, lo, hi);
	}
	int stop = 0;
	uint32_t lines = 0, base = 0, have = 0; // got holds the words at base..base+have-1
	for (uint32_t a = c->d.lo; a <= c->d.hi && !stop; a++) {
		if (!(eff && a <= hi) && (a < base || a >= base + have)) {
			uint32_t n = piece(a, c->d.hi);
			base = a;
			if ((have = examines(a, n, got)) < n)
				break;
		}
		word w = eff && a <= hi ? held[a] : got[a - base];
		bool hit = kind == SRCH_WORD  ? !((w ^ v) & c->d.mask)
		           : kind == SRCH_NOT ? ((w ^ v) & c->d.mask) != 0
		                              : effective(w, ac, lo, hi) == rh(v);
		if (lost6())
			break; // an indirect word it followed was not read
		if (hit) {
			found(c, a, w);
			propen(c, a);
			sp();
			typeout(c, CURMODE, w);
			breakline(c);
			tyoline();
		}
		if (a == ADR_M)
			break;
		if ((hit && !(++lines & (LINES - 1))) || (a & (WORDS - 1)) == WORDS - 1)
			stop = stopkey(c);
	}
	return ended(c, stop);
}

// Zero the words from the lower limit to the top of core: DDT's zeroing passes over the upper
// limit. A key stops it with the words before it zeroed; 0 when that was Ctrl-Z.
static int zero(console *c)
{
	static const word zeros[WORDS] = {};
	holdm(c);
	int stop = 0;
	for (uint32_t a = c->d.lo, n; a <= ADR_CORE && !stop; a += n) {
		n = piece(a, ADR_CORE);
		if (deposits(a, n, zeros) < n)
			break;
		if (((a + n - 1) & (WORDS - 1)) == WORDS - 1)
			stop = stopkey(c);
	}
	return ended(c, stop);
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
		case 'O':
			f[i]->radix = 8;
			break;
		case 'R':
			f[i]->absa = false;
			if (num == 8) // $8R: octal, as $O
				f[i]->radix = 8;
			break;
		}
	if (n == 2)
		sp();
}

// The letter (or ":") that ends an ESC command.
static int altcmd(console *c, int key)
{
	int n = c->d.alt, num = c->d.altn;
	c->d.alt = 0;
	c->d.altn = -1;
	c->d.keep = false;
	char u = upchar(key);
	if (key >= 040 && key <= 0176) // DDT echoes what it can type, and answers the rest
		tyo(key);
	word v;
	switch (u) {
	case 'Q': // the last quantity
	case 'I': // where DDT keeps the saved PI status
		if (!lastname(c))
			return 1;
		addkey(c, ESC);
		addkey(c, u);
		c->d.keep = true;
		return 1;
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
		return 1;
	}
	case 'S':
	case 'C':
	case 'H':
	case 'F':
	case 'D':
	case 'A':
	case 'O':
	case 'R':
		setfmt(c, u, n, num);
		c->d.keep = n == 1; // a mode for a line is no command: the limits stay
		return 1;
	case 'K': { // NAME$K: no longer typed; NAME$$K: no longer read either
		int b = lastsyl(c);
		if (b < 0) {
			refuse(c, "?   ");
			return 1;
		}
		bool ok = c->syms && symkill(c->syms, c->l.buf + b, uint32_t(c->l.nbuf - b),
		                             n == 2 ? SY_KIL : SY_HKL);
		clearline(c);
		typestr(ok ? "   " : "U   ");
		return 1;
	}
	case 'M':
		if ((v = parse(c)) == PBAD)
			return 1;
		if (v != PNONE) {
			c->d.mask = v;
			sp();
		} else { // alone, a quantity: where DDT keeps its mask
			addkey(c, ESC);
			addkey(c, 'M');
			c->d.keep = true;
		}
		return 1;
	case 'W':
	case 'N':
	case 'E':
		if ((v = parse(c)) == PBAD)
			return 1;
		if (v == PNONE) {
			typestr("?   ");
			return 1;
		}
		return search(c, u == 'W' ? SRCH_WORD : u == 'N' ? SRCH_NOT : SRCH_EFF, v);
	case 'Z':
		if (n == 2 && parse(c) != PBAD)
			return zero(c);
		if (n != 2)
			refuse(c, "?   ");
		return 1;
	}
	// Anything else, the processor's commands (start, execute, breakpoints, proceed) among
	// them, is a command this DDT does not have.
	refuse(c, "?   ");
	return 1;
}

// A key after ESC: another ESC, the digits of a number, or the command.
static int altkey(console *c, int key)
{
	ddtstate *d = &c->d;
	if (key == DEL) { // rubout takes the ESC back with the argument
		d->alt = 0;
		d->altn = -1;
		tyo(key);
		refuse(c, "XXX   ");
		return 1;
	}
	d->keep = true; // until the command's letter says
	if (key == ESC) {
		tyo(key);
		if (d->alt < 2)
			d->alt++;
		seqstart(c);
		return 1;
	}
	if (key >= '0' && key <= '9') {
		tyo(key);
		d->altn = (d->altn < 0 ? 0 : d->altn % 100000 * 10) + (key - '0');
		return 1;
	}
	return altcmd(c, key);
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
	c->d.keep = true;
}

// NAME: names the location last opened (by "\" too, which leaves "." as it was). While a lower
// limit typed with "<" stands it is refused, as DDT refuses it, and the limits go with it.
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
	if (!name || !letter || c->d.low || !symdef(c->syms, &c->d.ses, s, c->x.addr)) {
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

static int ddtkey(console *c, int key);

// A key as DDT takes it. The search limits hold until a command other than a search or a mode
// for a line: an argument's keys, "<" and ">" keep them.
int ddtcmd(console *c, int key)
{
	c->d.keep = false;
	int more = ddtkey(c, key);
	if (!c->d.keep)
		unlimit(c);
	return more;
}

static int ddtkey(console *c, int key)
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
	if (d->alt)
		return altkey(c, key);
	switch (key) {
	case ESC:
		d->keep = true;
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
		if (lastname(c)) {
			addkey(c, '+');
			d->keep = true;
		}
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
		d->low |= key == '<';
		d->keep = true;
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
		d->keep = true;
		return 1;
	}
	if (key >= 041 && key <= 0176)
		tyo(key); // a printable key is echoed before DDT says it has no such command
	refuse(c, "?   ");
	return 1;
}
