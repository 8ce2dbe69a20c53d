// RADIX-50: a symbol of six characters and four code bits in one word.
#include <array>

#include "pdp6/pdp6.h"

// The RADIX-50 character set, in code order 0-047.
constexpr std::array<char, 050> rad50tab = {' ', '0', '1', '2', '3', '4', '5', '6', '7', '8',
                                            '9', 'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H', 'I',
                                            'J', 'K', 'L', 'M', 'N', 'O', 'P', 'Q', 'R', 'S',
                                            'T', 'U', 'V', 'W', 'X', 'Y', 'Z', '.', '$', '%'};

constexpr int R50_V_CODE = 32; // RADIX-50 code bits, 35-32
constexpr word R50_M_CODE = 017;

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
