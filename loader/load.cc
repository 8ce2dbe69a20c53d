// con6-load: a program file decoded and checked whole, then deposited into core and read back.
#include <errno.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "args/opts.h"
#include "files/slurp.h"
#include "formats/symread.h"
#include "loader/xfer.h"
#include "names/names.h"
#include "term/term.h"

static filebuf fin; // the file, in memory mapped at its size
static program pg;  // what it holds
static symtab st;   // the symbols it carries, for the summary and the listing

// The whole file ("-": standard input), read in as few calls as the kernel allows.
static size_t readin(const char *path)
{
	if (!slurpname(path, &fin, MAXFILE))
		quit();
	return fin.n;
}

// The first differences: what the file or the load put there, and what core holds.
static void show(FILE *f, const char *put, const char *got, const diff *d, uint32_t k)
{
	for (uint32_t i = 0; i < k && i < NSHOW; i++)
		fprintf(f, "%o/ %s %012llo, %s %012llo\n", d[i].a, put,
		        (unsigned long long)d[i].want, got, (unsigned long long)d[i].got);
}

// The summary on standard output, no newline, with the symbols when the file carries a table.
static void said(const char *file, bool syms)
{
	summary(stdout, file, &pg, distinct(&pg));
	if (syms)
		printf(", %u symbol%s", symcount(&st), symcount(&st) == 1 ? "" : "s");
}

// The options, each an option's letter as nextarg gives it.
enum { O_CHECK = 1, O_NOVERIFY = 2, O_LINK = 3 };
constexpr opt opts[] = {
        linkopt(O_LINK), // the board's con6-load begins past it
        {'n', nullptr, false, nullptr,
         "list the file's blocks, symbols and summary;\n"
         "touch no machine"},
        {O_CHECK, "check", false, nullptr,
         "compare core with the file, deposit nothing\n"
         "(exit 2: core differs)"},
        {O_NOVERIFY, "no-verify", false, nullptr, "do not read the words back after loading"},
        {'f', nullptr, true, "FORMAT", "take the file as " FWORDS},
        {'p', nullptr, true, "PACKING", "take a SAV file as packed " PWORDS},
        {0, nullptr, false}};

constexpr about me = {
        "con6-load", "[-n | --check | --no-verify] [-f " FLIST "] [-p " PLIST "] FILE",
        "Load a PDP-6 program file (\"-\": standard input) into core, checked whole first.", opts};

int main(int argc, char *argv[])
{
	about mine = me; // the board's programs take no --link: they begin past its row
	mine.o = *lead6 ? opts : opts + 1;
	begin(&mine, argc, argv);
	int f = F_AUTO, pk = P_AUTO;
	bool list = false, check = false, verify = true;
	const char *pos[2], *far = nullptr; // far: --link's HOST:PORT
	int npos = 0;
	argscan sc;
	const char *v;
	for (int c; (c = nextarg(&sc, argc, argv, mine.o, &v)) != A_END;) {
		if (c == 'f')
			f = pick("-f", v, FNAMES, FWORDS);
		else if (c == 'p')
			pk = pick("-p", v, PNAMES, PWORDS);
		else if (c == 'n')
			list = true;
		else if (c == O_CHECK)
			check = true;
		else if (c == O_NOVERIFY)
			verify = false;
		else if (c == O_LINK && !far)
			far = v;
		else if (c == A_OPERAND && npos < 2)
			pos[npos++] = v;
		else
			misuse(c, v);
	}
	// The simulation's image (or --link) comes first; -n lists the file without it.
	bool args = npos == 1 ? !*lead6 || list || far : npos == 2 && *lead6 && !far;
	if (!args || list + check + !verify > 1 || (npos == 2 && pos[0][0] == '-'))
		usage(); // -n, --check and --no-verify exclude each other
	const char *file = pos[npos - 1], *image = npos == 2 ? pos[0] : nullptr;
	if (pk != P_AUTO && f != F_AUTO && f != F_SAV)
		die("-p", "only a SAV file has a packing");

	// The summary written onto the machine's own file would overwrite or grow it (1<>IMAGE,
	// >>IMAGE).
	struct stat o;
	const char *mach = image ? image : *lead6 ? nullptr : "/dev/mem"; // -n names no image
	if (mach && fstat(1, &o) == 0 && ismachine(&o, mach))
		die("standard output", *lead6 ? "the machine's image itself: the summary would be "
		                                "written into it"
		                              : "the machine's memory itself: the summary would be "
		                                "written into it");
	// Nothing reaches the machine before the whole file is known to be sound.
	size_t n = readin(file);
	if (decode(&pg, fin.b, n, f, pk, extof(file)) < 0)
		die(file, refusal(&pg));
	for (const block *b = pg.blk, *e = b + pg.nblk; b < e; b++)
		if (b->a > ADR_CORE || b->n > CORE_N - b->a || b->i + b->n > pg.nw)
			die(file, "a block runs past 777777");
	// A table the file does not carry, or one damaged, goes unmentioned: it is not loaded.
	bool syms = symcore(&st, &pg) == 0;
	if (list) {
		for (const block *b = pg.blk, *e = b + pg.nblk; b < e; b++)
			if (b->n)
				printf("%o-%o %u word%s\n", b->a, b->a + b->n - 1, b->n,
				       b->n == 1 ? "" : "s");
		char ln[80];
		for (uint32_t g = 0, i = 0; syms && symlist(&st, &g, &i, ln, sizeof ln);)
			printf("%s\n", ln);
		said(file, syms);
		putchar('\n');
		return finish(0);
	}

	// Nothing to compare with in an image that is not there.
	if (far ? !link6(far) : !init6(image, !check))
		quit();
	diff d[NSHOW];
	uint32_t k = 0;
	take6(); // the whole transfer is one conversation with the memory interface
	// A signal from outside waits from the first deposit to the end of the read-back, then
	// acts: core holds the whole program or none of it. Across a link that holds only while
	// the link does: one lost part-way leaves the words written so far.
	if (!check) {
		hush(true);
		put6(&pg);
	}
	if (check || verify)
		k = cmp6(&pg, d);
	release6();
	if (!check)
		hush(false);
	if (!deinit6())
		quit();
	if (check) {
		said(file, syms);
		printf(": %s\n", k ? "differs from core" : "core holds the same");
		if (k) {
			printf("%u of %u words differ:\n", k, distinct(&pg));
			show(stdout, "file", "core", d, k);
		}
		return finish(k ? 2 : 0);
	}
	if (k) {
		char why[120];
		snprintf(why, sizeof why,
		         "%u of %u words read back differ from those loaded; is the bridge "
		         "answering?",
		         k, distinct(&pg));
		errline(file, why);
		show(stderr, "wrote", "read", d, k);
		return finish(2);
	}
	said(file, syms);
	printf(": loaded%s\n", verify ? " and verified" : ", not verified");
	return finish(0);
}
