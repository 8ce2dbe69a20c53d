// Opening and closing locations: the examine, the typeout and the deposit.
#include "console/console.h"

void aopen(int mode)
{
	opened = 1;
	q = fetch(addr);
	typestr("   ");
	if (mode) {
		typeout(mode, q);
		typestr("   ");
	}
}

int aclose(int flag)
{
	word v = parse();
	if (v == PBAD) {
		opened = 0;
		return 0;
	}
	if (v == PNONE)
		v = q;
	else if (opened && flag)
		store(addr, v);
	addr = uint32_t(v) & ADR_M;
	opened = 0;
	return 1;
}

// The location before "/" as NAME or NAME+k where the symbols name it, else as a number.
void propen(uint32_t a)
{
	if (const char *s = symloc(syms, a))
		typestr(s);
	else
		typeout(curmode, a);
	tyo('/');
}
