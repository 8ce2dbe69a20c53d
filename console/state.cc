// The console's state as it starts: the examination, the argument line and the keyboard empty,
// DDT's modes, mask and limits as at start.
#include <string.h>

#include "console/console.h"

void coninit(console *c, symtab *syms, bool ddt)
{
	memset(c, 0, sizeof *c);
	c->l.bufstart = c->l.buf;
	c->syms = syms;
	c->ddt = ddt;
	ddtinit(c);
}
