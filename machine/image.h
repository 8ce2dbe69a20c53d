// The simulated machine's image: where core, the LED register and the switch register lie in it.
#pragma once

#include <cstddef>

#include "machine/machine.h"

constexpr size_t IMG_LED = ADR_CORE + 1; // the LED register, after the words of core
constexpr size_t IMG_SW = ADR_CORE + 2;  // the switch register
constexpr size_t IMG_N = ADR_CORE + 3;   // 64-bit words in the image

// The image at path, mapped shared (for writing when write), or one "ERROR: " line and exit(1); a
// missing one is refused.
uint64_t *image6(const char *path, bool write);
// When another file now has the image's name (the image deleted and made anew, or one renamed
// over it) and is a whole image: that one, mapped as the first was, the first let go. Else null.
uint64_t *follow6();
