// A full screen on the terminal with ncurses, for the panel and the watch, and every way out of it
// giving the terminal back as it was found.
#pragma once

#include <time.h>

// Take the terminal for a full screen, or one "ERROR: " line and exit(1): standard input and
// output must be a terminal (need: what to say when they are not) of a kind TERM names (who: the
// program, as "the panel", for its message), with
// cursor addressing. A signal that ends the program puts the terminal back first; a bus error
// that ours says is the machine's is fault's to tell and end; ncurses takes a stop. Signals from
// outside are held back until cwait. Keys come raw, without delay, the keypad's as KEY_ codes; the
// cursor is hidden.
void cbegin(const char *who, const char *need, void (*fault)(), bool (*ours)(const void *a));
// After KEY_RESIZE: the bytes a signal handler sends to end the screen, made for the new size.
void cresized();
// Wait until a key may be there or t has passed, with the held-back signals let in: 1 a key, 0 the
// time, -1 a signal came (a stop or a new window size: draw again), -2 the terminal is gone.
int cwait(const struct timespec *t);

// What a live view's wait brought, one a call of cnext.
enum { CV_TIME, CV_KEY, CV_DRAW, CV_GONE };
// The live view's turn, the same for the panel and the watch: wait for a key or t (cwait), then
// every key waiting, one a call with no more waiting, CV_KEY with the key in *c; CV_DRAW first when
// ncurses has had its say (a stop, a new window size: draw the screen whole); CV_GONE, after the
// keys that were still there, when the terminal is gone; CV_TIME when t passed with no key or every
// key has been read: the view's turn to look and draw. getch looks at the terminal itself (and
// sets its signals each time): it is called only when there is a key, or a signal that may have
// left ncurses one (KEY_RESIZE).
int cnext(const struct timespec *t, int *c);
// A key at a prompt that edits what is typed there (entry, *n characters; -1: no prompt):
// Backspace erases one (with none, the prompt goes), Esc ends the prompt, any other key but
// Return beeps; true for Return, which the caller takes entry on and ends the prompt.
bool cedit(int c, char *entry, int *n);
// The terminal back as it was, the signals as before cbegin.
void cend();
// A name from outside (the image's) at the cursor in caret form, as every message shows it, at
// most n columns of it.
void cname(const char *s, int n);
