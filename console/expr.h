// The argument line's value with a program's names: names, numbers and "." joined by + and -,
// and L,,R.
#pragma once

#include <cstddef>

#include "console/console.h"
#include "pdp6/symtab.h"

// The value of the argument s[0..n-1], names looked up in t (null: none), "." being dot and
// numbers read in radix (digits of the radix only, each below 2^36). Terms join by + and -, a
// leading sign allowed; the sum wraps to 36 bits as the machine's ADD does; L,,R puts the two
// sums, each cut to 18 bits, in the halves. PBAD for a name t does not hold and for any text
// that is no such argument (blanks included).
word expr(const char *s, size_t n, const symtab *t, word dot, int radix);

// The number s[0..e-1] in *v: digits of the radix only, and no value past 36 bits (a number that
// would wrap, or holds an 8 or a 9 in octal, names no word); false when it is no such number.
bool number(const char *s, const char *e, int radix, word *v);
