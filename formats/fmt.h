// What the formats share inside the library: the file's bytes read as words, the encoded file
// written from words, and the way a decoder refuses.
#pragma once

#include <cstdarg>

#include "formats/formats.h"

constexpr word JRST0 = 0254000; // left half of the JRST 0,s that ends a SAV file

// The words a negative header counts: 1 to 400000.
constexpr uint32_t count(word h) { return uint32_t(01000000 - lh(h)); }
constexpr uint32_t BLKMAX = 0400000; // the most words one header can count

// How words sit in the file's bytes.
enum { W_CORE, W_ANSI, W_DATA8, W_FRAMES, W_EVAC };

// A text file read a line at a time.
struct lines {
	const unsigned char *b; // the file's bytes
	size_t n;               // how many
	size_t pos;             // where the next line begins
	size_t at;              // where the line last read begins
	uint32_t no;            // its number, from 1
};

// One guess at a file being decoded, owned by the caller of the decoder (decode): the file, the
// reading of it as words or lines, and how far and how surely the decoder took it.
struct reader {
	const unsigned char *b; // the file
	size_t n;               // its length
	int how;                // the packing its words are read in (rbegin)
	size_t at;              // where the word rget gave last begins (a byte offset)
	size_t pos;             // the next byte to read
	bool dirty;             // some word had a bit set that its packing ignores
	word acc;               // evacuate: the characters of the word being built
	int bits;               // evacuate: how many bits acc holds
	size_t evat;            // evacuate: where the word in acc began
	lines ln;               // octal text, a script: its lines
	size_t prog; // how far the decoder got, in bytes (of guesses, the furthest is told)
	int recog;   // the file began as this format does: 1 a little (a SAV header), 2 surely
};

// A reader of the n bytes at b, nothing read yet.
reader rfile(const unsigned char *b, size_t n);
// Reading r's file as words packed as how, from its start.
void rbegin(reader *r, int how);
// 1 with the next word, 0 at the end, -1 refused into p (a partial word).
int rget(reader *r, program *p, word *w);
// The next k words into w, when the file holds them whole (core-dump, ANSI, data8): 0, or -1
// refused (a data8 word wider than 36 bits).
int rgetn(reader *r, program *p, word *w, uint32_t k);
bool rrest(reader *r); // only padding (zero words) follows; if not, at is where the rest begins
uint32_t rleft(const reader *r); // paper tape: the words the rest holds, a partial one counted

// Refusing: the reason into p's err, its byte into errat; -1 to return. A decoder refused at a
// byte got that far (decode takes errat as its progress then).
int fail(program *p, int64_t at, const char *fmt, ...) __attribute__((format(printf, 3, 4)));
// The refusal itself: the reason into err, its byte (or, with line, its line) into errat; -1.
int vfail(program *p, int64_t at, bool line, const char *fmt, va_list ap);

constexpr bool blank(unsigned char c) { return c == ' ' || c == '\t'; }
// The next line of l into s..e: without its newline, what follows cmt (when not 0), and the
// blanks (and a CR) at either end; false at the end of the file.
bool nextline(lines *l, char cmt, const unsigned char *&s, const unsigned char *&e);
// The refusal of line no: -1.
int lfail(program *p, uint32_t no, const char *fmt, ...) __attribute__((format(printf, 3, 4)));

// The refusal of the block at byte at, of n words for a, that the file cuts short.
int pastend(program *p, size_t at, uint32_t a, uint32_t n);

// Collecting the blocks: room for one more of n words at a, or -1 (err set, at byte at).
int addblk(program *p, uint32_t a, uint32_t n, size_t at);
// "L,,R" of a word, in one of two static buffers (two may be in one message).
const char *halves(word w);

// The decoders: the whole of r's file into p, 0 or -1 (r's prog and recog set as they go).
int dsav(reader *r, program *p, int pk);
int drim(reader *r, program *p);
int dsblk(reader *r, program *p);
int dtext(reader *r, program *p);
int dsimh(reader *r, program *p);

// The file being encoded.
struct out {
	unsigned char *b; // its bytes
	size_t max;       // room
	size_t n;         // its length so far
};

// Writing the encoded file: w appended packed as how; false when o is full.
bool put(out *o, word w, int how);
// The k words at w appended packed as how; false, and nothing written, when they do not fit.
bool putn(out *o, const word *w, size_t k, int how);
// Every block as chunks of at most BLKMAX words under an IOWD -n,,a-1, each chunk followed by
// its checksum (the header and the words summed) when sum: false when o is full.
bool iowds(const program *p, out *o, int how, bool sum);
int full(program *p, const out *o); // the refusal of a file too large for o
int esav(program *p, out *o, int pk, int64_t start);
int erim(program *p, out *o, int64_t start);
int etext(program *p, out *o, int64_t start, const symtab *t);
// SBLK: the read-in loader, the blocks (at most 1K words each), the start word (0 for none),
// t's table in ITS layout when t has one, and the start word again.
int esblk(program *p, out *o, int64_t start, const symtab *t);
int esimh(program *p, out *o, int64_t start);
// Text written: w as twelve octal digits, zeros before, at q (the end returned); the line "KW
// START" (octal text's start, a script's go) when start is not NOSTART: 0, or -1 when o is full.
char *word12(char *q, word w);
int startline(program *p, out *o, const char *kw, int64_t start);
