// DDT's key table: the PDP-6 DDT's command language over the console's engine (the argument line,
// the examination, the typeouts, the symbols and the machine).
#include <string.h>

#include "console/console.h"
#include "pdp6/pdp6.h"

constexpr int DEL = 0177;  // rubout: empties the argument
constexpr int ESC = 033;   // altmode: the prefix of DDT's letter commands
constexpr int MAXIND = 64; // indirect words an effective address follows before it gives up

static bool keeplim; // the key being acted on keeps the search limits: a part of an argument

void ddtinit()
{
	con.pfmt = con.tfmt = {TM_SYM, 8, false};
	con.mask = WORD_M;
	con.lo = 0;
	con.hi = ADR_CORE;
	con.alt = 0;
	con.altn = -1;
	con.bang = 0;
}

static bool namechr(int c)
{
	c = upchar(c);
	return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '$' || c == '%';
}

static void sp() { typestr("   "); }
static void crlf()
{
	tyob('\r');
	tyob('\n');
}

static void clearline()
{
	con.nbuf = con.nover = 0;
	con.buf[0] = 0;
}

// A refusal: DDT's "?" or "U", and the argument gone.
static void refuse(const char *why)
{
	clearline();
	typestr(why);
	keeplim = false;
}

// The start of the syllable that ends the argument, a name or a number (after $Q's Q).
static int lastsyl()
{
	int b = con.nbuf;
	while (b > 0 && namechr(con.buf[b - 1]))
		b--;
	if (b > 0 && con.buf[b - 1] == ESC) // $Q: no name
		b++;
	return b;
}

// Whether buf[b..nbuf-1] is a name: a letter or one of ".$%" among digits.
static bool isname(int b)
{
	bool name = false;
	for (int i = b; i < con.nbuf; i++)
		name |= !(con.buf[i] >= '0' && con.buf[i] <= '9') && con.buf[i] != '.';
	return name;
}

static void store(char c)
{
	if (con.nbuf < NBUF - 1) {
		con.buf[con.nbuf++] = c;
		con.buf[con.nbuf] = 0;
	} else {
		con.nover++;
	}
}

// The syllable that ends the argument, looked up as DDT does when the key after it comes: an
// undefined name is answered "U" and the argument goes; one found only among another program's
// locals is read, and "'" says so. False for the refusal.
static bool lastname()
{
	int b = lastsyl();
	if (!isname(b)) // a number, or $Q
		return true;
	ddtctx c = {con.syms, con.dot, con.q};
	ddtval v = ddtread(con.buf + b, size_t(con.nbuf - b), &c);
	if (v.st == DV_UNDEF) {
		refuse("U   ");
		return false;
	}
	// DDT says so, and that program becomes the current one.
	if (v.far) {
		tyo(v.mark == 3 ? '"' : '\'');
		con.syms->cur = v.grp;
		symsort(con.syms);
	}
	return true;
}

// The argument of a command key, after its echo, into *v (st DV_NONE for none); the line is
// emptied. False when it was refused.
static bool arg(ddtval *v)
{
	if (!lastname())
		return false;
	ddtctx c = {con.syms, con.dot, con.q};
	*v = ddtread(con.buf, size_t(con.nbuf), &c);
	bool over = con.nover;
	clearline();
	if (v->st == DV_UNDEF) {
		typestr("U   ");
		return false;
	}
	if (v->st == DV_BAD || over) {
		typestr("?   ");
		return false;
	}
	return true;
}

static void type(word w, int mode)
{
	char t[100];
	ddtfmt f = con.tfmt;
	if (mode >= 0)
		f.mode = mode;
	ddttype(t, w, &f, con.syms);
	typestr(t);
}

// The location a stepping key opens (or a search found), as DDT types it before "/" (or "!").
static void prompt(uint32_t a, bool bang)
{
	char t[40];
	ddtaddr(t, a, &con.tfmt, con.syms);
	typestr(t);
	tyo(bang ? '!' : '/');
}

