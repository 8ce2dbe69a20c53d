// The watch: the words it follows, each on a line of its own, read afresh many times a second, with
// when each last changed and how often it changes.
#pragma once

#include <cstdint>

#include "pdp6/pdp6.h"
#include "pdp6/symtab.h"
#include "pdp6/word.h"

constexpr int WMAX = 01000;           // lines one watch follows
constexpr int HZ_MAX = 100;           // reads a second, at most
constexpr int RATE_S = 5;             // the rate is counted over the last this many seconds
constexpr int RING = HZ_MAX * RATE_S; // reads a line's window holds, at most
constexpr double LIT_S = 1.0;         // a changed word shows in reverse video this long
constexpr int ITEMLEN = 80;           // characters of an item typed at the add prompt
constexpr int TEXTLEN = 80;           // a line as text, its name and typeout

// The modes a line types its word in (pdp6's TM_), in the order m steps through them: the suffix
// letter that names each, and the word the line shows at its right.
struct wmode {
	int mode;
	char suffix;
	const char *name;
};
constexpr wmode WMODES[] = {{TM_SYM, 'i', "instr"},
                            {TM_NUM, 'n', "number"},
                            {TM_HALF, 'h', "halves"},
                            {TM_ASCII, 'a', "ASCII"},
                            {TM_SIXBIT, 's', "SIXBIT"}};
constexpr int NWMODE = sizeof WMODES / sizeof *WMODES;
// The index of mode in WMODES.
constexpr int wmode(int mode)
{
	int i = 0;
	while (i < NWMODE - 1 && WMODES[i].mode != mode)
		i++;
	return i;
}

struct wline {
	uint32_t a;                   // the location: core 0-777777, or a register
	int mode;                     // TM_SYM...: one of WMODES
	word w;                       // the word as last read
	bool seen;                    // read at least once
	double lit;                   // when it last changed, on the clock; below 0 never
	bool changed;                 // the last read found it changed
	uint8_t bits[(RING + 7) / 8]; // which of the window's reads found it changed
	uint32_t n;                   // reads in its window
	uint32_t k;                   // changes among them
};

struct watch {
	wline l[WMAX];       // the lines, in the order shown
	int n;               // how many
	const symtab *syms;  // the -y files' table, or null
	int hz;              // reads a second
	uint32_t win;        // reads a window holds: hz times RATE_S
	uint64_t reads;      // reads made so far
	double at[RING + 1]; // when each of the last win + 1 reads was made, by reads' count
	bool again;          // the next read starts every window anew (after a pause)
};

extern watch ws;

// The item s (NAME, octal, NAME+k, A-B, with a :i :n :h :a :s suffix) as its lines after the
// others; null, or why it is not one (nothing added then).
const char *additem(const char *s);
void removeline(int i);
// Every line's word read once, the machine held once for all of them; when, on the clock. A
// machine lost (a link) has the caller end the watch with lost6's line.
double look();
// Changes a second over the line's window.
double rate(const wline *l);
// The line as "NAME/   typeout" into out (TEXTLEN + 1 bytes), ESC typed as "$".
void linetext(const wline *l, char *out);
// The monotonic clock in seconds.
double clocks();

// The live view until q or the terminal goes; IMAGE names the machine on its top line.
void live(const char *name);
