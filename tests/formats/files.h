// What the format tests share: files read whole, and the core a decoded file loads.
#pragma once

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "formats/fmt.h"

typedef std::vector<unsigned char> bytes;

inline bytes slurp(const std::string &name)
{
	bytes b;
	if (FILE *f = fopen(name.c_str(), "rb")) {
		unsigned char buf[65536];
		for (size_t k; (k = fread(buf, 1, sizeof buf, f)) > 0;)
			b.insert(b.end(), buf, buf + k);
		fclose(f);
	}
	return b;
}

inline std::string data(const char *name) { return std::string(CON6_DATA) + "/" + name; }

// The program decoded or encoded, and the file encoded.
inline program P;
inline unsigned char ob[MAXFILE];
inline size_t nob;

// The core a decoded file leaves (the later of two words for one address), and which
// addresses it wrote.
inline word loaded[CORE_N];
inline bool written[CORE_N];
inline void load()
{
	memset(loaded, 0, sizeof loaded);
	memset(written, 0, sizeof written);
	for (uint32_t b = 0; b < P.nblk; b++)
		for (uint32_t k = 0; k < P.blk[b].n; k++) {
			loaded[P.blk[b].a + k] = P.w[P.blk[b].i + k];
			written[P.blk[b].a + k] = true;
		}
}

inline int dec(const bytes &b, int f = F_AUTO, int pk = P_AUTO, const char *ext = nullptr)
{
	return decode(&P, b.data(), b.size(), f, pk, ext);
}
inline int enc(int f, int pk, int64_t start)
{
	return encode(&P, f, pk, start, ob, sizeof ob, &nob);
}
inline bytes out() { return bytes(ob, ob + nob); }
// One word appended to ob packed as how.
inline bool put1(word w, int how)
{
	struct out o = {ob, sizeof ob, nob};
	bool r = put(&o, w, how);
	nob = o.n;
	return r;
}

// Words packed as a file, for the formats that have no encoder (ITS RIM10, SBLK): paper-tape
// frames, or evacuate raw words (five octets each).
inline bytes frames(const std::vector<word> &ws)
{
	bytes b;
	for (word w : ws)
		for (int i = 0; i < 6; i++)
			b.push_back((unsigned char)(0200 | (w >> (30 - 6 * i) & 077)));
	return b;
}
inline bytes evraw(const std::vector<word> &ws)
{
	bytes b;
	for (word w : ws) {
		b.push_back((unsigned char)(0360 | w >> 32));
		for (int i = 3; i >= 0; i--)
			b.push_back((unsigned char)(w >> 8 * i));
	}
	return b;
}

// The ITS checksum of a block: the header, then each word after a rotation.
inline word itssum(const std::vector<word> &blk)
{
	word s = blk[0];
	for (size_t k = 1; k < blk.size(); k++)
		s = (rotl(s) + blk[k]) & WORD_M;
	return s;
}
