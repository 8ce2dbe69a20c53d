// The board: the registers' page mapped from "/dev/mem" and single volatile register accesses.
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>

#include "machine/machine.h"
#include "names/names.h"

static_assert(sizeof(off_t) == 8, "the registers lie above 2 GiB: build with 64-bit file offsets");

// Only the page that holds the registers: the rest of the peripheral region is the SoC's own
// devices, which a driver may hold (a strict kernel then refuses any mapping over them).
constexpr off_t LW_BASE = 0xFF200000; // the lightweight HPS-to-FPGA bridge
constexpr off_t REG_BASE = LW_BASE + LW_MEMIF;
constexpr size_t REG_SPAN = 0x1000; // one page
static_assert(LW_SW + 4 - LW_MEMIF <= REG_SPAN, "the registers fit in the page");

// The machine as its kernel knows it: NUL-separated names, the most specific first.
constexpr const char *DT_COMPAT = "/proc/device-tree/compatible";
constexpr const char *SOCFPGA[] = {"altr,socfpga-cyclone5", "altr,socfpga"}; // the board's

static int memfd;  // "/dev/mem"
static void *regs; // the registers' page, from LW_MEMIF on
int rc6 = 1;       // the status a bus error at the bridge ends the program with

const char lead6[] = "";

// A register of the lightweight bridge by its byte offset there, LW_MEMIF to LW_SW: only that page
// is mapped.
static volatile void *getLWH2Faddr(uint32_t offset)
{
	return (volatile char *)regs + (offset - LW_MEMIF);
}

// The board's message, word for word; false for the caller to pass up.
static bool fail(const char *msg)
{
	fputs(msg, stderr);
	if (memfd >= 0)
		close(memfd);
	memfd = -1;
	return false;
}

// False, said, unless this is a Cyclone V SoC: on any other machine, a PC whose binfmt runs ARM
// programs through an emulator included, that page is someone else's memory.
static bool socfpga()
{
	char dt[1024];
	ssize_t n = 0, r = 0;
	int fd = open(DT_COMPAT, O_RDONLY);
	if (fd < 0 && (errno == ENOENT || errno == ENOTDIR)) {
		fprintf(stderr, "ERROR: no %s: not a Cyclone V SoC\n", DT_COMPAT);
		return false;
	}
	while (fd >= 0 && n < ssize_t(sizeof dt - 1) &&
	       ((r = read(fd, dt + n, sizeof dt - 1 - n)) > 0 || (r < 0 && errno == EINTR)))
		n += r > 0 ? r : 0;
	if (fd < 0 || r < 0) {
		fprintf(stderr, "ERROR: %s: %s: cannot tell that this is a Cyclone V SoC\n",
		        DT_COMPAT, strerror(errno));
		return false;
	}
	close(fd);
	dt[n] = 0;
	for (ssize_t i = 0; i < n; i += strlen(dt + i) + 1)
		for (const char *s : SOCFPGA)
			if (strcmp(dt + i, s) == 0)
				return true;
	// The names on one line: quoted, comma-separated, anything unprintable as '?'.
	char says[256];
	size_t k = 0;
	bool in = false; // inside a name
	ssize_t i = 0;
	for (; i < n && k < sizeof says - 12; i++) {
		if (dt[i] == 0) {
			if (in)
				says[k++] = '"';
			in = false;
			continue;
		}
		if (!in && k > 0)
			says[k++] = ',', says[k++] = ' ';
		if (!in)
			says[k++] = '"';
		in = true;
		says[k++] = dt[i] >= ' ' && dt[i] < 0177 ? dt[i] : '?';
	}
	if (in)
		says[k++] = '"';
	if (i < n)
		memcpy(says + k, "...", 3), k += 3;
	says[k] = 0;
	fprintf(stderr, "ERROR: %s says %s: not a Cyclone V SoC\n", DT_COMPAT,
	        k ? says : "nothing");
	return false;
}

bool init6(const char *, bool)
{
	if (!socfpga())
		return false;
	memfd = open("/dev/mem", O_RDWR | O_SYNC);
	if (memfd < 0)
		return fail("ERROR: could not open /dev/mem...\n");
	regs = mmap(nullptr, REG_SPAN, PROT_READ | PROT_WRITE, MAP_SHARED, memfd, REG_BASE);
	if (regs == MAP_FAILED)
		return fail("ERROR: mmap() failed...\n");
	return true;
}

bool stat6(struct stat *st) { return regs && regs != MAP_FAILED && fstat(memfd, st) == 0; }

bool deinit6()
{
	if (munmap(regs, REG_SPAN) < 0)
		return fail("ERROR: munmap() failed...\n");
	close(memfd);
	return true;
}

// The first access faults when nothing answers behind the bridge.
void buserr6()
{
	constexpr char msg[] =
	        "ERROR: /dev/mem: nothing answers behind the FPGA bridge (bus error): "
	        "check that the FPGA holds the machine's design and that the "
	        "lightweight HPS-to-FPGA bridge is enabled\n";
	(void)!write(2, msg, sizeof msg - 1);
	_exit(rc6);
}

static bool in(const void *a, const void *base, size_t n)
{
	return base && base != MAP_FAILED && (const char *)a >= (const char *)base &&
	       (const char *)a < (const char *)base + n;
}

bool ours6(const void *a) { return in(a, regs, REG_SPAN); }

// One volatile access each, as a driver's readl and writel.
uint32_t ld6(uint32_t off) { return *(volatile uint32_t *)getLWH2Faddr(off); }

void st6(uint32_t off, uint32_t v) { *(volatile uint32_t *)getLWH2Faddr(off) = v; }

// Every con6 program locks its own descriptor of "/dev/mem": the lock is the device's, not the
// process's. It fails only on a bad descriptor, and an interrupted wait goes on waiting.
void lock6()
{
	while (flock(memfd, LOCK_EX) < 0 && errno == EINTR)
		;
}

bool trylock6() { return flock(memfd, LOCK_EX | LOCK_NB) == 0; }

const char *held6() { return "waiting for /dev/mem: another program holds it"; }

void unlock6() { flock(memfd, LOCK_UN); }

// The board's programs reach their machine through "/dev/mem" alone: they take no --link.
bool link6(const char *hostport)
{
	errline(hostport, "the board's programs reach the machine through /dev/mem");
	return false;
}

// The registers move every word, one by one.
bool ldn6(const uint32_t *, uint32_t, uint32_t, word *, uint32_t *) { return false; }

bool stn6(uint32_t, uint32_t, const word *, uint32_t *) { return false; }

const char *lost6() { return nullptr; }
