// The console's state, all of it, and the key table: what each key the console reads does.
#include "console/console.h"

// Settings no command changes.
int base = 8;       // radix of numbers typed and read
int curmode = 2;    // locations open as instructions
const symtab *syms; // the names typed and read, or null for none

// The examination state.
int opened;    // a location is open
uint32_t addr; // where the next open reads and a deposit writes
uint32_t dot;  // the current location, the symbol "."
word q;        // the word last read

// The argument line.
char buf[NBUF + 1]; // the line; its last byte stays NUL
int nbuf;           // characters in the line, 0 to NBUF-1
char *bufstart;     // where trimbuf found the text to evaluate
int nover;          // argument keys typed after the line was full: the argument overflowed
int spoilt; // a key answered " ?? " inside the argument: the command that takes it refuses it

// The key loop.
unsigned char ch;     // the key being acted on; ins stores it
unsigned char erasec; // VERASE of the settings found at start
unsigned char killc;  // VKILL of the same settings
int seq;              // after an answered ESC: 033, then '[' in a CSI or 'O' in an SS3; else 0

// Arrow and function keys send ESC, then "[" and parameters up to a final byte (CSI), or "O"
// and one byte (SS3). The ESC was answered; the rest is swallowed, or "[" would open a location
// and a letter join the argument. A byte that cannot go on ends the sequence and acts itself.
static bool inseq(unsigned char c)
{
	int s = seq;
	seq = 0;
	if (s == 033 && (c == '[' || c == 'O')) {
		seq = c;
		return true;
	}
	if (s == '[' && c >= 040 && c <= 077) {
		seq = '['; // a parameter or an intermediate byte
		return true;
	}
	if (s == '[' && c >= 0100 && c <= 0176)
		return true; // the final byte
	return s == 'O' && c >= 040 && c <= 0176;
}

// Blank, "%", ".", digits and letters go into the argument line; with symbols also "$" (a
// name's character) and "+", "-", "," (sums and halves).
static bool argkey(unsigned char c)
{
	return c == ' ' || c == '%' || c == '.' || (c >= '0' && c <= '9') ||
	       (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
	       (syms && (c == '$' || c == '+' || c == '-' || c == ','));
}

// Close with a deposit and open the location at dot on a new line. A refused argument ends
// the command after its line break: nothing is stepped to or opened.
static void step(uint32_t d)
{
	typestr("\r\n");
	if (!aclose(1))
		return;
	dot = (dot + d) & ADR_M;
	addr = dot;
	propen(addr);
	aopen(curmode);
}

// Close without a deposit and open the location just named, unless its name was refused.
static void open(int mode)
{
	tyo(ch);
	if (!aclose(0))
		return;
	dot = addr;
	aopen(mode);
}

// Type the argument, or the word last read, in one notation; a refused argument types nothing.
static void show(int mode)
{
	tyo(ch);
	word v = parse();
	if (v != PBAD)
		typeout(mode, v == PNONE ? q : v);
	typestr("   ");
}

int cmd(int c)
{
	if (c < 0)
		return 0;
	ch = (unsigned char)c;
	if (seq && inseq(ch))
		return 1;
	if (erasec && ch == erasec) {
		typestr("\b \b");
		if (nover)
			nover--;
		else if (--nbuf < 0)
			nbuf = 0;
		if (!nbuf && !nover)
			spoilt = 0; // erased down to nothing: what is typed next is a new argument
		return 1;
	}
	if (killc && ch == killc) {
		nbuf = nover = spoilt = 0;
		buf[0] = 0;
		typestr(" XXX ");
		return 1;
	}
	if (ch == CTRL_Z)
		return 0;
	switch (ch) {
	case '\t':
		tyo(ch);
		typestr("\r\n");
		if (!aclose(1))
			break;
		dot = addr;
		propen(addr);
		aopen(curmode);
		break;
	case '\n':
		step(1);
		break;
	case '\r':
		typestr("\r\n");
		aclose(1);
		break;
	case '^':
		tyo(ch);
		step(ADR_M); // minus one, in 19 bits
		break;
	case '/':
		open(curmode);
		break;
	case '[':
		open(1);
		break;
	case ']':
		open(2);
		break;
	case '!':
		open(0);
		break;
	case '\\':
		tyo(ch);
		if (aclose(0))
			aopen(curmode);
		break;
	case '=':
		show(1);
		break;
	case '_':
		show(2);
		break;
	case '"':
		show(3);
		break;
	case '\'':
		show(4);
		break;
	case '&':
		show(5);
		break;
	default:
		if (argkey(ch)) {
			ins();
		} else {
			// Left out of the argument, the key would leave a word nobody typed
			// ("@1000(1)" read as 10001): once the argument has begun it is spoilt.
			typestr(" ?? ");
			if (nbuf || nover)
				spoilt = 1;
		}
		if (ch == 033)
			seq = 033;
	}
	return 1;
}
