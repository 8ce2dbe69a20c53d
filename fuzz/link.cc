// The fuzz target of the link's packet reader: any bytes on either side, fed whole and in
// pieces of any size, give the same packets and the same fault at the same byte, and every
// packet read encodes back to exactly the bytes it came from.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "link/link.h"

constexpr size_t MAXP = 4096; // packets kept of one reading

struct reading {
	lkpkt p[MAXP];    // the packets
	size_t end[MAXP]; // the byte after each
	size_t np;        // how many
	size_t at;        // bytes taken in all
	int fault;        // the fault, or 0
};

static reading whole, pieces;

static void check(bool ok)
{
	if (!ok)
		abort();
}

// The stream read in pieces whose sizes come from cut (cycled; 0 means all that is left).
static void readin(reading *g, lkside side, const uint8_t *p, size_t n, const uint8_t *cut,
                   size_t ncut)
{
	lkrd r;
	lkinit(&r, side);
	g->np = g->at = 0;
	g->fault = 0;
	for (size_t k = 0; g->at < n; k++) {
		size_t len = ncut && cut[k % ncut] ? cut[k % ncut] % 16 : n - g->at;
		if (len > n - g->at || len == 0)
			len = n - g->at;
		size_t used;
		lkpkt pk;
		int v = lkfeed(&r, p + g->at, len, &used, &pk);
		check(used <= len && (v != 0 || used == len));
		g->at += used;
		if (v < 0) {
			check(r.fault != LKF_NONE && lkend(&r) == -1);
			g->fault = r.fault;
			return;
		}
		if (v == 1 && g->np < MAXP) {
			g->p[g->np] = pk;
			g->end[g->np++] = g->at;
		}
	}
	if (lkend(&r) < 0) {
		check(r.fault == LKF_HALF);
		g->fault = LKF_HALF;
	}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
	if (size < 2)
		return 0;
	// The first byte: the side and how many of the next bytes cut the stream into pieces.
	lkside side = data[0] & 1 ? LK_ANSWERS : LK_REQUESTS;
	size_t ncut = (data[0] >> 1) % 8;
	if (ncut > size - 1)
		ncut = size - 1;
	const uint8_t *cut = data + 1, *p = data + 1 + ncut;
	size_t n = size - 1 - ncut;
	readin(&whole, side, p, n, nullptr, 0);
	readin(&pieces, side, p, n, cut, ncut);
	check(whole.np == pieces.np && whole.at == pieces.at && whole.fault == pieces.fault);
	size_t from = 0;
	for (size_t i = 0; i < whole.np; i++) {
		const lkpkt &a = whole.p[i], &b = pieces.p[i];
		check(a.kind == b.kind && a.hasw == b.hasw && a.addr == b.addr && a.w == b.w);
		check(whole.end[i] == pieces.end[i]);
		check(a.addr <= LK_ADDR_M && a.w <= LK_WIRE_M);
		uint8_t out[LK_HEAD + LK_MAX];
		int len = lkput(out, &a);
		check(size_t(len) == whole.end[i] - from && !memcmp(out, p + from, size_t(len)));
		from = whole.end[i];
	}
	// Without a fault every byte is taken; with one, the bytes before it are whole packets.
	if (whole.np < MAXP)
		check(whole.fault ? whole.at > from : whole.at == n && from == n);
	return 0;
}
