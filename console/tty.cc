// The terminal: raw mode and its restore, the one-key reader, and the output primitives.
#include <errno.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include "console/console.h"

struct termios tiosaved;       // the settings as found, restored at exit
struct termios tioraw;         // the settings of the run, put back after a stop
volatile sig_atomic_t saved;   // tiosaved holds the terminal's settings
volatile sig_atomic_t rawon;   // the terminal is in raw mode, until reset
volatile sig_atomic_t midline; // the console's last character left the line open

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

int reset()
{
	rawon = 0; // first: a SIGCONT from here on must not make it raw again
	return tcsetattr(0, TCSAFLUSH, &tiosaved) < 0 ? -1 : 0;
}

int tyi()
{
	unsigned char c;
	for (;;) {
		ssize_t n = read(0, &c, 1);
		if (n == 1)
			return c;
		if (n < 0 && errno == EINTR)
			continue;
		return -1; // end of file or a dead terminal: never a stale key
	}
}

void tyo(int c)
{
	unsigned char b = (unsigned char)c;
	if (b == 033)
		b = '$';
	(void)!write(1, &b, 1);
	if (b == '\n')
		(void)!write(1, "\r", 1);
	midline = b != '\n' && b != '\r';
}

void typestr(const char *s)
{
	while (*s)
		tyo((unsigned char)*s++);
}

void typenum(word v)
{
	word d = v / base;
	if (d)
		typenum(d);
	tyo('0' + int(v % base));
}
