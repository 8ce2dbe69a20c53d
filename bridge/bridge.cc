// examine and deposit: the console address map, the order of register accesses and the machine's
// lock.
#include "bridge/real6.h"

#include <signal.h>

// hold6 calls not yet released: locked at the first, unlocked at the last. A SIGBUS handler
// reads it.
static volatile sig_atomic_t held;

void hold6()
{
	held = held + 1;
	if (held == 1)
		lock6();
}

void release6()
{
	if (held == 1)
		unlock6();
	held = held - 1;
}

bool busy6() { return held != 0; }

word examine(uint32_t a)
{
	hold6();
	word w = 0;
	if (a <= ADR_CORE) {
		// The address store selects the word the two half loads then read.
		st6(h2f_memif + MEMIF_ADDR, a);
		word l = ld6(h2f_memif + MEMIF_LH);
		word r = ld6(h2f_memif + MEMIF_RH);
		w = l << HALF_V | r;
	} else if (a == ADR_SW) {
		w = ld6(h2f_lw_sw_addr);
	}
	release6();
	return w;
}

void deposit(uint32_t a, word w)
{
	hold6();
	if (a <= ADR_CORE) {
		st6(h2f_memif + MEMIF_ADDR, a);
		st6(h2f_memif + MEMIF_RH, uint32_t(w & HALF_M));
		st6(h2f_memif + MEMIF_LH, uint32_t(w >> HALF_V & HALF_M));
	} else if (a == ADR_LED) {
		st6(h2f_lw_led_addr, uint32_t(w));
	}
	release6();
}
