// SimH command files of deposits: d ADDR WORD lines (ranges and lists of addresses as SimH takes
// them), comments, and go ADDR as the start; and such a file written, one deposit a word.
#include <errno.h>
#include <strings.h>

#include <algorithm>
#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "formats/fmt.h"
#include "pdp6/ddt.h"
#include "pdp6/pdp6.h"
#include "room/room.h"

constexpr int LINEMAX = 200;                      // characters of an instruction read
constexpr uint64_t DEPMAX = 8 * uint64_t(CORE_N); // words one file deposits in all (ranges counted)

// SimH's other commands, which a script of deposits does not have: one of them first still
// says the file is a script (refused at that line).
constexpr const char *others[] = {"attach", "boot", "break", "continue", "detach",
                                  "do",     "dump", "echo",  "examine",  "exit",
                                  "expect", "load", "quit",  "reset",    "restore",
                                  "save",   "send", "set",   "show",     "step"};

// The deposits of the script being read, kept from one script to the next: only what the last
// one set is cleared.
static struct {
	uint64_t seen[CORE_N / 64]; // the addresses deposited into
	uint32_t lo = HALF_M;       // the lowest of them (the last script's too)
	uint32_t hi = 0;            // the highest
	word *core; // their words, by address: mapped the first time a script deposits
} dw;

// The next field of s..e (up to a blank) into f..fe; s moves past it and the blanks after.
static void field(const unsigned char *&s, const unsigned char *e, const unsigned char *&f,
                  const unsigned char *&fe)
{
	f = s;
	while (s < e && !blank(*s))
		s++;
	fe = s;
	while (s < e && blank(*s))
		s++;
}

// Whether f..fe is a command of SimH's that has name as its full name, abbreviated to no fewer
// than min characters, in either case.
static bool is(const unsigned char *f, const unsigned char *fe, const char *name, size_t min)
{
	size_t k = size_t(fe - f);
	return k >= min && k <= strlen(name) &&
	       !strncasecmp(reinterpret_cast<const char *>(f), name, k);
}

// An octal number at s (up to e) into *v, s past it: the digits read (0: none), or -1 when it
// does not fit 36 bits.
static int octal(const unsigned char *&s, const unsigned char *e, word *v)
{
	const unsigned char *d = s;
	s = octnum(s, e, v);
	return *v > WORD_M ? -1 : int(s - d);
}

// The address field f..fe, as SimH takes it: a list of ADDR, ADDR-ADDR, ADDR:ADDR or
// ADDR/COUNT parts between commas; each part's first address and count into a[], n[] (room for
// max). How many parts, or -1 refused.
static int addrs(const reader *rd, program *p, const unsigned char *f, const unsigned char *fe,
                 uint32_t *a, uint32_t *n, int max)
{
	int k = 0;
	for (const unsigned char *s = f; s < fe;) {
		word lo, hi;
		int d = octal(s, fe, &lo);
		if (d <= 0)
			return lfail(p, rd->ln.no, "the address %.*s is not octal", int(fe - f), f);
		hi = lo;
		if (s < fe && (*s == '-' || *s == ':' || *s == '/')) {
			unsigned char c = *s++;
			if (octal(s, fe, &hi) <= 0)
				return lfail(p, rd->ln.no, "the address %.*s is not octal",
				             int(fe - f), f);
			if (c == '/') {
				if (hi == 0)
					return lfail(p, rd->ln.no, "a count of 0 in %.*s",
					             int(fe - f), f);
				hi = lo + hi - 1;
			}
		}
		if (s < fe && *s != ',')
			return lfail(p, rd->ln.no, "the address %.*s is not octal", int(fe - f), f);
		if (s < fe)
			s++; // SimH takes a comma at the end too
		if (lo > HALF_M || hi > HALF_M)
			return lfail(p, rd->ln.no, "the address %.*s is past 777777", int(fe - f),
			             f);
		if (hi < lo)
			return lfail(p, rd->ln.no, "the range %.*s ends below its start",
			             int(fe - f), f);
		if (k == max)
			return lfail(p, rd->ln.no, "more than %d parts in the address %.*s", max,
			             int(fe - f), f);
		a[k] = uint32_t(lo);
		n[k++] = uint32_t(hi - lo + 1);
	}
	return k;
}

// The words deposited, in address order, each the last deposited there, into p: a block a
// run. Ranges may deposit more words than the file has bytes, so p is given room for them.
static int words(program *p)
{
	uint32_t nb = 0, nw = 0;
	for (uint32_t x = dw.lo; x <= dw.hi; x++)
		if (dw.seen[x / 64] >> (x % 64) & 1) {
			nb += !x || !(dw.seen[(x - 1) / 64] >> ((x - 1) % 64) & 1);
			nw++;
		}
	int r = 0;
	if (progroom(p, nb > p->maxblk ? nb : p->maxblk, nw > p->maxw ? nw : p->maxw, p->maxsyw) <
	    0)
		r = fail(p, -1, "no memory for its %u words: %s", nw, strerror(errno));
	for (uint32_t x = dw.lo; x <= dw.hi && r == 0; x++) {
		if (!(dw.seen[x / 64] >> (x % 64) & 1))
			continue;
		block *l = p->blk + p->nblk - 1;
		if (p->nblk && l->a + l->n == x)
			l->n++;
		else
			p->blk[p->nblk++] = {x, 1, p->nw};
		p->w[p->nw++] = dw.core[x];
	}
	return r;
}

