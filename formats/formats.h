// Program files, no machine: a file decoded into a program (blocks and a start) or refused; a
// program encoded as a file.
#pragma once

#include <cstddef>
#include <cstdint>

#include "pdp6/word.h"

struct symtab;

// File formats, as -f names them; F_AUTO lets the content decide.
enum { F_AUTO, F_SAV, F_RIM, F_SBLK, F_TEXT, F_SIMH };
// SAV packings, as -p names them; P_AUTO lets the content decide.
enum { P_AUTO, P_CORE, P_ANSI, P_DATA8 };

// The names -f and -p take, by their F_ and P_ numbers (null-terminated); and the same names as a
// usage line lists them (FLIST) and as a sentence does (FWORDS), literals to join others.
constexpr const char *FNAMES[] = {"", "sav", "rim", "sblk", "text", "simh", nullptr};
constexpr const char *PNAMES[] = {"", "core", "ansi", "data8", nullptr};
#define FLIST "sav|rim|sblk|text|simh"
#define PLIST "core|ansi|data8"
#define FWORDS "sav, rim, sblk, text or simh"
#define PWORDS "core, ansi or data8"

// Whether s is the names (the empty one left out) joined by sep, the last two by last.
constexpr bool listed(const char *const *names, const char *s, const char *sep, const char *last)
{
	int n = 0;
	while (names[n])
		n++;
	for (int i = 0; i < n; i++) {
		if (!*names[i])
			continue;
		for (const char *c = names[i]; *c; c++)
			if (*s++ != *c)
				return false;
		for (const char *c = i == n - 1 ? "" : i == n - 2 ? last : sep; *c; c++)
			if (*s++ != *c)
				return false;
	}
	return !*s;
}
static_assert(listed(FNAMES, FLIST, "|", "|") && listed(PNAMES, PLIST, "|", "|"));
static_assert(listed(FNAMES, FWORDS, ", ", " or ") && listed(PNAMES, PWORDS, ", ", " or "));

constexpr uint32_t MAXW = CORE_N;     // words one file may carry, all blocks together
constexpr uint32_t MAXBLK = CORE_N;   // blocks one file may carry
constexpr size_t MAXFILE = 64u << 20; // bytes one file may have, read or written
constexpr int64_t NOSTART = -1;       // the start of a file that names no start address

// One block: n words for addresses a, a+1, ..., held in w[i], w[i+1], ...
struct block {
	uint32_t a, n, i;
};

// A program as a file carries it: what decode found, or what encode writes; and why a file was
// refused. The caller owns the struct (static, zero at first); its tables are mapped at the size
// the job needs (progroom), by decode itself for a file.
struct program {
	int fmt;         // F_SAV, F_RIM, F_SBLK, F_TEXT or F_SIMH
	int pack;        // the SAV packing; P_AUTO for the others
	bool itsrim;     // RIM: the ITS variant (header -n,,a, rotating checksum)
	int64_t start;   // the start address, or NOSTART
	uint32_t nblk;   // how many blocks
	uint32_t nw;     // how many words
	uint32_t nsyw;   // how many symbol words (0 but for SBLK)
	uint32_t nafter; // RIM: words after the JRST that ends the tape, not loaded
	char err[160];   // why decode refused the file, in a few words
	int64_t errat;   // the byte it was found at (the line, for octal text); -1 the whole file
	bool errline;    // errat counts lines from 1, not bytes from 0
	uint32_t maxblk; // room in blk, at most MAXBLK
	uint32_t maxw;   // room in w, at most MAXW
	uint32_t maxsyw; // room in syw, at most MAXW
	block *blk;      // the blocks, in file order
	word *w;         // their words, in file order
	word *syw;       // SBLK: the data words of its -n,,0 symbol sections, in file order
};

// Room in p's tables for nblk blocks, nw words and nsyw symbol words (each at most its MAX),
// mapped anew when p has less: 0, or -1 with errno set when the system will not give it. What
// the tables held is gone when they are mapped anew.
int progroom(program *p, uint32_t nblk, uint32_t nw, uint32_t nsyw);

// Decode the n bytes at b into p. f and pk force the format and packing (F_AUTO, P_AUTO to
// guess); ext is the file's extension with its dot (".sav"), a hint when the content fits more
// than one format, or null. 0 when the whole file is sound; -1 with p's err and errat set when
// not, and then p holds no block and no start. p's tables get room for what n bytes can carry: a
// file whose tables the system cannot give memory for is refused. A refusal for a file that fits no
// format or fits more than one SAV packing names the option that settles it (-f, -p).
int decode(program *p, const unsigned char *b, size_t n, int f, int pk, const char *ext);

// The format's name for the summary line: "SAV (ANSI-ASCII)", "ITS RIM10", "SBLK", ...
const char *fmtname(const program *p);
// The format a file's extension (with its dot, in lower case) names, F_AUTO for none; and those
// extensions as a message lists them: ".sav, .rim, .bin, .txt or .simh".
int extfmt(const char *ext);
const char *extlist();

// Make p's blocks of the words m[0..to-from], which hold core from..to: the runs of non-zero
// words, or (all) one run over the whole range, split where a header cannot count further.
// m may be p's own words: they move down over the zeros, in the room p has (progroom: to-from+1
// words and blocks); other words get p that room. 0, or -1 when the system will not give it.
int runs(program *p, const word *m, uint32_t from, uint32_t to, bool all);

// Encode p's blocks and words as format f (F_SAV, F_RIM: RIM10B with its loader, F_SBLK,
// F_TEXT, F_SIMH) in
// packing pk (SAV only; P_AUTO is core-dump), ending with start (NOSTART: a SAV simply ends, a
// RIM10B ends with JRST 4,0), into buf[0..max-1]; its length in *n. p's fmt and pack become
// those written. Octal text's comments name a location and type an instruction with the
// symbols of t (null: numbers only). 0, or -1 with p's err set when the file would not fit.
int encode(program *p, int f, int pk, int64_t start, unsigned char *buf, size_t max, size_t *n,
           const symtab *t = nullptr);
