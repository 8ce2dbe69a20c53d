// Word packings: the file's bytes read as 36-bit words and words written as bytes, in the
// core-dump, ANSI-ASCII, data8, paper-tape frame and ITS evacuate encodings.
#include "formats/fmt.h"
#include "pdp6/pdp6.h"

// Evacuate: octets 360-377 begin a raw word.
constexpr word EV_RAW = 0360;       // 360-377: a raw word follows in this and four more octets
constexpr word EV_M_RAW = 017;      // its low four: the word's bits 35-32
constexpr unsigned FR_DATA = 0200;  // paper tape: channel 8 marks a data frame
constexpr unsigned FR_M_BITS = 077; // its six bits

// The reader keeps the pointer b and copies nothing, so the bytes must outlive it.
reader rfile(const unsigned char *b, size_t n)
{
	reader r = {};
	r.b = b;
	r.n = n;
	return r;
}

// Restarts the same bytes in packing how. Clearing acc and bits drops a text word half built by an
// earlier pass; evat needs no reset, as evac sets it whenever bits is 0.
void rbegin(reader *rd, int how)
{
	rd->how = how;
	rd->pos = 0;
	rd->at = 0;
	rd->dirty = false;
	rd->acc = 0;
	rd->bits = 0;
}

// Evacuate: append the character c (7 bits) to the word being built.
static void ch(reader *rd, word c)
{
	rd->acc = rd->acc << 7 | c;
	rd->bits += 7;
}

// Evacuate: the characters one octet stands for.
static void octet(reader *rd, unsigned o)
{
	if (o == 012) {
		ch(rd, 015);
		ch(rd, 012);
	} else if (o == 015) {
		ch(rd, 012);
	} else if (o == 0356) {
		ch(rd, 015);
	} else if (o == 0357) {
		ch(rd, DEL);
	} else if (o == DEL) {
		ch(rd, DEL);
		ch(rd, 007);
	} else if (o < 0200) {
		ch(rd, o);
	} else {
		// Two characters, DEL and the octet less 0200: 0301 gives 0177, 0101. Three octets differ
		// because octets 0177, 015 and 012 produce what the subtraction would suggest in other
		// ways.
		ch(rd, DEL);
		ch(rd, o == 0207 ? DEL : o == 0212 ? 015 : o == 0215 ? 012 : o - 0200);
	}
}

// Returns 1 with a word in *w, 0 at a clean end, or fail's result. Characters gather in acc
// between calls, since one octet may give two and the second may belong to the next word.
static int evac(reader *rd, program *p, word *w)
{
	// evat is the octet where the word being built began. With a character carried over it is
	// already set, and must not move.
	if (rd->bits == 0)
		rd->evat = rd->pos;
	while (rd->pos < rd->n) {
		unsigned o = rd->b[rd->pos];
		if (o >= EV_RAW) {
			if (rd->bits)
				return fail(p, int64_t(rd->pos),
				            "raw word (octet %03o) inside a text word", o);
			if (rd->n - rd->pos < 5)
				return fail(p, int64_t(rd->pos), "the file ends inside a word");
			const unsigned char *b = rd->b + rd->pos;
			*w = word(o & EV_M_RAW) << 32 | word(b[1]) << 24 | word(b[2]) << 16 |
			     word(b[3]) << 8 | b[4];
			rd->at = rd->pos;
			rd->pos += 5;
			return 1;
		}
		rd->pos++;
		octet(rd, o);
		// The characters fill the upper 35 bits, so the shift leaves the low bit 0.
		if (rd->bits == 35) { // five characters: bit 0 is 0
			rd->acc <<= 1;
			rd->bits = 36;
		}
		if (rd->bits == 36) {
			*w = rd->acc;
			rd->at = rd->evat;
			rd->acc = 0;
			rd->bits = 0;
			return 1;
		}
		// Four characters (28 bits) and then a pair make 42. Shifting by 6 leaves five characters
		// and the top bit of the sixth, which the mask clears.
		if (rd->bits == 42) { // the second of two characters starts the next word
			*w = (rd->acc >> 6) & ~word(1);
			rd->at = rd->evat;
			// The carried character came from the octet just passed, so the next word is placed
			// there.
			rd->evat = rd->pos - 1;
			rd->acc &= 0177; // the second character
			rd->bits = 7;
			return 1;
		}
	}
	// A lone carried character counts as an unfinished word too.
	if (rd->bits)
		return fail(p, int64_t(rd->evat), "the file ends inside a word");
	return 0;
}