int dsimh(reader *rd, program *p)
{
	constexpr int PARTS = 64; // parts one address list may have
	if (dw.lo <= dw.hi)       // only what the last script set
		memset(dw.seen + dw.lo / 64, 0, (dw.hi / 64 - dw.lo / 64 + 1) * sizeof dw.seen[0]);
	dw.lo = HALF_M;
	dw.hi = 0;
	rd->ln = {rd->b, rd->n, 0, 0, 0};
	bool any = false, went = false;
	uint64_t total = 0;
	const unsigned char *s, *e;
	while (nextline(&rd->ln, 0, s, e)) {
		rd->prog = rd->ln.at;
		if (s == e || *s == ';' || *s == '#')
			continue;
		const unsigned char *c, *ce, *f, *fe;
		field(s, e, c, ce);
		bool dep = is(c, ce, "deposit", 1), go = is(c, ce, "go", 1) || is(c, ce, "run", 2);
		if (!any) {
			rd->recog = dep || go ? 2 : 0;
			for (const char *x : others)
				rd->recog = is(c, ce, x, 2) ? 2 : rd->recog;
		}
		any = true;
		if (!dep && !go)
			return lfail(p, rd->ln.no,
			             "SimH's %.*s command: only deposits (d ADDR WORD) and go ADDR "
			             "are read",
			             int(ce - c), c);
		if (went)
			return lfail(p, rd->ln.no,
			             "%.*s after the go: SimH runs it once the program stops",
			             int(ce - c), c);
		if (go) {
			field(s, e, f, fe);
			word a;
			const unsigned char *q = f;
			if (f == fe)
				return lfail(p, rd->ln.no,
				             "%.*s without an address starts where the machine "
				             "stopped: name the start",
				             int(ce - c), c);
			if (octal(q, fe, &a) <= 0 || q != fe || s != e)
				return lfail(p, rd->ln.no, "not %.*s ADDR (octal)", int(ce - c), c);
			if (a > HALF_M)
				return lfail(p, rd->ln.no, "start address past 777777");
			p->start = int64_t(a);
			went = true;
			continue;
		}
		field(s, e, f, fe);
		bool sym = fe - f == 2 && *f == '-' && (f[1] == 'm' || f[1] == 'M');
		if (sym)
			field(s, e, f, fe);
		if (f < fe && *f == '-')
			return lfail(p, rd->ln.no,
			             "the switch %.*s is not read: deposits are octal or -m",
			             int(fe - f), f);
		uint32_t a[PARTS], k[PARTS];
		int np = addrs(rd, p, f, fe, a, k, PARTS);
		if (np < 0)
			return -1;
		if (np == 0)
			return lfail(p, rd->ln.no, "not d ADDR WORD: no address");
		word w;
		const unsigned char *q = s;
		int d = octal(q, e, &w);
		if (std::find(s, e, ';') != e)
			return lfail(p, rd->ln.no, "a comment after the word, which SimH refuses");
		// An instruction, with -m or (as SimH reads one anyway) a word that begins with
		// its operation's name: read as DDT reads it.
		if (sym || (s < e && isalpha(*s))) {
			char in[LINEMAX];
			size_t len = size_t(e - s);
			if (len >= sizeof in)
				return lfail(p, rd->ln.no,
				             "the instruction is longer than %zu characters",
				             sizeof in - 1);
			memcpy(in, s, len);
			in[len] = 0;
			// Printing characters only: DDT's reader takes ESC as an altmode.
			for (size_t c = 0; c < len; c++)
				if (!isprint((unsigned char)in[c]))
					return lfail(p, rd->ln.no,
					             "not d -m ADDR INSTRUCTION: a control "
					             "character in it");
			if (!ddtword(in, nullptr, &w) || w > WORD_M)
				return lfail(p, rd->ln.no,
				             "not d -m ADDR INSTRUCTION: %s is no instruction", in);
		} else if (d < 0) {
			return lfail(p, rd->ln.no, "the word %.*s is wider than 36 bits",
			             int(e - s), s);
		} else if (d == 0 || q != e) {
			return lfail(p, rd->ln.no, "not d ADDR WORD: %.*s is not an octal word",
			             int(e - s), s);
		}
		for (int i = 0; i < np; i++) {
			if ((total += k[i]) > DEPMAX)
				return lfail(p, rd->ln.no, "more than %llo words deposited in all",
				             (unsigned long long)DEPMAX);
			if (!dw.core && !(dw.core = (word *)room(CORE_N * sizeof(word))))
				return lfail(p, rd->ln.no, "no memory for core's words: %s",
				             strerror(errno));
			dw.lo = a[i] < dw.lo ? a[i] : dw.lo;
			dw.hi = a[i] + k[i] - 1 > dw.hi ? a[i] + k[i] - 1 : dw.hi;
			for (uint32_t x = a[i]; x < a[i] + k[i]; x++) {
				dw.core[x] = w;
				dw.seen[x / 64] |= uint64_t(1) << (x % 64);
			}
		}
	}
	if (!any)
		return fail(p, -1, "no deposits and no go");
	return words(p);
}

int esimh(program *p, out *o, int64_t start)
{
	constexpr size_t LINE = 32; // room for the longest line, d 777777 777777777777
	char *q = reinterpret_cast<char *>(o->b + o->n);
	for (uint32_t b = 0; b < p->nblk; b++)
		for (uint32_t k = 0; k < p->blk[b].n; k++) {
			if (o->max - o->n < LINE)
				return full(p, o);
			*q++ = 'd';
			*q++ = ' ';
			q = numtext(q, p->blk[b].a + k, 8);
			*q++ = ' ';
			q = word12(q, p->w[p->blk[b].i + k]);
			*q++ = '\n';
			o->n = size_t(reinterpret_cast<unsigned char *>(q) - o->b);
		}
	return startline(p, o, "go", start);
}
