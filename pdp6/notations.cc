// The word as text: a number in a radix, and the ASCII, SIXBIT and RADIX-50 notations, each
// written into the caller's buffer; and an octal number read back.
#include "pdp6/pdp6.h"

// Digits from the least significant, then reversed: no stdio, whose formatting would cost more
// than the terminal's write of a whole word.
char *numtext(char *p, word v, int radix)
{
	char d[64];
	int n = 0;
	do {
		d[n++] = char('0' + int(v % word(radix)));
		v /= word(radix);
	} while (v);
	while (n)
		*p++ = d[--n];
	*p = 0;
	return p;
}

char *caret(char *p, int c)
{
	if (c >= 0200 && c < 0240) { // a C1 control, which a terminal would act on
		*p++ = 'M';
		*p++ = '-';
		c &= 0177;
	}
	if (c < 040 || c == DEL) {
		*p++ = '^';
		c ^= 0100;
	}
	*p++ = char(c);
	return p;
}

const char *caretc(char *p, const char *s, char **end)
{
	auto b = [&](int i) { return int((unsigned char)s[i]); };
	bool c1 = b(0) == 0302 && b(1) >= 0200 && b(1) < 0240; // U+0080-U+009F in UTF-8
	*end = caret(p, b(c1 ? 1 : 0));
	return s + (c1 ? 2 : 1);
}

// Bit 0, then five 7-bit characters, control codes in caret form.
char *asciitext(char *p, word w)
{
	*p++ = ESC;
	*p++ = char('0' + int(w & 1));
	*p++ = '"';
	for (int sh = 29; sh >= 1; sh -= 7)
		p = caret(p, int(w >> sh & 0177));
	*p++ = ESC;
	*p = 0;
	return p;
}

// Six 6-bit characters, each its code plus 040.
char *sixbittext(char *p, word w)
{
	*p++ = ESC;
	*p++ = '1';
	*p++ = '\'';
	for (int sh = 30; sh >= 0; sh -= 6)
		*p++ = char((w >> sh & 077) + 040);
	*p++ = ESC;
	*p = 0;
	return p;
}

// The code bits as a number in the radix, then the six characters.
char *rad50text(char *p, word w, int radix)
{
	char symbol[7];
	*p++ = ESC;
	p = numtext(p, word(unrad50(w, symbol)), radix);
	*p++ = '&';
	for (const char *s = symbol; *s;)
		*p++ = *s++;
	*p++ = ESC;
	*p = 0;
	return p;
}

const char *octnum(const char *s, const char *e, word *v)
{
	*v = 0;
	for (; s < e && *s >= '0' && *s <= '7'; s++)
		*v = *v > WORD_M ? *v : *v << 3 | word(*s - '0');
	return s;
}
