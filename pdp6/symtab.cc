// The symbol table's entries, sorted once, and its lookups by DDT's rules: exec DDT's search
// order (the current group, then the globals of the others, then their locals, each from the
// current group round the table; the first found wins a tie), offsets NAME+k from a symbol of
// at least 60 and k below 100.
#include "pdp6/symtab.h"

#include <cstdio>
#include <cstring>

#include "pdp6/pdp6.h"

void symclear(symtab *t)
{
	t->n = t->ng = t->nval = t->nname = 0;
	t->lo = 060;
	t->ofs = 0100;
	t->why[0] = 0;
	t->ses = nullptr;
}

static const symses nosession = {0, 0, false}; // a table read alone

static const symses &ses(const symtab *t) { return t->ses ? *t->ses : nosession; }

static void setname(char *d, const char *s) { upname(d, s, SYMLEN); }

bool symgroup(symtab *t, const char *name, uint32_t level)
{
	if (t->ng == GRPMAX)
		return false;
	setname(t->g[t->ng].name, name);
	t->g[t->ng++].level = level;
	return true;
}

bool symadd(symtab *t, const char *name, int code, word value)
{
	if (t->ng == 0 && !symgroup(t, "", 0))
		return false;
	if (t->n == SYMMAX)
		return false;
	sym &e = t->e[t->n++];
	setname(e.name, name);
	e.code = uint8_t(code);
	e.grp = t->ng - 1;
	e.value = value;
	return true;
}

bool symappend(symtab *t, const symtab *s)
{
	uint32_t i = 0;
	for (uint32_t g = 0; g < s->ng; g++) {
		if (!symgroup(t, s->g[g].name, s->g[g].level))
			return false;
		for (; i < s->n && s->e[i].grp == g; i++)
			if (!symadd(t, s->e[i].name, s->e[i].code, s->e[i].value))
				return false;
	}
	return true;
}

// Local or global but not both (a DEC block name), and not killed.
static bool real(const sym &e)
{
	int lg = e.code & (SY_LCL | SY_GBL);
	return e.name[0] && (lg == SY_LCL || lg == SY_GBL) && !(e.code & SY_KIL);
}

static bool typed(const symtab *t, uint32_t i) { return i >= t->n - ses(t).ntyp; }

// Where entry i comes in the search, as DDT searches its table from the current program round
// to the one before it: the current program, then the names defined at the keyboard (the newest
// first), the globals of the others, and the locals of the others (so a program's own local
// still names its address when no symbol of the current program or global has that value). For
// typeout (by) the names defined at the keyboard come last: a table name of the same value
// types instead.
static uint64_t rank(const symtab *t, uint32_t i, bool by)
{
	const sym &e = t->e[i];
	uint64_t n = t->n, all = uint64_t(t->ng + 1) * n; // all: past any rank of one class
	if (typed(t, i))
		return (by ? 4 : 1) * all + n - i;
	if (e.grp == ses(t).cur)
		return i;
	uint64_t from = uint64_t((e.grp + t->ng - ses(t).cur) % t->ng) * n + i;
	return (e.code & SY_GBL ? 2 : 3) * all + from;
}

// a before b in byval (by) or byname (!by).
static bool before(const symtab *t, bool by, uint32_t a, uint32_t b)
{
	const sym &x = t->e[a], &y = t->e[b];
	if (by && x.value != y.value)
		return x.value < y.value;
	if (!by) {
		int c = strcmp(x.name, y.name);
		if (c)
			return c < 0;
	}
	return rank(t, a, by) < rank(t, b, by);
}

// Heapsort of the n indexes at v: in place, no heap of the allocator's.
static void sift(const symtab *t, bool by, uint32_t *v, uint32_t i, uint32_t n)
{
	for (uint32_t c; (c = 2 * i + 1) < n; i = c) {
		if (c + 1 < n && before(t, by, v[c], v[c + 1]))
			c++;
		if (!before(t, by, v[i], v[c]))
			return;
		uint32_t x = v[i];
		v[i] = v[c];
		v[c] = x;
	}
}
static void hsort(const symtab *t, bool by, uint32_t *v, uint32_t n)
{
	for (uint32_t i = n / 2; i-- > 0;)
		sift(t, by, v, i, n);
	for (uint32_t k = n; k-- > 1;) {
		uint32_t x = v[0];
		v[0] = v[k];
		v[k] = x;
		sift(t, by, v, 0, k);
	}
}

// Whether typeout may name an address by entry e (not half-killed, and its value one), and
// whether an operation or a device (its value a left half alone).
static bool typesout(const sym &e)
{
	return !(e.code & SY_HKL) && e.value >= 1 && e.value <= HALF_M;
}
static bool opsout(const sym &e) { return !(e.code & SY_HKL) && lh(e.value) && !rh(e.value); }

