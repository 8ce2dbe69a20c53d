// The -y option's files: each one's symbol table read at start, all of them in one table.
#pragma once

#include "pdp6/symtab.h"

// Append the symbol table of the file at path (SBLK, SAV or NAME VALUE text, from its content)
// ("-": standard input) to t (made with symclear), its groups after those already there; sort t
// once every file is in (symsort). A file that cannot be read, carries no table or a damaged one,
// or does not fit: one "ERROR: path: ..." line on standard error and false, before anything else
// has happened (the program picks its exit status).
bool symfile(symtab *t, const char *path);
