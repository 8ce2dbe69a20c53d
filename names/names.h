// Names that come from outside the program (a path, an option's value): shown so that none can
// move the terminal.
#pragma once

#include <cstdio>

// s at p in caret form, as the console types a control character (ESC ^[, BEL ^G, DEL ^?), and a
// C1 control as M-^[, NUL-terminated (room for 4 * strlen(s) + 1): the end, at the NUL.
char *carettext(char *p, const char *s);
// s on f in caret form.
void fcaret(const char *s, std::FILE *f);
// The line every program gives for a failure, on standard error: "ERROR: what: why", both in
// caret form.
void errline(const char *what, const char *why);
