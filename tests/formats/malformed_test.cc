// Damaged files are refused whole, at the byte where the damage is, with nothing to load:
// cut short anywhere, a checksum bit flipped, a block past 777777, data after a SAV's end (an
// SBLK ends at its first non-negative word after the start, a tape at its JRST: what follows
// is never read).
#include <gtest/gtest.h>

#include "formats/fmt.h"
#include "tests/formats/files.h"

enum { LEAD, BLOCK, END, TAIL }; // a file's parts, as a cut through them is refused
struct part {
	size_t w, n; // the first word and how many
	int kind;
};
struct made {
	std::vector<word> w;
	std::vector<part> parts;
};

constexpr word JRST1000 = 0254000001000, JRST1 = 0254000000001, JUMPA100 = 0324000000100;

static void add(made &m, int kind, const std::vector<word> &ws)
{
	m.parts.push_back({m.w.size(), ws.size(), kind});
	m.w.insert(m.w.end(), ws.begin(), ws.end());
}

// Three blocks, the last ending at 777777.
struct span {
	uint32_t a, n;
};
constexpr span spans[] = {{01000, 3}, {02000, 1}, {0777773, 5}};

static std::vector<word> body(word h, const span &s)
{
	std::vector<word> b = {h};
	for (uint32_t k = 0; k < s.n; k++)
		b.push_back((s.a * 0100 + k) * 01000001 | 0400000000000 * (k & 1));
	return b;
}
static word hdr(const span &s, bool iowd)
{
	return word(01000000 - s.n) << 18 | ((s.a - iowd) & 0777777);
}

static made sav()
{
	made m;
	for (const span &s : spans)
		add(m, BLOCK, body(hdr(s, true), s));
	add(m, END, {JRST1000});
	return m;
}

static made rim(bool its)
{
	made m;
	std::vector<word> lead = {its ? word(0777761000000) : word(0777762000000)};
	lead.resize(its ? 020 : 017, JRST1000);
	add(m, LEAD, lead);
	for (const span &s : spans) {
		std::vector<word> b = body(hdr(s, !its), s);
		word sum = 0;
		for (word w : b)
			sum = (sum + w) & WORD_M;
		b.push_back(its ? itssum(b) : sum);
		add(m, BLOCK, b);
	}
	add(m, END, {JRST1000});
	return m;
}

static made sblk()
{
	made m;
	add(m, LEAD, {0710600000060, JRST1});
	for (const span &s : spans) {
		std::vector<word> b = body(hdr(s, false), s);
		b.push_back(itssum(b));
		add(m, BLOCK, b);
	}
	add(m, END, {JUMPA100});
	// Information (-2,,3), symbols (-2,,0), undefined symbols (-2,,1), then a -4,,2 pointer
	// with the checksum ITS's dumps give it (not the sum), and the start word again.
	for (word h : {0777776000003, 0777776000000, 0777776000001}) {
		std::vector<word> b = {h, 0123456654321, 0777777000000};
		b.push_back(itssum(b));
		add(m, TAIL, b);
	}
	add(m, TAIL, {0777774000002, 0446353000000, 0, 0, 0, 0777700000127});
	add(m, TAIL, {JUMPA100});
	return m;
}

struct kind {
	const char *name;
	int f, pk, how;
	size_t wl; // bytes a word
	made (*make)();
};
static made rim10b() { return rim(false); }
static made itsrim10() { return rim(true); }
constexpr kind kinds[] = {
        {"SAV (core-dump)", F_SAV, P_CORE, W_CORE, 5, sav},
        {"SAV (ANSI-ASCII)", F_SAV, P_ANSI, W_ANSI, 5, sav},
        {"SAV (data8)", F_SAV, P_DATA8, W_DATA8, 8, sav},
        {"RIM10B", F_RIM, P_AUTO, W_FRAMES, 6, rim10b},
        {"ITS RIM10", F_RIM, P_AUTO, W_FRAMES, 6, itsrim10},
        {"SBLK", F_SBLK, P_AUTO, W_EVAC, 5, sblk},
};

