// The simulated machine: core, LEDs and switches in an image file, behind the bridge's registers.
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <bit>
#include <cstdint>
#include <utility>

#include "bridge/real6.h"
#include "sim/sim6.h"

static_assert(std::endian::native == std::endian::little, "the image is little-endian");

constexpr off_t IMG_BYTES = IMG_N * sizeof(uint64_t);

// The demo machine: a loop that sends words to the teletype, and text.
constexpr std::array<std::pair<uint32_t, uint64_t>, 12> demo = {{
        {01000, 0201040000003}, // MOVEI 1,3
        {01001, 0200121001007}, // MOVE 2,@1007(1)
        {01002, 0712140000002}, // DATAO 120,2
        {01003, 0712300000020}, // CONSZ 120,20
        {01004, 0254000001003}, // JRST 0,1003
        {01005, 0367040001001}, // SOJG 1,1001
        {01006, 0254000001000}, // JRST 0,1000
        {01007, 0000000001010}, // the pointer the indirect word goes through
        {01010, 0442131446236}, // ASCII "HELLO"
        {01011, 0604460260000}, // SIXBIT "PDP6"
        {01012, 0052320125700}, // RADIX-50 "CON6", code bits 0001
        {IMG_SW, 01234567},     // the switches
}};

static uint64_t mem[IMG_N]; // the demo machine's state when no image is named
static uint64_t *img = mem; // the machine's state, in mem or mapped from the image
static const char *path;    // the image file, or null for the demo machine
static uint32_t sel;        // the word the address register selects
static uint32_t regs[(LW_SW - LW_MEMIF) / 4 + 1]; // the registers, laid out as on the bridge

volatile uint32_t *h2f_memif;
volatile uint32_t *h2f_lw_led_addr;
volatile uint32_t *h2f_lw_sw_addr;

void opts6(int argc, char *argv[])
{
	if (argc > 2) {
		fputs("usage: con6-sim [IMAGE]\n", stderr);
		exit(1);
	}
	path = argc == 2 ? argv[1] : nullptr;
}

[[noreturn]] static void fail(const char *why)
{
	fprintf(stderr, "ERROR: %s: %s\n", path, why);
	exit(1);
}

// Map the image, creating a missing one; leave any other file as it is.
static void mapimage()
{
	bool made = false;
	int fd = open(path, O_RDWR | O_CLOEXEC);
	if (fd < 0 && errno == ENOENT) {
		fd = open(path, O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
		made = fd >= 0;
	}
	if (fd < 0)
		fail(strerror(errno));
	struct stat st;
	const char *why = nullptr;
	char size[80];
	if (fstat(fd, &st) < 0)
		why = strerror(errno);
	else if (!S_ISREG(st.st_mode))
		why = "not a regular file";
	else if (made && ftruncate(fd, IMG_BYTES) < 0)
		why = strerror(errno);
	else if (!made && st.st_size != IMG_BYTES) {
		snprintf(size, sizeof size, "%lld bytes, not %lld", (long long)st.st_size,
		         (long long)IMG_BYTES);
		why = size;
	}
	if (!why) {
		void *p = mmap(nullptr, IMG_BYTES, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
		if (p == MAP_FAILED)
			why = strerror(errno);
		else
			img = (uint64_t *)p;
	}
	close(fd);
	if (why) {
		if (made)
			unlink(path);
		fail(why);
	}
}

void init6()
{
	if (path)
		mapimage();
	else
		for (auto [a, w] : demo)
			mem[a] = w;
	h2f_memif = regs;
	h2f_lw_led_addr = regs + (LW_LED - LW_MEMIF) / 4;
	h2f_lw_sw_addr = regs + (LW_SW - LW_MEMIF) / 4;
}

void deinit6()
{
	if (path && munmap(img, IMG_BYTES) < 0) {
		fprintf(stderr, "ERROR: %s: %s\n", path, strerror(errno));
		exit(1);
	}
}

// What the machine's design does behind each register.
uint32_t ld6(volatile uint32_t *r)
{
	if (r == h2f_memif + MEMIF_RH)
		return uint32_t(img[sel] & HALF_M);
	if (r == h2f_memif + MEMIF_LH)
		return uint32_t(img[sel] >> HALF_V & HALF_M);
	if (r == h2f_lw_led_addr)
		return uint32_t(img[IMG_LED]);
	if (r == h2f_lw_sw_addr)
		return uint32_t(img[IMG_SW]);
	return sel;
}

void st6(volatile uint32_t *r, uint32_t v)
{
	uint64_t h = v & HALF_M;
	if (r == h2f_memif + MEMIF_ADDR)
		sel = v & ADR_CORE;
	else if (r == h2f_memif + MEMIF_RH)
		img[sel] = (img[sel] & HALF_M << HALF_V) | h;
	else if (r == h2f_memif + MEMIF_LH)
		img[sel] = h << HALF_V | (img[sel] & HALF_M);
	else if (r == h2f_lw_led_addr)
		img[IMG_LED] = v;
}

// The image at p mapped as the console maps it, for programs that show or set its registers;
// a missing image is refused: they have nothing to show.
uint64_t *image6(const char *p)
{
	struct stat st;
	path = p;
	if (stat(p, &st) < 0 && errno == ENOENT)
		fail("No such file or directory; con6-sim makes a new image");
	mapimage();
	return img;
}
