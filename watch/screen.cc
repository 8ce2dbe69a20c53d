// The live view: the lines on the terminal with ncurses, read afresh hz times a second, and its
// keys.
#include <curses.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "curs/curs.h"
#include "machine/machine.h"
#include "pdp6/pdp6.h"
#include "watch/watch.h"

constexpr int TOP = 2;       // the row of the first line
constexpr int MIN_COLS = 40; // the narrowest window the view fits
constexpr int MIN_LINES = 6; // the top line, a blank, one line, the keys and the prompt
constexpr int RIGHT = 18;    // the rate and the mode at the right, "   12.5/s  halves", and a blank

static int cur;                 // the line under the cursor
static int top;                 // the first line the window shows
static bool paused;             // no reads until p again
static char entry[ITEMLEN + 1]; // the item being typed at the add prompt
static int nentry = -1;         // its length, -1 when none is being typed
static char msg[ITEMLEN + 80];  // why the last item typed was refused, until the next key

constexpr int ROWMAX = 0400; // rows whose last drawing is kept, to draw only what changed
// A row as kept: the mark and the text, the rate and the mode, the light and the end. It holds
// no blanks between them, so the widest window keeps its rows whole.
constexpr int ROWLEN = 2 + TEXTLEN + 24;

static char drawn[ROWMAX][ROWLEN]; // each row as last drawn, then whether it was lit

static int rows() { return LINES - TOP - 2; }

// Line i as the screen shows it into s: the cursor's mark and the text cut to fit, then the rate
// and the mode that stand at the right, then a byte saying whether the typeout is lit, and the
// end. The typeout starts at *split and the rate at *right.
static void rowtext(int i, double now, char *s, int *split, int *right)
{
	const wline *l = &ws.l[i];
	char t[TEXTLEN + 1];
	linetext(l, t);
	int width = COLS - 2 - RIGHT - 1;
	*split = 2 + int(strstr(t, "/   ") - t) + 4;
	*split = *split < 2 + width ? *split : 2 + width; // a name too long for the window
	int n = snprintf(s, ROWLEN, "%s%.*s", i == cur ? "> " : "  ", width, t);
	*right = n;
	n += snprintf(s + n, size_t(ROWLEN - n), "%7.1f/s  %s", rate(l),
	              WMODES[wmode(l->mode)].name);
	s[n] = l->lit >= 0 && now - l->lit < LIT_S ? 'r' : 'n';
	s[n + 1] = 0;
}

// Draw line i at row, unless it shows so already (when full is false).
static void drawline(int row, int i, double now, bool full)
{
	char s[ROWLEN];
	int split, right;
	rowtext(i, now, s, &split, &right);
	if (!full && row < ROWMAX && !strcmp(drawn[row], s))
		return;
	if (row < ROWMAX)
		strcpy(drawn[row], s);
	int n = int(strlen(s)) - 1;
	bool lit = s[n] == 'r';
	int end = right; // the typeout: to its last character
	while (end > split && s[end - 1] == ' ')
		end--;
	move(row, 0);
	addnstr(s, split);
	if (lit)
		attrset(A_REVERSE);
	addnstr(s + split, end - split);
	attrset(A_NORMAL);
	addnstr(s + end, right - end);
	clrtoeol();
	mvaddnstr(row, COLS - RIGHT, s + right, n - right);
}

// The cursor on a line, or on the first place when there is none.
static void clampcur()
{
	cur = cur >= ws.n ? ws.n - 1 : cur;
	cur = cur < 0 ? 0 : cur;
}

