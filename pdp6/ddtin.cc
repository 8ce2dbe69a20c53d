// DDT's reading of a typed line, pure (text and symbol table to a word, or a refusal): ddtread and
// ddtword in pdp6/ddt.h, which the console's DDT and the loader's script reader call.
#include <cmath>
#include <cstring>

#include "pdp6/ddt.h"
#include "pdp6/pdp6.h"

constexpr word IND_M = word{1} << INST_V_IND; // "@"

struct rd {
	const char *p, *e; // the text yet to read
	const ddtctx *c;
	ddtval r; // the verdict so far
};

// x as a PDP-6 floating word (word.h's FLT_ fields), normalized.
static word tofloat(double x)
{
	if (x == 0)
		return 0;
	bool neg = x < 0;
	int e;
	double f = frexp(fabs(x), &e); // f in [1/2, 1)
	word frac = word(ldexp(f, FLT_V_EXP));
	if (frac > FLT_M_FRAC) { // rounded up to 1
		frac >>= 1;
		e++;
	}
	word w = (word(e + 0200) & FLT_M_EXP) << FLT_V_EXP | frac;
	return neg ? (WORD_M + 1 - w) & WORD_M : w;
}

// IMUL's product: the sign of the true product, the low 35 bits of its magnitude.
static word mul(word a, word b)
{
	bool na = a & SIGN_M, nb = b & SIGN_M;
	word ma = na ? (WORD_M + 1 - a) & WORD_M : a, mb = nb ? (WORD_M + 1 - b) & WORD_M : b;
	word m = (ma * mb) & (SIGN_M - 1);
	if (na == nb || (ma && mb && !m))
		return na != nb ? m | SIGN_M : m;
	return (WORD_M + 1 - m) & WORD_M;
}

// IDIV's quotient, toward zero; by zero, the dividend stays.
static word quo(word a, word b)
{
	if (!b)
		return a;
	int64_t x = int64_t(a << 28) >> 28, y = int64_t(b << 28) >> 28;
	return word(x / y) & WORD_M;
}

// One syllable at r->p into *v: a number, ".", a name, ESC Q, ESC M or ESC I; false with the
// verdict set when it has none.
static bool syllable(rd *r, word *v)
{
	const char *s = r->p;
	if (s + 1 < r->e && s[0] == ESC && upchar(s[1]) == 'Q') {
		r->p += 2;
		*v = r->c->q;
		return true;
	}
	// $M and $I alone: the locations where DDT keeps the search mask and the saved PI status.
	if (s + 1 < r->e && s[0] == ESC && (upchar(s[1]) == 'M' || upchar(s[1]) == 'I')) {
		*v = upchar(s[1]) == 'M' ? DDT_MSK : DDT_PI;
		r->p += 2;
		return true;
	}
	if (s[0] == ESC) { // any other altmode command ends no syllable: nothing to read here
		r->r.st = DV_BAD;
		return false;
	}
	const char *q = s;
	bool name = false;
	int dots = 0;
	for (; q < r->e && namechr(*q); q++) {
		char c = upchar(*q);
		name |= !(c >= '0' && c <= '9') && c != '.';
		dots += c == '.';
	}
	r->p = q;
	if (name) {
		uint32_t len = uint32_t(q - s);
		uint32_t g = 0;
		int how = r->c->t ? symlook(r->c->t, s, len, v, &g) : 0;
		if (how >= 2) {
			r->r.far++;
			r->r.mark = how;
			r->r.grp = g;
		}
		if (how)
			return true;
		char key[SYMLEN + 1];
		size_t m = upname(key, s, len < SYMLEN ? len : SYMLEN);
		if (ddtname(key, m, v))
			return true;
		r->r.st = DV_UNDEF;
		r->r.bad = size_t(q - s);
		return false;
	}
	if (q - s == 1 && dots == 1) {
		*v = r->c->dot;
		return true;
	}
	if (dots == q - s) {
		r->r.st = DV_BAD;
		return false;
	}
	// Each "." starts the fraction again from the decimal number before the first one, and
	// DDT's value is that number when no digit follows the last ("1.2." is 1, "1.2.3" 1.3).
	const char *dot = static_cast<const char *>(memchr(s, '.', size_t(q - s)));
	const char *last = dot;
	for (const char *d = s; d < q; d++)
		if (*d == '.')
			last = d;
	if (dot && last + 1 < q) { // a fraction: floating point
		double x = 0, f = 1;
		for (const char *d = s; d < dot; d++)
			x = x * 10 + (*d - '0');
		for (const char *d = last + 1; d < q; d++)
			x += (f /= 10) * (*d - '0');
		*v = tofloat(x);
		return true;
	}
	word x = 0;
	for (const char *d = s; d < (dot ? dot : q); d++)
		x = (x * (dot ? 10 : 8) + word(*d - '0')) & WORD_M;
	*v = x;
	return true;
}

