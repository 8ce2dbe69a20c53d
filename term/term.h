// The terminal's raw mode and its restore, and the signals that must not leave it raw.
#pragma once

#include <signal.h>
#include <termios.h>

extern struct termios tiosaved;     // settings before raw mode
extern struct termios tioraw;       // the raw settings raw applied
extern volatile sig_atomic_t saved; // raw found a terminal and saved its settings
extern volatile sig_atomic_t rawon; // raw mode is on: between raw and reset
extern volatile sig_atomic_t midline; // what was typed last is not a line break
int raw(int fd);
int reset();

// Signals: installed once, after raw. The terminal is put back before the process dies of a
// signal or stops, and raw mode comes back when it goes on; a bus error is the machine's.
void sigs();
