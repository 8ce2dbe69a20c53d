// What every decoder and encoder shares at the bottom of the library: the refusal, the blocks
// collected, a word as its two halves.
#include <cstdarg>
#include <cstdio>

#include "formats/fmt.h"

size_t fprog; // how far the decoder got
int frecog;   // how surely the file began like the format

int vfail(program *p, int64_t at, bool line, const char *fmt, va_list ap)
{
	vsnprintf(p->err, sizeof p->err, fmt, ap);
	p->errat = at;
	p->errline = line;
	return -1;
}

int fail(program *p, int64_t at, const char *fmt, ...)
{
	va_list ap;
	va_start(ap, fmt);
	vfail(p, at, false, fmt, ap);
	va_end(ap);
	if (at >= 0)
		fprog = size_t(at);
	return -1;
}

int addblk(program *p, uint32_t a, uint32_t n, size_t at)
{
	if (uint64_t(a) + n > CORE_N)
		return fail(p, int64_t(at), "block of %o words at %o runs past 777777", n, a);
	if (p->nblk == MAXBLK)
		return fail(p, int64_t(at), "more than %u blocks", MAXBLK);
	if (n > MAXW - p->nw)
		return fail(p, int64_t(at), "more than %o words", MAXW);
	// The room is what the file's bytes can carry: a block past it the file cuts short.
	if (p->nblk == p->maxblk || n > p->maxw - p->nw)
		return pastend(p, at, a, n);
	p->blk[p->nblk++] = {a, n, p->nw};
	return 0;
}

int pastend(program *p, size_t at, uint32_t a, uint32_t n)
{
	return fail(p, int64_t(at), "the block of %o words for %o-%o runs past the end of the file",
	            n, a, a + n - 1);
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
