// con6-watch's entry: the symbols, the items, the machine, then the live view or readings as text.
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

#include "args/symfile.h"
#include "machine/machine.h"
#include "term/term.h"
#include "watch/watch.h"

static symtab tab;      // the -y files' symbols, all in one table
static char obuf[4096]; // standard output's buffer, static: none from the heap
static const char *usage6 =
        "usage: con6-watch IMAGE [-y FILE]... [-r HZ] [--once | --count N] ITEM...\n";

[[noreturn]] static void usage()
{
	fputs(usage6, stderr);
	exit(1);
}

[[noreturn]] static void die(const char *what, const char *why)
{
	fprintf(stderr, "ERROR: %s: %s\n", what, why);
	exit(1);
}

// A decimal count from lo to hi, or die naming the option.
static int decimal(const char *opt, const char *s, int lo, int hi, const char *why)
{
	long v = 0;
	const char *p = s;
	for (; *p >= '0' && *p <= '9' && v <= hi; p++)
		v = v * 10 + (*p - '0');
	if (p == s || *p || v < lo || v > hi)
		die(opt, why);
	return int(v);
}

// Sleep until the clock reads t.
static void until(double t)
{
	struct timespec ts;
	ts.tv_sec = time_t(t);
	ts.tv_nsec = long((t - double(ts.tv_sec)) * 1e9);
	while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) == EINTR)
		;
}

// n readings as text, one every 1/hz second: each line "NAME/   typeout" and, when n is not
// 0 (--count), the rate and a * for a word changed since the reading before.
static void readings(int n)
{
	char t[TEXTLEN + 1];
	double t0 = clocks();
	for (int r = 0; r < (n ? n : 1); r++) {
		until(t0 + double(r) / ws.hz);
		look();
		if (n && r)
			putchar('\n');
		for (int i = 0; i < ws.n; i++) {
			linetext(&ws.l[i], t);
			if (!n)
				printf("%s\n", t);
			else
				printf("%-40s %7.1f/s%s\n", t, rate(&ws.l[i]),
				       ws.l[i].changed ? "  *" : "");
		}
		if (fflush(stdout) != 0)
			die("standard output", strerror(errno));
	}
}

int main(int argc, char *argv[])
{
	setvbuf(stdout, obuf, _IOFBF, sizeof obuf);
	if (!*lead6)
		usage6 = "usage: con6-watch [-y FILE]... [-r HZ] [--once | --count N] ITEM...\n";
	if (argc == 2 && (!strcmp(argv[1], "-h") || !strcmp(argv[1], "--help"))) {
		fputs(usage6, stdout);
		return 0;
	}
	// The simulation's image comes first; an option there means it was left out.
	int i = 1;
	const char *image = nullptr;
	if (*lead6) {
		if (argc < 2 || argv[1][0] == '-')
			usage();
		image = argv[i++];
	}
	symclear(&tab);
	ws.hz = 10;
	int count = -1; // -1 the live view, 0 --once, else --count's readings
	const char *items[WMAX];
	int nitems = 0;
	for (; i < argc; i++) {
		const char *a = argv[i];
		bool more = i + 1 < argc;
		if ((!strcmp(a, "-y") || !strcmp(a, "--symbols")) && more) {
			symfile(&tab, argv[++i]);
			ws.syms = &tab;
		} else if (!strcmp(a, "-r") && more) {
			ws.hz = decimal("-r", argv[++i], 1, HZ_MAX, "reads a second, 1-100");
		} else if (!strcmp(a, "--once") && count < 0) {
			count = 0;
		} else if (!strcmp(a, "--count") && more && count < 0) {
			count = decimal("--count", argv[++i], 1, 1000000,
			                "a count of readings, 1-1000000");
		} else if (a[0] == '-' || nitems == WMAX) {
			usage();
		} else {
			items[nitems++] = a;
		}
	}
	if (nitems == 0)
		usage();
	if (ws.syms)
		symsort(&tab);
	ws.win = uint32_t(ws.hz * RATE_S);
	for (int k = 0; k < nitems; k++)
		if (const char *why = additem(items[k]))
			die(items[k], why);
	init6(image, false); // the watch only reads: a missing image is refused, not made
	if (count < 0) {
		live(image ? image : "/dev/mem");
	} else {
		sigs(); // a bus error is the machine's, with its message
		readings(count);
	}
	deinit6();
	return 0;
}
