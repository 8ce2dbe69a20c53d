// The decoded or encoded file's blocks and words, shared by every format; which format a file
// is in, and the blocks over the words of a range.
#include <strings.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "formats/fmt.h"

int ffmt;                 // the format decoded
int fpack;                // the SAV packing
bool itsrim;              // the RIM file is ITS's
block blk[MAXBLK];        // the blocks, in file order
uint32_t nblk;            // how many
word fw[MAXW];            // their words
uint32_t nfw;             // how many
int64_t fstart = NOSTART; // the start address
word fsyw[MAXW];          // an SBLK's symbol words
uint32_t nfsyw;           // how many

char ferr[160]; // why the file was refused
int64_t ferrat; // where
bool ferrline;  // ferrat is a line number
size_t fprog;   // how far the decoder got
int frecog;     // how surely the file began like the format

// The formats a file may be in, in the order they are tried.
struct cand {
	int f, pk;
	const char *name; // for the summary line and the messages
	const char *ext;  // the extension that hints it
};
constexpr cand cands[] = {
        {F_SAV, P_CORE, "SAV (core-dump)", ".sav"}, {F_SAV, P_ANSI, "SAV (ANSI-ASCII)", ".sav"},
        {F_SAV, P_DATA8, "SAV (data8)", ".sav"},    {F_RIM, P_AUTO, "RIM10B", ".rim"},
        {F_SBLK, P_AUTO, "SBLK", ".bin"},           {F_TEXT, P_AUTO, "octal text", ".txt"},
};
constexpr int NCAND = sizeof cands / sizeof cands[0];

// What each guess made of the file.
static int cres[NCAND];       // 0 it fits, -1 it does not
static bool cdirty[NCAND];    // it fits, but with bits set that its packing ignores
static int crecog[NCAND];     // the file began like it
static size_t cprog[NCAND];   // how far it got
static char cerr[NCAND][160]; // why it does not fit
static int64_t cerrat[NCAND]; // where
static bool cerrline[NCAND];  // in lines
static bool citsrim[NCAND];   // the RIM file was ITS's

int vfail(int64_t at, bool line, const char *fmt, va_list ap)
{
	vsnprintf(ferr, sizeof ferr, fmt, ap);
	ferrat = at;
	ferrline = line;
	return -1;
}

int fail(int64_t at, const char *fmt, ...)
{
	va_list ap;
	va_start(ap, fmt);
	vfail(at, false, fmt, ap);
	va_end(ap);
	if (at >= 0)
		fprog = size_t(at);
	return -1;
}

int addblk(uint32_t a, uint32_t n, size_t at)
{
	if (uint64_t(a) + n > CORE_N)
		return fail(int64_t(at), "block of %o words at %o runs past 777777", n, a);
	if (nblk == MAXBLK)
		return fail(int64_t(at), "more than %u blocks", MAXBLK);
	if (n > MAXW - nfw)
		return fail(int64_t(at), "more than %o words", MAXW);
	blk[nblk++] = {a, n, nfw};
	return 0;
}

int pastend(size_t at, uint32_t a, uint32_t n)
{
	fail(int64_t(at), "the block of %o words for %o-%o runs past the end of the file", n, a,
	     a + n - 1);
	return -1;
}

const char *halves(word w)
{
	static char b[2][20];
	static int k;
	k ^= 1;
	snprintf(b[k], sizeof b[k], "%llo,,%llo", (unsigned long long)lh(w),
	         (unsigned long long)rh(w));
	return b[k];
}

// One guess: the file decoded as cands[c].
static int try1(int c, const unsigned char *p, size_t n)
{
	nblk = 0;
	nfw = 0;
	nfsyw = 0;
	fstart = NOSTART;
	fprog = 0;
	frecog = 0;
	rdirty = false;
	ffmt = cands[c].f;
	fpack = cands[c].pk;
	itsrim = false;
	switch (cands[c].f) {
	case F_SAV:
		return dsav(p, n, cands[c].pk);
	case F_RIM:
		return drim(p, n);
	case F_SBLK:
		return dsblk(p, n);
	default:
		return dtext(p, n);
	}
}

static int refuse(int64_t at, bool line, const char *fmt, ...)
        __attribute__((format(printf, 3, 4)));
