// The -y option's files read into one symbol table, for the console and the dumper.
#include "args/symfile.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "args/slurp.h"
#include "formats/symread.h"

static unsigned char fin[MAXFILE + 1]; // the file, one byte more to see that it is too long
static program pg;                     // what it decodes to, when it is a program file
static symtab one;                     // its table, before it joins the others

[[noreturn]] static void refuse(const char *path, const char *why)
{
	fprintf(stderr, "ERROR: %s: %s\n", path, why);
	exit(1);
}

void symfile(symtab *t, const char *path)
{
	int fd = open(path, O_RDONLY | O_CLOEXEC);
	if (fd < 0)
		refuse(path, strerror(errno));
	size_t n = slurp(fd, path, fin, sizeof fin);
	close(fd);
	if (symread(&one, &pg, fin, n) < 0)
		refuse(path, one.why);
	if (!symappend(t, &one))
		refuse(path, "more symbols or groups than one table holds, with the files before");
}
