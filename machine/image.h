// The simulated machine's image: where core, the LED register and the switch register lie in it.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>

#include "machine/machine.h"

// The image is little-endian 64-bit words: core first, a word an address, then the registers.
constexpr size_t IMG_LED = CORE_N;                           // the LED register, after core
constexpr size_t IMG_SW = CORE_N + 1;                        // the switch register
constexpr size_t IMG_N = CORE_N + 2;                         // 64-bit words in the image
constexpr off_t IMG_BYTES = off_t(IMG_N * sizeof(uint64_t)); // the file's size

// The image at path, mapped shared (for writing when write), or one "ERROR: " line and null; a
// missing one is refused.
uint64_t *image6(const char *path, bool write);
// When another file now has the image's name (the image deleted and made anew, or one renamed
// over it) and is a whole image: that one, mapped as the first was, the first let go. Else null.
uint64_t *follow6();
