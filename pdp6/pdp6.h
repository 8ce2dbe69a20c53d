// The word's notations, pure: an instruction, a number and text in a word, as text.
#pragma once

#include <cstddef>

#include "pdp6/word.h"

// The typeout modes: how a word is typed, one list for the console's keys, DDT's modes and the
// watch's lines, each offering those it has. TM_SYM is an instruction, in the symbols' names.
enum { TM_SYM, TM_NUM, TM_HALF, TM_FLOAT, TM_ASCII, TM_SIXBIT, TM_RAD50, TM_SILENT };

// RADIX-50 (squoze): four code bits above a name of six characters.
constexpr int R50_V_CODE = 32; // the code bits, 35-32
constexpr word R50_M_CODE = 017;
constexpr word R50_M_NAME = 037777777777; // bits 31-0: the name

int unrad50(word w, char *out); // fills out[0..6], returns the code bits as typed
// The name of w's operation, the I/O operation's for 700-777 (UUOnn and XXnnn undefined).
const char *opname(word w);

// The squoze name in w's bits 31-0 into out (7 bytes), blanks at either end stripped (ITS
// left-justifies names, DEC right-justifies them); false when the bits are no name (past 50^6,
// or a blank between characters).
bool unsquoze(word w, char *out);
// Up to six characters of name in squoze, left-justified as ITS writes them, lower case as
// upper (a character outside the set counts as a blank); the code bits 0.
word squoze(const char *name);

// The two ASCII controls the console and DDT act on by name.
constexpr int ESC = 033;  // altmode: DDT's command prefix, a terminal key's first byte
constexpr int DEL = 0177; // rubout

// One character upper-cased, as a name's are; and the name s upper-cased into d: up to n
// characters (fewer at a NUL), then a NUL; the count.
constexpr char upchar(int c) { return char(c >= 'a' && c <= 'z' ? c - 040 : c); }
// A name's character: a letter, a digit, "." "$" "%" (squoze's set; lower case read as upper).
constexpr bool namechr(int c)
{
	c = upchar(c);
	return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '$' || c == '%';
}
size_t upname(char *d, const char *s, size_t n);

// The octal digits at s, up to e or the first other character, as a number into *v (a value past
// WORD_M once they pass 36 bits); the end of the digits, s itself when there is none.
const char *octnum(const char *s, const char *e, word *v);
inline const unsigned char *octnum(const unsigned char *s, const unsigned char *e, word *v)
{
	const char *c = reinterpret_cast<const char *>(s);
	return s + (octnum(c, reinterpret_cast<const char *>(e), v) - c);
}

// Each writes the word's text at p, NUL-terminated, and returns the end (the NUL): a number takes
// up to 64 characters and a NUL, the text notations up to 16. ESC (033) delimits the text.
char *numtext(char *p, word v, int radix); // v in the radix, without leading zeros
// One character, a control code (or DEL) as ^ and the character 0100 from it (^[, ^?); a C1
// control (0200-0237) as M- and the caret form of its low seven bits (M-^[): none reaches a
// terminal that would act on it. At most 4 characters.
char *caret(char *p, int c);
// The character at s (not its NUL) in caret form at p, a C1 control in UTF-8 (302 200-302 237)
// as the byte it stands for, so both forms show as one (M-^[); *end the end at p, and the
// character after it returned.
const char *caretc(char *p, const char *s, char **end);
char *asciitext(char *p, word w);            // ESC 0"HELLO ESC: bit 0, controls as ^X
char *sixbittext(char *p, word w);           // ESC 1'SIXBIT ESC
char *rad50text(char *p, word w, int radix); // ESC 4&FOO    ESC: the code bits in the radix
