// The full screen's start and end, and what a signal handler sends to end it: made beforehand,
// since a handler may not call into ncurses.
#include "curs/curs.h"

#include <curses.h>
#include <errno.h>
#include <poll.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <term.h>
#include <termios.h>
#include <unistd.h>

#include "names/names.h"
#include "pdp6/pdp6.h"
#include "term/term.h"

constexpr int ESC_MS = 100; // how long an escape sequence may take to arrive

static struct termios tsaved; // the terminal as found, for the signal handler
static char undo[512];        // the bytes that end the screen mode, for the signal handler
static size_t nundo;          // their count; 0 once endwin has run
static SCREEN *scr;           // the screen ncurses draws
static sigset_t waiting;      // the signal mask before cbegin, let in by cwait
static bool keys;             // cnext: keys may wait, read until there are none
static bool gone;             // cnext: the terminal went; said once its keys are read

// A capability's bytes, without its padding ("$<5>"): a handler cannot wait for it.
static void add(const char *s)
{
	if (!s || s == (char *)-1)
		return;
	for (; *s && nundo < sizeof undo; s++)
		if (s[0] == '$' && s[1] == '<' && strchr(s, '>'))
			s = strchr(s, '>');
		else
			undo[nundo++] = *s;
}

// What endwin would send.
void cresized()
{
	nundo = 0;
	add(tigetstr((char *)"sgr0"));
	char *cup = tigetstr((char *)"cup");
	if (cup && cup != (char *)-1)
		add(tiparm(cup, LINES - 1, 0));
	add(tigetstr((char *)"rmkx"));
	add(tigetstr((char *)"cnorm"));
	add(tigetstr((char *)"rmcup"));
}

// The terminal back as it was, before a signal ends the program.
static void undo6()
{
	(void)!write(1, undo, nundo);
	tcsetattr(0, TCSADRAIN, &tsaved);
}

void cbegin(const char *who, const char *need, void (*fault)(), bool (*ours)(const void *a))
{
	if (!isatty(0) || !isatty(1)) {
		fprintf(stderr, "ERROR: %s\n", need);
		exit(1);
	}
	const char *term = getenv("TERM");
	if (!term || !*term) {
		fprintf(stderr, "ERROR: TERM is not set: %s cannot tell what the terminal is\n",
		        who);
		exit(1);
	}
	tcgetattr(0, &tsaved);

	// A signal that ends the program gives the terminal back first, whoever had it before;
	// ncurses takes the stop.
	sigs({undo6, nullptr, fault, false, true, ours, nullptr});
	// The signals that come from outside wait, blocked, for the pause between looks at the
	// machine, so none cuts an escape sequence in half; ncurses' own for a stop and a new
	// window size too.
	sigset_t block;
	outside(&block);
	sigaddset(&block, SIGWINCH);
	sigaddset(&block, SIGTSTP);
	sigaddset(&block, SIGCONT);
	sigprocmask(SIG_BLOCK, &block, &waiting);

	// A terminal that cannot put the cursor anywhere cannot show a full screen.
	int known = 0;
	bool drawable = setupterm(nullptr, 1, &known) == OK && tigetstr((char *)"cup") &&
	                tigetstr((char *)"cup") != (char *)-1;
	if (known == 1)
		del_curterm(cur_term);
	scr = drawable ? newterm(nullptr, stdout, stdin) : nullptr;
	if (!scr) {
		fputs("ERROR: TERM=", stderr);
		fcaret(term, stderr);
		fputs(": not a terminal this system knows, or one without cursor addressing\n",
		      stderr);
		exit(1);
	}
	raw();
	noecho();
	nonl();
	keypad(stdscr, TRUE);
	nodelay(stdscr, TRUE);
	set_escdelay(ESC_MS);
	curs_set(0);
	typeahead(-1); // each refresh goes out whole, not cut short to look for keys
	// Until the screen has once been left and taken again, ncurses takes each cursor motion
	// for a lone call from outside and writes the output out at every one: a hundred writes
	// a refresh where one will do. Nothing is drawn yet, so the round trip shows nothing.
	endwin();
	refresh();
	// Taken again, the keypad's mode goes out at the next getch: now, before the first drawing.
	int c = getch();
	if (c != ERR)
		ungetch(c);
	cresized();
}

int cwait(const struct timespec *t)
{
	struct pollfd f = {0, POLLIN, 0};
	int n = ppoll(&f, 1, t, &waiting);
	if (n > 0 && f.revents & (POLLHUP | POLLERR | POLLNVAL))
		return -2;
	if (n < 0 && errno == EINTR)
		return -1; // ncurses has had its say
	return n > 0;
}

int cnext(const struct timespec *t, int *c)
{
	if (!keys) {
		int n = cwait(t);
		if (n == 0)
			return CV_TIME;
		keys = true;
		gone = n == -2;
		if (n == -1)
			return CV_DRAW;
	}
	if ((*c = getch()) != ERR)
		return CV_KEY;
	keys = false;
	return gone ? CV_GONE : CV_TIME;
}

bool cedit(int c, char *entry, int *n)
{
	if (c == KEY_BACKSPACE || c == DEL || c == '\b' || c == erasechar()) {
		if (*n > 0)
			entry[--*n] = 0;
		else
			*n = -1;
	} else if (c == '\r' || c == '\n' || c == KEY_ENTER) {
		return true;
	} else if (c == ESC) {
		*n = -1;
	} else {
		beep();
	}
	return false;
}

void cend()
{
	endwin();
	nundo = 0;
	delscreen(scr);
	sigprocmask(SIG_SETMASK, &waiting, nullptr);
}

void cname(const char *s, int n)
{
	char b[4], *e;
	while (*s && n > 0) {
		s = caretc(b, s, &e);
		int k = int(e - b) < n ? int(e - b) : n;
		addnstr(b, k);
		n -= k;
	}
}
