// Opening and closing locations: the examination state and the deposit.
#include "console/console.h"
#include "pdp6/pdp6.h"

int base = 8;    // radix of numbers typed and read
int curmode = 2; // locations open as instructions

int opened;    // a location is open
uint32_t addr; // where the next open reads
uint32_t dot;  // the current location
word q;        // the word last read

void aopen(int mode)
{
	opened = 1;
	q = examine(addr);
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
		deposit(addr, v);
	addr = uint32_t(v) & ADR_M;
	opened = 0;
	return 1;
}

void propen(uint32_t a)
{
	typeout(curmode, a);
	tyo('/');
}
