// The panel's entry: its arguments, the image, and the two uses for scripts, --switches and --show.
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "args/octal.h"
#include "args/opts.h"
#include "machine/image.h"
#include "names/names.h"
#include "panel/panel.h"

constexpr int SWITCHES = 1, SHOW = 2; // the options, with long names only
constexpr opt opts[] = {{SWITCHES, "switches", true, "N", "set the switch register to octal N"},
                        {SHOW, "show", false, nullptr, "print both registers once and exit"},
                        {0, nullptr, false}};
constexpr about me = {"con6-panel", "con6-panel IMAGE [--switches N] [--show]",
                      "Show the simulated PDP-6's lamps and switches, live, and set the switches.",
                      opts};

static char obuf[BUFSIZ]; // standard output's buffer for --show, static: none from the heap

[[noreturn]] static void usage()
{
	usageline(&me, stderr);
	exit(1);
}

// One register as a line of text: its address, its value, its bits in the groups of the panel.
static void showreg(const char *name, uint32_t adr, uint32_t v)
{
	printf("%-8s %o  %011o ", name, adr, v);
	for (int b = REG_BITS - 1; b >= 0; b--)
		printf("%s%c", b % 3 == 2 || b == REG_BITS - 1 ? " " : "", v >> b & 1 ? '1' : '0');
	putchar('\n');
}

int main(int argc, char *argv[])
{
	setvbuf(stdout, obuf, _IOFBF, sizeof obuf);
	const char *path = nullptr, *set = nullptr;
	bool show = false;
	stdopts(&me, argc, argv);
	argscan sc;
	const char *a;
	for (int c; (c = nextarg(&sc, argc, argv, opts, &a)) != A_END;) {
		if (c == SHOW)
			show = true;
		else if (c == SWITCHES && !set)
			set = a;
		else if (c == A_UNKNOWN || c == A_NOVALUE)
			badopt(&me, c, a, 1);
		else if (c != A_OPERAND || a[0] == '-' || path)
			usage();
		else
			path = a;
	}
	if (!path)
		usage();
	uint32_t v = 0;
	if (set && !octal(set, REG_MAX, &v)) {
		fputs("ERROR: --switches ", stderr);
		fcaret(set, stderr);
		fprintf(stderr, ": not an octal number up to %o\n", REG_MAX);
		exit(1);
	}
	if (!attach(path, set || !show)) // --show alone only reads
		return 1;
	if (set)
		setsw(v);
	if (show) {
		showreg("leds", ADR_LED, leds());
		showreg("switches", ADR_SW, switches());
	}
	if (!set && !show)
		live(path);
	if (fflush(stdout) != 0 || ferror(stdout)) {
		fprintf(stderr, "ERROR: standard output: %s\n", strerror(errno));
		return 1;
	}
	return 0;
}
