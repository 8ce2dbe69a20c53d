// The word's notations, pure: an instruction and a RADIX-50 symbol as text.
#pragma once

#include "pdp6/word.h"

int unrad50(word w, char *out);           // fills out[0..6], returns the code bits as typed
const char *disasm(word w);               // the word as an instruction, in a static buffer
char *disasm(char *p, word w);            // the same appended at p (room for 40): the end
char *putoct(char *p, word v, int d = 1); // v in octal, at least d digits, appended: the end
