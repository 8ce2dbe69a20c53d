// A text file a line at a time: read, for the decoders of octal text and SimH scripts and the
// table of NAME VALUE lines, with the refusal of the line being read; and written, a word and
// the start line of octal text and of a script.
#include <cstdarg>
#include <cstring>

#include "formats/fmt.h"
#include "pdp6/pdp6.h"

bool nextline(lines *l, char cmt, const unsigned char *&s, const unsigned char *&e)
{
	if (l->pos >= l->n)
		return false;
	s = l->b + l->pos;
	e = static_cast<const unsigned char *>(memchr(s, '\n', l->n - l->pos));
	e = e ? e : l->b + l->n;
	l->at = l->pos;
	l->pos = size_t(e - l->b) + 1;
	l->no++;
	if (const void *c = cmt ? memchr(s, cmt, size_t(e - s)) : nullptr)
		e = static_cast<const unsigned char *>(c);
	while (s < e && blank(*s))
		s++;
	while (e > s && (blank(e[-1]) || e[-1] == '\r'))
		e--;
	return true;
}

char *word12(char *q, word w)
{
	for (int i = 11; i >= 0; i--)
		*q++ = char('0' + (w >> (3 * i) & 07));
	return q;
}

int startline(program *p, out *o, const char *kw, int64_t start)
{
	constexpr size_t LINE = 16; // room for the line: start 777777
	if (start == NOSTART)
		return 0;
	if (o->max - o->n < LINE)
		return full(p, o);
	char *q = stpcpy(reinterpret_cast<char *>(o->b + o->n), kw);
	*q++ = ' ';
	q = numtext(q, word(start), 8);
	*q++ = '\n';
	o->n = size_t(reinterpret_cast<unsigned char *>(q) - o->b);
	return 0;
}

int lfail(program *p, uint32_t no, const char *fmt, ...)
{
	va_list ap;
	va_start(ap, fmt);
	vfail(p, no, true, fmt, ap);
	va_end(ap);
	return -1;
}
