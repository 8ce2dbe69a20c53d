// DDT's typeout of a word, pure: instructions with the operation and device names DDT carries,
// numbers, halfwords and floating point in its radix, addresses by the symbol table's rule.
#include <cstdio>
#include <cstring>

#include "pdp6/ddt.h"
#include "pdp6/pdp6.h"

// The names DDT carries in its own table, beside the machine's (opname, the one table of the
// operations that the console's typeout, DDT's and DDT's reader all read): its own names of four
// operations, and the devices.
struct dname {
	const char *name;
	word value;
};
constexpr dname table[] = {
        {"CLEAR", 0400000000000},  {"CLEARI", 0401000000000}, {"CLEARM", 0402000000000},
        {"CLEARB", 0403000000000}, {"PI", 0000400000000},     {"PTP", 0010000000000},
        {"PTR", 0010400000000},    {"CR", 0011400000000},     {"TTY", 0012000000000},
        {"LPT", 0012400000000},    {"DIS", 0013000000000},    {"DC", 0020000000000},
        {"UTC", 0021000000000},    {"UTS", 0021400000000},    {"DCSA", 0030000000000},
        {"DCSB", 0030400000000},   {"TWX", 0031000000000},
};
constexpr size_t NOPS = 4; // the first NOPS entries are operations, the rest devices

// The byte instructions, which DDT names as the later machines do.
constexpr dname bytes[] = {
        {"IBP", 0133}, {"ILDB", 0134}, {"LDB", 0135}, {"IDPB", 0136}, {"DPB", 0137},
};