void symsort(symtab *t)
{
	t->nval = t->nname = t->nop = 0;
	for (uint32_t i = 0; i < t->n; i++) {
		const sym &e = t->e[i];
		if (!real(e))
			continue;
		if (typesout(e))
			t->byval[t->nval++] = i;
		if (opsout(e))
			t->byop[t->nop++] = i;
		t->byname[t->nname++] = i;
	}
	hsort(t, true, t->byval, t->nval);
	hsort(t, true, t->byop, t->nop);
	hsort(t, false, t->byname, t->nname);
}

// The first place in the index by value x (nx entries) whose value is v or more.
static uint32_t lowin(const symtab *t, const uint32_t *x, uint32_t nx, word v)
{
	uint32_t a = 0, b = nx;
	while (a < b) {
		uint32_t m = a + (b - a) / 2;
		if (t->e[x[m]].value < v)
			a = m + 1;
		else
			b = m;
	}
	return a;
}

// The first place in byval whose value is v or more.
static uint32_t lowval(const symtab *t, word v) { return lowin(t, t->byval, t->nval, v); }

// Whether entry i is read without a mark: the current program's, a global or defined at the
// keyboard.
static bool near(const symtab *t, uint32_t i)
{
	return typed(t, i) || t->e[i].grp == ses(t).cur || (t->e[i].code & SY_GBL);
}

// Whether entry i may name its value in typeout: DDT's choice, or a name that reads back.
static bool shown(const symtab *t, uint32_t i)
{
	const sym &e = t->e[i];
	if (ses(t).ddt)
		return near(t, i);
	word v;
	return symname(t, e.name, uint32_t(strlen(e.name)), &v) && v == e.value;
}

// The first place of the index by value x (nx entries), from k on, of the value at k whose
// entry may be shown; nx for none.
static uint32_t shownin(const symtab *t, const uint32_t *x, uint32_t nx, uint32_t k)
{
	word v = t->e[x[k]].value;
	for (; k < nx && t->e[x[k]].value == v; k++)
		if (shown(t, x[k]))
			return k;
	return nx;
}
static uint32_t firstshown(const symtab *t, uint32_t k) { return shownin(t, t->byval, t->nval, k); }

const char *symop(const symtab *t, word v)
{
	uint32_t k = lowin(t, t->byop, t->nop, v);
	if (k == t->nop || t->e[t->byop[k]].value != v ||
	    (k = shownin(t, t->byop, t->nop, k)) == t->nop)
		return nullptr;
	return t->e[t->byop[k]].name;
}

const char *symval(const symtab *t, word v)
{
	uint32_t k = lowval(t, v);
	if (k == t->nval || t->e[t->byval[k]].value != v || (k = firstshown(t, k)) == t->nval)
		return nullptr;
	return t->e[t->byval[k]].name;
}

bool symaddr(const symtab *t, uint32_t v, char *out)
{
	if (v == 0 || v > HALF_M)
		return false;
	uint32_t k = lowval(t, v), f;
	if (k < t->nval && t->e[t->byval[k]].value == v && (f = firstshown(t, k)) < t->nval) {
		strcpy(out, t->e[t->byval[f]].name);
		return true;
	}
	// The nearest value below v that a shown name has, within the offset limit.
	const sym *e = nullptr;
	while (k > 0 && !e) {
		word s = t->e[t->byval[k - 1]].value;
		if (s < t->lo || v - s >= t->ofs)
			return false;
		k = lowval(t, s);
		if ((f = firstshown(t, k)) < t->nval)
			e = &t->e[t->byval[f]];
	}
	if (!e)
		return false;
	word s = e->value;
	char *p = stpcpy(out, e->name);
	*p++ = '+';
	numtext(p, v - s, 8); // k in octal: at most 6 digits
	return true;
}

// The place in byname of the name s[0..len-1] as the search finds it first; nname for none.
static uint32_t findname(const symtab *t, const char *s, uint32_t len)
{
	char key[SYMLEN + 1];
	upname(key, s, len < SYMLEN ? len : SYMLEN);
	uint32_t a = 0, b = t->nname;
	while (a < b) {
		uint32_t c = a + (b - a) / 2;
		if (strcmp(t->e[t->byname[c]].name, key) < 0)
			a = c + 1;
		else
			b = c;
	}
	return a < t->nname && !strcmp(t->e[t->byname[a]].name, key) ? a : t->nname;
}

int symlook(const symtab *t, const char *s, uint32_t len, word *v, uint32_t *grp)
{
	uint32_t a = findname(t, s, len);
	if (a == t->nname)
		return 0;
	uint32_t i = t->byname[a];
	const sym &e = t->e[i];
	*v = e.value;
	if (grp)
		*grp = e.grp;
	if (near(t, i))
		return 1;
	// Only other programs' locals have it: once, or more than once (in one program or more).
	bool more = a + 1 < t->nname && !strcmp(t->e[t->byname[a + 1]].name, e.name);
	return more ? 3 : 2;
}

