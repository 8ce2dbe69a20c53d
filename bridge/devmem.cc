// The board: the bridge windows mapped from "/dev/mem" and single volatile register accesses.
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

#include "bridge/real6.h"

// Maps two physical windows of "/dev/mem" into the process and reaches the machine's registers
// through them. init6 must run first: it sets the window bases, then derives from them the
// register pointers that examine and deposit pass to ld6 and st6. A set-up failure ends the run
// through fail, a bus error through buserr6.
static_assert(sizeof(off_t) == 8, "the windows lie above 2 GiB: build with 64-bit file offsets");

constexpr off_t HPS_BASE = 0xFC000000; // the peripheral region
constexpr size_t HPS_SPAN = 0x4000000;
// Relative to HPS_BASE: 0xFC000000 + 0x3200000 = 0xFF200000.
constexpr uint32_t LW_OFF = 0x3200000; // the lightweight bridge, at 0xFF200000
constexpr off_t H2F_BASE = 0xC0000000; // the HPS-to-FPGA bridge
constexpr size_t H2F_SPAN = 0x100000;

static int memfd;          // "/dev/mem"
static void *virtual_base; // the peripheral region
static void *h2f_base;     // the HPS-to-FPGA window

volatile uint32_t *h2f_memif;
volatile uint32_t *h2f_lw_led_addr;
volatile uint32_t *h2f_lw_sw_addr;

void opts6(int, char *[]) {}

// The cast to char makes offset count bytes; it must stay below HPS_SPAN - LW_OFF = 0xE00000 to
// remain inside the mapping.
volatile void *getLWH2Faddr(uint32_t offset)
{
	return (volatile char *)virtual_base + LW_OFF + offset;
}

volatile void *getH2Faddr(uint32_t offset) { return (volatile char *)h2f_base + offset; }

[[noreturn]] static void fail(const char *msg)
{
	fputs(msg, stderr);
	if (memfd >= 0)
		close(memfd);
	exit(1);
}

void init6()
{
	// O_SYNC asks for an uncached mapping, so that accesses reach the device.
	memfd = open("/dev/mem", O_RDWR | O_SYNC);
	if (memfd < 0)
		fail("ERROR: could not open /dev/mem...\n");
	virtual_base = mmap(nullptr, HPS_SPAN, PROT_READ | PROT_WRITE, MAP_SHARED, memfd, HPS_BASE);
	if (virtual_base == MAP_FAILED)
		fail("ERROR: mmap() failed...\n");
	h2f_base = mmap(nullptr, H2F_SPAN, PROT_READ | PROT_WRITE, MAP_SHARED, memfd, H2F_BASE);
	if (h2f_base == MAP_FAILED)
		fail("ERROR: mmap() failed...\n");
	h2f_lw_led_addr = (volatile uint32_t *)getLWH2Faddr(LW_LED);
	h2f_lw_sw_addr = (volatile uint32_t *)getLWH2Faddr(LW_SW);
	h2f_memif = (volatile uint32_t *)getLWH2Faddr(LW_MEMIF);
}

void deinit6()
{
	if (munmap(virtual_base, HPS_SPAN) < 0)
		fail("ERROR: munmap() failed...\n");
	close(memfd);
}

// The first access faults when nothing answers behind the bridge.
void buserr6()
{
	// Only write and _exit are used because both may be called from a signal handler, unlike stdio
	// and exit.
	constexpr char msg[] =
	        "ERROR: /dev/mem: nothing answers behind the FPGA bridge (bus error): "
	        "check that the FPGA holds the machine's design and that the "
	        "HPS-to-FPGA bridges are enabled\n";
	(void)!write(2, msg, sizeof msg - 1);
	_exit(1);
}

// Volatile keeps each call one 32-bit load, neither dropped nor merged, in the order examine
// needs.
uint32_t ld6(volatile uint32_t *r) { return *r; }

void st6(volatile uint32_t *r, uint32_t v) { *r = v; }