constexpr word DEV_M = INST_M_DEV << INST_V_DEV; // its device
constexpr word NEG_MIN = 0776000; // an address this high or higher types as minus a number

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
	for (word io = 0; io <= INST_M_IOP; io++) { // the input-output operations, BLKI to CONSO
		word w = OP_IO << INST_V_OP | io << INST_V_IOP;
		const char *m = opname(w);
		if (strlen(m) == len && !strncmp(m, name, len)) {
			*v = w;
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

// An address in an instruction with an operation but an I/O one: as addr, or, relative, minus a
// number near the top of the half.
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

// AC or device, "@", address, index: what follows the operation's name. An I/O operation's
// address and that of a word whose operation is 0 never type as minus a number.
static char *operands(char *p, word w, const ddtfmt *f, const symtab *t, bool io, bool neg)
{
	if (io) {
		word d = w & DEV_M;
		if (d) { // the program's name for the device first, as for the operation
			const char *n = t ? symop(t, d) : nullptr;
			if (!n)
				n = named(d, NOPS, sizeof table / sizeof *table);
			p = n ? put(p, n) : ddtnum(p, dev(w), f->radix);
			*p++ = ',';
		}
	} else if (word a = ac(w)) {
		p = field(p, a, f, t);
		*p++ = ',';
	}
	if (ind(w))
		*p++ = '@';
	p = neg ? iaddr(p, rh(w), f, t) : addr(p, rh(w), f, t);
	if (word x = xr(w)) {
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
	// A name the program gives the operation comes before DDT's own.
	const char *n = t ? symop(t, opof(w)) : nullptr;
	if (o >= OP_IO) {
		p = put(p, n ? n : opname(w));
		*p++ = ' ';
		return operands(p, w, f, t, true, false);
	}
	if (!n)
		n = named(w & OP_M, 0, NOPS);
	if (!n)
		n = decoded(o);
	if (!n) // a device name whose value is the operation field: PTP, TTY, DCSA...
		n = named(w & OP_M, NOPS, sizeof table / sizeof table[0]);
	if (!n)
		return halves(p, w, f, t);
	p = put(p, n);
	*p++ = ' ';
	return operands(p, w, f, t, false, true);
}

// DDT's powers of ten for its floating typeout, as its table holds them (the small ones cut,
// not rounded): 10^32, 10^16, 10^8, 10^4, 10^2, 10 and their reciprocals, in that order.
constexpr word FLT_BIG[] = {0353473426555, 0266434157116, 0233575360400,
                            0216470400000, 0207620000000, 0204500000000};
constexpr word FLT_SMALL[] = {0026637304365, 0113715126246, 0146527461670,
                              0163643334273, 0172507534122, 0175631463146};
constexpr int FLT_NPOW = 6;
constexpr word FLT_TENTH = FLT_SMALL[5]; // below it (as integers) a word types with E-
constexpr word FLT_E8 = FLT_BIG[2];      // from it up, with E+
constexpr word FLT_M_CARRY =
        0377777777777; // the 35 bits below the binary point of a fixed fraction
constexpr int FLT_V_CARRY = 35;

// FMPR on two positive floating words as the PDP-6 does it: the 54-bit product of the
// fractions normalized in full, then rounded at its 27th bit.
static word fmpr(word a, word b)
{
	word fa = a & FLT_M_FRAC, fb = b & FLT_M_FRAC;
	if (!fa || !fb)
		return 0;
	int e = int(a >> FLT_V_EXP) + int(b >> FLT_V_EXP) - 0200;
	word m = fa * fb; // below 2^54
	while (!(m >> 53)) {
		m <<= 1;
		e--;
	}
	m = (m >> FLT_V_EXP) + (m >> (FLT_V_EXP - 1) & 1);
	if (m >> FLT_V_EXP) {
		m >>= 1;
		e++;
	}
	return word(e & FLT_M_EXP) << FLT_V_EXP | m;
}

// A number in decimal, as DDT's recursive divide types it; n counts its digits (none for 0).
static char *decimal(char *p, word v, int *n)
{
	if (!v) {
		*p++ = '0';
		return p;
	}
	if (v >= 10)
		p = decimal(p, v / 10, n);
	++*n;
	*p++ = char('0' + v % 10);
	return p;
}

// A positive floating word as a fixed decimal fraction: its integer part, the point, then
// digits of the fraction until eight in all have been typed (one at least) or nothing is left.
static char *fixedfrac(char *p, word a)
{
	word frac = a & FLT_M_FRAC;
	int sh = int(a >> FLT_V_EXP) - 0200 - FLT_V_EXP; // the value is frac * 2^sh, sh <= 0 here
	word ip = 0, fp = 0;                             // the integer part; 35 bits of fraction
	if (sh >= 0)
		ip = frac << sh;
	else if (sh >= -FLT_V_CARRY) {
		ip = frac >> -sh;
		fp = frac << (FLT_V_CARRY + sh) & FLT_M_CARRY;
	} else if (sh > -FLT_V_CARRY - 36)
		fp = frac >> (-sh - FLT_V_CARRY);
	int n = 0;
	p = decimal(p, ip, &n);
	*p++ = '.';
	for (n -= 8;;) {
		fp *= 10;
		*p++ = char('0' + (fp >> FLT_V_CARRY));
		fp &= FLT_M_CARRY;
		if (!fp || ++n >= 0)
			break;
	}
	return p;
}

// Floating point as DDT types it: "-" for a negative word (then its magnitude), "#" for a
// fraction below one half; from 0.1 to below 10^8 (compared as integers) a decimal fraction,
// else scaled into that range by its powers of ten with FMPR, the steps counted as E-N or E+N.
static char *floating(char *p, word w)
{
	if (w & SIGN_M) {
		*p++ = '-';
		w = (WORD_M + 1 - w) & WORD_M;
		if (w & SIGN_M)
			w = 0; // the most negative word, its own negative: -0.0
	}
	if (w && !(w & FLT_NORM))
		*p++ = '#';
	if (!w || (w >= FLT_TENTH && w < FLT_E8)) {
		p = fixedfrac(p, w);
		*p = 0;
		return p;
	}
	bool big = w >= FLT_E8;
	word e = 0;
	for (int k = 0; k < FLT_NPOW; k++) {
		e <<= 1;
		if (big ? w >= FLT_BIG[k] : w <= FLT_SMALL[k]) {
			w = fmpr(w, big ? FLT_SMALL[k] : FLT_BIG[k]);
			e |= 1;
		}
	}
	p = fixedfrac(p, w);
	int n = 0;
	p = decimal(put(p, big ? "E+" : "E-"), e, &n);
	*p = 0;
	return p;
}

constexpr word TXT_M_TOP = 0776000000000; // the top eight bits: clear, the text starts a bit low
constexpr int TXT_N = 7;                  // bits a character
constexpr word R50_W5 = 0606500000;       // 40^5, the weight of a name's first character

char *ddttext(char *p, word w)
{
	if (!(w & TXT_M_TOP))
		w = w << 1 & WORD_M;
	while (w) {
		word c = w >> (36 - TXT_N);
		w = w << TXT_N & WORD_M;
		if (c)
			*p++ = char(c);
	}
	*p = 0;
	return p;
}

char *ddtr50(char *p, word w, int radix)
{
	p = number(p, (w >> R50_V_CODE & R50_M_CODE) << 2, radix);
	*p++ = ' ';
	// DDT's characters: 0 blank (it types "/"), 1-12 digits, 13-44 letters, 45 "." 46 "$"
	// 47 "%" and, past them, what its arithmetic makes.
	for (word v = w & R50_M_NAME;;) {
		word c = v / R50_W5 + 057;
		v = v % R50_W5 * 050;
		if (c > 071)
			c += 7;
		if (c > 0132)
			c -= 070;
		if (c == 043)
			c = 056;
		*p++ = char(c);
		if (!v)
			break;
	}
	*p = 0;
	return p;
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
	}
	return symbolic(p, w, f, t);
}

char *ddtaddr(char *p, word a, const ddtfmt *f, const symtab *t) { return addr(p, a, f, t); }
