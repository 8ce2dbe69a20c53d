// What con6-load and con6-dump share: their arguments and messages, and words moved through the
// bridge.
#pragma once

#include <cstddef>
#include <cstdint>

#include "formats/formats.h"
#include "machine/machine.h"

constexpr int NSHOW = 8; // differences shown, the first in address order

// One word that core does not hold as the file says.
struct diff {
	uint32_t a;
	word want, got;
};

// The program and its usage line, for the messages.
extern const char *prog;
extern const char *synopsis; // after the program and the machine's leading arguments

// The exit status rc, once standard output has taken everything; "ERROR: standard output: ..."
// and exit 1 when it could not (a full disk, a closed pipe).
int finish(int rc);

[[noreturn]] void usage();                                // the usage line, exit 1
[[noreturn]] void help();                                 // the usage line on stdout, exit 0
[[noreturn]] void die(const char *what, const char *why); // "ERROR: what: why", exit 1

// What every run begins with: the signals, standard output's buffer, and -h or --help anywhere
// before "--" (the usage line on standard output, exit 0).
void begin(int argc, char *argv[]);

// begin, then take the machine's leading arguments (the simulation's image): the index of the first
// argument after them. The caller's usage line names them.
int lead(int argc, char *argv[]);

// The packings -p names, by their P_ numbers.
constexpr const char *PNAMES[] = {"", "core", "ansi", "data8", nullptr};

// The index of v among the non-empty names (null-terminated), or "ERROR: opt: v is not all".
int pick(const char *opt, const char *v, const char *const *names, const char *all);

// The extension of the file's name, with its dot, in lower case; "" for none.
const char *extof(const char *path);

// Summary of p: the words (each address once), the blocks, the lowest and highest address, the
// start.
int summary(char *s, size_t n, const char *file, const program *p);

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

// A large static array of n bytes a large transfer fills: aligned to a huge page and advised to
// take them, one fault for 2 MiB instead of 512. Only for a transfer of BIG bytes or more: a huge
// page costs its 2 MiB of zeros however little of it is used.
constexpr size_t HUGEPG = 2u << 20;
constexpr size_t BIG = 1u << 18;
void huge(void *a, size_t n);
