// The decoded or encoded file's blocks and words, shared by every format.
#include "formats/formats.h"

int ffmt;                 // the format decoded
int fpack;                // the SAV packing
bool itsrim;              // the RIM file is ITS's
block blk[MAXBLK];        // the blocks, in file order
uint32_t nblk;            // how many
word fw[MAXW];            // their words
uint32_t nfw;             // how many
int64_t fstart = NOSTART; // the start address

char ferr[160]; // why the file was refused
int64_t ferrat; // where
bool ferrline;  // ferrat is a line number

unsigned char ob[MAXFILE]; // the encoded file
size_t nob;                // its length

// Placeholder until the decoders land.
int decode(const unsigned char *, size_t, int, int, const char *) { return -1; }
const char *fmtname() { return "?"; }
void runs(const word *, uint32_t, uint32_t, bool) {}
int encode(int, int, int64_t) { return -1; }
