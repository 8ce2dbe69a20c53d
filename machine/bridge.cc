// examine and deposit: the console address map, the order of register accesses and the machine's
// lock.
#include "machine/machine.h"

#include <signal.h>
#include <time.h>

// hold6 calls not yet released: locked at the first, unlocked at the last. A SIGBUS handler
// reads it.
static volatile sig_atomic_t held;

void hold6()
{
	held = held + 1;
	if (held == 1)
		lock6();
}

bool tryhold6(int ms)
{
	struct timespec pause = {0, 5000000}; // between attempts: 5 ms
	for (int t = 0; !held && !trylock6(); t += 5) {
		if (t >= ms)
			return false;
		nanosleep(&pause, nullptr);
	}
	held = held + 1;
	return true;
}

void release6()
{
	if (held == 1)
		unlock6();
	held = held - 1;
}

bool busy6() { return held != 0; }

bool fault6(const void *a) { return busy6() || ours6(a); }

// A caller that holds the machine (a whole load or dump) pays one load of held a word, not the
// counting of a nested hold.
word examine(uint32_t a)
{
	bool mine = !held;
	if (mine)
		hold6();
	word w = 0;
	if (a <= ADR_CORE) {
		// The address store selects the word the two half loads then read; a half is 18
		// bits whatever else the bridge answers, so a word is never wider than 36.
		st6(LW_ADDR, a);
		word l = ld6(LW_LH) & HALF_M;
		word r = ld6(LW_RH) & HALF_M;
		w = l << HALF_V | r;
	} else if (a == ADR_SW) {
		w = ld6(LW_SW);
	}
	if (mine)
		release6();
	return w;
}

void deposit(uint32_t a, word w)
{
	bool mine = !held;
	if (mine)
		hold6();
	if (a <= ADR_CORE) {
		st6(LW_ADDR, a);
		st6(LW_RH, uint32_t(w & HALF_M));
		st6(LW_LH, uint32_t(w >> HALF_V & HALF_M));
	} else if (a == ADR_LED) {
		st6(LW_LED, uint32_t(w));
	}
#if defined(__arm__)
	// A store to nothing aborts imprecisely, perhaps after the instruction: wait until the
	// stores have completed, so the fault comes while the deposit still holds the machine.
	asm volatile("dsb" ::: "memory");
#endif
	if (mine)
		release6();
}

// A back end without a way of its own moves the words one by one through its registers.
static uint32_t readn(const uint32_t *list, uint32_t a, uint32_t n, word *m)
{
	uint32_t done;
	hold6();
	if (!ldn6(list, a, n, m, &done))
		for (done = 0; done < n; done++)
			m[done] = examine(list ? list[done] : a + done);
	release6();
	return done;
}

uint32_t examines(uint32_t a, uint32_t n, word *m) { return readn(nullptr, a, n, m); }

uint32_t examinev(const uint32_t *list, uint32_t n, word *m) { return readn(list, 0, n, m); }

uint32_t deposits(uint32_t a, uint32_t n, const word *m)
{
	uint32_t done;
	hold6();
	if (!stn6(a, n, m, &done))
		for (done = 0; done < n; done++)
			deposit(a + done, m[done]);
	release6();
	return done;
}