static int refuse(int64_t at, bool line, const char *fmt, ...)
{
	va_list ap;
	va_start(ap, fmt);
	vfail(at, line, fmt, ap);
	va_end(ap);
	nblk = 0;
	nfw = 0;
	nfsyw = 0;
	fstart = NOSTART;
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

int decode(const unsigned char *p, size_t n, int f, int pk, const char *ext)
{
	if (n == 0)
		return refuse(-1, false, "empty file");
	if (pk != P_AUTO && f != F_AUTO && f != F_SAV)
		return refuse(-1, false, "a packing (-p) is for SAV files only");
	if (n > MAXFILE)
		return refuse(-1, false, "larger than %zu bytes", MAXFILE);
	if (pk != P_AUTO)
		f = F_SAV;
	bool allow[NCAND], fit[NCAND] = {}, clean = false;
	int nfit = 0, nallow = 0, one = -1;
	for (int c = 0; c < NCAND; c++) {
		allow[c] = (f == F_AUTO || cands[c].f == f) && (pk == P_AUTO || cands[c].pk == pk);
		if (!allow[c])
			continue;
		nallow++;
		cres[c] = try1(c, p, n);
		cdirty[c] = rdirty;
		crecog[c] = frecog;
		cprog[c] = fprog;
		citsrim[c] = itsrim;
		if (cres[c] == 0) {
			fit[c] = true;
			nfit++;
			clean |= !rdirty;
			continue;
		}
		memcpy(cerr[c], ferr, sizeof ferr);
		cerrat[c] = ferrat;
		cerrline[c] = ferrline;
	}
	// A fit that needs ignored bits does not beat a clean guess the file surely began as.
	for (int c = 0; c < NCAND && nfit && !clean; c++)
		if (allow[c] && cres[c] < 0 && crecog[c] == 2 && !cdirty[c])
			nfit = 0;
	if (nfit) {
		// Bits a packing ignores should be 0: a clean fit beats one that needs them
		// ignored.
		for (int c = 0; c < NCAND; c++)
			if (fit[c] && clean && cdirty[c]) {
				fit[c] = false;
				nfit--;
			}
		// The extension settles a tie between formats.
		const char *hint = nullptr;
		for (int c = 0; c < NCAND && ext && nfit > 1; c++)
			if (fit[c] && !strcasecmp(ext, cands[c].ext))
				hint = cands[c].ext;
		for (int c = 0; c < NCAND && hint; c++)
			if (fit[c] && strcasecmp(hint, cands[c].ext)) {
				fit[c] = false;
				nfit--;
			}
		bool sav = true;
		for (int c = 0; c < NCAND; c++)
			if (fit[c]) {
				one = c;
				sav &= cands[c].f == F_SAV;
			}
		if (nfit == 1) {
			try1(one, p, n);
			return 0;
		}
		char b[100];
		names(b, sizeof b, fit);
		if (sav)
			return refuse(-1, false,
			              "fits %s equally well (-p core|ansi|data8 to choose)", b);
		return refuse(-1, false, "fits %s (-f sav|rim|sblk|text to choose)", b);
	}
	// Nothing fits: tell why for the guess that got furthest among those the file surely
	// began as and the extension names, else those it surely began as, else those named.
	bool pool[NCAND] = {};
	int npool = 0;
	for (int pass = 0; pass < 4 && !npool; pass++)
		for (int c = 0; c < NCAND; c++) {
			bool hinted = ext && !strcasecmp(ext, cands[c].ext);
			bool in = pass == 0   ? crecog[c] == 2 && hinted
			          : pass == 1 ? crecog[c] == 2
			          : pass == 2 ? hinted
			                      : f != F_AUTO;
			if (allow[c] && cres[c] < 0 && in) // a fit set aside has no reason to give
				pool[c] = true, npool++;
		}
	if (!npool)
		return refuse(
		        -1, false,
		        "fits no format: not SAV, RIM10, SBLK or octal text (-f sav|rim|sblk|text "
		        "to name one)");
	for (int c = 0; c < NCAND; c++)
		if (pool[c] && (one < 0 || crecog[c] > crecog[one] ||
		                (crecog[c] == crecog[one] && cdirty[c] < cdirty[one]) ||
		                (crecog[c] == crecog[one] && cdirty[c] == cdirty[one] &&
		                 cprog[c] > cprog[one])))
			one = c;
	ffmt = cands[one].f;
	fpack = cands[one].pk;
	itsrim = citsrim[one];
	return refuse(cerrat[one], cerrline[one], "%s: %s", fmtname(), cerr[one]);
}

const char *fmtname()
{
	if (ffmt == F_RIM)
		return itsrim ? "ITS RIM10" : "RIM10B";
	for (const cand &c : cands)
		if (c.f == ffmt &&
		    (c.pk == fpack || (ffmt == F_SAV && fpack == P_AUTO && c.pk == P_CORE)))
			return c.name;
	return "?";
}

void runs(const word *m, uint32_t from, uint32_t to, bool all)
{
	nblk = 0;
	nfw = 0;
	for (uint32_t k = 0, len = to - from + 1; k < len;) {
		if (!all && m[k] == 0) {
			k++;
			continue;
		}
		uint32_t e = k;
		while (e < len && e - k < BLKMAX && (all || m[e] != 0))
			e++;
		blk[nblk++] = {from + k, e - k, nfw};
		memcpy(fw + nfw, m + k, (e - k) * sizeof(word));
		nfw += e - k;
		k = e;
	}
}

int encode(int f, int pk, int64_t start)
{
	nob = 0;
	ffmt = f;
	fpack = f == F_SAV ? (pk == P_AUTO ? P_CORE : pk) : P_AUTO;
	itsrim = false;
	ferrat = -1;
	ferrline = false;
	// A word wider than 36 bits is a fault upstream: refused rather than cut or overrun.
	for (uint32_t b = 0; b < nblk; b++)
		for (uint32_t k = 0; k < blk[b].n; k++)
			if (fw[blk[b].i + k] > WORD_M)
				return fail(-1, "the word for %o is wider than 36 bits (%llo)",
				            blk[b].a + k, (unsigned long long)fw[blk[b].i + k]);
	switch (f) {
	case F_SAV:
		return esav(fpack, start);
	case F_RIM:
		return erim(start);
	case F_TEXT:
		return etext(start);
	default:
		return fail(-1, "no encoder for this format");
	}
}
