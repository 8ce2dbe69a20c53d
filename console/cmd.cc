// The console's key table: what each key the console reads does.
#include "console/console.h"
#include "pdp6/pdp6.h"

// Blank, "%", ".", digits and letters go into the argument line; with symbols also "$" (a
// name's character) and "+", "-", "," (sums and halves).
static bool argkey(unsigned char c)
{
	return c == ' ' || c == '%' || c == '.' || (c >= '0' && c <= '9') ||
	       (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
	       (con.syms && (c == '$' || c == '+' || c == '-' || c == ','));
}

// Close with a deposit and open the location at dot on a new line. A refused argument ends
// the command after its line break: nothing is stepped to or opened.
static void step(uint32_t d)
{
	typestr("\r\n");
	if (!aclose(1))
		return;
	con.dot = (con.dot + d) & ADR_M;
	con.addr = con.dot;
	propen(con.addr);
	aopen(MODE_INST);
}

// Close without a deposit and open the location just named, unless its name was refused.
static void open(int mode)
{
	tyo(con.ch);
	if (!aclose(0))
		return;
	con.dot = con.addr;
	aopen(mode);
}

// Type the argument, or the word last read, in one notation; a refused argument types nothing.
static void show(int mode)
{
	tyo(con.ch);
	word v = parse();
	if (v != PBAD)
		typeout(mode, v == PNONE ? con.q : v);
	typestr("   ");
}

int cmd(int c)
{
	if (c < 0)
		return 0;
	if (con.ddt)
		return ddtcmd(c);
	con.ch = (unsigned char)c;
	if (con.seq && inseq(con.ch))
		return 1;
	if (con.erasec && con.ch == con.erasec) {
		typestr("\b \b");
		if (con.nover)
			con.nover--;
		else if (--con.nbuf < 0)
			con.nbuf = 0;
		if (!con.nbuf && !con.nover)
			con.spoilt =
			        0; // erased down to nothing: what is typed next is a new argument
		return 1;
	}
	if (con.killc && con.ch == con.killc) {
		con.nbuf = con.nover = con.spoilt = 0;
		con.buf[0] = 0;
		typestr(" XXX ");
		return 1;
	}
	if (con.ch == CTRL_Z)
		return 0;
	switch (con.ch) {
	case '\t':
		tyo(con.ch);
		typestr("\r\n");
		if (!aclose(1))
			break;
		con.dot = con.addr;
		propen(con.addr);
		aopen(MODE_INST);
		break;
	case '\n':
		step(1);
		break;
	case '\r':
		typestr("\r\n");
		aclose(1);
		break;
	case '^':
		tyo(con.ch);
		step(ADR_M); // minus one, in 19 bits
		break;
	case '/':
		open(MODE_INST);
		break;
	case '[':
		open(MODE_NUM);
		break;
	case ']':
		open(MODE_INST);
		break;
	case '!':
		open(MODE_NONE);
		break;
	case '\\':
		tyo(con.ch);
		if (aclose(0))
			aopen(MODE_INST);
		break;
	case '=':
		show(MODE_NUM);
		break;
	case '_':
		show(MODE_INST);
		break;
	case '"':
		show(MODE_ASCII);
		break;
	case '\'':
		show(MODE_SIXBIT);
		break;
	case '&':
		show(MODE_RAD50);
		break;
	default:
		if (argkey(con.ch)) {
			ins();
		} else {
			// Left out of the argument, the key would leave a word nobody typed
			// ("@1000(1)" read as 10001): once the argument has begun it is spoilt.
			typestr(" ?? ");
			if (con.nbuf || con.nover)
				con.spoilt = 1;
		}
		if (con.ch == ESC)
			con.seq = ESC;
	}
	return 1;
}
