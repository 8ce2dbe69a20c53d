// Waiting for the machine while another program holds it: said once after about a second, the
// keys typed meanwhile kept, and Ctrl-Z leaves.
#include <errno.h>
#include <poll.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

#include "console/console.h"

int early()
{
	if (con.taken == con.nahead) {
		con.taken = con.nahead = 0;
		return -1;
	}
	return con.ahead[con.taken++];
}

// The monotonic clock in milliseconds.
static long long now()
{
	struct timespec t;
	clock_gettime(CLOCK_MONOTONIC, &t);
	return t.tv_sec * 1000LL + t.tv_nsec / 1000000;
}

// The machine held for one examine or deposit. The terminal's raw mode reads Ctrl-Z as a key,
// so while another program holds the machine the wait looks at the keys between attempts: Ctrl-Z
// ends the console there (the command never reaches the machine), any other key waits its turn.
void holdm()
{
	long long t0 = now();
	bool said = false, eof = false;
	while (!tryhold6(0)) {
		if (!said && now() - t0 >= 1000) {
			if (con.midline)
				typestr("\r\n");
			typestr(held6());
			typestr(" (Ctrl-Z leaves)\r\n");
			said = true;
		}
		struct pollfd p = {0, POLLIN, 0};
		if (eof || con.nahead == NAHEAD || poll(&p, 1, 5) <= 0) {
			if (eof || con.nahead == NAHEAD)
				usleep(5000);
			continue;
		}
		unsigned char c;
		ssize_t n = read(0, &c, 1);
		if (n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN)) {
			eof = true; // the end of the keys: tyi sees it after the command
			continue;
		}
		if (n < 0)
			continue;
		if (c == CTRL_Z && c != con.erasec && c != con.killc)
			leave();
		con.ahead[con.nahead++] = c;
	}
}

bool gone()
{
	const char *why = lost6();
	if (!why)
		return false;
	if (con.midline)
		typestr("\r\n");
	typestr(why);
	typestr(" (Ctrl-Z leaves)\r\n");
	return true;
}

bool fetch(uint32_t a, word *w)
{
	holdm();
	*w = examine(a);
	release6();
	return !gone();
}

bool store(uint32_t a, word w)
{
	holdm();
	deposit(a, w);
	release6();
	return !gone();
}

void leave()
{
	reset();
	putchar('\n');
	deinit6();
	exit(0);
}