static bytes pack(const kind &k, const std::vector<word> &ws)
{
	if (k.how == W_FRAMES)
		return frames(ws);
	if (k.how == W_EVAC)
		return evraw(ws);
	nob = 0;
	for (word w : ws)
		put1(w, k.how);
	return out();
}

// Refused at byte at, with nothing to load, the format forced and (when the file has begun
// as its format surely does) found from the content.
static void refused(const kind &k, const bytes &b, int64_t at, bool found = true, bool named = true)
{
	for (int forced = !found; forced < 2; forced++) {
		SCOPED_TRACE(forced ? "forced" : "found");
		ASSERT_EQ(forced ? dec(b, k.f, k.pk) : dec(b), -1);
		EXPECT_EQ(P.errat, at) << P.err;
		EXPECT_FALSE(P.errline);
		if (named) {
			EXPECT_EQ(strncmp(P.err, k.name, strlen(k.name)), 0) << P.err;
		}
		EXPECT_EQ(P.nblk, 0u);
		EXPECT_EQ(P.nw, 0u);
		EXPECT_EQ(P.start, NOSTART);
	}
}

// The file cut after every byte: a cut through a word is refused at that word, one through
// a block at its header, one where the end was due there; a SAV may end after any block
// and an SBLK after its start word.
TEST(malformed, CutAnywhere)
{
	for (const kind &k : kinds) {
		SCOPED_TRACE(k.name);
		made m = k.make();
		bytes full = pack(k, m.w);
		size_t nb = 0, sure = 0; // blocks before the part; where the file is surely k
		for (const part &p : m.parts) {
			size_t at = p.w * k.wl;
			if (p.kind == BLOCK && !sure)
				sure = (p.w + p.n + 1) * k.wl; // and the next header
			for (size_t cut = at ? at : 1; cut < (p.w + p.n) * k.wl; cut++) {
				SCOPED_TRACE(cut);
				bytes b(full.begin(), full.begin() + long(cut));
				bool found = sure && cut > sure;
				if (k.f == F_SAV ? cut == at && p.kind != LEAD
				                 : cut == at && p.kind == TAIL) {
					ASSERT_EQ(dec(b, k.f, k.pk), 0) << P.err;
					EXPECT_EQ(P.nblk, nb);
					EXPECT_EQ(P.start, k.f == F_SAV ? NOSTART : 0100);
				} else if (k.f == F_SAV) {
					refused(k, b, int64_t(at), found);
				} else if (cut % k.wl) {
					// Only the first word tells ITS's RIM10 from RIM10B.
					refused(k, b, int64_t(cut - cut % k.wl), found, cut > k.wl);
				} else if (p.kind == LEAD) {
					refused(k, b, k.f == F_SBLK ? -1 : int64_t(cut), false);
				} else if (cut == at) {
					refused(k, b, int64_t(cut), found); // the end is missing
				} else {
					refused(k, b, int64_t(at),
					        found); // a block runs past the end
				}
			}
			nb += p.kind == BLOCK;
		}
	}
}

// The first word of the b-th block (counting from 0), the end word, the parts after it.
static const part &blockpart(const made &m, int b)
{
	for (const part &p : m.parts)
		if (p.kind == BLOCK && b-- == 0)
			return p;
	return m.parts.back();
}
static const part &endpart(const made &m)
{
	for (const part &p : m.parts)
		if (p.kind == END)
			return p;
	return m.parts.back();
}

enum { SAV = 1, RIM = 2, ITS = 4, SBLK = 8, ALL = 15 };
static int family(const kind &k)
{
	return k.f == F_SAV ? SAV : k.f == F_SBLK ? SBLK : k.make == itsrim10 ? ITS : RIM;
}

