// The console's key table: what each key the console reads does.
#include "console/console.h"
#include "pdp6/pdp6.h"

// Blank, "%", ".", digits and letters go into the argument line; with symbols also "$" (a
// name's character) and "+", "-", "," (sums and halves).
static bool argkey(const console *c, int key)
{
	return key == ' ' || key == '%' || key == '.' || (key >= '0' && key <= '9') ||
	       (key >= 'A' && key <= 'Z') || (key >= 'a' && key <= 'z') ||
	       (c->syms && (key == '$' || key == '+' || key == '-' || key == ','));
}

// Close without a deposit and open the location just named, unless its name was refused.
static void open(console *c, int key, int mode)
{
	tyo(key);
	if (!aclose(c, 0))
		return;
	moveto(c, c->x.addr);
	aopen(c, mode);
}

// Type the argument, or the word last read, in one notation; a refused argument types nothing.
static void show(console *c, int key, int mode)
{
	tyo(key);
	word v = parse(c);
	if (v != PBAD)
		typeout(c, mode, v == PNONE ? c->x.q : v);
	typestr("   ");
}

int cmd(console *c, int key)
{
	if (key < 0)
		return 0;
	if (c->ddt) {
		int more = ddtcmd(c, key);
		tyoflush();
		return more;
	}
	unsigned char ch = (unsigned char)key;
	if (c->k.seq && inseq(c, ch))
		return 1;
	if (c->k.erasec && ch == c->k.erasec) {
		typestr("\b \b");
		erase(c);
		return 1;
	}
	if (c->k.killc && ch == c->k.killc) {
		clearline(c);
		typestr(" XXX ");
		return 1;
	}
	if (ch == CTRL_Z)
		return 0;
	switch (ch) {
	case '\t':
		tyo(ch);
		jump(c);
		break;
	case '\n':
		step(c, 1);
		break;
	case '\r':
		typestr("\r\n");
		aclose(c, 1);
		break;
	case '^':
		tyo(ch);
		step(c, ADR_M); // minus one, in 19 bits
		break;
	case '/':
		open(c, ch, TM_SYM);
		break;
	case '[':
		open(c, ch, TM_NUM);
		break;
	case ']':
		open(c, ch, TM_SYM);
		break;
	case '!':
		open(c, ch, TM_SILENT);
		break;
	case '\\':
		tyo(ch);
		if (aclose(c, 0))
			aopen(c, TM_SYM);
		break;
	case '=':
		show(c, ch, TM_NUM);
		break;
	case '_':
		show(c, ch, TM_SYM);
		break;
	case '"':
		show(c, ch, TM_ASCII);
		break;
	case '\'':
		show(c, ch, TM_SIXBIT);
		break;
	case '&':
		show(c, ch, TM_RAD50);
		break;
	default:
		if (argkey(c, ch)) {
			ins(c, ch);
		} else {
			// Left out of the argument, the key would leave a word nobody typed
			// ("@1000(1)" read as 10001): once the argument has begun it is spoilt.
			typestr(" ?? ");
			spoil(c);
		}
		if (ch == ESC)
			seqstart(c);
	}
	return 1;
}
