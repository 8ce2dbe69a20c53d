// An octal number on a command line, as the loader, the dumper and the panel take one.
#pragma once

#include <cstdint>

// s as a number of the digits 0-7 within 0-max, or false.
inline bool octal(const char *s, uint32_t max, uint32_t *v)
{
	uint64_t n = 0;
	if (!*s)
		return false;
	for (; *s; s++) {
		if (*s < '0' || *s > '7')
			return false;
		n = n * 8 + uint64_t(*s - '0');
		if (n > max)
			return false;
	}
	*v = uint32_t(n);
	return true;
}
