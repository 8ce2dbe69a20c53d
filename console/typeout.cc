// Word typeout: the dispatch on mode and the ASCII, SIXBIT and RADIX-50 notations.
#include "console/console.h"
#include "pdp6/pdp6.h"

constexpr int ESC = 033; // delimits the text notations; tyo shows it as "$"

static char symbol[7]; // the RADIX-50 symbol being typed

// Five 7-bit characters, control codes in caret form, then bit 0.
static void typeascii(word w)
{
	tyo(ESC);
	tyo('0' + int(w & 1));
	tyo('"');
	for (int sh = 29; sh >= 1; sh -= 7) {
		int c = int(w >> sh & 0177);
		if (c < 040 || c == 0177) {
			tyo('^');
			c ^= 0100;
		}
		tyo(c);
	}
	tyo(ESC);
}

// Six 6-bit characters.
static void typesixbit(word w)
{
	tyo(ESC);
	tyo('1');
	tyo('\'');
	for (int sh = 30; sh >= 0; sh -= 6)
		tyo(int(w >> sh & 077) + 040);
	tyo(ESC);
}

static void typerad50(word w)
{
	tyo(ESC);
	typenum(word(unrad50(w, symbol)));
	tyo('&');
	typestr(symbol);
	tyo(ESC);
}

void typeout(int mode, word w)
{
	word v = parse();
	if (v == PBAD)
		return;
	if (v != PNONE)
		w = v;
	switch (mode) {
	case 2:
		typestr(disasm(w));
		break;
	case 3:
		typeascii(w);
		break;
	case 4:
		typesixbit(w);
		break;
	case 5:
		typerad50(w);
		break;
	default:
		typenum(w);
	}
}
