// Word typeout: the word in the notation of a mode of the table's, typed through tyo; the
// console's instructions in the program's names when there are symbols, DDT's in its modes.
#include "console/console.h"
#include "pdp6/pdp6.h"

void typeout(const console *c, int mode, word w)
{
	char t[100]; // the longest notation: 64 binary digits, an instruction, DDT's a word
	if (c->ddt) {
		ddtfmt f = c->d.tfmt;
		if (mode != CURMODE)
			f.mode = mode;
		ddttype(t, w, &f, c->syms);
		typestr(t);
		return;
	}
	switch (mode) {
	case TM_SYM:
		typestr(disasm(w, c->syms));
		return;
	case TM_ASCII:
		asciitext(t, w);
		break;
	case TM_SIXBIT:
		sixbittext(t, w);
		break;
	case TM_RAD50:
		rad50text(t, w, RADIX);
		break;
	default:
		numtext(t, w, RADIX);
	}
	typestr(t);
}