// Open location a and type its word in the mode (-1 the current one); "!" types nothing and
// leaves the last quantity as it was.
static void openat(uint32_t a, int mode)
{
	con.addr = a & ADR_M;
	con.opened = 1;
	sp();
	if (con.bang)
		return;
	con.q = fetch(con.addr);
	type(con.q, mode);
	sp();
}

// A value typed before a closing key goes into the open location, and is the last quantity.
static void closeloc(const ddtval *v)
{
	if (v->st != DV_WORD)
		return;
	if (con.opened)
		store(con.addr, v->v);
	con.q = v->v;
}

// The address a key without an argument takes: the right half of the last quantity.
static uint32_t qaddr(const ddtval *v)
{
	return uint32_t(v->st == DV_WORD ? v->v : rh(con.q)) & ADR_M;
}

// "/", "[", "]" and "!": open the location named, or that of the last quantity; only a named
// one becomes the current location.
static void open(int c)
{
	tyo(c);
	ddtval v;
	if (!arg(&v))
		return;
	uint32_t a = qaddr(&v);
	if (v.st == DV_WORD)
		con.dot = a;
	con.bang = c == '!';
	openat(a, c == '[' ? TM_NUM : c == ']' ? TM_SYM : -1);
}

// Line feed and ^: close, depositing, and open the next or the previous location.
static void step(int c, uint32_t d)
{
	if (c == '^')
		tyo(c);
	ddtval v;
	if (!arg(&v))
		return;
	closeloc(&v);
	crlf();
	// Down from 0 is the top of core, as DDT's 18-bit location wraps; up from the top of core
	// are the registers, as in the console.
	con.dot = con.dot == 0 && d == ADR_M ? ADR_CORE : (con.dot + d) & ADR_M;
	prompt(con.dot, con.bang);
	openat(con.dot, -1);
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
		if (word x = w >> INST_V_XR & INST_M_XR)
			y = (y + rh(ac[x])) & HALF_M;
		if (!(w >> INST_V_IND & 1))
			return y;
		w = follow(uint32_t(y), lo, hi);
	}
	return ~word{0};
}

// The limits forgotten: all of core again.
static void unlimit()
{
	con.lo = 0;
	con.hi = ADR_CORE;
}

// Every word between the limits that matches v: its location and word, one a line. The machine
// is held once for the whole range and each word examined once.
static void search(int kind, word v)
{
	crlf();
	holdm();
	// An effective-address search reads its range first, then the index registers (once, as
	// the held machine has them) where the range does not hold them: each word is examined
	// once, and an indirect word within the range costs no access to the machine.
	word ac[INST_M_XR + 1] = {};
	uint32_t lo = con.lo, hi = con.hi < ADR_CORE ? con.hi : ADR_CORE;
	if (kind == SRCH_EFF) {
		for (uint32_t a = lo; a <= hi; a++)
			held[a] = examine(a);
		for (uint32_t x = 1; x <= INST_M_XR; x++)
			ac[x] = follow(x, lo, hi);
	}
	for (uint32_t a = con.lo; a <= con.hi; a++) {
		bool eff = kind == SRCH_EFF;
		word w = eff && a <= hi ? held[a] : examine(a);
		bool hit = kind == SRCH_WORD  ? !((w ^ v) & con.mask)
		           : kind == SRCH_NOT ? ((w ^ v) & con.mask) != 0
		                              : effective(w, ac, lo, hi) == rh(v);
		if (hit) {
			con.dot = a;
			con.q = w;
			prompt(a, false);
			sp();
			type(w, -1);
			crlf();
		}
		if (a == ADR_M)
			break;
	}
	release6();
	crlf();
	con.opened = 0; // DDT is back at its start: no location open, the modes of one altmode end
	con.tfmt = con.pfmt;
}

// Zero the words from the lower limit to the top of core: DDT's zeroing passes over the upper
// limit.
static void zero()
{
	holdm();
	for (uint32_t a = con.lo; a <= ADR_CORE; a++) {
		deposit(a, 0);
	}
	release6();
	crlf();
	con.opened = 0;
	con.tfmt = con.pfmt;
}

