// Which format a file is in: every guess the options allow decoded once, the best kept.
#include <errno.h>
#include <strings.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "formats/fmt.h"
#include "formats/names.h"

static program spare; // the guess being decoded while the caller's holds the best so far

// What each guess made of the file.
struct guess {
	bool fit;      // it fits
	bool dirty;    // it fits, but with bits set that its packing ignores
	int recog;     // the file began like it
	size_t prog;   // how far it got
	char err[160]; // why it does not fit
	int64_t errat; // where
	bool errline;  // in lines
	bool itsrim;   // the RIM file was ITS's
};
static guess g[NCAND]; // one decode's guesses

// Empty p, ready for the guess c.
static void empty(program *p, int f, int pk)
{
	p->nblk = 0;
	p->nw = 0;
	p->nsyw = 0;
	p->nafter = 0;
	p->start = NOSTART;
	p->fmt = f;
	p->pack = pk;
	p->itsrim = false;
}

// One guess: the file rd reads decoded as cands[c] into p. A refusal at a byte (not a
// line) is as far as the decoder got.
static int try1(program *p, int c, reader *rd)
{
	empty(p, cands[c].f, cands[c].pk);
	int r = cands[c].f == F_SAV    ? dsav(rd, p, cands[c].pk)
	        : cands[c].f == F_RIM  ? drim(rd, p)
	        : cands[c].f == F_SBLK ? dsblk(rd, p)
	        : cands[c].f == F_SIMH ? dsimh(rd, p)
	                               : dtext(rd, p);
	if (r < 0 && !p->errline && p->errat >= 0)
		rd->prog = size_t(p->errat);
	return r;
}

static int refuse(program *p, int64_t at, bool line, const char *fmt, ...)
        __attribute__((format(printf, 4, 5)));
static int refuse(program *p, int64_t at, bool line, const char *fmt, ...)
{
	va_list ap;
	va_start(ap, fmt);
	vfail(p, at, line, fmt, ap);
	va_end(ap);
	p->nblk = 0;
	p->nw = 0;
	p->nsyw = 0;
	p->nafter = 0;
	p->start = NOSTART;
	return -1;
}

// The candidates' names, joined with " and ", for a message.
static void names(char *b, size_t m, const bool *in)
{
	b[0] = 0;
	for (int c = 0; c < NCAND; c++)
		if (in[c]) {
			if (b[0])
				strncat(b, " and ", m - strlen(b) - 1);
			strncat(b, cands[c].name, m - strlen(b) - 1);
		}
}

// p takes the program q holds: its fields and the part of its tables in use (a SimH script's
// ranges may hold more words than the file has bytes: room for them first). 0, or -1.
static int take(program *p, const program *q)
{
	if (progroom(p, q->maxblk, q->maxw, q->maxsyw) < 0)
		return -1;
	p->fmt = q->fmt;
	p->pack = q->pack;
	p->itsrim = q->itsrim;
	p->start = q->start;
	p->nblk = q->nblk;
	p->nw = q->nw;
	p->nsyw = q->nsyw;
	p->nafter = q->nafter;
	memcpy(p->blk, q->blk, q->nblk * sizeof(block));
	memcpy(p->w, q->w, q->nw * sizeof(word));
	memcpy(p->syw, q->syw, q->nsyw * sizeof(word));
	return 0;
}