// Paper tape: six data frames, skipping the bytes without channel 8 wherever they are.
static int frames(reader *rd, program *p, word *w)
{
	word v = 0;
	int k = 0;
	for (; rd->pos < rd->n; rd->pos++) {
		unsigned b = rd->b[rd->pos];
		if (!(b & FR_DATA))
			continue;
		// The place of a word is its first data frame, not the blank tape before it.
		if (k == 0)
			rd->at = rd->pos;
		v = v << 6 | (b & FR_M_BITS);
		if (++k == 6) {
			rd->pos++;
			*w = v;
			return 1;
		}
	}
	if (k)
		return fail(p, int64_t(rd->at), "the file ends inside a word (%d of its 6 frames)",
		            k);
	return 0;
}

int rget(reader *rd, program *p, word *w)
{
	if (rd->how == W_EVAC)
		return evac(rd, p, w);
	if (rd->how == W_FRAMES)
		return frames(rd, p, w);
	size_t len = rd->how == W_DATA8 ? 8 : 5;
	if (rd->pos == rd->n)
		return 0;
	if (rd->n - rd->pos < len)
		return fail(p, int64_t(rd->pos),
		            "the file ends inside a word (%zu of its %zu bytes)", rd->n - rd->pos,
		            len);
	const unsigned char *b = rd->b + rd->pos;
	rd->at = rd->pos;
	rd->pos += len;
	if (rd->how == W_CORE) {
		*w = word(b[0]) << 28 | word(b[1]) << 20 | word(b[2]) << 12 | word(b[3]) << 4 |
		     (b[4] & 017);
		// The fifth byte's high four bits have no place in the word; they are noted in dirty, not
		// refused.
		rd->dirty |= (b[4] & 0360) != 0;
	} else if (rd->how == W_ANSI) {
		*w = word(b[0] & 0177) << 29 | word(b[1] & 0177) << 22 | word(b[2] & 0177) << 15 |
		     word(b[3] & 0177) << 8 | word(b[4] & 0177) << 1 | b[4] >> 7;
		// The fifth byte is left out because its top bit is data, the word's lowest bit.
		rd->dirty |= ((b[0] | b[1] | b[2] | b[3]) & 0200) != 0;
	} else {
		word v = 0;
		// The lowest byte comes first in the file, so the loop starts from the last.
		for (int i = 7; i >= 0; i--)
			v = v << 8 | b[i];
		if (v > WORD_M)
			return fail(p, int64_t(rd->at),
			            "bits above the 36 of a word set (%016llx)",
			            (unsigned long long)v);
		*w = v;
	}
	return 1;
}

// Reads k words as k calls of rget would. The caller must know that k is at least 1 and that k
// words remain: the two fast loops check no length, and the rget loop does not report an early
// end.
int rgetn(reader *rd, program *p, word *w, uint32_t k)
{
	const unsigned char *b = rd->b + rd->pos;
	if (rd->how == W_CORE) {
		unsigned dirt = 0;
		for (word *e = w + k; w < e; w++, b += 5) {
			*w = word(b[0]) << 28 | word(b[1]) << 20 | word(b[2]) << 12 |
			     word(b[3]) << 4 | (b[4] & 017);
			dirt |= b[4];
		}
		rd->dirty |= (dirt & 0360) != 0;
	} else if (rd->how == W_ANSI) {
		unsigned dirt = 0;
		for (word *e = w + k; w < e; w++, b += 5) {
			*w = word(b[0] & 0177) << 29 | word(b[1] & 0177) << 22 |
			     word(b[2] & 0177) << 15 | word(b[3] & 0177) << 8 |
			     word(b[4] & 0177) << 1 | b[4] >> 7;
			dirt |= b[0] | b[1] | b[2] | b[3];
		}
		rd->dirty |= (dirt & 0200) != 0;
	} else {
		for (uint32_t j = 0; j < k; j++)
			if (rget(rd, p, w + j) < 0)
				return -1;
		return 0;
	}
	// at ends on the last word read, as after single reads.
	rd->at = rd->pos + 5 * (k - 1);
	rd->pos += 5 * size_t(k);
	return 0;
}