// A mode, radix or addressing letter after one ESC (until Return) or two (for good).
static void setfmt(char u, int n, int num)
{
	ddtfmt *f[2] = {&con.tfmt, &con.pfmt};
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
static void altcmd(int c)
{
	int n = con.alt, num = con.altn;
	con.alt = 0;
	con.altn = -1;
	keeplim = false;
	char u = upchar(c);
	if (c >= 040 && c <= 0176) // DDT echoes what it can type, and answers the rest
		tyo(c);
	ddtval v;
	switch (u) {
	case 'Q':
		if (!lastname())
			return;
		store(ESC);
		store('Q');
		keeplim = true;
		return;
	case ':': {
		int len = con.nbuf;
		bool ok = len > 0 && con.syms && symprog(con.syms, con.buf, uint32_t(len));
		clearline();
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
		setfmt(u, n, num);
		keeplim = n == 1; // a mode for a line is no command: the limits stay
		return;
	case 'K': { // NAME$K: no longer typed; NAME$$K: no longer read either
		int b = lastsyl();
		if (!isname(b)) {
			refuse("?   ");
			return;
		}
		bool ok = con.syms && symkill(con.syms, con.buf + b, uint32_t(con.nbuf - b),
		                              n == 2 ? SY_KIL : SY_HKL);
		clearline();
		typestr(ok ? "   " : "U   ");
		return;
	}
	case 'M':
		if (!arg(&v))
			return;
		if (v.st == DV_WORD) {
			con.mask = v.v;
			sp();
		} else { // alone, a quantity: where DDT keeps its mask
			store(ESC);
			store('M');
			keeplim = true;
		}
		return;
	case 'I': // where DDT keeps the saved PI status
		if (!lastname())
			return;
		store(ESC);
		store('I');
		keeplim = true;
		return;
	case 'W':
	case 'N':
	case 'E':
		if (!arg(&v))
			return;
		if (v.st != DV_WORD) {
			typestr("?   ");
			return;
		}
		search(u == 'W' ? SRCH_WORD : u == 'N' ? SRCH_NOT : SRCH_EFF, v.v);
		return;
	case 'Z':
		if (n == 2 && arg(&v))
			zero();
		else if (n != 2)
			refuse("?   ");
		return;
	}
	// Anything else, the processor's commands (start, execute, breakpoints, proceed) among
	// them, is a command this DDT does not have.
	refuse("?   ");
}

// A key after ESC: another ESC, the digits of a number, or the command.
static void altkey(int c)
{
	if (c == DEL) { // rubout takes the ESC back with the argument
		con.alt = 0;
		con.altn = -1;
		tyo(c);
		refuse("XXX   ");
		return;
	}
	keeplim = true; // until the command's letter says
	if (c == ESC) {
		tyo(c);
		if (con.alt < 2)
			con.alt++;
		con.seq = ESC;
		return;
	}
	if (c >= '0' && c <= '9') {
		tyo(c);
		con.altn = (con.altn < 0 ? 0 : con.altn % 100000 * 10) + (c - '0');
		return;
	}
	altcmd(c);
}

// An operator of an expression: it ends the syllable before it.
static void oper(int c)
{
	tyo(c);
	keeplim = true;
	if (!lastname())
		return;
	if (c == ')') {
		int open = 0;
		for (int i = 0; i < con.nbuf; i++)
			open += con.buf[i] == '(' ? 1 : con.buf[i] == ')' ? -1 : 0;
		if (open <= 0) {
			refuse("?   ");
			return;
		}
	}
	store(char(c));
}

// NAME: names the location last opened (by "\" too, which leaves "." as it was).
static void define()
{
	tyo(':');
	int n = con.nbuf;
	bool name = n > 0 && con.syms;
	bool letter = false;
	for (int i = 0; i < n && name; i++) {
		name &= namechr(con.buf[i]);
		letter |= !(con.buf[i] >= '0' && con.buf[i] <= '9') && con.buf[i] != '.';
	}
	char s[SYMLEN + 1]; // the first six characters count
	upname(s, con.buf, n < SYMLEN ? size_t(n) : SYMLEN);
	clearline();
	if (!name || !letter || !symdef(con.syms, s, con.addr)) {
		typestr("?   ");
		return;
	}
	sp();
}

static int key(int c);

// A key as DDT takes it. The search limits hold until a command other than a search or a mode
// for a line: an argument's keys, "<" and ">" keep them.
int ddtcmd(int c)
{
	keeplim = false;
	int more = key(c);
	if (!keeplim)
		unlimit();
	return more;
}

static int key(int c)
{
	con.ch = (unsigned char)c;
	if (con.seq == ESC && (c == '[' || c == 'O')) {
		// An arrow or function key: no command of DDT's, the rest of it swallowed.
		con.seq = c;
		con.alt = 0;
		con.altn = -1;
		refuse("?   ");
		return 1;
	}
	if (con.seq && con.seq != ESC && inseq(con.ch))
		return 1;
	con.seq = 0;
	if (c == CTRL_Z)
		return 0;
	if (con.alt) {
		altkey(c);
		return 1;
	}
	ddtval v;
	switch (c) {
	case ESC:
		keeplim = true;
		tyo(c);
		con.alt = 1;
		con.altn = -1;
		con.seq = ESC;
		return 1;
	case DEL:
		tyo(c);
		refuse("XXX   ");
		return 1;
	case '/':
	case '[':
	case ']':
	case '!':
		open(c);
		return 1;
	case '\\':
		tyo(c);
		if (!arg(&v))
			return 1;
		closeloc(&v);
		openat(qaddr(&v), -1);
		return 1;
	case '\n':
		step(c, 1);
		return 1;
	case '^':
		step(c, ADR_M);
		return 1;
	case '\t':
		if (!arg(&v))
			return 1;
		closeloc(&v);
		crlf();
		con.dot = qaddr(&v);
		prompt(con.dot, con.bang);
		openat(con.dot, -1);
		return 1;
	case '\r':
		if (!arg(&v))
			return 1;
		closeloc(&v);
		crlf();
		con.opened = 0;
		con.tfmt = con.pfmt; // "!" holds on: only the next open ends it
		return 1;
	case '=':
	case '_':
		tyo(c);
		if (!arg(&v))
			return 1;
		if (v.st == DV_WORD)
			con.q = v.v;
		type(con.q, c == '=' ? TM_NUM : TM_SYM);
		sp();
		return 1;
	case ':':
		define();
		return 1;
	case '"':
	case '&': {
		// The last quantity (or the argument, which becomes it) as text or in RADIX-50.
		tyo(c);
		if (!arg(&v))
			return 1;
		if (v.st == DV_WORD)
			con.q = v.v;
		char t[40];
		if (c == '"')
			ddttext(t, con.q);
		else
			ddtr50(t, con.q, con.tfmt.radix);
		for (char *k = t; *k; k++)
			tyob(*k); // control characters as they are, as DDT's teletype gets them
		sp();
		return 1;
	}
	case '?':
		// DDT lists the names used before their definition; the console keeps none. The
		// argument goes, the location is closed and the modes of one altmode end.
		tyo(c);
		if (!arg(&v))
			return 1;
		crlf();
		crlf();
		con.opened = 0;
		con.tfmt = con.pfmt;
		return 1;
	case '#': // DDT's plus
		tyo(c);
		keeplim = true;
		if (lastname())
			store('+');
		return 1;
	case '<':
	case '>':
		tyo(c);
		if (!arg(&v))
			return 1;
		if (v.st != DV_WORD) {
			typestr("?   ");
			return 1;
		}
		(c == '<' ? con.lo : con.hi) = uint32_t(v.v) & ADR_M;
		keeplim = true;
		return 1;
	case '+':
	case '-':
	case '*':
	case '\'':
	case ',':
	case '@':
	case '(':
	case ')':
	case ' ':
		oper(c);
		return 1;
	}
	if (namechr(c)) {
		tyo(c);
		store(char(c));
		keeplim = true;
		return 1;
	}
	if (c >= 041 && c <= 0176)
		tyo(c); // a printable key is echoed before DDT says it has no such command
	refuse("?   ");
	return 1;
}
