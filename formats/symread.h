// Reading a program's symbol table from a file: an SBLK's symbol sections, a SAV file's table
// through its word 116, or a text file of NAME VALUE lines; the format from the content.
#pragma once

#include <cstddef>

#include "formats/formats.h"
#include "pdp6/symtab.h"

// Read the n bytes at p into t (cleared first) and sort it, a program file decoded into pr on
// the way. 0, or -1 with t->why saying what is wrong ("byte N: ..." or "line N: ..." where a
// place is known): a file that carries no table, a checksum, a pointer outside the saved core,
// an entry cut short, a name that is not squoze.
int symread(symtab *t, program *pr, const unsigned char *p, size_t n);

// The table of the file decoded into pr, from what decode left (an SBLK's symbol sections, a
// SAV file's blocks), so a file the loader has decoded is not read twice; as symread.
int symcore(symtab *t, const program *pr);

// The table of the words w[0..n-1] of a symbol-table in ITS layout (groups under headers) or flat
// (no headers: a name entry starts the group that follows it, whatever its value, 1,,0 from an
// older MIDAS); 0, or -1 with t->why set.
int symits(symtab *t, const word *w, size_t n);
// The same in DEC layout (each program's symbols before its name entry).
int symdec(symtab *t, const word *w, size_t n);
