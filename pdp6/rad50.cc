// RADIX-50 (squoze): six characters of a 40-character set and four code bits in one word; a
// name upper-cased as squoze holds it.
#include <array>

#include "pdp6/pdp6.h"

// The RADIX-50 character set, in code order 0-047.
constexpr std::array<char, 050> rad50tab = {' ', '0', '1', '2', '3', '4', '5', '6', '7', '8',
                                            '9', 'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H', 'I',
                                            'J', 'K', 'L', 'M', 'N', 'O', 'P', 'Q', 'R', 'S',
                                            'T', 'U', 'V', 'W', 'X', 'Y', 'Z', '.', '$', '%'};

constexpr word R50_TOP = 036411000000; // 50^6: every name lies below it
constexpr int R50_LEN = 6;             // characters in a name

// The six characters of the name bits of w, blanks kept, the first the most significant digit
// (a value past 50^6 keeps only its low six digits).
static void r50chars(word w, char *out)
{
	w &= R50_M_NAME;
	for (int i = R50_LEN; i-- > 0; w /= rad50tab.size())
		out[i] = rad50tab[w % rad50tab.size()];
}

int unrad50(word w, char *out)
{
	r50chars(w, out);
	out[R50_LEN] = 0;
	return int(w >> R50_V_CODE & R50_M_CODE) << 2;
}

bool unsquoze(word w, char *out)
{
	if ((w & R50_M_NAME) >= R50_TOP)
		return false;
	char b[R50_LEN];
	r50chars(w, b);
	int s = 0, e = R50_LEN;
	while (s < e && b[s] == ' ')
		s++;
	while (e > s && b[e - 1] == ' ')
		e--;
	int n = 0;
	for (int k = s; k < e; k++)
		if ((out[n++] = b[k]) == ' ')
			return false;
	out[n] = 0;
	return true;
}

word squoze(const char *s)
{
	word v = 0;
	int k = 0;
	char b[R50_LEN + 1];
	upname(b, s, R50_LEN);
	for (; b[k]; k++) {
		char c = b[k];
		word d = 0;
		for (word i = 1; i < rad50tab.size() && !d; i++)
			d = rad50tab[i] == c ? i : 0;
		v = v * rad50tab.size() + d;
	}
	for (; k < R50_LEN; k++)
		v *= rad50tab.size();
	return v;
}

size_t upname(char *d, const char *s, size_t n)
{
	size_t k = 0;
	for (; k < n && s[k]; k++)
		d[k] = upchar(s[k]);
	d[k] = 0;
	return k;
}
