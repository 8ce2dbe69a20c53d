// The panel's entry: its arguments, the image, and the two uses for scripts, --switches and --show.
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "args/octal.h"
#include "machine/image.h"
#include "names/names.h"
#include "panel/panel.h"

constexpr char USAGE[] = "usage: con6-panel IMAGE [--switches N] [--show]\n";

[[noreturn]] static void usage()
{
	fputs(USAGE, stderr);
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

static char obuf[BUFSIZ]; // standard output's buffer for --show, static: none from the heap

int main(int argc, char *argv[])
{
	setvbuf(stdout, obuf, _IOFBF, sizeof obuf);
	const char *path = nullptr, *set = nullptr;
	bool show = false;
	for (int i = 1; i < argc; i++) {
		if (!strcmp(argv[i], "-h") || !strcmp(argv[i], "--help")) {
			fputs(USAGE, stdout); // as every con6 program answers them
			return 0;
		}
		if (!strcmp(argv[i], "--show"))
			show = true;
		else if (!strcmp(argv[i], "--switches") && i + 1 < argc && !set)
			set = argv[++i];
		else if (argv[i][0] == '-' || path)
			usage();
		else
			path = argv[i];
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
