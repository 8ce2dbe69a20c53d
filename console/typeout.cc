// Word typeout: the word in the notation of a mode, typed through tyo; instructions in the
// program's names when there are symbols.
#include "console/console.h"
#include "pdp6/pdp6.h"

void typeout(int mode, word w)
{
	char t[72]; // the longest notation: 64 binary digits, or an instruction
	switch (mode) {
	case 2:
		typestr(disasm(w, syms));
		return;
	case 3:
		asciitext(t, w);
		break;
	case 4:
		sixbittext(t, w);
		break;
	case 5:
		rad50text(t, w, base);
		break;
	default:
		numtext(t, w, base);
	}
	typestr(t);
}
