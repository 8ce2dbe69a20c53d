// A terminal emulator for the tests of full-screen programs: libvterm turns the bytes ncurses sends
// into the screen a person would see, whatever cursor motions and partial updates it chose.
#pragma once

#include <string>

#include <vterm.h>

#include "tests/lib/pty.h"

struct screen {
	VTerm *vt = nullptr;
	VTermScreen *s = nullptr;
	size_t fed = 0;     // bytes of the program's output given to the emulator
	bool cursor = true; // the cursor is visible
	bool alt = false;   // the alternate screen is showing
	int rows = 0, cols = 0;
};

void vtopen(screen &sc, int rows, int cols);
void vtresize(screen &sc, int rows, int cols);
void feed(screen &sc, const ptyproc &p); // what the program has shown since the last feed
VTermScreenCell cell(const screen &sc, int row, int col);
std::string line(const screen &sc, int row); // a row as text, without trailing blanks
// The screen as text, without trailing blanks or blank lines.
std::string text(const screen &sc);
// Read the program until its screen contains s; false when it ended or ms ran out first.
bool seen(ptyproc &p, screen &sc, const std::string &s, int ms = 5000);
