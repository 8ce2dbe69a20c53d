// The panel's two registers in the image, read and set where the console sees them.
#include <atomic>

#include "machine/image.h"
#include "panel/panel.h"

static uint64_t *img; // the image, mapped shared: what the console sees, at once

uint32_t leds() { return uint32_t(std::atomic_ref<uint64_t>(img[IMG_LED]).load()); }

uint32_t switches() { return uint32_t(std::atomic_ref<uint64_t>(img[IMG_SW]).load()); }

void flipsw(uint32_t m) { std::atomic_ref<uint64_t>(img[IMG_SW]).fetch_xor(m); }

void setsw(uint32_t v) { flipsw(switches() ^ v); }

bool attach(const char *path, bool write) { return (img = image6(path, write)); }

bool follow()
{
	uint64_t *p = follow6();
	img = p ? p : img;
	return p;
}
