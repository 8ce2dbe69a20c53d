// DDT's typeout of a word, pure: instructions with the operation and device names DDT carries,
// numbers, halfwords and floating point in its radix, addresses by the symbol table's rule.
#include <cmath>
#include <cstdio>
#include <cstdlib>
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
constexpr word NEG_MIN = 0776000;       // an address this high or higher types as minus a number
constexpr word FLT_M_FRAC = 0777777777; // a floating word's fraction, bits 26-0
constexpr int FLT_V_EXP = 27;           // its exponent, excess 200, in bits 34-27
constexpr word FLT_NORM = 0400000000;   // a normalized fraction is at least one half

// The name DDT's decoder gives operation op (100-677), or null where it has none.
static const char *decoded(unsigned op)
{
	for (const dname &b : bytes)
		if (b.value == op)
			return b.name;
	// Floating point with rounding: DDT puts the R first (FADRL, FDVRM, FSBRB).
	if (op >= 0144 && op < 0200 && (op & 4)) {
		static char f[8];
		static const char *const suf[] = {"", "L", "M", "B"};
		static const char *const base[] = {"FAD", "FSB", "FMP", "FDV"};
		snprintf(f, sizeof f, "%sR%s", base[(op - 0140) >> 3], suf[op & 3]);
		return f;
	}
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

// A number as a number, not a field: in decimal 0 carries its point too.
static char *number(char *p, word v, int radix)
{
	if (radix != 10 || v)
		return ddtnum(p, v, radix);
	return put(p, "0.");
}

// A signed number: minus and the magnitude when the sign bit is set.
static char *signednum(char *p, word w, int radix)
{
	if (w & SIGN_M) {
		*p++ = '-';
		w = (WORD_M + 1 - w) & WORD_M;
	}
	return number(p, w, radix);
}

// An address field: NAME or NAME+k by the table's rule (k in the radix), the number otherwise.
// Absolute, a number as a number.
static char *addr(char *p, word a, const ddtfmt *f, const symtab *t)
{
	if (f->absa)
		return number(p, a, f->radix);
	if (!t || a > HALF_M || !symaddr(t, uint32_t(a), p))
		return ddtnum(p, a, f->radix);
	char *k = strchr(p, '+');
	if (!k || f->radix == 8)
		return p + strlen(p);
	word x = 0; // symaddr's offset is octal
	octnum(k + 1, k + strlen(k), &x);
	return ddtnum(k + 1, x, f->radix);
}

// An address in an instruction but an I/O one: as addr, or, relative, minus a number near the
// top of the half.
static char *iaddr(char *p, word a, const ddtfmt *f, const symtab *t)
{
	if (a >= NEG_MIN && !f->absa) {
		*p++ = '-';
		return ddtnum(p, HALF_M + 1 - a, f->radix);
	}
	return addr(p, a, f, t);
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
static char *operands(char *p, word w, const ddtfmt *f, const symtab *t, bool io)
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
	p = io ? addr(p, rh(w), f, t) : iaddr(p, rh(w), f, t);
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
		return operands(p, w, f, t, false);
	}
	if (o >= OP_IO) {
		p = put(p, named(w & IOOP_M, 0, NOPS));
		*p++ = ' ';
		return operands(p, w, f, t, true);
	}
	const char *n = named(w & OP_M, 0, NOPS);
	if (!n)
		n = decoded(o);
	if (!n)
		return halves(p, w, f, t);
	p = put(p, n);
	*p++ = ' ';
	return operands(p, w, f, t, false);
}

// Floating point: the value in decimal to eight digits, cut (not rounded), "#" before an
// unnormalized fraction; from 0.1 to below 10^7 as a decimal fraction, else as 0.D...E+N.
static char *floating(char *p, word w)
{
	bool neg = w & SIGN_M;
	word m = neg ? (WORD_M + 1 - w) & WORD_M : w;
	word frac = m & FLT_M_FRAC;
	double x = ldexp(double(frac), int(m >> FLT_V_EXP & 0377) - 0200 - FLT_V_EXP);
	if (neg)
		*p++ = '-';
	if (w && frac < FLT_NORM)
		*p++ = '#';
	if (x == 0)
		return put(p, "0.0");
	char e[40]; // d.dddddddddddddddde+NN: the digits exact well past the eight
	snprintf(e, sizeof e, "%.16e", x);
	char dig[9];
	dig[0] = e[0];
	memcpy(dig + 1, e + 2, 7);
	int nd = 8;
	while (nd > 1 && dig[nd - 1] == '0')
		nd--;
	int x10 = atoi(strchr(e, 'e') + 1) + 1; // x = 0.D... times 10^x10
	if (x >= 0.1 && x < 1e7) {
		if (x10 <= 0)
			*p++ = '0';
		for (int k = 0; k < x10; k++)
			*p++ = k < nd ? dig[k] : '0';
		*p++ = '.';
		if (x10 >= nd)
			*p++ = '0';
		for (int k = x10 < 0 ? x10 : 0; k < 0; k++)
			*p++ = '0';
		for (int k = x10 > 0 ? x10 : 0; k < nd; k++)
			*p++ = dig[k];
		*p = 0;
		return p;
	}
	*p++ = '0';
	*p++ = '.';
	for (int k = 0; k < nd; k++)
		*p++ = dig[k];
	return p + sprintf(p, "E%+d", x10);
}

char *ddttype(char *p, word w, const ddtfmt *f, const symtab *t)
{
	switch (f->mode) {
	case TM_NUM:
		return f->radix == 10 ? signednum(p, w, 10) : number(p, w, f->radix);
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
