// A pseudo-terminal driver: runs a program on a pty, types keys at it and collects what it shows;
// plain C++ and POSIX, so the tests (GoogleTest) and the bench (no framework) share it.
#pragma once

#include <sys/types.h>
#include <termios.h>

#include <string>
#include <string_view>
#include <vector>

// What standard input of the program is.
enum class stdin_kind {
	term, // the pty's slave, as stdout is
	pipe, // a pipe carrying the keys, closed after them; stdout a pipe too
	null, // /dev/null; stdout a pipe
};

struct ptyopts {
	std::vector<std::string> argv; // argv[0] is the program's path
	cc_t erase = 0177;             // VERASE of the slave before the program starts
	cc_t kill = 025;               // VKILL
	stdin_kind in = stdin_kind::term;
	uid_t uid = 0; // run the program as this user (and its group) when not 0
	// Make the pty the program's controlling terminal, as a login's is. Then a hang-up
	// kills it with SIGHUP; without, it sees the hang-up as a failed read.
	bool ctty = true;
	// A process group of its own in our session instead of a session of its own (no
	// controlling terminal then), as a shell's job: so a stop signal stops it. The only group
	// of a new session is orphaned, and the kernel drops stop signals sent to it.
	bool job = false;
	bool pipeout = false; // stdout a pipe, though stdin is the terminal
	int ignore = 0;       // a signal the program inherits as ignored (as under nohup)
	std::string cwd;      // where it runs, when not here
	int ms = 5000;        // the longest any one step may take
	std::vector<std::string> env = {}; // NAME=value added to the program's environment
	unsigned short rows = 0, cols = 0; // the window's size, when not 0
	int pin = -1; // the one processor the program may run on, when not -1 (the bench)
};

// A running program and everything read from it so far.
struct ptyproc {
	pid_t pid = -1;
	int master = -1; // our end of the pty, -1 once hung up
	int slave = -1;  // kept open so the terminal outlives the program
	int in = -1;     // the pipe to its stdin (stdin_kind::pipe)
	int out = -1;    // the pipe from its stdout (not stdin_kind::term)
	int err = -1;    // the pipe from its stderr
	int status = -1; // wait status once reaped
	bool done = false;
	double cpu = 0;   // milliseconds of processor time it used, user and system, once reaped
	bool term = true; // stdout is the pty
	std::string obuf, ebuf; // stdout and stderr bytes so far
	struct termios before {
	};
	int ms = 5000;
};

struct ptyresult {
	std::string out, err;  // every byte written to stdout and stderr
	int status = -1;       // wait status
	double cpu = 0;        // milliseconds of processor time the program used
	bool hung = false;     // a step ran out of time; the program was killed
	bool after_ok = false; // the slave's settings could be read after exit
	struct termios before {
	}, after{};
	std::string why; // what went wrong in the harness itself, if anything
};

// Start o.argv on a fresh pty; false with *why set if that failed.
bool ptystart(ptyproc &p, const ptyopts &o, std::string *why);
// Wait until the program has put the slave into raw mode; false if it ended or timed out first.
bool ptywaitraw(ptyproc &p);
// Type keys, reading output meanwhile so neither side blocks.
bool ptytype(ptyproc &p, std::string_view keys);
// Type a few keys without reading meanwhile, and wait until they are in the program's input or
// it has ended: a program writing cannot get more than the terminal holds ahead of them.
bool ptykey(ptyproc &p, std::string_view keys);
// Read until stdout holds at least n bytes; false on time out or exit.
bool ptyreadn(ptyproc &p, size_t n);
// Read until stdout contains s; false on time out or exit.
bool ptyexpect(ptyproc &p, std::string_view s);
// Read until the program has typed nothing more for ms (or has ended).
void ptyquiet(ptyproc &p, int ms);
// Read until stderr contains s; false on time out or exit.
bool ptyexpecterr(ptyproc &p, std::string_view s);
// Close our end of the pty: the program's terminal hangs up.
void ptyhangup(ptyproc &p);
// Wait for the program to end (killing it after the time out), drain it and close everything.
ptyresult ptyfinish(ptyproc &p);

// The whole run: start, wait for raw mode, type each chunk (pausing gap ms between), finish.
// With stdin not a terminal the chunks go down the pipe and the pipe is then closed.
ptyresult ptyrun(const ptyopts &o, const std::vector<std::string> &chunks, int gap = 0);

// The fields of the settings a program must leave as it found them.
bool sametty(const struct termios &a, const struct termios &b);
std::string ttydiff(const struct termios &a, const struct termios &b);

// "exited with 0", "killed by signal 9": a wait status for messages.
std::string status(int st);

// Bytes with the unprintable ones escaped, for failure messages.
std::string show(std::string_view s);

// The program's path on PATH, or "" when it is not installed.
std::string which(const std::string &prog);
