// A text file read a line at a time, for the decoders of octal text and SimH scripts and the
// table of NAME VALUE lines, and the refusal of the line being read.
#include <cstdarg>
#include <cstring>

#include "formats/fmt.h"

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

int lfail(program *p, uint32_t no, const char *fmt, ...)
{
	va_list ap;
	va_start(ap, fmt);
	vfail(p, no, true, fmt, ap);
	va_end(ap);
	return -1;
}