// The whole screen anew when full; else only the lines whose text, rate or light changed.
static void draw(const char *name, double now, bool full)
{
	if (!full && (COLS < MIN_COLS || LINES < MIN_LINES || ws.n == 0)) {
		refresh();
		return;
	}
	if (full)
		erase();
	if (COLS < MIN_COLS || LINES < MIN_LINES) {
		char m[80];
		snprintf(m, sizeof m, "needs %d columns, %d lines; q leaves", MIN_COLS, MIN_LINES);
		mvaddnstr(0, 0, m, COLS - 1);
		refresh();
		return;
	}
	if (full) {
		mvaddstr(0, 0, "con6-watch  ");
		cname(name, COLS - 24 - getcurx(stdscr));
		printw("  %d Hz", ws.hz);
		if (paused)
			mvaddstr(0, COLS - 7, "paused");
	}
	clampcur();
	top = cur < top ? cur : cur >= top + rows() ? cur - rows() + 1 : top;
	top = top + rows() > ws.n ? ws.n - rows() : top;
	top = top < 0 ? 0 : top;
	if (ws.n == 0)
		mvaddstr(TOP, 2, "nothing watched: a adds a location");
	for (int r = 0; r < rows() && top + r < ws.n; r++)
		drawline(TOP + r, top + r, now, full);
	if (full) {
		mvaddnstr(LINES - 2, 0,
		          "Up Down: pick  a: add  d: remove  m: mode  p: pause  q: leave",
		          COLS - 1);
		if (nentry >= 0)
			mvprintw(LINES - 1, 0, "add: %s_   (Return adds, Esc cancels)", entry);
		else if (*msg)
			mvaddnstr(LINES - 1, 0, msg, COLS - 1);
	}
	refresh();
}

// An item's characters: a name's, and + - : (NAME+k, A-B, a mode suffix).
static bool itemc(int c) { return namechr(c) || strchr("+-:", c); }

// One key at the add prompt.
static void typing(int c)
{
	if (c > 0 && c < DEL && itemc(c) && nentry < ITEMLEN) {
		entry[nentry++] = char(c);
		entry[nentry] = 0;
	} else if (cedit(c, entry, &nentry)) {
		const char *why = nentry > 0 ? additem(entry) : nullptr;
		if (why)
			snprintf(msg, sizeof msg, "%s: %s", entry, why);
		else if (nentry > 0)
			cur = ws.n - 1;
		nentry = -1;
	}
}

// One key; false to leave.
static bool key(int c)
{
	if (c == 032 || c == 003 || (nentry < 0 && (c == 'q' || c == 'Q')))
		return false;
	msg[0] = 0;
	if (c == KEY_RESIZE) {
		cresized();
		clearok(curscr, TRUE);
	} else if (COLS < MIN_COLS || LINES < MIN_LINES) {
		// Nothing shows the lines: a key here would change them unseen.
	} else if (nentry >= 0) {
		typing(c);
	} else if (c == 'a' || c == '+') {
		nentry = 0;
		entry[0] = 0;
	} else if (c == 'd' || c == '-' || c == KEY_DC) {
		removeline(cur);
	} else if ((c == 'm' || c == '\t') && ws.n) {
		ws.l[cur].mode = WMODES[(wmode(ws.l[cur].mode) + 1) % NWMODE].mode;
	} else if (c == KEY_UP || c == 'k') {
		cur--;
	} else if (c == KEY_DOWN || c == 'j') {
		cur++;
	} else if (c == KEY_PPAGE) {
		cur -= rows();
	} else if (c == KEY_NPAGE) {
		cur += rows();
	} else if (c == KEY_HOME) {
		cur = 0;
	} else if (c == KEY_END) {
		cur = ws.n - 1;
	} else if (c == 'p' || c == ' ') {
		paused = !paused;
		ws.again = !paused; // what changed while paused shows; no rate counts the pause
	}
	clampcur(); // the next key of the same read finds the cursor on a line
	return true;
}

void live(const char *name)
{
	cbegin("the watch",
	       "the watch needs a terminal on standard input and output; --once and --count do "
	       "without",
	       buserr6, fault6);
	double next = clocks(), period = 1.0 / ws.hz;
	bool full = true, going = true;
	while (going) {
		double now = clocks();
		bool read = !paused && now >= next;
		if (read) {
			now = look();
			if (lost6()) {
				cend();
				fprintf(stderr, "ERROR: %s\n", lost6());
				exit(1);
			}
			next += period;
			next = next < now ? now + period : next; // behind: no burst to catch up
		}
		if (read || full || paused)
			draw(name, now, full);
		full = false;
		// Paused, the lit words still go dark after their second.
		double wait = paused ? LIT_S / 4 : next - clocks();
		wait = wait < 0 ? 0 : wait;
		struct timespec t = {time_t(wait), long((wait - double(time_t(wait))) * 1e9)};
		for (int e, c; going && (e = cnext(&t, &c)) != CV_TIME;) {
			going = e == CV_KEY ? key(c) : e != CV_GONE;
			full = true; // a key, or ncurses has had its say
		}
	}
	cend();
}
