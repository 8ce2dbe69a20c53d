// Program files, no machine: a file decoded into blocks and a start, or refused; words encoded as a
// file.
#pragma once

#include <cstddef>
#include <cstdint>

#include "pdp6/word.h"


// File formats, as -f names them; F_AUTO lets the content decide.
enum { F_AUTO, F_SAV, F_RIM, F_SBLK, F_TEXT };
// SAV packings, as -p names them; P_AUTO lets the content decide.
enum { P_AUTO, P_CORE, P_ANSI, P_DATA8 };

constexpr uint32_t CORE_N = 01000000; // words of core, 0 to 777777
constexpr uint32_t MAXW = CORE_N;     // words one file may carry, all blocks together
constexpr uint32_t MAXBLK = CORE_N;   // blocks one file may carry
constexpr size_t MAXFILE = 64u << 20; // bytes one file may have, read or written
constexpr int64_t NOSTART = -1;       // fstart of a file that names no start address

// One block: n words for addresses a, a+1, ..., held in fw[i], fw[i+1], ...
struct block {
	uint32_t a, n, i;
};

// What decode found, or what encode writes.
extern int ffmt;          // F_SAV, F_RIM, F_SBLK or F_TEXT
extern int fpack;         // the SAV packing; P_AUTO for the others
extern bool itsrim;       // RIM: the ITS variant (header -n,,a, rotating checksum)
extern block blk[MAXBLK]; // the blocks, in file order
extern uint32_t nblk;     // how many
extern word fw[MAXW];     // their words, in file order
extern uint32_t nfw;      // how many
extern int64_t fstart;    // the start address, or NOSTART
extern word fsyw[MAXW];   // SBLK: the data words of its -n,,0 symbol sections, in file order
extern uint32_t nfsyw;    // how many (0 for the other formats)

// Why decode refused a file.
extern char ferr[160]; // what is wrong, in a few words
extern int64_t
        ferrat; // the byte it was found at (the line, for octal text); -1 for the file as a whole
extern bool ferrline; // ferrat counts lines from 1, not bytes from 0

// Decode the n bytes at p. f and pk force the format and packing (F_AUTO, P_AUTO to guess);
// ext is the file's extension with its dot (".sav"), a hint when the content fits more than
// one format, or null. 0 when the whole file is sound; -1 with ferr and ferrat set when not,
// and then no block is to be loaded. A refusal for a file that fits no format or fits more
// than one SAV packing names the option that settles it (-f, -p).
int decode(const unsigned char *p, size_t n, int f, int pk, const char *ext);

// The format's name for the summary line: "SAV (ANSI-ASCII)", "ITS RIM10", "SBLK", ...
const char *fmtname();

// Make blocks of the words m[0..to-from], which hold core from..to: the runs of non-zero
// words, or (all) one run over the whole range, split where a header cannot count further.
void runs(const word *m, uint32_t from, uint32_t to, bool all);

// The encoded file, built by encode.
extern unsigned char ob[MAXFILE];
extern size_t nob;

// Encode blk and fw as format f (F_SAV, F_RIM: RIM10B with its loader, F_TEXT) in packing pk
// (SAV only; P_AUTO is core-dump), ending with start (NOSTART: a SAV simply ends, a RIM10B
// ends with JRST 4,0). 0, or -1 with ferr set when the file would not fit in ob.
int encode(int f, int pk, int64_t start);
