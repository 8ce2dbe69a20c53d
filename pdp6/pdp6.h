// The word's notations, pure: an instruction, a number and text in a word, as text.
#pragma once

#include "pdp6/word.h"

int unrad50(word w, char *out); // fills out[0..6], returns the code bits as typed
// The name of w's operation, the I/O operation's for 700-777 (UUOnn and XXnnn undefined).
const char *opname(word w);

// The squoze name in w's bits 4-35 into out (7 bytes), blanks at either end stripped (ITS
// left-justifies names, DEC right-justifies them); false when the bits are no name (past 50^6,
// or a blank between characters).
bool unsquoze(word w, char *out);
// Up to six characters of name in squoze, left-justified as ITS writes them, lower case as
// upper (a character outside the set counts as a blank); the code bits 0.
word squoze(const char *name);

// Each writes the word's text at p, NUL-terminated, and returns the end (the NUL): a number takes
// up to 64 characters and a NUL, the text notations up to 16. ESC (033) delimits the text.
char *numtext(char *p, word v, int radix);   // v in the radix, without leading zeros
char *asciitext(char *p, word w);            // ESC 0"HELLO ESC: bit 0, controls as ^X
char *sixbittext(char *p, word w);           // ESC 1'SIXBIT ESC
char *rad50text(char *p, word w, int radix); // ESC 4&FOO    ESC: the code bits in the radix
