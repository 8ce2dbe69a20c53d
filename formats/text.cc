// Octal text: one word a line as ADDR/ WORD or SimH's ADDR:<TAB>WORD, ; comments, start N;
// and the listing the dumper writes, each instruction typed in its comment (with a program's
// names, each named location too).
#include <strings.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "formats/fmt.h"
#include "pdp6/pdp6.h"
#include "pdp6/symtab.h"

static uint64_t seen[CORE_N / 64]; // the addresses the file has given a word

// The refusal of a line that is no word, stopped at s.
static int malformed(const reader *rd, program *p, const unsigned char *s, const unsigned char *e)
{
	if (s < e && (*s == '8' || *s == '9'))
		return lfail(p, rd->ln.no, "%c is not an octal digit", *s);
	return lfail(p, rd->ln.no, "not ADDR/ WORD, ADDR:<TAB>WORD or start N (octal numbers)");
}

// An octal number at s (up to e), its value in *v, or -1 with *v past WORD_M when it has more
// than 36 bits; the number of digits.
static int octal(const unsigned char *&s, const unsigned char *e, word *v)
{
	const unsigned char *d = s;
	s = octnum(s, e, v);
	return int(s - d);
}

int dtext(reader *rd, program *p)
{
	memset(seen, 0, sizeof seen);
	rd->ln = {rd->b, rd->n, 0, 0, 0};
	bool any = false;
	const unsigned char *s, *e;
	while (nextline(&rd->ln, ';', s, e)) {
		rd->prog = rd->ln.at;
		if (s == e)
			continue;
		bool word5 =
		        e - s >= 5 && !strncasecmp(reinterpret_cast<const char *>(s), "start", 5);
		bool st = word5 && e - s > 5 && blank(s[5]);
		if (!any)
			rd->recog = word5 || (*s >= '0' && *s <= '7') ? 2 : 0;
		any = true;
		word a, w;
		if (st) {
			for (s += 5; s < e && blank(*s); s++)
				;
			if (!octal(s, e, &a) || s != e)
				return lfail(p, rd->ln.no, "not start N (N octal)");
			if (a > HALF_M)
				return lfail(p, rd->ln.no, "start address past 777777");
			if (p->start != NOSTART)
				return lfail(p, rd->ln.no, "a second start line");
			p->start = int64_t(a);
			continue;
		}
		if (!octal(s, e, &a) || s == e || (*s != '/' && *s != ':'))
			return malformed(rd, p, s, e);
		for (s++; s < e && blank(*s); s++)
			;
		if (!octal(s, e, &w) || s != e)
			return malformed(rd, p, s, e);
		if (a > HALF_M)
			return lfail(p, rd->ln.no, "address past 777777");
		if (w > WORD_M)
			return lfail(p, rd->ln.no, "word past 36 bits");
		if (seen[a / 64] >> (a % 64) & 1)
			return lfail(p, rd->ln.no, "a second word for %o", unsigned(a));
		seen[a / 64] |= uint64_t(1) << (a % 64);
		block *l = p->blk + p->nblk - 1;
		if (p->nblk && l->a + l->n == a)
			l->n++;
		else if (addblk(p, uint32_t(a), 1, 0) < 0)
			return -1;
		p->w[p->nw++] = w;
	}
	if (p->nblk == 0 && p->start == NOSTART)
		return fail(p, -1, "no words and no start line");
	return 0;
}

int etext(program *p, out *o, int64_t start, const symtab *t)
{
	constexpr size_t LINE = 160; // room for the longest line (a name and an instruction)
	char *q = reinterpret_cast<char *>(o->b + o->n);
	for (uint32_t b = 0; b < p->nblk; b++)
		for (uint32_t k = 0; k < p->blk[b].n; k++) {
			if (o->max - o->n < LINE)
				return full(p, o);
			word w = p->w[p->blk[b].i + k];
			q = numtext(q, p->blk[b].a + k, 8);
			*q++ = '/';
			*q++ = ' ';
			q = word12(q, w);
			// Operation 0 types as the number itself: no instruction then. A location
			// that a symbol names exactly begins the comment with that name.
			const char *nm = t ? symval(t, p->blk[b].a + k) : nullptr;
			if (op(w) || nm) {
				memcpy(q, " ; ", 3);
				q += 3;
			}
			if (nm) {
				q = stpcpy(q, nm);
				*q++ = ':';
			}
			if (op(w)) {
				if (nm)
					*q++ = ' ';
				for (const char *d = disasm(w, t); *d;)
					*q++ = *d++;
			}
			*q++ = '\n';
			o->n = size_t(reinterpret_cast<unsigned char *>(q) - o->b);
		}
	return startline(p, o, "start", start);
}
