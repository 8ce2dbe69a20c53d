// DDT's notation, pure: a typed line read as DDT reads it (an expression, an instruction) and a
// word typed as DDT types it, in its modes and with a symbol table's names.
#pragma once

#include <cstddef>

#include "pdp6/pdp6.h"
#include "pdp6/symtab.h"
#include "pdp6/word.h"

// What a line is read against: the names (t may be null: numbers, "." and DDT's own names only),
// the current location "." and the last quantity, which ESC Q in the line stands for.
struct ddtctx {
	const symtab *t;
	word dot;
	word q;
};

// ddtread's verdicts.
enum { DV_NONE, DV_WORD, DV_UNDEF, DV_BAD };

struct ddtval {
	int st;       // DV_NONE: nothing typed that has a value; DV_UNDEF: a name nobody defined
	word v;       // the word, when st is DV_WORD
	int far;      // names found only among another program's locals
	int mark;     // the last of them: 2 one other program's, 3 more than one's; 0 none
	uint32_t grp; // the program (group) it was found in
	size_t bad;   // where reading stopped, for DV_UNDEF and DV_BAD: the end of the name or key
};

// Where the reference's DDT keeps its search mask and the saved PI status, which $M and $I
// alone stand for (the console keeps its mask in its state: these are only numbers here).
constexpr word DDT_MSK = 036517;
constexpr word DDT_PI = 036514;

// The line s[0..n-1] as DDT reads it: syllables (octal numbers, whose 8 and 9 count as such,
// "10." decimal, "1.5" floating, ".", names, ESC Q) joined by + - * and ' (divide); a blank ends
// a field, "," puts what is before it in the accumulator (the device of an I/O instruction), "@"
// sets the indirect bit, "(X)" adds X's halves swapped (the index); the fields are summed, the
// last cut to its 18 bits when there are others ("MOVEI -1"). Lower case reads as upper.
ddtval ddtread(const char *s, size_t n, const ddtctx *c);

// The word of a whole line ("MOVEI 1,@1000(2)", "10.", "1+2"), "." being 0; false when it has
// no value or names a symbol t (null: none) does not hold.
bool ddtword(const char *s, const symtab *t, word *w);

// The value of the operation, I/O operation or device DDT itself names so (MOVEI, CLEARM, CONO,
// TTY), name[0..len-1] in upper case; false for none.
bool ddtname(const char *name, size_t len, word *v);

struct ddtfmt {
	int mode;  // TM_SYM instructions, TM_NUM numbers, TM_HALF halfwords, TM_FLOAT floating
	int radix; // 8 or 10; decimal numbers carry a "."
	bool absa; // addresses as numbers, never NAME+k
};

// Each writes at p, NUL-terminated, and returns the end: a word takes at most 80 characters.
char *ddttype(char *p, word w, const ddtfmt *f, const symtab *t); // in the mode
char *ddtaddr(char *p, word a, const ddtfmt *f, const symtab *t); // a location, before "/"
char *ddtnum(char *p, word v, int radix);                         // a number, "." if decimal
// A word as DDT's " types it: seven-bit characters from the left (the NULs left out, the word
// first moved up a bit when its top eight bits are clear), control characters as they are.
char *ddttext(char *p, word w);
// A word as DDT's & types it: its four code bits (as a number shifted up two) in the radix,
// a blank, and the rest in RADIX-50 by DDT's own conversion (codes past 47 included).
char *ddtr50(char *p, word w, int radix);