int decode(program *p, const unsigned char *b, size_t n, int f, int pk, const char *ext)
{
	if (n == 0)
		return refuse(p, -1, false, "empty file");
	if (pk != P_AUTO && f != F_AUTO && f != F_SAV)
		return refuse(p, -1, false, "a packing (-p) is for SAV files only");
	if (n > MAXFILE)
		return refuse(p, -1, false, "larger than %zu bytes", MAXFILE);
	if (pk != P_AUTO)
		f = F_SAV;
	// Each word takes a byte of the file at least, each block a word: n bytes carry no more.
	uint32_t k = n < MAXW ? uint32_t(n) : MAXW;
	if (progroom(p, k, k, k) < 0 || progroom(&spare, k, k, k) < 0)
		return refuse(p, -1, false, "no memory for what it may hold (%zu bytes): %s",
		              2 * (k * (2 * sizeof(word) + sizeof(block))), strerror(errno));
	// A fit ranks by whether it needs no ignored bits, then by whether the extension names
	// it: the one fit of the highest rank wins, two of it tie. Each guess is decoded once,
	// into whichever of p and spare does not hold the best so far.
	bool allow[NCAND];
	int rank[NCAND], top = -1, ntop = 0;
	program *best = nullptr, *cur = p;
	for (int c = 0; c < NCAND; c++) {
		allow[c] = (f == F_AUTO || cands[c].f == f) && (pk == P_AUTO || cands[c].pk == pk);
		if (!allow[c])
			continue;
		guess &q = g[c];
		reader rd = rfile(b, n);
		q.fit = try1(cur, c, &rd) == 0;
		q.dirty = rd.dirty;
		q.recog = rd.recog;
		q.prog = rd.prog;
		q.itsrim = cur->itsrim;
		if (!q.fit) {
			memcpy(q.err, cur->err, sizeof q.err);
			q.errat = cur->errat;
			q.errline = cur->errline;
			continue;
		}
		rank[c] = 2 * !q.dirty + (ext && !strcasecmp(ext, cands[c].ext));
		if (rank[c] == top)
			ntop++;
		if (rank[c] <= top)
			continue;
		top = rank[c];
		ntop = 1;
		program *was = best;
		best = cur;
		cur = was ? was : cur == p ? &spare : p;
	}
	// A fit that needs ignored bits does not beat a clean guess the file surely began as.
	bool clean = top >= 2;
	for (int c = 0; c < NCAND && best && !clean; c++)
		if (allow[c] && !g[c].fit && g[c].recog == 2 && !g[c].dirty)
			best = nullptr;
	if (best && ntop == 1) {
		if (best != p && take(p, best) < 0)
			return refuse(p, -1, false, "no memory for its words: %s", strerror(errno));
		return 0;
	}
	if (best) {
		bool in[NCAND], sav = true;
		for (int c = 0; c < NCAND; c++) {
			in[c] = allow[c] && g[c].fit && rank[c] == top;
			sav &= !in[c] || cands[c].f == F_SAV;
		}
		char m[100];
		names(m, sizeof m, in);
		if (sav)
			return refuse(p, -1, false, "fits %s equally well (-p " PLIST " to choose)",
			              m);
		return refuse(p, -1, false, "fits %s (-f " FLIST " to choose)", m);
	}
	// Nothing fits: tell why for the guess that got furthest among those the file surely
	// began as and the extension names, else those it surely began as, else those named.
	bool pool[NCAND] = {};
	int npool = 0, one = -1;
	for (int pass = 0; pass < 4 && !npool; pass++)
		for (int c = 0; c < NCAND; c++) {
			bool hinted = ext && !strcasecmp(ext, cands[c].ext);
			bool in = pass == 0   ? g[c].recog == 2 && hinted
			          : pass == 1 ? g[c].recog == 2
			          : pass == 2 ? hinted
			                      : f != F_AUTO;
			if (allow[c] && !g[c].fit && in) // a fit set aside has no reason to give
				pool[c] = true, npool++;
		}
	if (!npool)
		return refuse(p, -1, false,
		              "fits no format: not SAV, RIM10, SBLK, octal text or a SimH script "
		              "(-f " FLIST " to name one)");
	for (int c = 0; c < NCAND; c++)
		if (pool[c] && (one < 0 || g[c].recog > g[one].recog ||
		                (g[c].recog == g[one].recog && g[c].dirty < g[one].dirty) ||
		                (g[c].recog == g[one].recog && g[c].dirty == g[one].dirty &&
		                 g[c].prog > g[one].prog)))
			one = c;
	p->fmt = cands[one].f;
	p->pack = cands[one].pk;
	p->itsrim = g[one].itsrim;
	return refuse(p, g[one].errat, g[one].errline, "%s: %s", fmtname(p), g[one].err);
}
