// What the console offers: its state, one struct the key loop works on, the terminal, the argument
// line, the examination and the two key tables (the console's and DDT's) over one engine.
#pragma once

#include <signal.h>

#include <cstdint>

#include "machine/machine.h"
#include "pdp6/ddt.h"
#include "pdp6/symtab.h"
#include "term/term.h"

// parse's answers beside a word: no value, and nothing typed.
constexpr word PBAD = ~word{0};
constexpr word PNONE = ~word{1};

constexpr int CTRL_Z = 032; // the key that ends the console
constexpr int NBUF = 200;   // the argument line holds NBUF-1 keys
constexpr int RADIX = 8;    // the console's numbers, typed and read
constexpr int NAHEAD = 64;  // keys kept while waiting for the machine; past that, the terminal's

// The console's typeout modes: 0 types nothing (an open only), any other than 2-5 a number.
enum { MODE_NONE, MODE_NUM, MODE_INST, MODE_ASCII, MODE_SIXBIT, MODE_RAD50 };

// DDT's search commands.
enum { SRCH_WORD, SRCH_NOT, SRCH_EFF };

struct console {
	// The examination.
	int opened;    // 1 while a location is open
	uint32_t addr; // the location the next open reads and a deposit writes
	uint32_t dot;  // the current location, the symbol "."
	word q;        // the word last read by an open (DDT: the last quantity, $Q)

	// The argument line.
	char buf[NBUF + 1]; // the keys, NUL-terminated; the last byte stays NUL
	int nbuf;           // how many, 0 to NBUF-1
	char *bufstart;     // where trimbuf found the text to evaluate
	int nover;  // keys past the line's room since it was emptied: the argument overflowed
	int spoilt; // a key answered " ?? " since the argument began: parse refuses it

	// The key loop.
	unsigned char ch;     // the key being acted on; ins stores it
	unsigned char erasec; // the terminal's erase character (VERASE at start), 0 for none
	unsigned char killc;  // its kill character (VKILL), 0 for none
	int seq; // after an answered ESC: 033, then '[' in a CSI or 'O' in an SS3; else 0
	volatile sig_atomic_t midline; // what was typed last is not a line break (the bus error's)
	unsigned char ahead[NAHEAD];   // keys typed while the console waited for the machine
	int nahead;                    // how many
	int taken;                     // of them, how many tyi has had

	// The names: the -y files' symbols and, with DDT, those defined at the keyboard; null for
	// none (the console then reads numbers and "." only).
	symtab *syms;

	// DDT: its command language instead of the console's key table.
	bool ddt;
	ddtfmt tfmt; // the typeout until Return: mode, radix, absolute addresses
	ddtfmt pfmt; // for good: what Return goes back to
	int bang;    // the last open was "!": Line feed and ^ type nothing either, until Return
	word mask;   // the bits the word searches compare
	uint32_t lo; // the first location of a search or $$Z
	uint32_t hi; // the last
	int alt;     // ESCs typed before the command letter: 0, 1, 2
	int altn;    // digits typed after them (the 8 of $8R), -1 for none
};

extern console con; // the one console

int cmd(int c);              // act on one key; 0 once the console is to stop
bool inseq(unsigned char c); // whether c is swallowed as part of a terminal's key sequence
int ddtcmd(int c);           // the same key as DDT takes it (con.ddt)
void ddtinit();              // DDT's modes, mask and limits as at start

// The terminal, beside term's raw mode.
int tyi();        // one key, or -1 at end of input
void tyo(int c);  // ESC as "$", a carriage return after each line feed
void tyob(int c); // the byte as it is: DDT's own line breaks
void typestr(const char *s);

// The machine, waited for while another program holds it (console/wait.cc). A machine that no
// longer answers (a link lost) is said on a line of its own at every examine and deposit, and the
// command ends there: false, nothing read or written.
bool fetch(uint32_t a, word *w); // examine
bool store(uint32_t a, word w);  // deposit
bool gone();                     // whether it is lost, said if so (after a range of words)
void holdm();                   // hold it for a range of examines or deposits; release6 after
int early();                    // a key typed during a wait and not yet read, or -1
[[noreturn]] void leave();      // the end of a run: the terminal and the machine put back

// The argument line.
void ins();
void trimbuf();
word parsenum();
word parsesym();
word parse();

// Typeout: w in the notation of a console mode, through tyo.
void typeout(int mode, word w);

// Open and close.
void aopen(int mode);
int aclose(int flag); // 0 when the argument was refused: the command ends there
void propen(uint32_t a);
