// The console's entry: bring up the machine and the terminal, run the keys, put both back.
#include <stdio.h>

#include "console/console.h"

int main(int argc, char *argv[])
{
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
