// What the tests of the two full-screen programs, the panel and the watch, share: a run's
// result checked, the program started on a pseudo-terminal under libvterm, the ways out of it,
// and the terminal given back.
#pragma once

#include <string>

#include "tests/lib/pty.h"
#include "tests/lib/vt.h"

// s with every from replaced by to.
std::string replace(std::string s, const std::string &from, const std::string &to);

// A run of the program to its end: no hang, the exit status code, exactly out on standard
// output and err on standard error, IMG standing in err for the image's name.
void ran(const ptyresult &r, int code, const std::string &out, const std::string &err,
         const std::string &img);

// The program started as o says, shown on sc, until its first picture (its keys' line, ending
// "q: leave"); a failure if it does not come.
void livestart(ptyproc &p, screen &sc, const ptyopts &o);
// The program and its screen put away after a test, whatever it left running.
void liveend(ptyproc &p, screen &sc);

// One way out: keys typed, a signal sent, or the image cut short under the program.
struct wayout {
	const char *name;
	std::string keys;    // typed, or
	int sig = 0;         // sent, or
	bool shrink = false; // the image truncated by someone else
	std::string status = "exited with 0";
	std::string err = ""; // its standard error, IMG standing for the image's name
};
void PrintTo(const wayout &w, std::ostream *o);
// The program taken out the way w says and waited for; its result, checked against w's status
// and message.
ptyresult leave(ptyproc &p, const wayout &w, const std::string &img);

// After the program has gone: the terminal as it was, the screen the shell's again.
void restored(ptyproc &p, screen &sc, const ptyresult &r);
