// The words of a load, a check or a dump, moved through examine and deposit and nothing else.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

#include "loader/xfer.h"

static word want[CORE_N];        // the word the file leaves at each address
static uint8_t seen[CORE_N / 8]; // the addresses it gives a word for, one bit each
static uint32_t nseen;           // how many
static word got[CORE_N];         // the words a read-back examined, a piece at a time

constexpr uint32_t PIECE_MAX = 65536; // words moved in one piece at most
constexpr double PIECE_S = 0.25;      // a piece grows while it takes less than this

// One transfer (the words written, read back or read): its pieces, which grow from a few words
// while they are quick, so that a slow machine (SimH's, across a link) still shows its progress
// and a fast one moves words in long runs.
static struct {
	const char *verb; // "wrote", "read back", "read"
	uint32_t of;      // the words it moves
	uint32_t done;    // how many so far
	uint32_t last;    // the address of the last one done
	uint32_t piece;   // words in the next piece
	double t0;        // when it began, on the monotonic clock
	bool shown;       // progress has been said on standard error
} tr;

static double secs()
{
	struct timespec t;
	clock_gettime(CLOCK_MONOTONIC, &t);
	return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

static void begin(const char *verb, uint32_t of) { tr = {verb, of, 0, 0, 64, secs(), false}; }

// The words of a piece of k: done, the last at a; or, once the machine is lost, one "ERROR: "
// line saying how far the transfer came, and exit 1.
static void moved(uint32_t a, uint32_t k, uint32_t did, double t)
{
	tr.done += did;
	if (did)
		tr.last = a + did - 1;
	// Across a link, a word is known written once its answer came: a far end gone may have
	// written some of those still in flight, and its reset can take answers already sent.
	if (did < k) {
		if (tr.shown)
			fputc('\n', stderr);
		fprintf(stderr, "ERROR: ");
		fputs(lost6(), stderr);
		if (!tr.done)
			fprintf(stderr, "; none of %u words %s\n", tr.of,
			        !strcmp(tr.verb, "read back") ? "was read back"
			        : !strcmp(tr.verb, "wrote")   ? "was written for certain"
			                                      : "was read, and nothing written");
		else if (!strcmp(tr.verb, "wrote"))
			fprintf(stderr,
			        "; %u of %u words were written for certain, the last at %o\n",
			        tr.done, tr.of, tr.last);
		else
			fprintf(stderr, "; %u of %u words were %s, the last at %o%s\n", tr.done,
			        tr.of, tr.verb, tr.last,
			        !strcmp(tr.verb, "read") ? ", and nothing written" : "");
		quit();
	}
	double now = secs();
	if (now - t < PIECE_S && tr.piece < PIECE_MAX)
		tr.piece *= 2;
	if (now - tr.t0 >= 1 && isatty(2)) {
		fprintf(stderr, "\r%s %u of %u words, %.1f words/s ", tr.verb, tr.done, tr.of,
		        tr.done / (now - tr.t0));
		tr.shown = true;
	}
}

// The end of a transfer: the progress line, if said, ended.
static void end()
{
	if (tr.shown)
		fputc('\n', stderr);
	tr.shown = false;
}

// Words at a..a+n-1 deposited from m, or examined into it, piece by piece.
static void putrun(uint32_t a, uint32_t n, const word *m)
{
	for (uint32_t i = 0; i < n;) {
		uint32_t k = n - i < tr.piece ? n - i : tr.piece;
		double t = secs();
		moved(a + i, k, deposits(a + i, k, m + i), t);
		i += k;
	}
}

static void getrun(uint32_t a, uint32_t n, word *m)
{
	for (uint32_t i = 0; i < n;) {
		uint32_t k = n - i < tr.piece ? n - i : tr.piece;
		double t = secs();
		moved(a + i, k, examines(a + i, k, m + i), t);
		i += k;
	}
}

void take6()
{
	if (!tryhold6(1000)) {
		fprintf(stderr, "%s\n", held6());
		hold6();
	}
}

void put6(const program *p)
{
	uint32_t n = 0;
	for (const block *b = p->blk, *e = b + p->nblk; b < e; b++)
		n += b->n;
	begin("wrote", n);
	for (const block *b = p->blk, *e = b + p->nblk; b < e; b++)
		putrun(b->a, b->n, p->w + b->i);
	end();
}

// Whether p's blocks come in address order, none over another (as a dump writes them): then
// each address has one word, and the blocks are already the order of the read-back.
static bool ordered(const program *p)
{
	for (uint32_t b = 1; b < p->nblk; b++)
		if (p->blk[b].a < p->blk[b - 1].a + p->blk[b - 1].n)
			return false;
	return true;
}

// Otherwise the file's last word for each address it names.
static void plan(const program *p)
{
	memset(seen, 0, sizeof seen);
	nseen = 0;
	for (const block *b = p->blk, *e = b + p->nblk; b < e; b++)
		for (uint32_t j = 0; j < b->n; j++) {
			uint32_t a = b->a + j;
			nseen += !(seen[a / 8] >> a % 8 & 1);
			seen[a / 8] |= uint8_t(1 << a % 8);
			want[a] = p->w[b->i + j];
		}
}

uint32_t distinct(const program *p)
{
	if (!ordered(p)) {
		plan(p);
		return nseen;
	}
	uint32_t k = 0;
	for (const block *b = p->blk, *e = b + p->nblk; b < e; b++)
		k += b->n;
	return k;
}

// Core at a..a+n-1, read, against the words the file leaves there.
static void cmprun(uint32_t a, uint32_t n, const word *want, diff *d, uint32_t *k)
{
	getrun(a, n, got);
	for (uint32_t j = 0; j < n; j++)
		if (got[j] != want[j] && (*k)++ < NSHOW)
			d[*k - 1] = {a + j, want[j], got[j]};
}

uint32_t cmp6(const program *p, diff *d)
{
	uint32_t k = 0;
	if (ordered(p)) {
		begin("read back", distinct(p));
		for (const block *b = p->blk, *e = b + p->nblk; b < e; b++)
			cmprun(b->a, b->n, p->w + b->i, d, &k);
		end();
		return k;
	}
	plan(p);
	begin("read back", nseen);
	// The addresses the file names, a run at a time.
	for (uint32_t a = 0; a < CORE_N; a++) {
		uint32_t e = a;
		while (e < CORE_N && seen[e / 8] >> e % 8 & 1)
			e++;
		if (e > a)
			cmprun(a, e - a, want + a, d, &k);
		a = e;
	}
	end();
	return k;
}

void get6(uint32_t from, uint32_t to, word *m)
{
	begin("read", to - from + 1);
	getrun(from, to - from + 1, m);
	end();
}
