// The live panel: the lamps and switches of the image on the terminal with ncurses, and its keys.
#include <curses.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "args/octal.h"
#include "curs/curs.h"
#include "machine/machine.h"
#include "names/names.h"
#include "panel/panel.h"

constexpr int WAIT_MS = 100; // how long the lamps may lag the image
constexpr int LEFT = 2;      // the column of the leftmost bit
constexpr int RIGHT = LEFT + 2 * (REG_BITS - 1) + REG_GROUPS - 1; // and of the rightmost
constexpr int MIN_COLS = RIGHT + 3;
constexpr int MIN_LINES = 15;
constexpr int ROW_RULER = 2;   // bit numbers, the PDP-6's (panel.h)
constexpr int ROW_LEDS = 3;    // the lamps' heading; the lamps and their digits below it
constexpr int ROW_SW = 7;      // the switches' heading; switches, digits and cursor below
constexpr int ROW_HELP = 12;   // two lines of keys
constexpr int ROW_ENTRY = 14;  // the octal value being typed
constexpr int PAIR_LIT = 1;    // the colour of a lit lamp
constexpr int MAX_DIGITS = 11; // octal digits of a register

static char busmsg[4 * PATH_MAX + 64]; // what a bus error on the image means, the name whole
static size_t nbusmsg;                 // its length
static int sel = REG_BITS - 1;         // the switch under the cursor, from 0 the leftmost
static char entry[MAX_DIGITS + 1];     // the octal value being typed
static int nentry = -1;                // its length, -1 when no value is being typed
static bool colour;                    // the terminal has colours: lit lamps are red

// A bus error in the image: another program cut it short.
static void shrank()
{
	(void)!write(2, busmsg, nbusmsg);
	_exit(1);
}

static int col(int b) { return LEFT + 2 * b + (b + 1) / 3; }

// One register: heading with its value, a cell for each bit, the octal digit under each group.
static void drawreg(int row, const char *name, uint32_t adr, uint32_t v, bool lamps)
{
	mvprintw(row, LEFT, "%s %o", name, adr);
	mvprintw(row, RIGHT - MAX_DIGITS + 1, "%011o", v);
	for (int b = 0; b < REG_BITS; b++) {
		bool on = v >> (REG_BITS - 1 - b) & 1;
		attr_t a = on ? A_BOLD : A_NORMAL;
		if (lamps && on && colour)
			a |= COLOR_PAIR(PAIR_LIT);
		if (!lamps && b == sel)
			a |= A_REVERSE;
		attrset(a);
		mvaddch(row + 1, col(b), lamps ? (on ? '*' : '.') : (on ? '1' : '0'));
		attrset(A_NORMAL);
	}
	for (int g = 0; g < REG_GROUPS; g++) {
		int first = g ? 3 * g - 1 : 0;
		mvaddch(row + 2, col(first) + (g ? 2 : 1),
		        '0' + (v >> 3 * (REG_GROUPS - 1 - g) & 7));
	}
}

static void draw(const char *path)
{
	erase();
	if (COLS < MIN_COLS || LINES < MIN_LINES) {
		mvprintw(0, 0, "con6-panel needs %d columns and %d lines; q leaves", MIN_COLS,
		         MIN_LINES);
		refresh();
		return;
	}
	mvprintw(0, 0, "con6-panel  ");
	cname(path, COLS - 1 - getcurx(stdscr));
	for (int g = 0; g < REG_GROUPS; g++) {
		int first = g ? 3 * g - 1 : 0;
		mvprintw(ROW_RULER, col(first), "%d", first + BIT_FIRST);
	}
	drawreg(ROW_LEDS, "leds", ADR_LED, leds(), true);
	drawreg(ROW_SW, "switches", ADR_SW, switches(), false);
	mvaddch(ROW_SW + 3, col(sel), '^');
	mvprintw(ROW_HELP, LEFT,
	         "Left Right: pick a switch   Space: flip it   Up: set   Down: clear");
	mvprintw(ROW_HELP + 1, LEFT, "0-7: type the switches in octal, Return sets   q: leave");
	if (nentry >= 0)
		mvprintw(ROW_ENTRY, LEFT, "switches = %s_   (Return sets, Esc cancels)", entry);
	refresh();
}

static bool isdigit8(int c) { return c >= '0' && c <= '7'; }

// One key while an octal value is being typed.
static void typing(int c)
{
	if (isdigit8(c) && nentry < MAX_DIGITS) {
		entry[nentry] = char(c);
		entry[nentry + 1] = 0;
		uint32_t v;
		if (octal(entry, REG_MAX, &v)) {
			nentry++;
		} else {
			entry[nentry] = 0; // past 32 bits
			beep();
		}
	} else if (cedit(c, entry, &nentry)) {
		uint32_t v;
		if (nentry > 0 && octal(entry, REG_MAX, &v))
			setsw(v);
		nentry = -1;
	}
}

// One key; false to leave.
static bool key(int c)
{
	uint32_t bit = 1u << (REG_BITS - 1 - sel);
	if (c == 'q' || c == 'Q' || c == 032 || c == 003)
		return false;
	if (c == KEY_RESIZE) {
		cresized();
		clearok(curscr, TRUE);
	} else if (COLS < MIN_COLS || LINES < MIN_LINES) {
		// Nothing shows the switches: a key here would change them unseen.
	} else if (nentry >= 0) {
		typing(c);
	} else if (isdigit8(c)) {
		nentry = 0;
		typing(c);
	} else if (c == KEY_LEFT || c == 'h') {
		sel = sel > 0 ? sel - 1 : 0;
	} else if (c == KEY_RIGHT || c == 'l') {
		sel = sel < REG_BITS - 1 ? sel + 1 : sel;
	} else if (c == KEY_HOME) {
		sel = 0;
	} else if (c == KEY_END) {
		sel = REG_BITS - 1;
	} else if (c == ' ') {
		flipsw(bit);
	} else if (c == KEY_UP || c == 'k') {
		flipsw(~switches() & bit);
	} else if (c == KEY_DOWN || c == 'j') {
		flipsw(switches() & bit);
	}
	return true;
}

void live(const char *path)
{
	// Made now, for the handler that cannot format; a longer name never opened an image.
	char *q = stpcpy(busmsg, "ERROR: ");
	if (strlen(path) < PATH_MAX)
		q = carettext(q, path);
	q = stpcpy(q, ": the image shrank under the panel\n");
	nbusmsg = size_t(q - busmsg);

	cbegin("the panel",
	       "the panel needs a terminal on standard input and output; --show and --switches do "
	       "without",
	       shrank, ours6);
	colour = has_colors() && start_color() == OK;
	if (colour)
		init_pair(PAIR_LIT, COLOR_RED, use_default_colors() == OK ? -1 : COLOR_BLACK);

	uint32_t l = ~leds(), s = 0;
	bool dirty = true, going = true;
	while (going) {
		dirty |= follow();
		if (dirty || leds() != l || switches() != s) {
			l = leds();
			s = switches();
			draw(path);
			dirty = false;
		}
		struct timespec t = {0, WAIT_MS * 1000000L};
		for (int e, c; going && (e = cnext(&t, &c)) != CV_TIME;) {
			going = e == CV_KEY ? key(c) : e != CV_GONE;
			dirty = true; // a key, or ncurses has had its say
		}
	}
	cend();
}
