// The terminal's raw mode and its restore, and the signals that must not leave it raw.
#pragma once

#include <signal.h>
#include <termios.h>

extern struct termios tiosaved;     // settings before raw mode
extern struct termios tioraw;       // the raw settings raw applied
extern volatile sig_atomic_t saved; // raw found a terminal and saved its settings
extern volatile sig_atomic_t rawon; // raw mode is on: between raw and reset
int raw(int fd);
int restore(); // the settings as found, if raw found any; raw mode stays on to come back to
int reset();   // raw mode off for good, the settings as found: the end of a run

// What a program puts back when a signal ends or stops it, called from the handlers and so
// async-signal-safe. A null undo or redo takes raw mode's own (restore, raw again); with ours
// null no bus error is the machine's.
struct sighook {
	void (*undo)();  // the terminal as found, before the process dies or stops
	void (*redo)();  // the terminal as the program had it, continued in the foreground
	void (*fault)(); // a bus error of the machine's: its message, then the end (no return)
	bool stops;      // TSTP and CONT are term's; false where curses takes them itself
	bool all;        // even a signal ignored at start or a runtime's (a sanitizer's) is taken
	// Whether a bus error at address a is the machine's (it was at work, or a is its own).
	bool (*ours)(const void *a);
	// Set while the program's last character left a line open: a bus error's message then
	// starts on a line of its own. Null: never.
	const volatile sig_atomic_t *midline;
};

// Signals: installed once. Each that would end the process puts the terminal back first and
// then ends it as the signal would; a stop puts it back and, continued in the foreground, raw
// again; a bus error that ours says is the machine's gets its fault. Signals ignored when the
// program started, or a runtime's own, stay so unless all.
void sigs(sighook h = {nullptr, nullptr, nullptr, true, false, nullptr, nullptr});
// Those of the signals sigs catches that come from outside, not from a fault of the process
// itself: a program may hold them back where it cannot be cut short.
void outside(sigset_t *s);
// Hold those back (on) where a program must not be cut short, and let them act (off): one that
// came meanwhile acts then. Off restores the mask on found before.
void hush(bool on);
// SIGTERM and SIGINT held back from now on and told instead through the descriptor returned (a
// signalfd, readable once one came: read it with quitsig), so that a server ends between two
// pieces of work, with its own status; -1 when the kernel gives none.
int quitfd();
// The signal that came on quitfd's descriptor fd, waiting up to ms milliseconds for one; 0 if
// none came.
int quitsig(int fd, int ms);
