// An octal number on a command line, as the loader, the dumper and the panel take one.
#pragma once

#include <cstdint>
#include <cstring>

#include "pdp6/pdp6.h"

// s as a number of the digits 0-7 within 0-max, or false.
inline bool octal(const char *s, uint32_t max, uint32_t *v)
{
	const char *e = s + strlen(s);
	word n;
	if (s == e || octnum(s, e, &n) != e || n > max)
		return false;
	*v = uint32_t(n);
	return true;
}
