// The item reader: a location by name or number, NAME+k, a range A-B, and a suffix for the mode.
#include <stdio.h>
#include <string.h>

#include "machine/machine.h"
#include "pdp6/pdp6.h"
#include "watch/watch.h"

// One location at *p: a name or an octal number, then any +k (octal); *p moves past it. Null, or
// why it is not one.
static const char *loc(const char **p, uint32_t *a)
{
	static char why[ITEMLEN + 40]; // names the symbol that is missing
	word v = 0;
	for (bool first = true;; first = false) {
		const char *s = *p;
		uint32_t n = 0;
		while (namechr(s[n]))
			n++;
		if (n == 0)
			return first ? "no location" : "no number after +";
		bool num = true, oct = true;
		for (uint32_t i = 0; i < n; i++) {
			num &= s[i] >= '0' && s[i] <= '9';
			oct &= s[i] >= '0' && s[i] <= '7';
		}
		word t = 0;
		if (num && !oct)
			return "not an octal number";
		if (oct) {
			octnum(s, s + n, &t);
		} else if (!first) {
			return "an offset is an octal number";
		} else if (!ws.syms || !symname(ws.syms, s, n, &t)) {
			snprintf(why, sizeof why, "no symbol %.*s", int(n < ITEMLEN ? n : ITEMLEN),
			         s);
			return why;
		}
		v += t;
		if (v > ADR_SW)
			return "not a location: core is 0-777777, the switches 1000001";
		*p = s + n;
		if (**p != '+')
			break;
		++*p;
	}
	*a = uint32_t(v);
	return nullptr;
}

const char *additem(const char *s)
{
	uint32_t lo, hi;
	const char *why = loc(&s, &lo);
	if (why)
		return why;
	hi = lo;
	if (*s == '-') {
		s++;
		if ((why = loc(&s, &hi)))
			return why;
		if (hi < lo)
			return "a range ends below its start";
	}
	int mode = TM_SYM;
	if (*s == ':') {
		int i = 0;
		while (i < NWMODE && WMODES[i].suffix != s[1])
			i++;
		if (i == NWMODE || s[2])
			return "a mode is :i :n :h :a or :s";
		mode = WMODES[i].mode;
		s += 2;
	}
	if (*s)
		return "not a location, NAME+k or a range A-B";
	if (hi - lo >= uint32_t(WMAX - ws.n))
		return "more lines than a watch follows (512)";
	for (uint32_t a = lo; a <= hi; a++) {
		wline &l = ws.l[ws.n++];
		memset(&l, 0, sizeof l);
		l.a = a;
		l.mode = mode;
		l.lit = -1;
	}
	return nullptr;
}

void removeline(int i)
{
	if (i < 0 || i >= ws.n)
		return;
	memmove(&ws.l[i], &ws.l[i + 1], size_t(ws.n - i - 1) * sizeof ws.l[0]);
	ws.n--;
}
