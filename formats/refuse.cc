// What every decoder and encoder shares at the bottom of the library: the program's tables and
// their room, the refusal, the blocks collected, a word as its two halves.
#include <cstdarg>
#include <cstdio>

#include "formats/fmt.h"
#include "room/room.h"

int progroom(program *p, uint32_t nblk, uint32_t nw, uint32_t nsyw)
{
	if (nblk <= p->maxblk && nw <= p->maxw && nsyw <= p->maxsyw)
		return 0;
	size_t was = p->maxblk * sizeof(block) + (size_t(p->maxw) + p->maxsyw) * sizeof(word);
	unroom(p->w, was);
	p->maxblk = p->maxw = p->maxsyw = 0;
	p->blk = nullptr;
	p->w = p->syw = nullptr;
	// One mapping: the words first, 8-byte aligned, then the blocks.
	size_t n = (size_t(nw) + nsyw) * sizeof(word) + nblk * sizeof(block);
	char *m = (char *)room(n);
	if (!m)
		return -1;
	p->w = (word *)m;
	p->syw = p->w + nw;
	p->blk = (block *)(p->syw + nsyw);
	p->maxblk = nblk;
	p->maxw = nw;
	p->maxsyw = nsyw;
	return 0;
}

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
