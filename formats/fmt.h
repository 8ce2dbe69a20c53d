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

// Reading the file as words.
void rbegin(const unsigned char *p, size_t n, int how); // read p[0..n-1] packed as how
int rget(word *w);  // 1 with the next word, 0 at the end, -1 refused (a partial word, ...)
extern size_t rat;  // where the word rget gave last begins (a byte offset)
extern size_t rpos; // the next byte to read
extern bool rdirty; // some word had a bit set that its packing ignores
bool rrest();       // only padding (zero words) follows; if not, rat is where the rest begins

// Refusing: ferr from the format, ferrat the byte; -1 to return.
int fail(int64_t at, const char *fmt, ...) __attribute__((format(printf, 2, 3)));
// The refusal itself: the reason into ferr, its byte (or, with line, its line) into ferrat; -1.
int vfail(int64_t at, bool line, const char *fmt, va_list ap);
extern size_t fprog; // how far the decoder got, in bytes (of guesses, the furthest is told)
extern int frecog;   // the file began as this format does: 1 a little (a SAV header), 2 surely

// The refusal of the block at byte at, of n words for a, that the file cuts short.
int pastend(size_t at, uint32_t a, uint32_t n);

// Collecting the blocks: room for one more of n words at a, or -1 (ferr set, at byte at).
int addblk(uint32_t a, uint32_t n, size_t at);
// "L,,R" of a word, in one of two static buffers (two may be in one message).
const char *halves(word w);

// The decoders: the whole file p[0..n-1], 0 or -1.
int dsav(const unsigned char *p, size_t n, int pk);
int drim(const unsigned char *p, size_t n);
int dsblk(const unsigned char *p, size_t n);
int dtext(const unsigned char *p, size_t n);

// Writing the encoded file: w appended to ob packed as how; false when ob is full.
bool put(word w, int how);
int full(); // the refusal of a file too large for ob
int esav(int pk, int64_t start);
int erim(int64_t start);
int etext(int64_t start);
