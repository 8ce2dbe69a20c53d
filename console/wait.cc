// Waiting for the machine while another program holds it: said once after about a second, the
// keys typed meanwhile kept, and Ctrl-Z leaves.
#include <errno.h>
#include <poll.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

#include "console/console.h"

constexpr int NAHEAD = 64; // keys kept while waiting; past that they wait in the terminal

static unsigned char ahead[NAHEAD]; // keys typed while the console waited, for tyi, in order
static int nahead;                  // how many
static int taken;                   // of them, how many tyi has had

int early()
{
	if (taken == nahead) {
		taken = nahead = 0;
		return -1;
	}
	return ahead[taken++];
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
static void await()
{
	long long t0 = now();
	bool said = false, eof = false;
	while (!tryhold6(0)) {
		if (!said && now() - t0 >= 1000) {
			if (midline)
				typestr("\r\n");
			typestr(held6());
			typestr(" (Ctrl-Z leaves)\r\n");
			said = true;
		}
		struct pollfd p = {0, POLLIN, 0};
		if (eof || nahead == NAHEAD || poll(&p, 1, 5) <= 0) {
			if (eof || nahead == NAHEAD)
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
		if (c == CTRL_Z && c != erasec && c != killc)
			leave();
		ahead[nahead++] = c;
	}
}

word fetch(uint32_t a)
{
	await();
	word w = examine(a);
	release6();
	return w;
}

void store(uint32_t a, word w)
{
	await();
	deposit(a, w);
	release6();
}

void leave()
{
	reset();
	putchar('\n');
	deinit6();
	exit(0);
}
