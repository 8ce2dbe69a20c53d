// Symbol tables read from files: the ITS, flat and DEC layouts of their entries, and which
// file holds which.
#include "formats/symread.h"

#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "formats/fmt.h"
#include "pdp6/pdp6.h"

constexpr word JBSYM = 0116; // a SAV file's pointer to its table

// The table being read, as it is taken apart.
static struct {
	word w[BLKMAX];        // a SAV file's table, copied out of its blocks
	bool in[BLKMAX];       // which of its words the blocks hold
	uint32_t line[SYMMAX]; // a text table's symbols: the line each is on
	uint32_t name[SYMMAX]; // where its name begins in the text
	uint8_t len[SYMMAX];   // the name's length, up to 255
} sc;

static int why(symtab *t, const char *fmt, ...) __attribute__((format(printf, 2, 3)));
static int why(symtab *t, const char *fmt, ...)
{
	va_list ap;
	va_start(ap, fmt);
	vsnprintf(t->why, sizeof t->why, fmt, ap);
	va_end(ap);
	t->n = t->ng = t->nval = t->nname = 0;
	return -1;
}

// The flag code, 00-74: bits 35-30 read as a number (the code bits, two zeros below them).
static int code(word w) { return int(w >> R50_V_CODE & R50_M_CODE) << 2; }

// The entry at w[i], w[i+1] added to t.
static int entry(symtab *t, const word *w, size_t i)
{
	char nm[8];
	if (!unsquoze(w[i], nm))
		return why(t, "entry %zo: %s is not a squoze name", i / 2, halves(w[i]));
	if (!symadd(t, nm, code(w[i]), w[i + 1]))
		return why(t, "more than %u symbols", SYMMAX);
	return 0;
}

// A name entry at w[i] (flag code 0, a name in squoze).
static bool named(const word *w, size_t i) { return code(w[i]) == 0 && (w[i] & R50_M_NAME) != 0; }

// A table read whole: sorted, or refused when it names programs and not one symbol (nothing to
// look up, and a dump would carry its empty groups).
static int done(symtab *t)
{
	if (t->n == 0)
		return why(t, "no symbols in the table");
	symsort(t);
	return 0;
}

// A table without headers, as the PDP-6 DDT keeps its own: a name entry starts the program
// whose symbols follow it, and its value means nothing (an older MIDAS writes 1,,0, DDT 0).
static int symflat(symtab *t, const word *w, size_t n)
{
	symclear(t);
	for (size_t i = 0; i < n; i += 2) {
		char nm[8];
		if (code(w[i]) != 0) {
			if (entry(t, w, i) < 0)
				return -1;
		} else if (!unsquoze(w[i], nm)) {
			return why(t, "entry %zo: %s is not a squoze name", i / 2, halves(w[i]));
		} else if (!symgroup(t, nm, 1)) {
			return why(t, "more than %u groups", GRPMAX);
		}
	}
	return done(t);
}

int symits(symtab *t, const word *w, size_t n)
{
	symclear(t);
	if (n == 0)
		return why(t, "no symbols in the table");
	if (n % 2)
		return why(t, "the last entry is cut short (%zo words)", n);
	// Headers when the first entry is a name with a negative value, -len,,level; a first
	// symbol, or a name of value 1,,0 or 0, opens a flat table.
	if (code(w[0]) != 0 || !(w[1] & SIGN_M))
		return symflat(t, w, n);
	for (size_t i = 0; i < n;) {
		char nm[8];
		// A header: the name, then -len,,level with len counting its own 2 words.
		word h = w[i + 1];
		size_t len = 01000000 - lh(h);
		if (code(w[i]) != 0 || !(h & SIGN_M) || len < 2 || len % 2 || len > n - i)
			return why(t, "entry %zo: %s %s is no group header that fits the table",
			           i / 2, halves(w[i]), halves(h));
		if (!unsquoze(w[i], nm))
			return why(t, "entry %zo: %s is not a squoze name", i / 2, halves(w[i]));
		if (!symgroup(t, nm, uint32_t(rh(h))))
			return why(t, "more than %u groups", GRPMAX);
		for (size_t e = i + len, k = i + 2; k < e; k += 2)
			if (entry(t, w, k) < 0)
				return -1;
		i += len;
	}
	return done(t);
}