// Whether only padding is left; if not, at is the place of the first thing that is not.
bool rrest(reader *rd)
{
	// The carried character is in no word yet, so it counts as unread. Octet 0200 carries a zero,
	// which passes as padding.
	if (rd->how == W_EVAC && rd->bits && (rd->acc & DEL)) {
		rd->at = rd->evat;
		return false;
	}
	for (size_t i = rd->pos; i < rd->n; i++) {
		unsigned b = rd->b[i];
		// On paper tape a data frame of six zero bits is padding, and so is any byte without
		// channel 8.
		if (rd->how == W_FRAMES ? (b & FR_DATA) && (b & FR_M_BITS) : b != 0) {
			rd->at = i;
			return false;
		}
	}
	return true;
}

// Counts the words left on a paper tape without moving the reader, rounding up: 7 data frames give
// 2, the second cut short.
uint32_t rleft(const reader *rd)
{
	size_t k = 0;
	for (size_t i = rd->pos; i < rd->n; i++)
		k += (rd->b[i] & FR_DATA) != 0;
	return uint32_t((k + 5) / 6);
}

// Writing.

bool putn(out *o, const word *w, size_t k, int how)
{
	size_t len = how == W_DATA8 ? 8 : how == W_FRAMES ? 6 : 5;
	// Dividing the room avoids an overflow in len * k. Either all k words fit or nothing is
	// written.
	if ((o->max - o->n) / len < k)
		return false;
	unsigned char *b = o->b + o->n;
	o->n += len * k;
	// One loop a packing: the switch stays out of the words.
	const word *e = w + k;
	switch (how) {
	case W_CORE:
		for (; w < e; w++, b += 5) {
			b[0] = (unsigned char)(*w >> 28);
			b[1] = (unsigned char)(*w >> 20);
			b[2] = (unsigned char)(*w >> 12);
			b[3] = (unsigned char)(*w >> 4);
			b[4] = *w & 017;
		}
		break;
	case W_ANSI:
		for (; w < e; w++, b += 5) {
			b[0] = *w >> 29 & 0177;
			b[1] = *w >> 22 & 0177;
			b[2] = *w >> 15 & 0177;
			b[3] = *w >> 8 & 0177;
			b[4] = (unsigned char)((*w >> 1 & 0177) | (*w & 1) << 7);
		}
		break;
	case W_EVAC: // each word raw: its bits 0-3 in the low bits of an octet 360-377
		for (; w < e; w++, b += 5) {
			// Needs a word of at most 36 bits, or higher bits would spill into the octet's marker.
			b[0] = (unsigned char)(EV_RAW | *w >> 32);
			b[1] = (unsigned char)(*w >> 24);
			b[2] = (unsigned char)(*w >> 16);
			b[3] = (unsigned char)(*w >> 8);
			b[4] = (unsigned char)*w;
		}
		break;
	case W_DATA8:
		for (; w < e; w++, b += 8)
			for (int i = 0; i < 8; i++)
				b[i] = (unsigned char)(*w >> 8 * i);
		break;
	default:
		for (; w < e; w++, b += 6)
			for (int i = 0; i < 6; i++)
				b[i] = (unsigned char)(FR_DATA | (*w >> (30 - 6 * i) & FR_M_BITS));
	}
	return true;
}

bool put(out *o, word w, int how) { return putn(o, &w, 1, how); }

// Writes each block in runs of at most BLKMAX words: a pointer word, the data, then a checksum if
// sum is set. On false, what was already put stays in o.
bool iowds(const program *p, out *o, int how, bool sum)
{
	for (uint32_t b = 0; b < p->nblk; b++)
		for (uint32_t k = 0; k < p->blk[b].n; k += BLKMAX) {
			uint32_t a = p->blk[b].a + k,
			         c = p->blk[b].n - k < BLKMAX ? p->blk[b].n - k : BLKMAX;
			const word *w = p->w + p->blk[b].i + k;
			// The pointer is -c,,a-1: 3 words at 0100 give 777775,,000077. The mask turns address
			// 0 into 777777 on the right.
			word s = word(01000000 - c) << HALF_V | ((a - 1) & HALF_M);
			if (!put(o, s, how) || !putn(o, w, c, how))
				return false;
			if (!sum)
				continue;
			// The sum starts from the pointer word, so it covers that too; carries out of 36 bits
			// are dropped.
			for (const word *e = w + c; w < e; w++)
				s = (s + *w) & WORD_M;
			if (!put(o, s, how))
				return false;
		}
	return true;
}

int full(program *p, const out *o)
{
	return fail(p, -1, "the file would be larger than %zu bytes", o->max);
}
