// The -y option's files read into one symbol table, for the console and the dumper.
#include "files/symfile.h"

#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "files/slurp.h"
#include "formats/symread.h"
#include "names/names.h"

static filebuf fin; // the file, mapped while it is read
static program pg;  // what it decodes to, when it is a program file
static symtab one;  // its table, before it joins the others

static bool refuse(const char *path, const char *why)
{
	errline(path, why);
	unslurp(&fin);
	return false;
}

bool symfile(symtab *t, const char *path)
{
	if (!slurpname(path, &fin, MAXFILE))
		return false;
	if (symread(&one, &pg, fin.b, fin.n) < 0)
		return refuse(path, one.why);
	if (!symappend(t, &one))
		return refuse(path, "more symbols or groups than one table holds, with the files "
		                    "before");
	unslurp(&fin);
	return true;
}