constexpr int64_t FITS = -2; // the damage is none: the file loads
struct damage {
	const char *what;
	int in; // the families it applies to
	// Changes to the words, then to the bytes; the word index of the refusal (FITS, or -1
	// for the file as a whole), and a byte offset added to its byte.
	void (*words)(made &, const kind &);
	void (*bytes_)(::bytes &, const kind &);
	int64_t (*at)(const made &);
	int64_t plus;
	bool forced; // the content no longer says the format: force it
};

static void none(made &, const kind &) {}
static void nobytes(::bytes &, const kind &) {}
static int64_t atend(const made &m) { return int64_t(m.w.size()); }
static int64_t fits(const made &) { return FITS; }
static int64_t atend0(const made &m) { return int64_t(endpart(m).w); }
static int64_t atsum(const made &m, int b)
{
	return int64_t(blockpart(m, b).w + blockpart(m, b).n - 1);
}
// The checksum of the t-th block after the start word.
static int64_t tailsum(const made &m, int t)
{
	for (const part &p : m.parts)
		if (p.kind == TAIL && t-- == 0)
			return int64_t(p.w + p.n - 1);
	return -1;
}
static void flip(made &m, int t) { m.w[size_t(tailsum(m, t))] ^= 1; }

const damage damages[] = {
        {"data after the end", SAV, none,
         [](::bytes &b, const kind &) {
	         for (int c : {0, 0, int('A')})
		         b.push_back((unsigned char)c);
         },
         atend, 2, false},
        {"zero padding after the end", ALL, none,
         [](::bytes &b, const kind &) { b.insert(b.end(), 7, 0); }, fits, 0, false},
        {"a block past 777777", ALL,
         [](made &m, const kind &k) {
	         m.w[blockpart(m, 2).w] = hdr({0777773, 6}, family(k) & (SAV | RIM));
         },
         nobytes, [](const made &m) { return int64_t(blockpart(m, 2).w); }, 0, false},
        {"a flipped checksum bit", RIM | ITS | SBLK,
         [](made &m, const kind &) { m.w[size_t(atsum(m, 1))] ^= 0100; }, nobytes,
         [](const made &m) { return atsum(m, 1); }, 0, false},
        {"a flipped data bit", RIM | ITS | SBLK,
         [](made &m, const kind &) { m.w[blockpart(m, 0).w + 2] ^= 0400000000000; }, nobytes,
         [](const made &m) { return atsum(m, 0); }, 0, false},
        {"a SAV ending in JRST 4,0", SAV, [](made &m, const kind &) { m.w.back() = 0254200000000; },
         nobytes, atend0, 0, false},
        {"a tape ending in MOVEI", RIM | ITS,
         [](made &m, const kind &) { m.w.back() = 0201040000003; }, nobytes, atend0, 0, false},
        {"a start word of MOVEI", SBLK,
         [](made &m, const kind &) { m.w[endpart(m).w] = 0201040000003; }, nobytes, atend0, 0,
         false},
        {"a start word of 0", SBLK,
         [](made &m, const kind &) {
	         m.w[endpart(m).w] = 0;
	         m.w.back() = 0;
         },
         nobytes, fits, 0, false},
        {"a bad checksum on the information", SBLK, [](made &m, const kind &) { flip(m, 0); },
         nobytes, [](const made &m) { return tailsum(m, 0); }, 0, false},
        {"a bad checksum on the symbols", SBLK, [](made &m, const kind &) { flip(m, 1); }, nobytes,
         [](const made &m) { return tailsum(m, 1); }, 0, false},
        {"a bad checksum on the undefined symbols", SBLK, [](made &m, const kind &) { flip(m, 2); },
         nobytes, [](const made &m) { return tailsum(m, 2); }, 0, false},
        // The first non-negative word ends an SBLK, whatever it is, and nothing after it is
        // read (real files: JRST 0 after a JUMPA 100 start, a word of all ones after the copy).
        {"JRST 0 ending a JUMPA 100 start", SBLK,
         [](made &m, const kind &) { m.w.back() = 0254000000000; }, nobytes, fits, 0, false},
        {"all ones and a partial word after the end", SBLK,
         [](made &m, const kind &) { m.w.push_back(WORD_M); },
         [](::bytes &b, const kind &) {
	         for (int c : {0, 0, int('A')})
		         b.push_back((unsigned char)c);
         },
         fits, 0, false},
        {"a stray word ending the file", SBLK,
         [](made &m, const kind &) {
	         m.w.back() = 01234;
	         m.w.push_back(0777776000000); // a header cut short, never read
         },
         nobytes, fits, 0, false},
        {"no JRST 1", SBLK, [](made &m, const kind &) { m.w[1] = 0254000000002; }, nobytes,
         [](const made &) { return int64_t(-1); }, 0, true},
        {"a first word of -15,,0", RIM, [](made &m, const kind &) { m.w[0] = 0777763000000; },
         nobytes, [](const made &) { return int64_t(0); }, 0, true},
        {"a partial word at the end", SAV,
         [](made &m, const kind &) {
	         m.w.pop_back(); // a SAV may end after its last block
         },
         [](::bytes &b, const kind &) {
	         for (int c : {01, 02, 03})
		         b.push_back((unsigned char)c);
         },
         atend, 0, false},
        {"leader, trailer and blank frames between a word's", RIM | ITS, none,
         [](::bytes &b, const kind &) {
	         b.insert(b.begin() + 9, 3, 0);
	         b.insert(b.begin(), 10, 0);
	         b.insert(b.end(), 10, 0);
         },
         fits, 0, false},
};