int symdec(symtab *t, const word *w, size_t n)
{
	symclear(t);
	if (n % 2)
		return why(t, "the last entry is cut short (%zo words)", n);
	// The groups are the programs, each named by the entry that ends it; a block name (code
	// 14) stays an entry of its program, which lookups pass over; LINK's null entries go.
	size_t from = 0;
	for (size_t i = 0; i <= n; i += 2) {
		bool last = i == n;
		if (!last && !named(w, i))
			continue;
		char nm[8] = "";
		if (!last && !unsquoze(w[i], nm))
			return why(t, "entry %zo: %s is not a squoze name", i / 2, halves(w[i]));
		bool any = false;
		for (size_t k = from; k < i && !any; k += 2)
			any = (w[k] & R50_M_NAME) != 0;
		if ((!last || any) && !symgroup(t, nm, 0))
			return why(t, "more than %u groups", GRPMAX);
		for (size_t k = from; k < i; k += 2)
			if ((w[k] & R50_M_NAME) != 0 && entry(t, w, k) < 0)
				return -1;
		from = i + 2;
	}
	return done(t);
}

// The table of a SAV file, through the -n,,a its word 116 holds, from the blocks decode left.
static int symsav(symtab *t, const program *pr)
{
	const block *blk = pr->blk;
	const word *fw = pr->w;
	uint32_t nblk = pr->nblk;
	word p = 0;
	bool have = false;
	for (uint32_t b = 0; b < nblk; b++)
		if (blk[b].a <= JBSYM && JBSYM < blk[b].a + blk[b].n) {
			p = fw[blk[b].i + JBSYM - blk[b].a];
			have = true;
		}
	if (!have || p == 0)
		return why(t, "no symbol table (word 116 holds none)");
	uint32_t c = count(p), a = uint32_t(rh(p));
	if (!(p & SIGN_M) || uint64_t(a) + c > CORE_N)
		return why(t, "word 116 holds %s, no pointer to a table in core", halves(p));
	memset(sc.in, 0, c * sizeof sc.in[0]);
	for (uint32_t b = 0; b < nblk; b++) // a later block over a word wins, as it loads
		for (uint32_t k = 0; k < blk[b].n; k++) {
			uint32_t x = blk[b].a + k;
			if (x >= a && x - a < c) {
				sc.w[x - a] = fw[blk[b].i + k];
				sc.in[x - a] = true;
			}
		}
	for (uint32_t k = 0; k < c; k++)
		if (!sc.in[k])
			return why(t, "the table %s points to leaves the saved core at %o",
			           halves(p), a + k);
	// DEC's order ends with the last program's name; a table that opens with a name instead
	// and ends with a symbol is in the PDP-6 DDT's order, each name before its symbols.
	if (c >= 2 && c % 2 == 0 && named(sc.w, 0) && !named(sc.w, c - 2))
		return symflat(t, sc.w, c);
	return symdec(t, sc.w, c);
}

static bool sqchar(int c) { return isalnum(c) || c == '.' || c == '$' || c == '%'; }

// A text table that names one symbol twice, or two whose first six characters are one name:
// typed back, a name would mean another line's value. The first line that repeats an earlier
// one is told. Run on the sorted table (its names in order, then in table order).
static int symtwice(symtab *t, const unsigned char *p)
{
	uint32_t i = SYMMAX, j = 0; // the entry that repeats (SYMMAX: none), the one it repeats
	for (uint32_t k = 1, first = t->byname[0]; k < t->nname; k++) {
		uint32_t x = t->byname[k];
		if (strcmp(t->e[x].name, t->e[t->byname[k - 1]].name)) {
			first = x;
		} else if (i == SYMMAX || sc.line[x] < sc.line[i]) {
			i = x;
			j = first;
		}
	}
	if (i == SYMMAX)
		return 0;
	const char *a = reinterpret_cast<const char *>(p + sc.name[i]),
	           *b = reinterpret_cast<const char *>(p + sc.name[j]);
	if (sc.len[i] == sc.len[j] && !strncasecmp(a, b, sc.len[i]))
		return why(t, "line %u: %.*s again (line %u has it)", sc.line[i], int(sc.len[i]), a,
		           sc.line[j]);
	return why(t, "line %u: %.*s is %.*s of line %u: six characters of a name count",
	           sc.line[i], int(sc.len[i]), a, int(sc.len[j]), b, sc.line[j]);
}

