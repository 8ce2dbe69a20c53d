// The recording machine: the bridge's registers in a small array, every access logged.
#include <unistd.h>

#include <cstdint>
#include <iterator>
#include <vector>

#include "machine/machine.h"
#include "tests/unit/rec6.h"

static uint32_t regs[(LW_SW - LW_MEMIF) / 4 + 1]; // load answers, laid out as on the bridge

std::vector<acc> log6;

volatile uint32_t *h2f_memif;
volatile uint32_t *h2f_lw_led_addr;
volatile uint32_t *h2f_lw_sw_addr;

const char lead6[] = "";

int opts6(int, char *[]) { return 0; }

// The array stands for the lightweight bridge from the memory interface on.
volatile void *getLWH2Faddr(uint32_t offset) { return (char *)regs + (offset - LW_MEMIF); }

void init6()
{
	h2f_lw_led_addr = (volatile uint32_t *)getLWH2Faddr(LW_LED);
	h2f_lw_sw_addr = (volatile uint32_t *)getLWH2Faddr(LW_SW);
	h2f_memif = (volatile uint32_t *)getLWH2Faddr(LW_MEMIF);
}

void deinit6() {}

bool ours6(const void *) { return false; }

void buserr6()
{
	constexpr char msg[] = "ERROR: the recording machine: bus error\n";
	(void)!write(2, msg, sizeof msg - 1);
	_exit(1);
}

// The byte offset a register pointer stands for; computed, never dereferenced out of range.
static uint32_t offof(volatile uint32_t *r)
{
	return LW_MEMIF + uint32_t((uintptr_t)r - (uintptr_t)regs);
}

static bool inside(volatile uint32_t *r)
{
	return (uintptr_t)r >= (uintptr_t)regs &&
	       (uintptr_t)r < (uintptr_t)(regs + std::size(regs));
}

uint32_t ld6(volatile uint32_t *r)
{
	uint32_t v = inside(r) ? regs[r - regs] : 0xdeadbeef;
	log6.push_back({offof(r), 'L', v});
	return v;
}

void st6(volatile uint32_t *r, uint32_t v) { log6.push_back({offof(r), 'S', v}); }

void lock6() { log6.push_back({0, 'K', 0}); }

void unlock6() { log6.push_back({0, 'U', 0}); }

void clear6()
{
	log6.clear();
	for (auto &r : regs)
		r = 0;
}

void set6(uint32_t off, uint32_t v) { regs[(off - LW_MEMIF) / 4] = v; }
