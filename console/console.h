// What the console offers: its state (the examination, the argument line, the keyboard and DDT's
// modes, each changed by its own file), the terminal, the argument line, the examination and the
// two key tables (the console's and DDT's) over one engine.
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
constexpr int SEQMS = 50;   // DDT: an O this soon after ESC is a key's sequence, later $O
constexpr int LOOKMS = 2;   // a listing looks for a key that stops it this often

// Typeout modes are pdp6's TM_: the console's keys type in TM_SYM, TM_NUM, TM_ASCII, TM_SIXBIT and
// TM_RAD50 (TM_SILENT: an open only); DDT's in its four, CURMODE its current one.
constexpr int CURMODE = -1;

// DDT's search commands.
enum { SRCH_WORD, SRCH_NOT, SRCH_EFF };

// The examination, changed by console/location.cc only: the key tables open, close and move
// through its procedures.
struct exam {
	int opened;    // 1 while a location is open
	uint32_t addr; // the location the next open reads and a deposit writes
	uint32_t dot;  // the current location, the symbol "."
	word q;        // the word last read by an open (DDT: the last quantity, $Q)
};

// The argument line, changed by console/argline.cc only.
struct argbuf {
	char buf[NBUF + 1]; // the keys, NUL-terminated; the last byte stays NUL
	int nbuf;           // how many, 0 to NBUF-1
	char *bufstart;     // where trimbuf found the text to evaluate
	int nover;  // keys past the line's room since it was emptied: the argument overflowed
	int spoilt; // a key answered " ?? " since the argument began: parse refuses it
};

// The keyboard, changed by console/tty.cc only: the terminal's own characters, the key sequence
// being swallowed, and the keys read ahead (while waiting for the machine, or a listing stopped).
struct keyboard {
	unsigned char erasec; // the terminal's erase character (VERASE at start), 0 for none
	unsigned char killc;  // its kill character (VKILL), 0 for none
	int seq; // after an answered ESC: 033, then '[' in a CSI or 'O' in an SS3; else 0
	unsigned char ahead[NAHEAD]; // keys read before tyi asked for them
	int nahead;                  // how many
	int taken;                   // of them, how many tyi has had
	bool eof;                    // the keys have ended: tyi sees it once those ahead are had
	long long at;                // when tyi took the key after an ESC, in ms (monotonic)
	long long escat;             // when that ESC was answered
	long long looked;            // when typedin last asked the terminal
};

// DDT's modes and limits, changed by console/ddt.cc (and its session's current program by the
// argument line, which reads another program's name).
struct ddtstate {
	ddtfmt tfmt; // the typeout until Return: mode, radix, absolute addresses
	ddtfmt pfmt; // for good: what Return goes back to
	int bang;    // the last open was "!": Line feed and ^ type nothing either, until Return
	word mask;   // the bits the word searches compare
	uint32_t lo; // the first location of a search or $$Z
	uint32_t hi; // the last
	bool low;    // a lower limit typed ("<") and not yet forgotten: DDT refuses NAME: then
	int alt;     // ESCs typed before the command letter: 0, 1, 2
	int altn;    // digits typed after them (the 8 of $8R), -1 for none
	symses ses;  // the current program and the names defined at the keyboard
	bool keep;   // the key being acted on keeps lo and hi: a part of an argument, a mode
};

struct console {
	exam x;
	argbuf l;
	keyboard k;
	ddtstate d;
	// The names: the -y files' symbols and, with DDT, those defined at the keyboard; null for
	// none (the console then reads numbers and "." only).
	symtab *syms;
	bool ddt; // DDT's command language instead of the console's key table
};

int cmd(console *c, int key);    // act on one key; 0 once the console is to stop
int ddtcmd(console *c, int key); // the same key as DDT takes it (c->ddt)
void ddtinit(console *c);        // DDT's modes, mask and limits as at start, its session on syms
void coninit(console *c, symtab *syms, bool ddt); // the whole state as at start

// The keyboard and the terminal (console/tty.cc).
long long mstime();  // the monotonic clock, in milliseconds
int tyi(console *c); // one key, or -1 at end of input
// A key typed and not yet had, without waiting, or -1; the terminal asked at most once every
// LOOKMS: a loop may call it often.
int typedin(console *c);
bool keep(console *c, int ms);            // wait up to ms for a key and keep it; false if none
bool inseq(console *c, unsigned char ch); // whether ch is swallowed as part of a key's sequence
void seqstart(console *c);                // an ESC answered: what follows may be a key's sequence
void seqend(console *c);                  // it is not one
bool seqsoon(const console *c);           // the key just taken came within SEQMS of the ESC
extern volatile sig_atomic_t midline; // what was typed last is not a line break (the bus error's)
void tyo(int ch);                     // ESC as "$", a carriage return after each line feed
void tyob(int ch);                    // the byte as it is: DDT's own line breaks
void typestr(const char *s);
void breakline(const console *c); // the table's line break
void tyohold(bool on); // DDT's table: what is typed is held until tyoflush (a key's, a line's)
void tyoflush();       // what is held, written at once
// A listing's line typed: written now to a terminal, else once the lines held fill a block.
void tyoline();

// The machine, waited for while another program holds it (console/wait.cc).
// A machine that no longer answers (a link lost) is said on a line of its own at every examine
// and deposit, and the command ends there: false, nothing read or written.
bool fetch(console *c, uint32_t a, word *w); // examine
bool store(console *c, uint32_t a, word w);  // deposit
bool gone(const console *c); // whether the machine is lost, said if so (after many words)
void holdm(console *c);      // hold it for a range of examines or deposits; release6 after
[[noreturn]] void leave();   // the end of a run: the terminal and the machine put back

// The argument line (console/argline.cc).
void ins(console *c, int key);    // store the key and echo it
void addkey(console *c, int key); // store it only
void clearline(console *c);
void erase(console *c); // the last key taken back
// A key left out of an argument begun would leave a word nobody typed ("@1000(1)" read as
// 10001): the argument is spoilt.
void spoil(console *c);
void trimbuf(console *c);
word parsenum(console *c);
word parsesym(console *c);
word parse(console *c);        // the argument as the table reads it, PBAD (answered) or PNONE
bool lastname(console *c);     // DDT: the name that ends the line looked up; false when refused
int lastsyl(const console *c); // DDT: where the name that ends the line starts; -1 for none

// Typeout: w in the notation of a mode of the table's, through tyo.
void typeout(const console *c, int mode, word w);

// Open, close and move (console/location.cc).
void aopen(console *c, int mode);
int aclose(console *c, int flag, uint32_t *next = nullptr); // 0: refused, the command ends
void propen(const console *c, uint32_t a, int slash = '/');
void moveto(console *c, uint32_t a);        // dot and addr
void setaddr(console *c, uint32_t a);       // addr only: "." stays
void found(console *c, uint32_t a, word w); // a search's find: dot, the last open, the quantity
void quantity(console *c, word w);          // the word last read or typed: DDT's $Q
void shut(console *c);                      // no location open
void step(console *c, uint32_t d); // Line feed (1) and ^ (-1): close, deposit, open the next
void jump(console *c);             // Tab: close, deposit, open the location named
