// The one console's state, and the terminal's key sequences both key tables swallow.
#include "console/console.h"
#include "pdp6/pdp6.h"

console con; // all of it, zero at start but for what main and ddtinit set

// Arrow and function keys send ESC, then "[" and parameters up to a final byte (CSI), or "O"
// and one byte (SS3). The ESC was answered; the rest is swallowed, or "[" would open a location
// and a letter join the argument. A byte that cannot go on ends the sequence and acts itself.
bool inseq(unsigned char c)
{
	int s = con.seq;
	con.seq = 0;
	if (s == ESC && (c == '[' || c == 'O')) {
		con.seq = c;
		return true;
	}
	if (s == '[' && c >= 040 && c <= 077) {
		con.seq = '['; // a parameter or an intermediate byte
		return true;
	}
	if (s == '[' && c >= 0100 && c <= 0176)
		return true; // the final byte
	return s == 'O' && c >= 040 && c <= 0176;
}
