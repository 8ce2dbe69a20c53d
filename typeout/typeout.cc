// Word typeout: the dispatch on mode and the ASCII, SIXBIT and RADIX-50 notations.
#include <array>

#include "console/console.h"
#include "typeout/typeout.h"

// The RADIX-50 character set, in code order 0-047.
constexpr std::array<char, 050> rad50tab = {' ', '0', '1', '2', '3', '4', '5', '6', '7', '8',
                                            '9', 'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H', 'I',
                                            'J', 'K', 'L', 'M', 'N', 'O', 'P', 'Q', 'R', 'S',
                                            'T', 'U', 'V', 'W', 'X', 'Y', 'Z', '.', '$', '%'};

constexpr int ESC = 033; // delimits the text notations; tyo shows it as "$"

constexpr int R50_V_CODE = 32; // RADIX-50 code bits, 35-32
constexpr word R50_M_CODE = 017;

static char symbol[7]; // the RADIX-50 symbol being typed

int unrad50(word w, char *out)
{
	int c = int(w >> R50_V_CODE & R50_M_CODE) << 2;
	w &= ~(R50_M_CODE << R50_V_CODE);
	out[6] = 0;
	for (int i = 5; i >= 0; i--) {
		out[i] = rad50tab[w % rad50tab.size()];
		w /= rad50tab.size();
	}
	return c;
}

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
