// con6-serve's entry: the options, the machine, the listening socket, then the clients until
// SIGTERM or SIGINT.
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "args/opts.h"
#include "machine/machine.h"
#include "names/names.h"
#include "serve/serve.h"
#include "term/term.h"

static srv s; // the server

enum { O_LISTEN = 1, O_RO = 2 }; // the options, with long names only
constexpr opt opts[] = {
        {O_LISTEN, "listen", true, "[ADDR:]PORT",
         "listen at ADDR (a numeric address; 127.0.0.1 when\n"
         "left out) on PORT (10620; 0: one the system picks)"},
        {O_RO, "read-only", false, nullptr, "answer ERR to every write and write nothing"},
        {0, nullptr, false}};
static about me = {"con6-serve", "con6-serve [--listen [ADDR:]PORT] [--read-only] IMAGE",
                   "Serve the machine's core over SimH's shared-memory link, as SimH's PDP-6\n"
                   "SLAVE does, to SimH's KA10 or a con6 program's --link, one client at a\n"
                   "time. The protocol has no authentication: see the manual page.",
                   opts};

int main(int argc, char *argv[])
{
	if (!*lead6)
		me.usage = "con6-serve [--listen [ADDR:]PORT] [--read-only]";
	stdopts(&me, argc, argv);
	const char *image = nullptr, *where = nullptr, *v;
	argscan sc;
	for (int c; (c = nextarg(&sc, argc, argv, opts, &v)) != A_END;) {
		if (c == O_LISTEN && !where) {
			where = v;
		} else if (c == O_RO) {
			s.ro = true;
		} else if (c == A_OPERAND && *lead6 && !image) {
			image = v;
		} else if (c == A_UNKNOWN || c == A_NOVALUE) {
			badopt(&me, c, v, 1);
		} else {
			usageline(&me, stderr);
			return 1;
		}
	}
	if (*lead6 && !image) {
		usageline(&me, stderr);
		return 1;
	}
	// A client may write only into an image that is there or that it makes; read-only, a
	// missing image is a mistyped name.
	if (!init6(image, !s.ro))
		return 1;
	s.what = image ? image : "/dev/mem";
	// A bus error is the machine's, with its message; SIGTERM and SIGINT wait for the
	// transaction under way.
	sigs({nullptr, nullptr, buserr6, true, false, fault6, nullptr});
	s.qfd = quitfd();
	if (s.qfd < 0) {
		errline("signalfd", strerror(errno));
		return 1;
	}
	slisten(&s, where);
	serve(&s);
	return deinit6() ? 0 : 1;
}
