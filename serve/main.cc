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

[[noreturn]] static void usage(FILE *f, int rc)
{
	fprintf(f, "usage: con6-serve [--listen [ADDR:]PORT] [--read-only]%s%s\n",
	        *lead6 ? " " : "", *lead6 ? "IMAGE" : "");
	if (fflush(f) != 0 || ferror(f)) {
		errline("standard output", strerror(errno));
		exit(1);
	}
	exit(rc);
}

int main(int argc, char *argv[])
{
	enum { O_LISTEN = 1, O_RO = 2, O_HELP = 3 };
	constexpr opt opts[] = {{O_LISTEN, "listen", true},
	                        {O_RO, "read-only", false},
	                        {'h', "help", false},
	                        {0, nullptr, false}};
	const char *image = nullptr, *spec = nullptr, *v;
	argscan sc;
	for (int c; (c = nextarg(&sc, argc, argv, opts, &v)) != A_END;) {
		if (c == O_LISTEN && !spec)
			spec = v;
		else if (c == O_RO)
			s.ro = true;
		else if (c == 'h')
			usage(stdout, 0);
		else if (c == A_OPERAND && *lead6 && !image)
			image = v;
		else
			usage(stderr, 1);
	}
	if (*lead6 && !image)
		usage(stderr, 1);
	// A client may write only into an image that is there or that it makes; read-only, a
	// missing image is a mistyped name.
	init6(image, !s.ro);
	s.what = image ? image : "/dev/mem";
	// A bus error is the machine's, with its message; SIGTERM and SIGINT wait for the
	// transaction under way.
	sigs({nullptr, nullptr, buserr6, true, false, fault6, nullptr});
	s.qfd = quitfd();
	if (s.qfd < 0) {
		errline("signalfd", strerror(errno));
		exit(1);
	}
	slisten(&s, spec);
	serve(&s);
	deinit6();
	return 0;
}