bool symname(const symtab *t, const char *s, uint32_t len, word *v)
{
	return symlook(t, s, len, v, nullptr) != 0;
}

// The entry a name of the current program, a global or one defined at the keyboard is, as the
// search finds it first; n for none.
static uint32_t nearname(const symtab *t, const char *s, uint32_t len)
{
	uint32_t a = findname(t, s, len);
	return a < t->nname && near(t, t->byname[a]) ? t->byname[a] : t->n;
}

// Entry i put in its place among the *n sorted at v (a search for the first it comes before),
// the rest moved up one: a name defined at the keyboard, not the whole table sorted again.
static void putin(const symtab *t, bool by, uint32_t *v, uint32_t *n, uint32_t i)
{
	uint32_t lo = 0, hi = *n;
	while (lo < hi) {
		uint32_t m = lo + (hi - lo) / 2;
		if (before(t, by, v[m], i))
			lo = m + 1;
		else
			hi = m;
	}
	memmove(v + lo + 1, v + lo, (*n - lo) * sizeof *v);
	v[lo] = i;
	++*n;
}

// Entry i taken out of the *n at v, when it is there.
static void takeout(uint32_t *v, uint32_t *n, uint32_t i)
{
	for (uint32_t k = 0; k < *n; k++)
		if (v[k] == i) {
			memmove(v + k, v + k + 1, (*n - k - 1) * sizeof *v);
			--*n;
			return;
		}
}

// Entry i taken out of the lookups by value (all of them when every is set), or put in where
// it now belongs.
static void unplace(symtab *t, uint32_t i, bool every)
{
	if (typesout(t->e[i]))
		takeout(t->byval, &t->nval, i);
	if (opsout(t->e[i]))
		takeout(t->byop, &t->nop, i);
	if (every)
		takeout(t->byname, &t->nname, i);
}
static void place(symtab *t, uint32_t i, bool every)
{
	if (typesout(t->e[i]))
		putin(t, true, t->byval, &t->nval, i);
	if (opsout(t->e[i]))
		putin(t, true, t->byop, &t->nop, i);
	if (every)
		putin(t, false, t->byname, &t->nname, i);
}

bool symdef(symtab *t, symses *s, const char *name, word v)
{
	// A name defined at the keyboard before takes the new value where it is; one of the table
	// is killed there and defined anew, so its old value types by the table's other names and
	// the new one by a table name first. Each goes into its place in the lookups, not the whole
	// table sorted again (the ranks of the others keep their order as names are typed), unless
	// the table is sorted for another session.
	uint32_t len = uint32_t(strlen(name)), i = nearname(t, name, len);
	bool mine = t->ses == s;
	if (i < t->n && typed(t, i)) {
		if (mine)
			unplace(t, i, false);
		t->e[i].value = v;
		if (mine)
			place(t, i, false);
		else
			symsort(t);
		return true;
	}
	uint32_t grp = t->ng ? s->cur : 0, old = i < t->n ? i : SYMMAX;
	if (!symadd(t, name, SY_GBL, v))
		return false;
	t->e[t->n - 1].grp = grp;
	s->ntyp++;
	if (old < SYMMAX) {
		if (mine)
			unplace(t, old, true);
		t->e[old].code |= SY_KIL;
	}
	if (mine)
		place(t, t->n - 1, true);
	else
		symsort(t);
	return true;
}

bool symkill(symtab *t, const char *s, uint32_t len, int how)
{
	uint32_t i = nearname(t, s, len);
	if (i == t->n)
		return false;
	t->e[i].code = uint8_t(t->e[i].code | how);
	symsort(t);
	return true;
}

bool symprog(const symtab *t, const char *s, uint32_t len, uint32_t *g)
{
	char key[SYMLEN + 1];
	upname(key, s, len < SYMLEN ? len : SYMLEN);
	for (uint32_t i = 0; i < t->ng; i++)
		if (t->g[i].name[0] && !strcmp(t->g[i].name, key)) {
			*g = i;
			return true;
		}
	return false;
}

const char *symloc(const symtab *t, word a)
{
	static char s[24]; // the name, overwritten by every call
	return t && a <= HALF_M && symaddr(t, uint32_t(a), s) ? s : nullptr;
}

bool symlist(const symtab *t, uint32_t *g, uint32_t *i, char *out, size_t n)
{
	for (;;) {
		if (*i < t->n && t->e[*i].grp < *g) {
			const sym &e = t->e[(*i)++];
			snprintf(out, n, "%s %02o %012llo", e.name, e.code,
			         (unsigned long long)e.value);
			return true;
		}
		if (*g == t->ng)
			return false;
		const symgrp &h = t->g[(*g)++];
		if (h.name[0]) {
			snprintf(out, n, "group %s %o", h.name, h.level);
			return true;
		}
	}
}
