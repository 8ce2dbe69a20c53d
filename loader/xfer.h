// What con6-load and con6-dump share: their arguments and messages, and words moved through the
// bridge.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include <sys/stat.h>

#include "args/opts.h"
#include "formats/formats.h"
#include "machine/machine.h"

constexpr int NSHOW = 8; // differences shown, the first in address order

// One word that core does not hold as the file says.
struct diff {
	uint32_t a;
	word want, got;
};

// The exit status rc, once standard output has taken everything; "ERROR: standard output: ..."
// and exit 1 when it could not (a full disk, a closed pipe).
int finish(int rc);

[[noreturn]] void usage(); // the usage line, exit dierc
// What nextarg returned for an argument the program cannot take (the argument v): a mistaken
// option named, or the usage line; exit dierc.
[[noreturn]] void misuse(int c, const char *v);
[[noreturn]] void die(const char *what, const char *why); // "ERROR: what: why", exit dierc
[[noreturn]] void quit(); // a refusal already said (by the machine, a file read): exit dierc
extern int dierc;         // the exit status of a refusal: 1, or 2 where 1 is an answer (--diff)

// What every run begins with: the signals, standard output's buffer, and -h, --help or --version
// among the options (stdopts). a is the program, its usage line and its options, for --help and
// the messages, the usage line from after the program and the machine's leading arguments.
void begin(const about *a, int argc, char *argv[]);

// Whether a and b are one file: by device and inode (through any name or link), or one device.
bool same(const struct stat *a, const struct stat *b);
// Whether f is the machine's own file: the image mach, or the memory device "/dev/mem".
bool ismachine(const struct stat *f, const char *mach);

// The index of v among the non-empty names (null-terminated), or "ERROR: opt: v is not all".
int pick(const char *opt, const char *v, const char *const *names, const char *all);

// The extension of the file's name, with its dot, in lower case; "" for none.
const char *extof(const char *path);

// Why decode refused p, with the byte or line: "byte N: what is wrong", in a static buffer.
const char *refusal(const program *p);

// Core from..to, examined into m, against the words the program file old leaves there (decoded
// as f and pk say, F_AUTO and P_AUTO to guess): each word that differs on standard output as
// ADDR/ NEW ; was OLD, with the location's name and the new word's instruction in t's names (t
// may be null), then "; K of N words differ". 0 when none differs, 1 when some do.
int diff6(const char *old, int f, int pk, uint32_t from, uint32_t to, const word *m,
          const symtab *t);

// Summary of p on f, no newline: the file's name (in caret form), the nw words of core it gives
// (each address once: distinct), the blocks, the lowest and highest address, the start.
void summary(FILE *f, const char *file, const program *p, uint32_t nw);

// hold6 for a whole transfer, saying on standard error once, after about a second of waiting,
// that another program holds the machine.
void take6();

// Deposit every word of p, in file order.
void put6(const program *p);
// Compare core with the last word p gives each of its addresses, in address order: how many
// differ, the first NSHOW of them in d.
uint32_t cmp6(const program *p, diff *d);
// How many addresses p gives words for (the words cmp6 reads).
uint32_t distinct(const program *p);
// Examine from..to into m.
void get6(uint32_t from, uint32_t to, word *m);
