// The console's entry: read the symbols, bring up the machine and the terminal, run the keys, put
// both back.
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "args/opts.h"
#include "console/console.h"
#include "files/symfile.h"
#include "names/names.h"

static char obuf[8]; // standard output's buffer, for the final newline: stdio takes no heap
static symtab tab;   // the -y files' symbols and those defined at the keyboard, in one table
static console con;  // the console's state

// The options, -y FILE (-yFILE, --symbols FILE, --symbols=FILE) as often as there are files and
// --ddt, and the simulated machine's one argument, its image (null: the demo machine); -h,
// --help and --version as every con6 program answers them. An option the console does not take
// is refused by name, before the machine is touched, on the board too; the simulation takes
// no other argument (./-x is an image of that name), the board's console passes over any
// operand, as it always has. Every table is read before the machine or the terminal is touched.
// The simulation's --link HOST:PORT names a machine across a link instead of the image, in *far.
static const char *args(int argc, char *argv[], bool *ddt, const char **far)
{
	constexpr int DDT = 1, LINK = 2; // --ddt and --link, which have no letter
	constexpr opt opts[] = {
	        linkopt(LINK), // the board's console begins past it
	        symsopt(),
	        {DDT, "ddt", false, nullptr, "take the PDP-6 DDT's commands at the keys"},
	        {0, nullptr, false}};
	const about me = {
	        *lead6 ? "con6-sim" : "con6",
	        *lead6 ? "con6-sim [--ddt] [-y FILE]... [IMAGE | --link HOST:PORT]"
	               : "con6 [--ddt] [-y FILE]...",
	        *lead6 ? "Examine and change the memory of a simulated PDP-6 (IMAGE, or a demo\n"
	                 "machine), a key at a time; Ctrl-Z leaves."
	               : "Examine and change the memory of the PDP-6 in the board's FPGA, a key\n"
	                 "at a time; Ctrl-Z leaves.",
	        *lead6 ? opts : opts + 1};
	stdopts(&me, argc, argv);
	const char *img = nullptr, *v;
	symclear(&tab);
	argscan sc;
	bool syms = false;
	for (int c; (c = nextarg(&sc, argc, argv, me.o, &v)) != A_END;) {
		if (c == A_UNKNOWN || c == A_NOVALUE) {
			badopt(&me, c, v, 1);
		} else if (c == 'y' && !strcmp(v, "-")) {
			errline("-y -", "standard input is the keyboard: name the file of symbols");
			exit(1);
		} else if (c == 'y') {
			if (!symfile(&tab, v))
				exit(1);
			syms = true;
		} else if (c == DDT) {
			*ddt = true;
		} else if (c == LINK && !*far && !img) {
			*far = v;
		} else if (*lead6 && (c == LINK || v[0] == '-' || img || *far)) {
			usageline(&me, stderr);
			exit(1);
		} else if (*lead6) {
			img = v;
		}
	}
	// DDT always has a table: it takes the names defined at the keyboard.
	coninit(&con, syms || *ddt ? &tab : nullptr, *ddt);
	symsort(&tab);
	return img;
}

int main(int argc, char *argv[])
{
	setvbuf(stdout, obuf, _IOLBF, sizeof obuf);
	bool ddt = false;
	const char *far = nullptr;
	const char *img = args(argc, argv, &ddt, &far);
	if (far ? !link6(far) : !init6(img, true))
		return 1;
	// First: a signal that comes once the terminal is raw must find them there.
	sigs({nullptr, nullptr, buserr6, true, false, fault6, &midline});
	raw(0);
	// Without a terminal there are no such characters: 0, and NUL stays a key like any other.
	con.k.erasec = tiosaved.c_cc[VERASE];
	con.k.killc = tiosaved.c_cc[VKILL];
	while (cmd(&con, tyi(&con)))
		;
	leave();
}
