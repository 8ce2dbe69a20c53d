// The recording machine: the bridge's registers in a small array, every access logged.
#include <unistd.h>

#include <cstdint>
#include <iterator>
#include <vector>

#include "machine/machine.h"
#include "tests/unit/rec6.h"

static uint32_t regs[(LW_SW - LW_MEMIF) / 4 + 1]; // load answers, laid out as on the bridge

std::vector<acc> log6;

const char lead6[] = "";

bool init6(const char *, bool) { return true; }

bool deinit6() { return true; }

bool ours6(const void *) { return false; }

void buserr6()
{
	constexpr char msg[] = "ERROR: the recording machine: bus error\n";
	(void)!write(2, msg, sizeof msg - 1);
	_exit(1);
}

// The register at a byte offset of the bridge, or null for an offset that names none.
static uint32_t *reg(uint32_t off)
{
	uint32_t i = (off - LW_MEMIF) / 4;
	return off >= LW_MEMIF && off % 4 == 0 && i < std::size(regs) ? &regs[i] : nullptr;
}

uint32_t ld6(uint32_t off)
{
	uint32_t *r = reg(off);
	uint32_t v = r ? *r : 0xdeadbeef;
	log6.push_back({off, 'L', v});
	return v;
}

void st6(uint32_t off, uint32_t v) { log6.push_back({off, 'S', v}); }

void lock6() { log6.push_back({0, 'K', 0}); }

bool trylock6()
{
	lock6();
	return true;
}

const char *held6() { return "waiting for the recording machine: another program holds it"; }

void unlock6() { log6.push_back({0, 'U', 0}); }

void clear6()
{
	log6.clear();
	for (auto &r : regs)
		r = 0;
}

void set6(uint32_t off, uint32_t v) { regs[(off - LW_MEMIF) / 4] = v; }

// Every word through the registers, recorded.
bool ldn6(const uint32_t *, uint32_t, uint32_t, word *, uint32_t *) { return false; }

bool stn6(uint32_t, uint32_t, const word *, uint32_t *) { return false; }

const char *lost6() { return nullptr; }
