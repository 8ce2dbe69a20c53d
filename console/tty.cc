// The terminal as the console uses it: the one-key reader and the output primitives.
#include <errno.h>
#include <unistd.h>

#include "console/console.h"
#include "pdp6/pdp6.h"

int tyi()
{
	if (int k = early(); k >= 0)
		return k;
	unsigned char c;
	for (;;) {
		ssize_t n = read(0, &c, 1);
		if (n == 1)
			return c;
		if (n < 0 && errno == EINTR)
			continue;
		return -1; // end of file or a dead terminal: never a stale key
	}
}

void tyo(int c)
{
	unsigned char b = (unsigned char)c;
	if (b == ESC)
		b = '$';
	(void)!write(1, &b, 1);
	if (b == '\n')
		(void)!write(1, "\r", 1);
	con.midline = b != '\n' && b != '\r';
}

void typestr(const char *s)
{
	while (*s)
		tyo((unsigned char)*s++);
}

void tyob(int c)
{
	unsigned char b = (unsigned char)c;
	(void)!write(1, &b, 1);
	con.midline = b != '\n' && b != '\r';
}
