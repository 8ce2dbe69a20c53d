// Opening and closing locations, and moving between them, for both key tables: the examine, the
// typeout and the deposit.
#include "console/console.h"

// The mode a stepping key types in: the console's instructions, DDT's current mode.
static int curmode(const console *c) { return c->ddt ? CURMODE : TM_SYM; }

// Open addr: three blanks, the word in the mode, three blanks. The console's "!" (TM_SILENT) reads
// the word and types no more; DDT's "!" reads nothing at all, and its last quantity stays.
void aopen(console *c, int mode)
{
	word w;
	c->x.opened = 1;
	if (c->ddt) {
		typestr("   ");
		if (c->d.bang)
			return;
	}
	if (!fetch(c, c->x.addr, &w)) {
		c->x.opened = 0; // the machine is gone: no word read, none typed, nothing open
		return;
	}
	c->x.q = w;
	if (!c->ddt) {
		typestr("   ");
		if (mode == TM_SILENT)
			return;
	}
	typeout(c, mode, c->x.q);
	typestr("   ");
}

// Close with the argument typed before the key, deposited when flag asks and a location is open.
// The value, or without one the word last read (DDT: its right half), names the location the key
// goes to next: the console's addr, and *next. The console closes the location; DDT's stays open
// until Return, and a value closed into it becomes the last quantity. 2 when a value was typed,
// 1 for none, 0 when it was refused (the refusal typed): the command ends there.
int aclose(console *c, int flag, uint32_t *next)
{
	word v = parse(c);
	if (v == PBAD) {
		if (!c->ddt)
			c->x.opened = 0;
		return 0;
	}
	bool typed = v != PNONE;
	if (typed && flag && c->x.opened && !store(c, c->x.addr, v)) {
		c->x.opened = 0; // the machine is gone: the command ends
		return 0;
	}
	uint32_t a = uint32_t(typed ? v : c->ddt ? rh(c->x.q) : c->x.q) & ADR_M;
	if (next)
		*next = a;
	if (c->ddt) {
		if (typed && flag)
			c->x.q = v;
		return typed ? 2 : 1;
	}
	c->x.addr = a;
	c->x.opened = 0;
	return typed ? 2 : 1;
}

// The location before "/" (or DDT's "!"): the console's as NAME or NAME+k where the symbols name
// it, else as a number; DDT's in its addressing mode.
void propen(const console *c, uint32_t a, int slash)
{
	if (c->ddt) {
		char t[40];
		ddtaddr(t, a, &c->d.tfmt, c->syms);
		typestr(t);
	} else if (const char *s = symloc(c->syms, a)) {
		typestr(s);
	} else {
		typeout(c, TM_SYM, a);
	}
	tyo(slash);
}

void moveto(console *c, uint32_t a) { c->x.dot = c->x.addr = a & ADR_M; }

void setaddr(console *c, uint32_t a) { c->x.addr = a & ADR_M; }

void found(console *c, uint32_t a, word w)
{
	c->x.dot = c->x.addr = a; // NAME: after the search names it, as after an open
	c->x.q = w;
}

void quantity(console *c, word w) { c->x.q = w; }

void shut(console *c) { c->x.opened = 0; }

// Close, depositing, and open on a new line, its address typed first, the location after dot
// by d, or (by none) the one the argument or the word last read names. The console breaks the
// line before it closes, so a refused argument ends after the break; DDT breaks it after. DDT's
// location below 0 is the top of core (its address has 18 bits).
static void go(console *c, bool by, uint32_t d)
{
	if (!c->ddt)
		breakline(c);
	uint32_t next;
	if (!aclose(c, 1, &next))
		return;
	if (c->ddt)
		breakline(c);
	uint32_t dot = c->x.dot;
	uint32_t a = !by ? next : c->ddt && dot == 0 && d == ADR_M ? ADR_CORE : (dot + d) & ADR_M;
	moveto(c, a);
	propen(c, a, c->ddt && c->d.bang ? '!' : '/');
	aopen(c, curmode(c));
}

void step(console *c, uint32_t d) { go(c, true, d); }

void jump(console *c) { go(c, false, 0); }