// Text: NAME VALUE a line, ; comments. -1 with t->why; *like says how much the file looked like
// NAME VALUE: 2 when its first line that holds anything is a name and a blank (so the text's own
// reason is the one to give), 1 when that line begins with a name (the reason, unless the file
// is a program file), 0 not at all.
static int symtext(symtab *t, const unsigned char *p, size_t n, int *like)
{
	symclear(t);
	*like = 0;
	bool first = true;
	lines ln = {p, n, 0, 0, 0};
	const unsigned char *s, *e;
	while (nextline(&ln, ';', s, e)) {
		uint32_t line = ln.no;
		if (s == e)
			continue;
		const unsigned char *nm = s;
		bool letter = false;
		for (; s < e && sqchar(*s); s++)
			letter |= isalpha(*s) != 0;
		size_t nl = size_t(s - nm);
		bool sep = s < e && (*s == ' ' || *s == '\t');
		if (first && letter && !(nl == 5 && !strncasecmp((const char *)nm, "start", 5)))
			*like = sep ? 2 : 1;
		first = false;
		if (s < e && !sep)
			return why(t,
			           "line %u: \"%c\" in a name (a line is NAME VALUE: a name of "
			           "letters, digits, . $ %%, then an octal value)",
			           line, *s);
		if (!letter)
			return why(
			        t,
			        "line %u: the name has no letter (a line is NAME VALUE: a name of "
			        "letters, digits, . $ %%, then an octal value)",
			        line);
		if (!sep)
			return why(t, "line %u: %.*s has no value (a line is NAME VALUE)", line,
			           int(nl < 40 ? nl : 40), (const char *)nm);
		while (s < e && (*s == ' ' || *s == '\t'))
			s++;
		word v;
		const unsigned char *d = s;
		s = octnum(s, e, &v);
		int nd = int(s - d);
		if (nd && nd <= 12 && v <= WORD_M && s < e && (*s == ' ' || *s == '\t')) {
			while (s < e && (*s == ' ' || *s == '\t'))
				s++;
			return why(t, "line %u: \"%.*s\" after the value (a line is NAME VALUE)",
			           line, int(e - s < 40 ? e - s : 40), (const char *)s);
		}
		if (!nd || s != e || nd > 12 || v > WORD_M)
			return why(t, "line %u: the value is not an octal number of 36 bits", line);
		char b[SYMLEN + 1];
		upname(b, reinterpret_cast<const char *>(nm), nl < SYMLEN ? nl : SYMLEN);
		if (!symadd(t, b, SY_GBL, v))
			return why(t, "line %u: more than %u symbols", line, SYMMAX);
		sc.line[t->n - 1] = line;
		sc.name[t->n - 1] = uint32_t(nm - p);
		sc.len[t->n - 1] = uint8_t(nl < 0377 ? nl : 0377);
	}
	if (t->n == 0)
		return why(t, "no symbols in the file");
	symsort(t);
	return symtwice(t, p);
}

// The blank-separated fields of s..e, up to max, into f (their starts) and l (their lengths):
// how many there are, max + 1 when more.
static int fields(const unsigned char *s, const unsigned char *e, const unsigned char **f,
                  size_t *l, int max)
{
	int k = 0;
	for (;;) {
		while (s < e && blank(*s))
			s++;
		if (s == e)
			return k;
		if (k == max)
			return max + 1;
		f[k] = s;
		while (s < e && !blank(*s))
			s++;
		l[k] = size_t(s - f[k]);
		k++;
	}
}

// Whether the n bytes at f are an octal number of at most d digits, its value in *v.
static bool octfield(const unsigned char *f, size_t n, size_t d, word *v)
{
	return n && n <= d && octnum(f, f + n, v) == f + n;
}

// Whether the n bytes at f are a name of squoze's characters with a letter, up to six, upper
// case into b.
static bool namefield(const unsigned char *f, size_t n, char *b)
{
	bool letter = false;
	for (size_t k = 0; k < n; k++) {
		if (!sqchar(f[k]))
			return false;
		letter |= isalpha(f[k]) != 0;
	}
	if (!letter || n > SYMLEN)
		return false;
	upname(b, reinterpret_cast<const char *>(f), n);
	return true;
}

// Whether the fields are one of the listing's block lines, "LOW-HIGH N words".
static bool blockline(int nf, const unsigned char **f, const size_t *l)
{
	const unsigned char *d = nf == 3 ? (const unsigned char *)memchr(f[0], '-', l[0]) : nullptr;
	word v;
	return d && octfield(f[0], size_t(d - f[0]), 6, &v) &&
	       octfield(d + 1, l[0] - size_t(d - f[0]) - 1, 6, &v) &&
	       ((l[2] == 5 && !memcmp(f[2], "words", 5)) ||
	        (l[2] == 4 && !memcmp(f[2], "word", 4)));
}

