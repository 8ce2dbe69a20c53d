// con6-watch's entry: the symbols, the items, the machine, then the live view or readings as text.
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

#include "args/opts.h"
#include "files/symfile.h"
#include "machine/machine.h"
#include "names/names.h"
#include "term/term.h"
#include "watch/watch.h"

static symtab tab;                           // the -y files' symbols, all in one table
static char obuf[4096];                      // standard output's buffer, static: none from the heap
constexpr int ONCE = 1, COUNT = 2, LINK = 3; // the options with long names only
constexpr opt opts[] = {
        linkopt(LINK), // the board's watch begins past it
        symsopt(),
        {'r', nullptr, true, "HZ", "read the words HZ times a second, 1-100 (10)"},
        {ONCE, "once", false, nullptr, "print one reading as text and exit"},
        {COUNT, "count", true, "N", "print N readings as text, with each word's rate"},
        {0, nullptr, false}};
static about me = {"con6-watch",
                   "con6-watch {IMAGE | --link HOST:PORT} [-y FILE]... [-r HZ] "
                   "[--once | --count N] ITEM...",
                   "Follow words of memory live as they change: each ITEM a NAME, an octal\n"
                   "address, NAME+K or a range A-B, with a mode suffix.",
                   opts};

[[noreturn]] static void usage()
{
	usageline(&me, stderr);
	exit(1);
}

[[noreturn]] static void die(const char *what, const char *why)
{
	errline(what, why);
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

// The options anywhere until "--" (-y FILE as often as there are files, -r HZ, --once,
// --count N), the simulated machine's image as the first operand, then the items.
int main(int argc, char *argv[])
{
	setvbuf(stdout, obuf, _IOFBF, sizeof obuf);
	if (!*lead6)
		me.usage = "con6-watch [-y FILE]... [-r HZ] [--once | --count N] ITEM...";
	me.o = *lead6 ? opts : opts + 1;
	stdopts(&me, argc, argv);
	const char *image = nullptr, *far = nullptr, *v; // far: --link's HOST:PORT
	const char *items[WMAX + 1]; // the image first, unless --link names the machine
	int nitems = 0, count = -1;  // count: -1 the live view, 0 --once, else --count's readings
	symclear(&tab);
	ws.hz = 10;
	argscan sc;
	for (int c; (c = nextarg(&sc, argc, argv, me.o, &v)) != A_END;) {
		if (c == 'y') {
			if (!symfile(&tab, v))
				exit(1);
			ws.syms = &tab;
		} else if (c == 'r') {
			ws.hz = decimal("-r", v, 1, HZ_MAX, "reads a second, 1-100");
		} else if (c == ONCE && count < 0) {
			count = 0;
		} else if (c == COUNT && count < 0) {
			count = decimal("--count", v, 1, 1000000, "a count of readings, 1-1000000");
		} else if (c == LINK && !far) {
			far = v;
		} else if (c == A_OPERAND && nitems < WMAX + 1) {
			items[nitems++] = v;
		} else if (c == A_UNKNOWN || c == A_NOVALUE) {
			badopt(&me, c, v, 1);
		} else {
			usage();
		}
	}
	if (*lead6 && !far && nitems) { // the simulated machine's image
		image = items[0];
		memmove(items, items + 1, --nitems * sizeof *items);
	}
	if (nitems == 0 || nitems > WMAX)
		usage();
	if (ws.syms)
		symsort(&tab);
	ws.win = uint32_t(ws.hz * RATE_S);
	for (int k = 0; k < nitems; k++)
		if (const char *why = additem(items[k]))
			die(items[k], why);
	// The watch only reads: a missing image is refused, not made.
	if (far ? !link6(far) : !init6(image, false))
		return 1;
	if (count < 0) {
		live(far ? far : image ? image : "/dev/mem");
	} else {
		// A bus error is the machine's, with its message.
		sigs({nullptr, nullptr, buserr6, true, false, fault6, nullptr});
		readings(count);
	}
	return deinit6() ? 0 : 1;
}
