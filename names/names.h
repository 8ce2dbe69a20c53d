// Names that come from outside the program (a path, an option's value): shown so that none can
// move the terminal, and the files they lead to checked for what another user planted.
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

// Why path must not be written, or null: in a sticky directory that every user may write (as
// /tmp), a symbolic link or a FIFO whose owner is neither this user nor the directory's, on
// the way from path to what it names (the kernel's protected_symlinks and protected_fifos
// rules, which many machines leave off). A name too long to follow is ENAMETOOLONG's text.
const char *planted(const char *path);
