// What the console offers: the terminal, the argument line, the examination state and the key loop.
// The state is the console's own, defined at the top of cmd.cc and shared inside console/.
#pragma once

#include <cstdint>

#include "machine/machine.h"
#include "pdp6/symtab.h"
#include "term/term.h"

// parse's answers beside a word: no value, and nothing typed.
constexpr word PBAD = ~word{0};
constexpr word PNONE = ~word{1};

constexpr int CTRL_Z = 032; // the key that ends the console
constexpr int NBUF = 200;   // the argument line holds NBUF-1 keys

// Settings no command changes.
extern int base;           // radix of number input and output
extern int curmode;        // typeout mode of the opening and stepping commands
extern const symtab *syms; // the program's symbols (-y), or null: numbers only

// The examination state.
extern int opened;    // 1 while a location is open
extern uint32_t addr; // the location the next open reads and a deposit writes
extern uint32_t dot;  // the current location, the symbol "."
extern word q;        // the word last read by an open

// The key loop.
extern unsigned char ch;     // the key just read
extern unsigned char erasec; // the terminal's erase character, 0 for none
extern unsigned char killc;  // the terminal's kill character, 0 for none
extern int seq;              // where a terminal key sequence stands: 0, ESC, '[' or 'O'
int cmd(int c);              // act on one key; 0 once the console is to stop

// The terminal, beside term's raw mode.
int tyi(); // one key, or -1 at end of input
void tyo(int c);
void typestr(const char *s);
void typenum(word v);

// The machine, waited for while another program holds it (console/wait.cc).
word fetch(uint32_t a);         // examine
void store(uint32_t a, word w); // deposit
int early();                    // a key typed during a wait and not yet read, or -1
[[noreturn]] void leave();      // the end of a run: the terminal and the machine put back

// The argument line.
extern char buf[NBUF + 1]; // the keys, NUL-terminated
extern int nbuf;           // how many
extern char *bufstart;     // the text trimbuf found, within buf
extern int nover;  // keys past the line's room since it was last emptied; parse refuses them
extern int spoilt; // a key answered " ?? " since the argument began; parse refuses it
void ins();
void trimbuf();
word parsenum();
word parsesym();
word parse();

// Typeout: w in the notation of mode (1 a number, 2 an instruction, 3 ASCII, 4 SIXBIT, 5
// RADIX-50; any other a number), through tyo.
void typeout(int mode, word w);

// Open and close.
void aopen(int mode);
int aclose(int flag); // 0 when the argument was refused: the command ends there
void propen(uint32_t a);
