// Word typeout: the word in the notation of a console mode, typed through tyo; instructions in
// the program's names when there are symbols.
#include "console/console.h"
#include "pdp6/pdp6.h"

void typeout(int mode, word w)
{
	char t[72]; // the longest notation: 64 binary digits, or an instruction
	switch (mode) {
	case MODE_INST:
		typestr(disasm(w, con.syms));
		return;
	case MODE_ASCII:
		asciitext(t, w);
		break;
	case MODE_SIXBIT:
		sixbittext(t, w);
		break;
	case MODE_RAD50:
		rad50text(t, w, RADIX);
		break;
	default:
		numtext(t, w, RADIX);
	}
	typestr(t);
}
