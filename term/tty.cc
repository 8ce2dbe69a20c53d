// Raw mode: the settings found saved, the terminal made raw, and the settings put back.
#include <signal.h>
#include <termios.h>

#include "term/term.h"

struct termios tiosaved;     // the settings as found, restored at exit
struct termios tioraw;       // the settings of the run, put back after a stop
volatile sig_atomic_t saved; // tiosaved holds the terminal's settings
volatile sig_atomic_t rawon; // the terminal is in raw mode, until reset

int raw(int fd)
{
	struct termios t;
	if (tcgetattr(fd, &t) < 0)
		return -1;
	tiosaved = t;
	saved = 1;
	cfmakeraw(&t);
	tioraw = t;
	if (tcsetattr(fd, TCSAFLUSH, &t) < 0)
		return -1;
	rawon = 1;
	return 0;
}

int restore() { return saved && tcsetattr(0, TCSAFLUSH, &tiosaved) < 0 ? -1 : 0; }

int reset()
{
	rawon = 0; // first: a SIGCONT from here on must not make it raw again
	return restore();
}
