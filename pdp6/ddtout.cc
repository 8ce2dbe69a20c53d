// DDT's typeout of a word, pure: instructions with the operation and device names DDT carries,
// numbers, halfwords and floating point in its radix, addresses by the symbol table's rule.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "pdp6/ddt.h"
#include "pdp6/pdp6.h"

// The names DDT carries in its own table, beside its operation decoder: the operations that
// decoder leaves to the table, and the devices.
struct dname {
	const char *name;
	word value;
};
constexpr dname table[] = {
        {"CLEAR", 0400000000000},  {"CLEARI", 0401000000000}, {"CLEARM", 0402000000000},
        {"CLEARB", 0403000000000}, {"CONSZ", 0700300000000},  {"CONSO", 0700340000000},
        {"DATAI", 0700040000000},  {"DATAO", 0700140000000},  {"BLKI", 0700000000000},
        {"BLKO", 0700100000000},   {"CONI", 0700240000000},   {"CONO", 0700200000000},
        {"PI", 0000400000000},     {"PTP", 0010000000000},    {"PTR", 0010400000000},
        {"CR", 0011400000000},     {"TTY", 0012000000000},    {"LPT", 0012400000000},
        {"DIS", 0013000000000},    {"DC", 0020000000000},     {"UTC", 0021000000000},
        {"UTS", 0021400000000},    {"DCSA", 0030000000000},   {"DCSB", 0030400000000},
        {"TWX", 0031000000000},
};
constexpr size_t NOPS = 12; // the first NOPS entries are operations, the rest devices

// The byte instructions, which DDT names as the later machines do.
constexpr dname bytes[] = {
        {"IBP", 0133}, {"ILDB", 0134}, {"LDB", 0135}, {"IDPB", 0136}, {"DPB", 0137},
};

constexpr word OP_M = INST_M_OP << INST_V_OP;                     // the operation field
constexpr word IOOP_M = 0700000000000 | INST_M_IOP << INST_V_IOP; // an I/O operation
constexpr word DEV_M = INST_M_DEV << INST_V_DEV;                  // its device
constexpr word NEG_MIN = 0776000; // an address this high or higher types as minus a number
constexpr unsigned OP_SHIFT = 0240, OP_M_SHIFT = 07;

// The name DDT's decoder gives operation op (100-677), or null where it has none.
static const char *decoded(unsigned op)
{
	for (const dname &b : bytes)
		if (b.value == op)
			return b.name;
	const char *m = opname(word(op) << INST_V_OP);
	return !strncmp(m, "UUO", 3) || !strncmp(m, "XX", 2) ? nullptr : m;
}

bool ddtname(const char *name, size_t len, word *v)
{
	for (const dname &d : table)
		if (strlen(d.name) == len && !strncmp(d.name, name, len)) {
			*v = d.value;
			return true;
		}
	for (unsigned op = 0100; op < OP_IO; op++) {
		const char *m = decoded(op);
		if (m && strlen(m) == len && !strncmp(m, name, len)) {
			*v = word(op) << INST_V_OP;
			return true;
		}
	}
	return false;
}

static const char *named(word v, size_t from, size_t to)
{
	for (size_t i = from; i < to; i++)
		if (table[i].value == v)
			return table[i].name;
	return nullptr;
}

static char *put(char *p, const char *s)
{
	while (*s)
		*p++ = *s++;
	*p = 0;
	return p;
}

char *ddtnum(char *p, word v, int radix)
{
	p = numtext(p, v, radix);
	if (radix == 10 && v) {
		*p++ = '.';
		*p = 0;
	}
	return p;
}

// A signed number: minus and the magnitude when the sign bit is set.
static char *signednum(char *p, word w, int radix)
{
	if (w & SIGN_M) {
		*p++ = '-';
		w = (WORD_M + 1 - w) & WORD_M;
	}
	return ddtnum(p, w, radix);
}

// An address field: NAME or NAME+k by the table's rule unless absolute, else the number.
static char *addr(char *p, word a, const ddtfmt *f, const symtab *t)
{
	if (!f->absa && t && a <= HALF_M && symaddr(t, uint32_t(a), p))
		return p + strlen(p);
	return ddtnum(p, a, f->radix);
}

