// Octal text: one word a line as ADDR/ WORD or SimH's ADDR:<TAB>WORD, ; comments, start N;
// and the listing the dumper writes, each instruction typed in its comment.
#include <strings.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "formats/fmt.h"
#include "pdp6/pdp6.h"

static uint64_t seen[CORE_N / 64]; // the addresses the file has given a word
static uint32_t line;              // the line being read, from 1

// The refusal of the line being read.
static int lfail(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
static int lfail(const char *fmt, ...)
{
	va_list ap;
	va_start(ap, fmt);
	vfail(line, true, fmt, ap);
	va_end(ap);
	return -1;
}

// The refusal of a line that is no word, stopped at s.
static int malformed(const unsigned char *s, const unsigned char *e)
{
	if (s < e && (*s == '8' || *s == '9'))
		return lfail("%c is not an octal digit", *s);
	return lfail("not ADDR/ WORD, ADDR:<TAB>WORD or start N (octal numbers)");
}

static bool blank(unsigned char c) { return c == ' ' || c == '\t'; }

// An octal number at s (up to e), its value in *v, or -1 with *v past WORD_M when it has more
// than 36 bits; the number of digits.
static int octal(const unsigned char *&s, const unsigned char *e, word *v)
{
	int k = 0;
	*v = 0;
	for (; s < e && *s >= '0' && *s <= '7'; s++, k++)
		*v = *v > WORD_M ? *v : *v << 3 | word(*s - '0');
	return k;
}

int dtext(const unsigned char *p, size_t n)
{
	memset(seen, 0, sizeof seen);
	line = 0;
	bool any = false;
	for (size_t pos = 0; pos < n;) {
		const unsigned char *s = p + pos, *e = static_cast<const unsigned char *>(
		                                          memchr(s, '\n', n - pos));
		e = e ? e : p + n;
		fprog = pos;
		pos = size_t(e - p) + 1;
		line++;
		if (const void *c = memchr(s, ';', size_t(e - s)))
			e = static_cast<const unsigned char *>(c);
		while (s < e && blank(*s))
			s++;
		while (e > s && (blank(e[-1]) || e[-1] == '\r'))
			e--;
		if (s == e)
			continue;
		bool word5 =
		        e - s >= 5 && !strncasecmp(reinterpret_cast<const char *>(s), "start", 5);
		bool st = word5 && e - s > 5 && blank(s[5]);
		if (!any)
			frecog = word5 || (*s >= '0' && *s <= '7') ? 2 : 0;
		any = true;
		word a, w;
		if (st) {
			for (s += 5; s < e && blank(*s); s++)
				;
			if (!octal(s, e, &a) || s != e)
				return lfail("not start N (N octal)");
			if (a > HALF_M)
				return lfail("start address past 777777");
			if (fstart != NOSTART)
				return lfail("a second start line");
			fstart = int64_t(a);
			continue;
		}
		if (!octal(s, e, &a) || s == e || (*s != '/' && *s != ':'))
			return malformed(s, e);
		for (s++; s < e && blank(*s); s++)
			;
		if (!octal(s, e, &w) || s != e)
			return malformed(s, e);
		if (a > HALF_M)
			return lfail("address past 777777");
		if (w > WORD_M)
			return lfail("word past 36 bits");
		if (seen[a / 64] >> (a % 64) & 1)
			return lfail("a second word for %o", unsigned(a));
		seen[a / 64] |= uint64_t(1) << (a % 64);
		if (nblk && blk[nblk - 1].a + blk[nblk - 1].n == a)
			blk[nblk - 1].n++;
		else if (addblk(uint32_t(a), 1, 0) < 0)
			return -1;
		fw[nfw++] = w;
	}
	if (nblk == 0 && fstart == NOSTART)
		return fail(-1, "no words and no start line");
	return 0;
}

// Append v in octal, in at least d digits.
static char *oct(char *q, word v, int d)
{
	char b[12];
	int k = 0;
	do {
		b[k++] = char('0' + (v & 07));
		v >>= 3;
	} while (v || k < d);
	while (k)
		*q++ = b[--k];
	return q;
}

int etext(int64_t start)
{
	constexpr size_t LINE = 160; // room for the longest line
	for (uint32_t b = 0; b < nblk; b++)
		for (uint32_t k = 0; k < blk[b].n; k++) {
			if (MAXFILE - nob < LINE)
				return full();
			word w = fw[blk[b].i + k];
			char *q = reinterpret_cast<char *>(ob + nob);
			q = oct(q, blk[b].a + k, 1);
			*q++ = '/';
			*q++ = ' ';
			q = oct(q, w, 12);
			// Operation 0 types as the number itself: no comment then.
			if (op(w)) {
				memcpy(q, " ; ", 3);
				q += 3;
				for (const char *d = disasm(w); *d;)
					*q++ = *d++;
			}
			*q++ = '\n';
			nob = size_t(reinterpret_cast<unsigned char *>(q) - ob);
		}
	if (start != NOSTART) {
		if (start > int64_t(HALF_M))
			return fail(-1, "start address %llo past 777777", (long long)start);
		if (MAXFILE - nob < LINE)
			return full();
		char *q = reinterpret_cast<char *>(ob + nob);
		memcpy(q, "start ", 6);
		q = oct(q + 6, word(start), 1);
		*q++ = '\n';
		nob = size_t(reinterpret_cast<unsigned char *>(q) - ob);
	}
	return 0;
}
