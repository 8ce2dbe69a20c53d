// The word's notations, pure: an instruction and a RADIX-50 symbol as text.
#pragma once

#include "pdp6/word.h"

int unrad50(word w, char *out); // fills out[0..6], returns the code bits as typed
const char *disasm(word w);     // the word as an instruction, in a static buffer

// The squoze name in w's bits 4-35 into out (7 bytes), blanks at either end stripped (ITS
// left-justifies names, DEC right-justifies them); false when the bits are no name (past 50^6,
// or a blank between characters).
bool unsquoze(word w, char *out);
// Up to six characters of name in squoze, left-justified as ITS writes them, lower case as
// upper (a character outside the set counts as a blank); the code bits 0.
word squoze(const char *name);
