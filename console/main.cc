// The console's entry: bring up the machine and the terminal, run the keys, put both back.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "console/console.h"

static char obuf[8]; // standard output's buffer, for the final newline: stdio takes no heap

// The simulated machine's one argument, its image, or null for the demo machine. The board's
// console takes none. Either answers -h as every con6 program does; an option is a mistake, not
// an image of that name (./-x is one).
static const char *image(int argc, char *argv[])
{
	const char *usage = *lead6 ? "usage: con6-sim [IMAGE]\n" : "usage: con6\n";
	if (argc == 2 && (!strcmp(argv[1], "-h") || !strcmp(argv[1], "--help"))) {
		fputs(usage, stdout);
		exit(0);
	}
	if (!*lead6)
		return nullptr;
	if (argc > 2 || (argc == 2 && argv[1][0] == '-')) {
		fputs(usage, stderr);
		exit(1);
	}
	return argc == 2 ? argv[1] : nullptr;
}

int main(int argc, char *argv[])
{
	setvbuf(stdout, obuf, _IOLBF, sizeof obuf);
	init6(image(argc, argv), true);
	raw(0);
	sigs();
	erasec = tiosaved.c_cc[VERASE];
	killc = tiosaved.c_cc[VKILL];
	while (cmd(tyi()))
		;
	reset();
	putchar('\n');
	deinit6();
	return 0;
}
