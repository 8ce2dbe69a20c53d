// Opening and closing locations: the examine, the typeout and the deposit.
#include "console/console.h"

void aopen(int mode)
{
	word w;
	con.opened = 0;
	if (!fetch(con.addr, &w))
		return; // no word read, none typed, nothing open
	con.opened = 1;
	con.q = w;
	typestr("   ");
	if (mode) {
		typeout(mode, con.q);
		typestr("   ");
	}
}

int aclose(int flag)
{
	word v = parse();
	if (v == PBAD) {
		con.opened = 0;
		return 0;
	}
	if (v == PNONE)
		v = con.q;
	else if (con.opened && flag && !store(con.addr, v)) {
		con.opened = 0; // the machine is gone: the command ends
		return 0;
	}
	con.addr = uint32_t(v) & ADR_M;
	con.opened = 0;
	return 1;
}

// The location before "/" as NAME or NAME+k where the symbols name it, else as a number.
void propen(uint32_t a)
{
	if (const char *s = symloc(con.syms, a))
		typestr(s);
	else
		typeout(MODE_INST, a);
	tyo('/');
}