// Where the reading of one level of fields stands.
struct fld {
	word wrd;     // the fields ended so far: operation, accumulator, "@", index
	word acc;     // the sum being read
	word term;    // its term being read (a product)
	bool hasterm; // term holds a syllable
	char add;     // how term joins acc: '+' or '-'
	char mop;     // how the next syllable joins term: '*', '\'' or 0
	bool zero;    // term is what a division by 0 left: a further '*' or '\'' takes it as 0
};

// The syllable v into the term by the operator before it. A division by 0 leaves the term.
static void apply(fld *f, word v)
{
	if (f->zero)
		f->term = 0;
	f->zero = f->mop == '\'' && !v;
	f->term = f->mop == '*' ? mul(f->term, v) : f->zero ? f->term : quo(f->term, v);
	f->mop = 0;
}

// The term into the sum; an operator with no syllable after it takes 0 ("2*+3" is 3).
static void endterm(fld *f)
{
	if (f->mop)
		apply(f, 0);
	if (f->hasterm)
		f->acc = (f->add == '-' ? f->acc - f->term : f->acc + f->term) & WORD_M;
	f->hasterm = false;
	f->add = '+';
	f->mop = 0;
}

// The fields up to the end, or up to ")" inside parentheses: their sum, as DDT adds them up.
static word fields(rd *r, bool inner, bool *any)
{
	fld f = {0, 0, 0, false, '+', 0, false};
	word &wrd = f.wrd, &acc = f.acc, &term = f.term;
	bool more = false,
	     ended = false; // a value typed; a field ended (the last is cut to 18 bits)
	while (r->p < r->e && r->r.st == DV_WORD) {
		char c = *r->p;
		if (c == ')' && inner)
			break;
		if (namechr(c) || c == ESC) {
			word v;
			if (!syllable(r, &v))
				break;
			if (f.mop) {
				apply(&f, v);
			} else {
				term = v;
				f.zero = false;
			}
			f.hasterm = more = true;
			continue;
		}
		r->p++;
		switch (c) {
		case '*':
		case '\'':
			// Two operators in a row: the syllable between them is 0.
			if (f.mop) {
				apply(&f, 0);
			} else if (!f.hasterm) {
				term = 0;
				f.hasterm = true;
				f.zero = false;
			}
			f.mop = c;
			break;
		case '+':
		case '-':
			endterm(&f);
			f.add = c;
			break;
		case ' ':
		case '@':
			endterm(&f);
			wrd = (wrd + acc) & WORD_M;
			ended |= acc != 0 || c == '@';
			acc = 0;
			if (c == '@')
				wrd |= IND_M, more = true;
			break;
		case ',': {
			endterm(&f);
			bool io = op(wrd) >= OP_IO;
			// The right half shifts into the accumulator (or device) field; a left
			// half, as a device name's, is added as it stands.
			word sh = rh(acc) << (io ? INST_V_DEV : INST_V_AC);
			wrd = (wrd + (acc & ~HALF_M) + sh) & WORD_M;
			acc = 0;
			ended = true;
			break;
		}
		case '(': {
			bool in = false;
			word x = fields(r, true, &in);
			if (r->r.st != DV_WORD)
				break;
			if (r->p == r->e) {
				r->r.st = DV_BAD;
				break;
			}
			r->p++; // the ")"
			wrd = (wrd + (rh(x) << HALF_V | lh(x))) & WORD_M;
			ended = more = true;
			break;
		}
		default:
			r->r.st = DV_BAD;
		}
	}
	endterm(&f);
	*any = more;
	return ended ? (wrd + rh(acc)) & WORD_M : (wrd + acc) & WORD_M;
}

ddtval ddtread(const char *s, size_t n, const ddtctx *c)
{
	rd r = {s, s + n, c, {DV_WORD, 0, 0, 0, 0, 0}};
	bool any = false;
	word v = fields(&r, false, &any);
	if (r.r.st == DV_WORD && r.p < r.e) // a ")" with no "("
		r.r.st = DV_BAD;
	if (r.r.st == DV_WORD) {
		r.r.v = v;
		if (!any)
			r.r.st = DV_NONE;
	}
	r.r.bad = size_t(r.p - s);
	return r.r;
}

bool ddtword(const char *s, const symtab *t, word *w)
{
	ddtctx c = {t, 0, 0};
	ddtval v = ddtread(s, strlen(s), &c);
	if (v.st != DV_WORD)
		return false;
	*w = v.v;
	return true;
}
