// Waiting for the machine while another program holds it: said once after about a second, the
// keys typed meanwhile kept, and Ctrl-Z leaves.
#include <stdio.h>
#include <stdlib.h>

#include "console/console.h"

// The machine held for one examine or deposit. The terminal's raw mode reads Ctrl-Z as a key,
// so while another program holds the machine the wait looks at the keys between attempts: Ctrl-Z
// ends the console there (the command never reaches the machine), any other key waits its turn.
void holdm(console *c)
{
	long long t0 = mstime();
	bool said = false;
	while (!tryhold6(0)) {
		if (!said && mstime() - t0 >= 1000) {
			tyoflush();
			if (midline)
				typestr("\r\n");
			typestr(held6());
			typestr(" (Ctrl-Z leaves)\r\n");
			tyoflush();
			said = true;
		}
		if (!keep(c, 5))
			continue;
		unsigned char ch = c->k.ahead[c->k.nahead - 1];
		if (ch == CTRL_Z && ch != c->k.erasec && ch != c->k.killc)
			leave();
	}
}

bool gone(const console *c)
{
	const char *why = lost6();
	if (!why)
		return false;
	if (midline)
		breakline(c);
	typestr(why);
	typestr(" (Ctrl-Z leaves)");
	breakline(c);
	return true;
}

bool fetch(console *c, uint32_t a, word *w)
{
	holdm(c);
	*w = examine(a);
	release6();
	return !gone(c);
}

bool store(console *c, uint32_t a, word w)
{
	holdm(c);
	deposit(a, w);
	release6();
	return !gone(c);
}

void leave()
{
	tyoflush();
	reset();
	putchar('\n');
	exit(deinit6() ? 0 : 1);
}