// An address in an instruction: as addr, or minus a number near the top of the half.
static char *iaddr(char *p, word a, const ddtfmt *f, const symtab *t, bool count)
{
	if (a >= NEG_MIN) {
		*p++ = '-';
		return ddtnum(p, HALF_M + 1 - a, f->radix);
	}
	return count ? ddtnum(p, a, f->radix) : addr(p, a, f, t);
}

// An accumulator or index field: the name of exactly its value, or the number.
static char *field(char *p, word v, const ddtfmt *f, const symtab *t)
{
	const char *n = !f->absa && t ? symval(t, v) : nullptr;
	return n ? put(p, n) : ddtnum(p, v, f->radix);
}

static char *halves(char *p, word w, const ddtfmt *f, const symtab *t)
{
	*p++ = '(';
	p = addr(p, lh(w), f, t);
	*p++ = ')';
	return addr(p, rh(w), f, t);
}

// AC or device, "@", address, index: what follows the operation's name.
static char *operands(char *p, word w, const ddtfmt *f, const symtab *t, bool io, bool count)
{
	if (io) {
		word d = w & DEV_M;
		if (d) {
			const char *n = named(d, NOPS, sizeof table / sizeof *table);
			p = n ? put(p, n) : ddtnum(p, d >> INST_V_DEV, f->radix);
			*p++ = ',';
		}
	} else if (word ac = w >> INST_V_AC & INST_M_AC) {
		p = field(p, ac, f, t);
		*p++ = ',';
	}
	if (w >> INST_V_IND & 1)
		*p++ = '@';
	p = iaddr(p, rh(w), f, t, count);
	if (word x = w >> INST_V_XR & INST_M_XR) {
		*p++ = '(';
		p = field(p, x, f, t);
		*p++ = ')';
	}
	*p = 0;
	return p;
}

static char *symbolic(char *p, word w, const ddtfmt *f, const symtab *t)
{
	if (lh(w) == HALF_M && rh(w) >= NEG_MIN) {
		*p++ = '-';
		return ddtnum(p, (WORD_M + 1 - w) & WORD_M, f->radix);
	}
	unsigned o = unsigned(op(w));
	if (o == 0) {
		if (!lh(w))
			return addr(p, w, f, t);
		return operands(p, w, f, t, false, false);
	}
	if (o >= OP_IO) {
		p = put(p, named(w & IOOP_M, 0, NOPS));
		*p++ = ' ';
		return operands(p, w, f, t, true, false);
	}
	const char *n = named(w & OP_M, 0, NOPS);
	if (!n)
		n = decoded(o);
	if (!n)
		return halves(p, w, f, t);
	p = put(p, n);
	*p++ = ' ';
	return operands(p, w, f, t, false, (o & ~OP_M_SHIFT) == OP_SHIFT);
}

// Floating point: the value in decimal, "#" before an unnormalized fraction.
static char *floating(char *p, word w)
{
	bool neg = w & SIGN_M;
	word m = neg ? (WORD_M + 1 - w) & WORD_M : w;
	int e = int(m >> 27 & 0377) - 0200;
	word frac = m & 0777777777;
	double x = ldexp(double(frac), e - 27);
	if (neg)
		*p++ = '-';
	if (frac < 0400000000)
		*p++ = '#';
	char t[40];
	if (x != 0 && (x < 0.1 || x >= 1e8)) {
		int d = int(floor(log10(x))) + 1;
		snprintf(t, sizeof t, "%.8fE%+d", x / pow(10, d), d);
		// DDT drops the trailing zeros of the fraction
		char *ep = strchr(t, 'E'), *z = ep;
		while (z[-1] == '0' && z[-2] != '.')
			z--;
		memmove(z, ep, strlen(ep) + 1);
	} else {
		snprintf(t, sizeof t, "%.8g", x);
		if (!strchr(t, '.'))
			strcat(t, ".0");
	}
	return put(p, t);
}

char *ddttype(char *p, word w, const ddtfmt *f, const symtab *t)
{
	switch (f->mode) {
	case TM_NUM:
		return f->radix == 10 ? signednum(p, w, 10) : ddtnum(p, w, f->radix);
	case TM_HALF:
		return halves(p, w, f, t);
	case TM_FLOAT:
		return floating(p, w);
	case TM_NONE:
		*p = 0;
		return p;
	}
	return symbolic(p, w, f, t);
}

char *ddtaddr(char *p, word a, const ddtfmt *f, const symtab *t) { return addr(p, a, f, t); }
