// The reads: every line's word examined once a read with the machine held once, when each changed,
// how often, and each as text.
#include <string.h>
#include <time.h>

#include "machine/machine.h"
#include "pdp6/pdp6.h"
#include "watch/watch.h"

watch ws;

double clocks()
{
	struct timespec t;
	clock_gettime(CLOCK_MONOTONIC, &t);
	return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// The window of each line is a ring of bits, a read a bit, by the count of reads: the bit a new
// read takes is the oldest one's once the window is full.
static void count(wline *l, bool c)
{
	uint32_t i = uint32_t(ws.reads % ws.win);
	uint8_t m = uint8_t(1 << (i & 7));
	if (l->n == ws.win)
		l->k -= (l->bits[i >> 3] & m) != 0;
	else
		l->n++;
	l->bits[i >> 3] = uint8_t(c ? l->bits[i >> 3] | m : l->bits[i >> 3] & ~m);
	l->k += c;
}

double look()
{
	static uint32_t at[WMAX]; // the lines' locations
	static word got[WMAX];    // and their words, read together: across a link, all in flight
	for (int i = 0; i < ws.n; i++)
		at[i] = ws.l[i].a;
	hold6();
	double now = clocks(); // the machine held: a load that held it first has had its turn
	examinev(at, uint32_t(ws.n), got);
	for (int i = 0; i < ws.n; i++) {
		wline *l = &ws.l[i];
		word w = got[i];
		l->changed = l->seen && w != l->w;
		if (l->changed)
			l->lit = now;
		if (ws.again)
			l->n = l->k = 0;
		else if (l->seen)
			count(l, l->changed);
		l->w = w;
		l->seen = true;
	}
	release6();
	ws.again = false;
	ws.reads++;
	ws.at[ws.reads % (ws.win + 1)] = now;
	return now;
}

double rate(const wline *l)
{
	if (l->n == 0)
		return 0;
	double span = ws.at[ws.reads % (ws.win + 1)] - ws.at[(ws.reads - l->n) % (ws.win + 1)];
	return span > 0 ? l->k / span : 0;
}

void linetext(const wline *l, char *out)
{
	char name[20], *p = out;
	const char *s = symloc(ws.syms, l->a);
	if (!s) {
		numtext(name, l->a, 8);
		s = name;
	}
	while (*s)
		*p++ = *s++;
	memcpy(p, "/   ", 4);
	p += 4;
	word w = l->w;
	switch (l->mode) {
	case TM_SYM:
		s = disasm(w, ws.syms);
		while (*s && p < out + TEXTLEN)
			*p++ = *s++;
		*p = 0;
		break;
	case TM_NUM:
		numtext(p, w, 8);
		break;
	case TM_HALF:
		p = numtext(p, lh(w), 8);
		memcpy(p, ",,", 2);
		numtext(p + 2, rh(w), 8);
		break;
	case TM_ASCII:
		asciitext(p, w);
		break;
	case TM_SIXBIT:
		sixbittext(p, w);
		break;
	}
	for (p = out; *p; p++)
		if (*p == ESC)
			*p = '$'; // as the console types it
}