// The listing con6-load -n prints (symlist's lines): its block lines and lines of comment (";"
// first, as a table cut out for another tool begins), passed over; "group NAME
// LEVEL" before each program's or block's symbols; "NAME CODE VALUE" a symbol, the flag code in
// two octal digits, the value in twelve; and the summary line last, whose count of symbols
// must be the listing's. 1 when the file is no listing (its first line none of these), else 0
// or -1 with t->why.
static int symlisting(symtab *t, const unsigned char *p, size_t n)
{
	symclear(t);
	lines ln = {p, n, 0, 0, 0};
	const unsigned char *s, *e, *f[4];
	size_t l[4];
	bool first = true, summed = false;
	while (nextline(&ln, 0, s, e)) {
		int nf = fields(s, e, f, l, 3);
		if (nf == 0 || *s == ';')
			continue;
		if (summed)
			return why(t,
			           "line %u: a line after the summary (a listing of con6-load -n)",
			           ln.no);
		char nm[SYMLEN + 1];
		word c, v;
		bool grp = nf == 3 && l[0] == 5 && !memcmp(f[0], "group", 5);
		bool sym = !grp && nf == 3 && l[1] == 2 && octfield(f[1], 2, 2, &c);
		if (first && !grp && !sym && !blockline(nf, f, l))
			return 1;
		first = false;
		if (blockline(nf, f, l))
			continue;
		if (grp) {
			if (!namefield(f[1], l[1], nm) || !octfield(f[2], l[2], 11, &v) ||
			    v > 0777777)
				return why(
				        t,
				        "line %u: not a group line (group NAME LEVEL, a name of up "
				        "to six characters and an octal level)",
				        ln.no);
			if (!symgroup(t, nm, uint32_t(v)))
				return why(t, "line %u: more than %u groups", ln.no, GRPMAX);
			continue;
		}
		if (sym) {
			if (!namefield(f[0], l[0], nm) || (c & 3) || l[2] != 12 ||
			    !octfield(f[2], 12, 12, &v))
				return why(
				        t,
				        "line %u: not a symbol line (NAME CODE VALUE, a name of up "
				        "to six characters, a flag code 00-74 and twelve octal "
				        "digits)",
				        ln.no);
			if (!symadd(t, nm, int(c), v))
				return why(t, "line %u: more than %u symbols", ln.no, SYMMAX);
			continue;
		}
		// The summary: "FILE: FORMAT, ..., K symbols", the count at its end.
		const unsigned char *k = e;
		while (k > s && blank(k[-1]))
			k--;
		char want[24];
		int wn = snprintf(want, sizeof want, ", %u symbol%s", t->n, t->n == 1 ? "" : "s");
		if (k - s < wn || memcmp(k - wn, want, size_t(wn)))
			return why(t,
			           "line %u: neither a symbol, a group nor the summary with %u "
			           "symbol%s (a listing of con6-load -n)",
			           ln.no, t->n, t->n == 1 ? "" : "s");
		summed = true;
	}
	if (t->n == 0)
		return why(t, "no symbols in the file");
	symsort(t);
	return 0;
}

// Whether the n bytes at p are all text: printable ASCII, blanks and line ends.
static bool plain(const unsigned char *p, size_t n)
{
	for (size_t k = 0; k < n; k++)
		if ((p[k] < 040 && p[k] != '\t' && p[k] != '\n' && p[k] != '\r' && p[k] != '\f') ||
		    p[k] >= DEL)
			return false;
	return true;
}

int symread(symtab *t, program *pr, const unsigned char *p, size_t n)
{
	int like, r = symlisting(t, p, n);
	if (r <= 0)
		return r;
	if (symtext(t, p, n, &like) == 0)
		return 0;
	if (like == 2)
		return -1;
	char text[sizeof t->why]; // the text's reason, should no program format fit either
	memcpy(text, t->why, sizeof text);
	if (decode(pr, p, n, F_AUTO, P_AUTO, nullptr) < 0) {
		if (like == 1 && plain(p, n))
			return why(t, "%s", text);
		if (pr->errat < 0) { // without the loader's hint " (-f ...)": -y has no such option
			const char *h = strstr(pr->err, " (-");
			int k = h ? int(h - pr->err) : int(strlen(pr->err));
			return why(t, "%.*s", k, pr->err);
		}
		return why(t, "%s %lld: %s", pr->errline ? "line" : "byte", (long long)pr->errat,
		           pr->err);
	}
	return symcore(t, pr);
}

int symcore(symtab *t, const program *pr)
{
	if (pr->fmt == F_SAV)
		return symsav(t, pr);
	if (pr->fmt != F_SBLK)
		return why(t, "no symbol table: the file is %s", fmtname(pr));
	if (pr->nsyw == 0)
		return why(t, "no symbol table after the start word");
	return symits(t, pr->syw, pr->nsyw);
}
