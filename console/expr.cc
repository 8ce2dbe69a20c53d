// The argument's value with symbols: its terms (names, numbers, "."), their sums and halves.
#include "console/expr.h"
#include "pdp6/pdp6.h"

static bool letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

bool number(const char *s, const char *e, int radix, word *v)
{
	word x = 0;
	for (; s < e; s++) {
		word d = word(*s - '0');
		if (*s < '0' || d >= word(radix) || x > (WORD_M - d) / word(radix))
			return false;
		x = x * word(radix) + d;
	}
	*v = x;
	return true;
}

// The term at *p (before e) into *v, *p moved past it: with a letter a name, of digits only a
// number, "." alone dot; false for none of these.
static bool term(const char **p, const char *e, const symtab *t, word dot, int radix, word *v)
{
	const char *s = *p, *q = s;
	bool name = false, digits = true;
	for (; q < e && namechr(*q); q++) {
		name |= letter(*q);
		digits &= *q >= '0' && *q <= '9';
	}
	*p = q;
	if (q == s)
		return false;
	if (name)
		return t && symname(t, s, uint32_t(q - s), v);
	if (q - s == 1 && *s == '.') {
		*v = dot;
		return true;
	}
	if (!digits)
		return false; // "1.5", "$": no letter, so no name, and no number either
	return number(s, q, radix, v);
}

// Terms joined by + and -, a sign allowed before the first, from *p into *v; the sum modulo 2^36.
static bool sum(const char **p, const char *e, const symtab *t, word dot, int radix, word *v)
{
	word acc = 0;
	bool neg = false;
	if (*p < e && (**p == '+' || **p == '-'))
		neg = *(*p)++ == '-';
	for (;;) {
		word x;
		if (!term(p, e, t, dot, radix, &x))
			return false;
		acc = (neg ? acc - x : acc + x) & WORD_M;
		if (*p == e || (**p != '+' && **p != '-'))
			break;
		neg = *(*p)++ == '-';
	}
	*v = acc;
	return true;
}

word expr(const char *s, size_t n, const symtab *t, word dot, int radix)
{
	const char *p = s, *e = s + n;
	word l, r;
	if (!sum(&p, e, t, dot, radix, &l))
		return PBAD;
	if (p == e)
		return l;
	if (e - p < 2 || p[0] != ',' || p[1] != ',')
		return PBAD;
	p += 2;
	if (!sum(&p, e, t, dot, radix, &r) || p != e)
		return PBAD;
	return (l & HALF_M) << HALF_V | (r & HALF_M);
}
