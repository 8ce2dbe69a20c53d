// The packets of SimH's shared-memory link: each request and answer to bytes and back.
#include "link/link.h"

// Turns a byte stream into packets and packets back into bytes. After lkinit, lkfeed gathers one
// packet at a time in the lkrd, so a packet may be split over several calls, and check judges its
// kind against its length. A fault stays in the reader until the next lkinit. Encoding goes
// through lkput, which the small functions after it call with a filled lkpkt.
void lkinit(lkrd *r, lkside side)
{
	r->side = side;
	r->n = 0;
	r->fault = LKF_NONE;
}

// The length a packet of this kind has on this side: 0 when the side does not take the kind,
// or, for an ACK to a client, whether len is one of its two.
static lkfault check(lkside side, uint8_t kind, int len)
{
	int want;
	if (side == LK_REQUESTS) {
		switch (kind) {
		case LK_DATO:
			want = LK_N_DATO;
			break;
		case LK_DATI:
			want = LK_N_DATI;
			break;
		case LK_IRQ:
			want = LK_N_IRQ;
			break;
		default:
			return LKF_KIND;
		}
	} else {
		switch (kind) {
		case LK_ACK:
			return len == LK_N_SHORT || len == LK_N_ACKW ? LKF_NONE : LKF_SIZE;
		case LK_ERR:
		case LK_TIMEOUT:
			want = LK_N_SHORT;
			break;
		default:
			return LKF_KIND;
		}
	}
	return len == want ? LKF_NONE : LKF_SIZE;
}

// Works down from the last byte, the highest: bytes 1, 2, 0 give 0x000201, or 513.
static uint64_t le(const uint8_t *p, int n)
{
	uint64_t v = 0;
	for (int i = n - 1; i >= 0; i--)
		v = v << 8 | p[i];
	return v;
}

static int fail(lkrd *r, lkfault f)
{
	r->fault = f;
	return -1;
}

int lkfeed(lkrd *r, const uint8_t *p, size_t n, size_t *used, lkpkt *out)
{
	*used = 0;
	if (r->fault != LKF_NONE)
		return -1;
	while (*used < n) {
		// The store stays inside b because a length over LK_MAX is refused at its second byte and
		// n returns to 0 after each whole packet.
		r->b[r->n++] = p[(*used)++];
		if (r->n < LK_HEAD)
			continue;
		int len = r->b[0] << 8 | r->b[1];
		if (r->n == LK_HEAD) { // the length known: refused before its bytes come
			if (len > LK_MAX)
				return fail(r, LKF_LONG);
			// An empty packet has no kind byte; waiting for one would take a byte from the next
			// packet.
			if (len == 0)
				return fail(r, LKF_SIZE);
			continue;
		}
		if (r->n == LK_HEAD + 1) { // the kind known too
			lkfault f = check(r->side, r->b[LK_HEAD], len);
			if (f != LKF_NONE)
				return fail(r, f);
		}
		// A one-byte packet passes here in the same turn that checked its kind.
		if (r->n < LK_HEAD + len)
			continue;
		const uint8_t *b = r->b + LK_HEAD;
		out->kind = b[0];
		out->hasw = b[0] == LK_DATO || (b[0] == LK_ACK && len == LK_N_ACKW);
		out->addr = 0;
		out->w = 0;
		if (b[0] == LK_DATO || b[0] == LK_DATI)
			out->addr = uint32_t(le(b + 1, LK_ABYTES));
		if (b[0] == LK_DATO)
			out->w = le(b + 1 + LK_ABYTES, LK_WBYTES);
		else if (out->hasw)
			out->w = le(b + 1, LK_WBYTES);
		// Bytes after this packet stay untaken, so the caller feeds again from p + *used.
		r->n = 0;
		return 1;
	}
	return 0;
}

int lkend(lkrd *r)
{
	if (r->fault != LKF_NONE)
		return -1;
	return r->n ? fail(r, LKF_HALF) : 0;
}

const char *lkwhy(lkfault f)
{
	switch (f) {
	case LKF_NONE:
		return "no fault";
	case LKF_LONG:
		return "a length over 9";
	case LKF_KIND:
		return "a packet of an unknown kind";
	case LKF_SIZE:
		return "a packet of the wrong length for its kind";
	case LKF_HALF:
		return "half a packet at the end";
	}
	return "?";
}

static void putle(uint8_t *p, uint64_t v, int n)
{
	for (int i = 0; i < n; i++, v >>= 8)
		p[i] = uint8_t(v);
}

// A DATI for address 0x81 becomes 00 04 02 81 00 00, and 6 is returned.
int lkput(uint8_t *out, const lkpkt *p)
{
	uint8_t *b = out + LK_HEAD;
	int len = LK_N_SHORT;
	b[0] = p->kind;
	if (p->kind == LK_DATO || p->kind == LK_DATI) {
		putle(b + 1, p->addr & LK_ADDR_M, LK_ABYTES);
		len = LK_N_DATI;
	}
	if (p->kind == LK_DATO) {
		putle(b + 1 + LK_ABYTES, p->w & LK_WIRE_M, LK_WBYTES);
		len = LK_N_DATO;
	} else if (p->kind == LK_ACK && p->hasw) {
		putle(b + 1, p->w & LK_WIRE_M, LK_WBYTES);
		len = LK_N_ACKW;
	}
	out[0] = uint8_t(len >> 8);
	out[1] = uint8_t(len);
	return LK_HEAD + len;
}

int lkdati(uint8_t *out, uint32_t addr)
{
	lkpkt p = {LK_DATI, false, addr, 0};
	return lkput(out, &p);
}

int lkdato(uint8_t *out, uint32_t addr, word w)
{
	lkpkt p = {LK_DATO, true, addr, w};
	return lkput(out, &p);
}

int lkshort(uint8_t *out, uint8_t kind)
{
	// With hasw false, an ACK made here keeps its one-byte form.
	lkpkt p = {kind, false, 0, 0};
	return lkput(out, &p);
}

int lkackw(uint8_t *out, word w)
{
	lkpkt p = {LK_ACK, true, 0, w};
	return lkput(out, &p);
}
