// The console's entry: bring up the machine and the terminal, run the keys, put both back.
#include <stdio.h>
#include <string.h>

#include "console/console.h"

static char obuf[8]; // standard output's buffer, for the final newline: stdio takes no heap

int main(int argc, char *argv[])
{
	setvbuf(stdout, obuf, _IOLBF, sizeof obuf);
	// The board's console takes no arguments, but answers -h as every con6 program does.
	if (!*lead6 && argc == 2 && (!strcmp(argv[1], "-h") || !strcmp(argv[1], "--help"))) {
		puts("usage: con6");
		return 0;
	}
	opts6(argc, argv);
	init6();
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
