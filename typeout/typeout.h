// Word typeout: a 36-bit word as a number, an instruction, ASCII, SIXBIT or RADIX-50.
#pragma once

#include "bridge/real6.h"

void typeout(int mode, word w);
int unrad50(word w, char *out); // fills out[0..6], returns the code bits as typed
const char *disasm(word w);     // the word as an instruction, in a static buffer
