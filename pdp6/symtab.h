// A program's symbol table held in a struct the caller owns, and the lookups DDT's rules make of
// it: an address as NAME or NAME+k, a field as an exact name, a typed name as its value, an
// instruction in those names, and the table listed.
#pragma once

#include <cstddef>
#include <cstdint>

#include "pdp6/word.h"

constexpr uint32_t SYMMAX = 0200000; // entries one table holds (65536.), beyond the largest real
constexpr uint32_t GRPMAX = 010000;  // groups (programs and blocks) one table holds
constexpr int SYMLEN = 6;            // characters of a name that count

// The flag code: bits 35-30 of an entry's first word read as one 6-bit number.
constexpr int SY_HKL = 040; // half-killed: for input only
constexpr int SY_KIL = 020; // killed: for nothing
constexpr int SY_LCL = 010; // local
constexpr int SY_GBL = 004; // global (local and global both: a DEC block name)

struct sym {
	char name[SYMLEN + 1]; // upper case, no blanks
	uint8_t code;          // the flag code, 00-74
	uint32_t grp;          // the group it sits in, from 0
	word value;            // the whole 36-bit value
};

struct symgrp {
	char name[SYMLEN + 1]; // the program or block
	uint32_t level;        // ITS: 0 GLOBAL, 1 a program, 2 and up blocks; DEC: a block's level
};

// DDT's session over a table, owned by the console: which program is current, the names typed
// at the keyboard, and whose names typeout may use. A table without one has program 0 current,
// no names typed, and types any name that reads back.
struct symses {
	uint32_t cur;  // the current program: the group searched first (0 at start)
	uint32_t ntyp; // the last ntyp entries were defined at the keyboard, the newest first
	bool ddt;      // DDT's typeout: no other program's locals; else any name that reads back
};

struct symtab {
	sym e[SYMMAX];          // the symbols, in table order (group headers not among them)
	uint32_t n;             // how many
	symgrp g[GRPMAX];       // the groups, in table order
	uint32_t ng;            // how many
	uint32_t byval[SYMMAX]; // the typeout candidates, by value, then search order
	uint32_t nval;
	uint32_t byname[SYMMAX]; // the input candidates, by name, then search order
	uint32_t nname;
	uint32_t byop[SYMMAX]; // the names of operations and devices (a value with a left half
	uint32_t nop;          // alone), by value, then search order
	uint32_t lo;           // the lowest symbol value NAME+k is typed from (60)
	uint32_t ofs;          // k stays below this (100)
	char why[160];         // why a table was refused
	const symses *ses;     // the session the lookups follow, null for none
};

// Empty t, with the usual limits 60 and 100.
void symclear(symtab *t);
// A new group; false when t has no room for one more.
bool symgroup(symtab *t, const char *name, uint32_t level);
// A symbol in the last group (a group is made when there is none); false when t is full.
// name: up to SYMLEN characters of squoze's set, upper case.
bool symadd(symtab *t, const char *name, int code, word value);
// The groups and symbols of s after t's, in s's order (several files in one table, each file's
// groups after the last's); false when t has no room for them. Sort t again after.
bool symappend(symtab *t, const symtab *s);
// Sort the lookups once the table is read, and again when the current program changes.
void symsort(symtab *t);
// Define name (up to SYMLEN characters, upper case) as v at the keyboard in session s (t's), a
// global: one defined so before takes the new value; a table's name of the current program or a
// global is killed and defined anew, counted in s. false when t is full.
bool symdef(symtab *t, symses *s, const char *name, word v);
// Kill the name s[0..len-1] of the current program, a global or one defined at the keyboard
// (the one the search finds first), half (how SY_HKL: no longer typed, still read) or whole
// (SY_KIL: no longer read either); false when there is none.
bool symkill(symtab *t, const char *s, uint32_t len, int how);
// The program (group) named s[0..len-1] in *g; false when t has none of that name. The caller
// makes it current in its session and sorts again.
bool symprog(const symtab *t, const char *s, uint32_t len, uint32_t *g);
// The value of the name s[0..len-1] in *v, and the group it was found in (grp may be null): 0
// when no symbol has it, 1 when found, 2 when found only among another program's locals, 3 when
// more than one of the other programs' locals has it (the first's is taken; they may be one
// program's). DDT reads it, and says so.
int symlook(const symtab *t, const char *s, uint32_t len, word *v, uint32_t *grp);

// An address v (0 to 777777) as "NAME" or "NAME+k" into out (16 bytes at least); false
// when it types as a number (0 does, and so does v with no symbol near enough below it). Only
// names typeout may use count: with ddt the current program's, the globals and those defined at
// the keyboard; else a name that, typed back, means that very value.
bool symaddr(const symtab *t, uint32_t v, char *out);
// The name of the symbol whose value is exactly v (an AC or index field), or null.
const char *symval(const symtab *t, word v);
// The value of the name s[0..len-1] (the first SYMLEN characters count, lower case as upper);
// false when no symbol has it.
bool symname(const symtab *t, const char *s, uint32_t len, word *v);

// The name of the symbol whose value is exactly v, a left half alone (an operation as opof
// gives it, a device field), as typeout may show it; null for none.
const char *symop(const symtab *t, word v);

// A location typed before "/" (a core address, 0-777777) as NAME or NAME+k, in a static buffer;
// null when t is null or it types as a number, as without a table.
const char *symloc(const symtab *t, word a);

// The word as an instruction with t's names (pdp6/disasm.cc), in disasm's static buffer: the AC
// field when not 0 and the index field as the name of exactly that value, the address by
// symaddr's rule (a shift's count stays a number), an I/O device as a number, an operation 0
// word with left half 0 as an address. With t null or empty, exactly disasm(w).
const char *disasm(word w, const symtab *t);

// How many symbols the table carries: every entry, killed ones and block names too.
inline uint32_t symcount(const symtab *t) { return t->n; }
// The table listed in table order, one line into out (n bytes) a call: "group NAME LEVEL" before
// a group's symbols (none for a group without a name, as a text table's), then "NAME CODE
// VALUE" a symbol, the code in two octal digits and the value in twelve. Start with *g and *i 0;
// false once every line is out.
bool symlist(const symtab *t, uint32_t *g, uint32_t *i, char *out, size_t n);
