// The console's entry: read the symbols, bring up the machine and the terminal, run the keys, put
// both back.
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "args/opts.h"
#include "args/symfile.h"
#include "console/console.h"
#include "names/names.h"

static char obuf[8]; // standard output's buffer, for the final newline: stdio takes no heap
static symtab tab;   // the -y files' symbols and those defined at the keyboard, in one table

// The options, -y FILE (-yFILE, --symbols FILE, --symbols=FILE; "-" standard input) as often
// as there are files and --ddt, and the simulated machine's one argument, its image (null: the
// demo machine). Either answers a lone -h as every con6 program does. The simulation takes no
// other option: one is a mistake, not an image of that name (./-x is one); the board's console
// passes over any other argument, as it always has. Every table is read before the machine or
// the terminal is touched. The simulation's --link HOST:PORT names a machine across a link
// instead of the image, in *far.
static const char *args(int argc, char *argv[], const char **far)
{
	const char *usage = *lead6
	                            ? "usage: con6-sim [--ddt] [-y FILE]... [IMAGE | --link HOST:PORT]\n"
	                            : "usage: con6 [--ddt] [-y FILE]...\n";
	if (argc == 2 && (!strcmp(argv[1], "-h") || !strcmp(argv[1], "--help"))) {
		fputs(usage, stdout);
		if (fflush(stdout) != 0 || ferror(stdout)) {
			errline("standard output", strerror(errno));
			exit(1);
		}
		exit(0);
	}
	const char *img = nullptr, *v;
	symclear(&tab);
	constexpr int DDT = 1, LINK = 2; // --ddt and --link, which have no letter
	constexpr opt opts[] = {{'y', "symbols", true}, {DDT, "ddt", false},
	                        {LINK, "link", true},   {0, nullptr, false}};
	argscan sc;
	for (int c; (c = nextarg(&sc, argc, argv, opts, &v)) != A_END;) {
		if (c == 'y') {
			symfile(&tab, v);
			con.syms = &tab;
		} else if (c == DDT) {
			con.ddt = true;
		} else if (c == LINK && *lead6 && !*far && !img) {
			*far = v;
		} else if (c == A_NOVALUE ||
		           (*lead6 && (c != A_OPERAND || v[0] == '-' || img || *far))) {
			fputs(usage, stderr);
			exit(1);
		} else if (*lead6) {
			img = v;
		}
	}
	// DDT always has a table: it takes the names defined at the keyboard.
	if (con.ddt)
		con.syms = &tab;
	tab.ddt = con.ddt;
	symsort(&tab);
	return img;
}

int main(int argc, char *argv[])
{
	setvbuf(stdout, obuf, _IOLBF, sizeof obuf);
	const char *far = nullptr;
	const char *img = args(argc, argv, &far);
	if (far)
		link6(far);
	else
		init6(img, true);
	ddtinit();
	// First: a signal that comes once the terminal is raw must find them there.
	sigs({nullptr, nullptr, buserr6, true, false, fault6, &con.midline});
	raw(0);
	// Without a terminal there are no such characters: 0, and NUL stays a key like any other.
	con.erasec = tiosaved.c_cc[VERASE];
	con.killc = tiosaved.c_cc[VKILL];
	while (cmd(tyi()))
		;
	leave();
}