TEST(malformed, Damage)
{
	for (const damage &d : damages)
		for (const kind &k : kinds) {
			if (!(d.in & family(k)))
				continue;
			SCOPED_TRACE(::testing::Message() << d.what << ", " << k.name);
			made m = k.make();
			d.words(m, k);
			bytes b = pack(k, m.w);
			d.bytes_(b, k);
			int64_t at = d.at(m);
			if (at == FITS) {
				ASSERT_EQ(dec(b), 0) << P.err;
				EXPECT_STREQ(fmtname(&P), k.name);
				EXPECT_EQ(P.nblk, 3u);
				EXPECT_EQ(P.nw, 3u + 1 + 5);
				EXPECT_EQ(P.nsyw, k.f == F_SBLK ? 2u : 0u);
				continue;
			}
			refused(k, b, at < 0 ? at : at * int64_t(k.wl) + d.plus, !d.forced);
		}
}

// A tape goes on after the JRST that ends it (ITS's do): the loader never reads the rest, so
// it is not loaded, only counted, a partial word as one and the frames without channel 8 not
// at all. (A tape cut inside a block is refused: CutAnywhere.)
TEST(malformed, TapeGoesOnAfterItsEnd)
{
	struct {
		const char *what;
		std::vector<unsigned char> tail;
		uint32_t after;
	} tails[] = {
	        {"nothing", {}, 0},
	        {"blank tape", {0, 0, 0, 0, 0, 0, 0}, 0},
	        {"one word", {0277, 0277, 0277, 0277, 0277, 0277}, 1},
	        {"a word and a partial one", {0201, 0, 0202, 0203, 0204, 0205, 0206, 0207}, 2},
	        {"a JRST, then a negative word",
	         {0225, 0200, 0200, 0200, 0200, 0201, 0277, 0200, 0200, 0200, 0200, 0200},
	         2},
	};
	for (const kind &k : kinds) {
		if (k.f != F_RIM)
			continue;
		made m = k.make();
		bytes full = pack(k, m.w);
		for (auto &t : tails) {
			SCOPED_TRACE(::testing::Message() << k.name << ", " << t.what);
			bytes b = full;
			b.insert(b.end(), t.tail.begin(), t.tail.end());
			ASSERT_EQ(dec(b), 0) << P.err;
			EXPECT_STREQ(fmtname(&P), k.name);
			EXPECT_EQ(P.nblk, 3u);
			EXPECT_EQ(P.start, 01000);
			EXPECT_EQ(P.nafter, t.after);
		}
	}
}
