// con6-load: a program file decoded and checked whole, then deposited into core and read back.
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "args/slurp.h"
#include "formats/symread.h"
#include "loader/xfer.h"
#include "term/term.h"

// The file, one byte more to see that it is too long, and what it holds.
alignas(HUGEPG) static unsigned char fin[MAXFILE + 1];
alignas(HUGEPG) static program pg;
static symtab st; // the symbols it carries, for the summary and the listing

const char *prog = "con6-load";
const char *synopsis =
        "[-n | --check | --no-verify] [-f sav|rim|sblk|text] [-p core|ansi|data8] FILE";

// The formats -f names, by their F_ numbers.
constexpr const char *fnames[] = {"", "sav", "rim", "sblk", "text", nullptr};

// The whole file ("-": standard input), read in as few calls as the kernel allows.
static size_t readin(const char *path)
{
	int fd = strcmp(path, "-") ? open(path, O_RDONLY | O_CLOEXEC) : 0;
	if (fd < 0)
		die(path, strerror(errno));
	struct stat st;
	if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size >= off_t(BIG))
		huge(fin, sizeof fin);
	size_t n = slurp(fd, path, fin, sizeof fin);
	if (fd)
		close(fd);
	return n;
}

// The first differences: what the file or the load put there, and what core holds.
static void show(FILE *f, const char *put, const char *got, const diff *d, uint32_t k)
{
	for (uint32_t i = 0; i < k && i < NSHOW; i++)
		fprintf(f, "%o/ %s %012llo, %s %012llo\n", d[i].a, put,
		        (unsigned long long)d[i].want, got, (unsigned long long)d[i].got);
}

int main(int argc, char *argv[])
{
	begin(argc, argv);
	int f = F_AUTO, pk = P_AUTO;
	bool list = false, check = false, verify = true;
	const char *pos[2];
	int npos = 0;
	int i = 1;
	for (bool opts = true; i < argc; i++) {
		const char *a = argv[i];
		if (opts && !strcmp(a, "--")) {
			opts = false;
		} else if (opts && (!strncmp(a, "-f", 2) || !strncmp(a, "-p", 2))) {
			const char *v = a[2] ? a + 2 : i + 1 < argc ? argv[++i] : nullptr;
			if (!v)
				usage();
			char opt[3] = {'-', a[1], 0};
			if (a[1] == 'f')
				f = pick(opt, v, fnames, "sav, rim, sblk or text");
			else
				pk = pick(opt, v, PNAMES, "core, ansi or data8");
		} else if (opts && !strcmp(a, "-n")) {
			list = true;
		} else if (opts && !strcmp(a, "--check")) {
			check = true;
		} else if (opts && !strcmp(a, "--no-verify")) {
			verify = false;
		} else if (opts && a[0] == '-' && a[1]) {
			usage();
		} else if (npos < 2) {
			pos[npos++] = a;
		} else {
			usage();
		}
	}
	// The simulation's image comes first; -n lists the file without it.
	bool args = npos == 1 ? !*lead6 || list : npos == 2 && *lead6;
	if (!args || list + check + !verify > 1 || (npos == 2 && pos[0][0] == '-'))
		usage(); // -n, --check and --no-verify exclude each other
	const char *file = pos[npos - 1], *image = npos == 2 ? pos[0] : nullptr;
	if (pk != P_AUTO && f != F_AUTO && f != F_SAV)
		die("-p", "only a SAV file has a packing");

	// Nothing reaches the machine before the whole file is known to be sound.
	size_t n = readin(file);
	if (n >= BIG)
		huge(&pg, sizeof pg);
	char why[240];
	if (decode(&pg, fin, n, f, pk, extof(file)) < 0) {
		if (pg.errat < 0)
			snprintf(why, sizeof why, "%s", pg.err);
		else
			snprintf(why, sizeof why, "%s %lld: %s", pg.errline ? "line" : "byte",
			         (long long)pg.errat, pg.err);
		die(file, why);
	}
	for (const block *b = pg.blk, *e = b + pg.nblk; b < e; b++)
		if (b->a > ADR_CORE || b->n > CORE_N - b->a || b->i + b->n > pg.nw)
			die(file, "a block runs past 777777");
	char s[300];
	int len = summary(s, sizeof s, file, &pg);
	// A table the file does not carry, or one damaged, goes unmentioned: it is not loaded.
	bool syms = symcore(&st, &pg) == 0;
	if (syms)
		snprintf(s + len, sizeof s - size_t(len), ", %u symbol%s", symcount(&st),
		         symcount(&st) == 1 ? "" : "s");
	if (list) {
		for (const block *b = pg.blk, *e = b + pg.nblk; b < e; b++)
			if (b->n)
				printf("%o-%o %u word%s\n", b->a, b->a + b->n - 1, b->n,
				       b->n == 1 ? "" : "s");
		char ln[80];
		for (uint32_t g = 0, i = 0; syms && symlist(&st, &g, &i, ln, sizeof ln);)
			printf("%s\n", ln);
		printf("%s\n", s);
		return finish(0);
	}

	init6(image, !check); // nothing to compare with in an image that is not there
	diff d[NSHOW];
	uint32_t k = 0;
	take6(); // the whole transfer is one conversation with the memory interface
	// A signal from outside waits from the first deposit to the end of the read-back, then
	// acts: core holds the whole program or none of it.
	if (!check) {
		hush(true);
		put6(&pg);
	}
	if (check || verify)
		k = cmp6(&pg, d);
	release6();
	if (!check)
		hush(false);
	deinit6();
	if (check) {
		printf("%s: %s\n", s, k ? "differs from core" : "core holds the same");
		if (k) {
			printf("%u of %u words differ:\n", k, distinct(&pg));
			show(stdout, "file", "core", d, k);
		}
		return finish(k ? 2 : 0);
	}
	if (k) {
		fprintf(stderr,
		        "ERROR: %s: %u of %u words read back differ from those loaded; %s\n", file,
		        k, distinct(&pg), "is the bridge answering?");
		show(stderr, "wrote", "read", d, k);
		return finish(2);
	}
	printf("%s: loaded%s\n", s, verify ? " and verified" : ", not verified");
	return finish(0);
}
