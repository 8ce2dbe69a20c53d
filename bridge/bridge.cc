// examine and deposit: the console address map and the order of register accesses.
#include "bridge/real6.h"

word examine(uint32_t a)
{
	if (a <= ADR_CORE) {
		// The address store selects the word the two half loads then read.
		st6(h2f_memif + MEMIF_ADDR, a);
		word l = ld6(h2f_memif + MEMIF_LH);
		word r = ld6(h2f_memif + MEMIF_RH);
		return l << HALF_V | r;
	}
	if (a == ADR_SW)
		return ld6(h2f_lw_sw_addr);
	return 0;
}

void deposit(uint32_t a, word w)
{
	if (a <= ADR_CORE) {
		st6(h2f_memif + MEMIF_ADDR, a);
		st6(h2f_memif + MEMIF_RH, uint32_t(w & HALF_M));
		st6(h2f_memif + MEMIF_LH, uint32_t(w >> HALF_V & HALF_M));
	} else if (a == ADR_LED) {
		st6(h2f_lw_led_addr, uint32_t(w));
	}
}
