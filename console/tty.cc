// The terminal as the console uses it: the keys (read one at a time, or ahead of tyi while the
// console waits or lists), the key sequences a terminal sends, and the output primitives.
#include <errno.h>
#include <poll.h>
#include <time.h>
#include <unistd.h>

#include "console/console.h"
#include "pdp6/pdp6.h"

volatile sig_atomic_t midline;

// DDT's output, held until a line or a key's answer is whole: a listing costs a write a line.
constexpr int LINEMAX = 256; // a listing's line, at most
static struct {
	bool on;               // DDT's table: bytes wait for tyoflush
	bool tty;              // standard output is a terminal: a listing is written a line a write
	unsigned char b[4096]; // the bytes not yet written
	int n;                 // how many
} held;

long long mstime()
{
	struct timespec t;
	clock_gettime(CLOCK_MONOTONIC, &t);
	return t.tv_sec * 1000LL + t.tv_nsec / 1000000;
}

// One byte from the terminal: 1, 0 at its end (or a dead terminal), -1 interrupted, -2 for none
// yet where the terminal does not wait.
static int rd(unsigned char *ch)
{
	ssize_t n = read(0, ch, 1);
	if (n == 1)
		return 1;
	return n < 0 && errno == EINTR ? -1 : n < 0 && errno == EAGAIN ? -2 : 0;
}

int tyi(console *c)
{
	keyboard *k = &c->k;
	int key = -1;
	if (k->taken < k->nahead) {
		key = k->ahead[k->taken++];
	} else {
		k->taken = k->nahead = 0;
		unsigned char ch;
		for (int r; !k->eof;) {
			if ((r = rd(&ch)) > 0) {
				key = ch;
				break;
			}
			k->eof = r != -1; // end of file or a dead terminal: never a stale key
		}
	}
	if (k->seq == ESC)
		k->at = mstime(); // how soon it came after the ESC: no clock for any other key
	return key;
}

bool keep(console *c, int ms)
{
	keyboard *k = &c->k;
	struct pollfd p = {0, POLLIN, 0};
	if (k->eof || k->nahead == NAHEAD || poll(&p, 1, ms) <= 0) {
		if (ms && (k->eof || k->nahead == NAHEAD))
			usleep(unsigned(ms) * 1000);
		return false;
	}
	unsigned char ch;
	int r = rd(&ch);
	k->eof = r == 0; // the end of the keys: tyi sees it after the command
	if (r < 1)
		return false;
	k->ahead[k->nahead++] = ch;
	return true;
}

int typedin(console *c)
{
	keyboard *k = &c->k;
	if (k->taken == k->nahead) {
		long long t = mstime();
		if (t - k->looked < LOOKMS)
			return -1;
		k->looked = t;
		if (!keep(c, 0))
			return -1;
	}
	return tyi(c);
}

// Arrow and function keys send ESC, then "[" and parameters up to a final byte (CSI), or "O"
// and one byte (SS3). The ESC was answered; the rest is swallowed, or "[" would open a location
// and a letter join the argument. A byte that cannot go on ends the sequence and acts itself.
bool inseq(console *c, unsigned char ch)
{
	int s = c->k.seq;
	c->k.seq = 0;
	if (s == ESC && (ch == '[' || ch == 'O')) {
		c->k.seq = ch;
		return true;
	}
	if (s == '[' && ch >= 040 && ch <= 077) {
		c->k.seq = '['; // a parameter or an intermediate byte
		return true;
	}
	if (s == '[' && ch >= 0100 && ch <= 0176)
		return true; // the final byte
	return s == 'O' && ch >= 040 && ch <= 0176;
}

void seqstart(console *c)
{
	c->k.seq = ESC;
	c->k.escat = mstime();
}

void seqend(console *c) { c->k.seq = 0; }

bool seqsoon(const console *c) { return c->k.at - c->k.escat <= SEQMS; }

void tyoflush()
{
	for (int d = 0; d < held.n;) {
		ssize_t w = write(1, held.b + d, size_t(held.n - d));
		if (w <= 0 && !(w < 0 && errno == EINTR))
			break; // a dead terminal: what is left is lost, as a byte of tyo's would be
		d += w > 0 ? int(w) : 0;
	}
	if (held.n)
		midline = held.b[held.n - 1] != '\n' && held.b[held.n - 1] != '\r';
	held.n = 0;
}

void tyohold(bool on)
{
	tyoflush();
	held.on = on;
	held.tty = isatty(1);
}

void tyoline()
{
	if (held.tty || held.n > int(sizeof held.b) - LINEMAX)
		tyoflush();
}

static void tyol(int ch)
{
	unsigned char b = (unsigned char)ch;
	if (held.n == int(sizeof held.b))
		tyoflush();
	held.b[held.n++] = b;
}

void tyo(int ch)
{
	unsigned char b = (unsigned char)ch;
	if (b == ESC)
		b = '$';
	tyob(b);
	if (b == '\n')
		tyob('\r');
}

void typestr(const char *s)
{
	if (!held.on) {
		while (*s)
			tyo((unsigned char)*s++);
		return;
	}
	for (; *s; s++) { // as tyo, straight into what is held
		if (held.n >= int(sizeof held.b) - 1)
			tyoflush();
		unsigned char b = (unsigned char)*s == ESC ? '$' : (unsigned char)*s;
		held.b[held.n++] = b;
		if (b == '\n')
			held.b[held.n++] = '\r';
	}
}

void tyob(int ch)
{
	unsigned char b = (unsigned char)ch;
	if (held.on) {
		tyol(b); // DDT's answer is being gathered
		return;
	}
	(void)!write(1, &b, 1);
	midline = b != '\n' && b != '\r';
}

void breakline(const console *c)
{
	if (c->ddt) {
		tyob('\r');
		tyob('\n');
	} else {
		typestr("\r\n");
	}
}
