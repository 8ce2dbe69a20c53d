// The fuzz target: arbitrary keys on arbitrary machine contents through the console's key loop,
// with or without a symbol table, checked after every key.
#include <ctype.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <utility>

#include "console/console.h"
#include "console/expr.h"
#include "machine/image.h"

// An input is a key stream, or 0377 followed by the erase and kill characters, a count of
// words, that many words of machine contents (three bytes of address and eight of value,
// little-endian) and then the key stream. Before either, 0376 runs it with the symbols below,
// and 0375 with them under DDT's key table, where a byte 0373 among the keys is no key but a
// pause: the key after it comes late (an O after ESC is then DDT's $O).
constexpr unsigned char HDR = 0377;
constexpr unsigned char SYMHDR = 0376;
constexpr unsigned char DDTHDR = 0375; // first of all: DDT's key table, with the symbols
constexpr unsigned char PAUSE = 0373;  // DDT's keys: the next comes late (past SEQMS), not a key
constexpr size_t REC = 11;

// The symbols of the fuzzed runs with a table: names over the plain machine's words, each kind
// of entry DDT's rules tell apart, and a second group. No name is in two groups, so every name
// typed reads back as the value it was typed for (the model's check of each location).
struct fsym {
	const char *grp; // a new group of this name, or null
	const char *name;
	int code;
	word value;
};
constexpr fsym fsyms[] = {
        {"MAIN", "A", SY_LCL, 1},
        {nullptr, "X", SY_GBL, 017},
        {nullptr, "HK", SY_GBL | SY_HKL, 2},   // input only
        {nullptr, "DEAD", SY_GBL | SY_KIL, 3}, // for nothing
        {nullptr, "LOW", SY_LCL, 057},         // below 60: never NAME+k
        {nullptr, "S60", SY_LCL, 060},
        {nullptr, "PTR", SY_GBL, 0100},
        {nullptr, "GO", SY_GBL, 01000},
        {nullptr, "START", SY_LCL, 01000}, // the same value: GO is typed
        {nullptr, "TXT", SY_LCL, 01010},
        {nullptr, "TOP", SY_GBL, 0777700},
        {nullptr, "BIG", SY_GBL, 0777777777777}, // past 18 bits: input only
        {nullptr, "OPN", SY_LCL, 0075000000000}, // an operation DDT types by this name
        {"OTHER", "DUP", SY_LCL, 01000},         // GO's value: the first group's name is typed
        {nullptr, "G2", SY_GBL, 01001},
        {nullptr, "L2", SY_LCL, 0400000},
        {nullptr, "DEV", SY_GBL, 0012000000000}, // a device's name, before TTY
};
static symtab tab;     // fsyms, sorted
static console con;    // the console the keys drive
static bool redefined; // names may have been defined at the keyboard: the table needs making again

constexpr long NONE = -1; // no word may change

// The machine a plain key stream meets: a program, awkward words, and the switches.
constexpr std::array<std::pair<uint32_t, uint64_t>, 14> plain = {{
        {1, 0777777777777},     // every bit: CONSO 774,@777777(17)
        {2, 0404250277706},     // ASCII A, line feed, B, DEL, c
        {3, 0154201106400},     // ASCII ESC, ^H, ^I, ^M, NUL: controls in caret form
        {4, 0000001000000},     // odd index field: its low 19 bits name the LED register
        {5, 0000001000001},     // and here the switch register
        {6, 0000001000002},     // and here an address that reads as 0
        {0100, 0200040002000},  // MOVE 1,2000
        {01000, 0201040000003}, // MOVEI 1,3
        {01001, 0200121001007}, // MOVE 2,@1007(1)
        {01002, 0712140000002}, // DATAO 120,2
        {01010, 0442131446236}, // ASCII "HELLO"
        {01011, 0604460260000}, // SIXBIT "PDP6"
        {01012, 0052320125700}, // RADIX-50 "CON6", code bits 0001
        {IMG_SW, 0xffffffff},   // all 32 switches up
}};

static int imgfd;                  // the image, a memory file
static uint64_t *img;              // the machine's words, as the simulation keeps them
static uint64_t shadow[IMG_N];     // what they must hold
static uint32_t touched[1 << 16];  // where shadow may hold more than 0
static size_t ntouched;            // how many touched holds
static bool spilled;               // touched overflowed: clear everything
static int outr;                   // our end of the console's standard output
static unsigned stores;            // stores of data to the machine's registers
static unsigned char out[1 << 16]; // what the console typed for one key
static int mseq;                   // the model's key sequence: 0, 033 after ESC, '[' or 'O'
static long mlen;                  // the model's argument: keys typed since a command took it
static bool mspoilt;               // the model's mark: a key answered " ?? " inside the argument

// Every store the bridge makes to a register passes here on its way to the simulation: the
// target is linked with the bridge's st6 wrapped (CMakeLists.txt), the image's own st6 the real
// one. (st6(uint32_t, uint32_t) is _Z3st6jj to the linker).
void realst6(uint32_t off, uint32_t v) __asm__("__real__Z3st6jj");
void seest6(uint32_t off, uint32_t v) __asm__("__wrap__Z3st6jj");
void seest6(uint32_t off, uint32_t v)
{
	if (off != LW_ADDR)
		stores++;
	realst6(off, v);
}

[[noreturn]] static void fail(const char *what, long k, int c)
{
	fprintf(stderr, "\nkey %ld (code %03o): %s\n", k, c & 0377, what);
	abort();
}

static void touch(size_t i)
{
	if (ntouched < sizeof touched / sizeof touched[0])
		touched[ntouched++] = uint32_t(i);
	else
		spilled = true;
}

static void setword(size_t i, uint64_t v)
{
	img[i] = shadow[i] = v;
	touch(i);
}

// Back to a machine of zeros: the image becomes one hole.
static void clear()
{
	if (fallocate(imgfd, FALLOC_FL_PUNCH_HOLE | FALLOC_FL_KEEP_SIZE, 0, sizeof shadow) < 0)
		fail("cannot clear the image", -1, 0);
	if (spilled)
		memset(shadow, 0, sizeof shadow);
	for (size_t i = 0; i < ntouched; i++)
		shadow[touched[i]] = 0;
	ntouched = 0;
	spilled = false;
}

// The word of the image behind a console address a deposit can change.
static long slot(uint32_t a)
{
	if (a <= ADR_CORE)
		return long(a);
	return a == ADR_LED ? long(IMG_LED) : NONE;
}

// Memory must equal shadow everywhere but at allow, which takes what it now holds. Only the
// pages of the image that were ever touched can differ: the rest are holes, read as zeros, and
// every word of shadow that is not zero was set in the image too.
static void compare(long allow, long k, int c)
{
	if (allow != NONE && img[allow] != shadow[allow]) {
		shadow[allow] = img[allow];
		touch(size_t(allow));
	}
	off_t end = 0;
	for (off_t at; (at = lseek(imgfd, end, SEEK_DATA)) >= 0;) {
		end = lseek(imgfd, at, SEEK_HOLE);
		size_t i = size_t(at) / sizeof *img, j = size_t(end) / sizeof *img;
		if (memcmp(img + i, shadow + i, (j - i) * sizeof *img) == 0)
			continue;
		static char what[80];
		for (; i < j; i++)
			if (img[i] != shadow[i]) {
				snprintf(what, sizeof what, "word %zo of the image changed", i);
				fail(what, k, c);
			}
	}
}

// The location a stepping key opened, as typed before "/" at s: a name, NAME+k or a number,
// which read back as an argument must be that very location, dot.
static void reread(const unsigned char *s, size_t n, long k, int c)
{
	const void *e = memchr(s, '/', n);
	if (!e)
		fail("a stepping key typed no location before /", k, c);
	size_t len = size_t(static_cast<const unsigned char *>(e) - s);
	if (expr(reinterpret_cast<const char *>(s), len, con.syms, con.x.dot, RADIX) != con.x.dot)
		fail("the location typed before / does not read back as the location", k, c);
}

// What the terminal was sent for key c: breaks and erase where the key makes them, else
// printable characters only. Returns whether the key's argument was refused: "?U? " right after
// the echo and line break of a key that opens or closes.
static bool checkout(const unsigned char *s, size_t n, int c, long k)
{
	const char *lead = "";
	char echo[2] = {char(c), 0};
	if (con.k.erasec && c == con.k.erasec) {
		if (n != 3 || memcmp(s, "\b \b", 3) != 0)
			fail("erase typed other than backspace, blank, backspace", k, c);
		return false;
	}
	bool closes = false;
	if (!con.k.killc || c != con.k.killc) {
		closes = strchr("/[]!\\\t\n\r^", c) && c;
		if (c == '\t')
			lead = "\t\r\n\r";
		else if (c == '\n' || c == '\r')
			lead = "\r\n\r";
		else if (c == '^')
			lead = "^\r\n\r";
		else if (closes)
			lead = echo; // the open keys echo themselves
	}
	size_t m = strlen(lead);
	if (n < m || memcmp(s, lead, m) != 0)
		fail("the key's echo or line break is missing or wrong", k, c);
	for (size_t i = m; i < n; i++)
		if (s[i] < 040 || s[i] > 0176)
			fail("a character that is not printable reached the terminal", k, c);
	if (!closes || n < m + 4 || memcmp(s + m, "?U? ", 4) != 0) {
		if (closes && (c == '\t' || c == '\n' || c == '^'))
			reread(s + m, n - m, k, c);
		return false;
	}
	if (n != m + 4)
		fail("a command went on after its argument was refused", k, c);
	return true;
}

// The model of a terminal key sequence, from the bytes a terminal sends: after an answered ESC,
// "[" then parameters and intermediates 0x20-0x3F up to a final byte 0x40-0x7E, or "O" and one
// byte 0x20-0x7E. Whether key c belongs to one.
static bool eaten(int c)
{
	int was = mseq;
	mseq = 0;
	switch (was) {
	case 033:
		if (c != '[' && c != 'O')
			return false;
		mseq = c;
		return true;
	case '[':
		if (c >= 0x20 && c <= 0x3f)
			mseq = '[';
		return c >= 0x20 && c <= 0x7e;
	case 'O':
		return c >= 0x20 && c <= 0x7e;
	}
	return false;
}

static size_t drain()
{
	size_t n = 0;
	ssize_t r;
	while (n < sizeof out && (r = read(outr, out + n, sizeof out - n)) > 0)
		n += size_t(r);
	return n;
}

// The keys arrive on standard input, which ends after them.
static void feed(const uint8_t *keys, size_t n)
{
	int p[2];
	if (pipe2(p, O_CLOEXEC) < 0)
		fail("no pipe", -1, 0);
	if (n > 65536)
		fcntl(p[1], F_SETPIPE_SZ, 1 << 20);
	ssize_t w = n ? write(p[1], keys, n) : 0;
	if (w < 0)
		fail("cannot write the keys", -1, 0);
	close(p[1]);
	dup2(p[0], 0);
	close(p[0]);
}

static void maketab()
{
	symclear(&tab);
	for (const fsym &e : fsyms)
		if ((e.grp && !symgroup(&tab, e.grp, 1)) || !symadd(&tab, e.name, e.code, e.value))
			fail("no room for the symbols", -1, 0);
	symsort(&tab);
}

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
	int fd = imgfd = memfd_create("con6-image", MFD_CLOEXEC);
	if (fd < 0 || ftruncate(fd, sizeof shadow) < 0)
		fail("no image", -1, 0);
	static char path[40];
	snprintf(path, sizeof path, "/proc/self/fd/%d", fd);
	if (!init6(path, true))
		fail("cannot open the image", -1, 0);
	img = (uint64_t *)mmap(nullptr, sizeof shadow, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
	if (img == MAP_FAILED)
		fail("cannot map the image", -1, 0);
	int p[2];
	if (pipe2(p, O_CLOEXEC | O_NONBLOCK) < 0 || dup2(p[1], 1) < 0)
		fail("no pipe", -1, 0);
	close(p[1]);
	outr = p[0];
	maketab();
	return 0;
}

// Keys still in the pipe to the console's standard input.
static int inpipe()
{
	int n = 0;
	return ioctl(0, FIONREAD, &n) < 0 ? 0 : n;
}

// DDT's ranges kept to WIN words, so that a run takes milliseconds however many searches and
// zeroings its keys ask for (over all of core each takes tens of milliseconds): before each key,
// a search or listing goes over at most WIN words from the lower limit, and a zeroing, which runs
// from the lower limit to the top of core, over the top WIN at most. The limits are DDT's own, as
// a user could have typed them; the rules below read them as DDT then holds them.
constexpr uint32_t WIN = 02000;

// DDT's key table: whatever the keys, nothing crashes, the terminal gets printable characters,
// line breaks and rubout's DEL only (and any seven-bit character from '"', the text typeout),
// and the machine changes only where a closing key deposits into the open location or $$Z
// zeroes from its lower limit up; the console stops at Ctrl-Z or the end of input, and only
// there. A key that comes while a search lists or $$Z zeroes (every key after it is already
// typed) may stop it and be swallowed: Ctrl-Z so leaves, and $$Z has then zeroed a run of
// whole blocks of 400 words from its lower limit, no more. ESC O is a key's sequence, answered
// "?", unless a PAUSE came between them: then it is $O.
static void ddtrun(const uint8_t *keys, size_t nkeys)
{
	bool late = false; // a PAUSE came before this key
	for (long k = 0;; k++) {
		int was = con.x.opened, alt = con.d.alt, seq = con.k.seq;
		bool afteresc = con.k.seq == 033 && con.d.alt;
		uint32_t at = con.x.addr, lo = con.d.lo, hi = ADR_CORE, top;
		stores = 0;
		int left = inpipe();
		int c = tyi(&con);
		if (c == PAUSE) {
			con.k.escat -= SEQMS + 1; // the ESC long ago
			late = true;
			continue;
		}
		if (c == 'Z' || c == 'z')
			con.d.lo = con.d.lo > ADR_CORE + 1 - WIN ? con.d.lo : ADR_CORE + 1 - WIN;
		else if (con.d.hi > con.d.lo + WIN - 1)
			con.d.hi = con.d.lo + WIN - 1;
		lo = con.d.lo;
		top = con.d.hi;
		// The clock the console read: a run that stalled past SEQMS made the O late too.
		late = late || (c == 'O' && con.k.at - con.k.escat > SEQMS);
		int more = cmd(&con, c);
		size_t typed = drain();
		// The key after c, when the command swallowed it.
		int gone = left - inpipe() - 1;
		size_t pos = nkeys - size_t(left) + 1;
		int swallowed = gone > 0 && pos < nkeys ? keys[pos] : -1;
		if (gone > 1)
			fail("a command swallowed more than one key", k, c);
		// '"' types a word's seven-bit characters as they are, control characters too, as
		// DDT does; every other key types only these.
		for (size_t i = 0; i < typed; i++)
			if ((out[i] < 040 || out[i] > 0176) && out[i] != '\r' && out[i] != '\n' &&
			    out[i] != 0177 && !(c == '"' && out[i] < 0200))
				fail("DDT sent the terminal a character it does not type", k, c);
		if (con.l.nbuf < 0 || con.l.nbuf >= NBUF)
			fail("the argument count left 0 to 199", k, c);
		if (afteresc && c == 'O') {
			bool dollar = typed >= 1 && out[0] == 'O';
			bool seq = typed == 4 && memcmp(out, "?   ", 4) == 0;
			if (late ? !dollar : !seq)
				fail(late ? "a late O after ESC was not $O"
				          : "ESC O was not a key's sequence",
				     k, c);
		}
		late = false;
		// The search limits last while an argument's keys come ("<" and ">" among them) and
		// a mode for a line: every other command forgets them, a search or $$Z after using
		// them. A name's key keeps them; $K and $$K only kill a name.
		// $Q, $I and $M alone are quantities, with one ESC or two.
		bool letter = (isalpha(c) && !strchr("QIMqim", c)) || c == ':';
		bool forgets =
		        alt ? c == 0177 || (letter && (alt == 2 || !strchr("SCHFDAOR", toupper(c))))
		            : c > 0 && strchr("\r\n\t^/[]!\\=_:\"&?;\177", c);
		if (more && forgets && (con.d.lo != 0 || con.d.hi != ADR_CORE))
			fail("a command kept the search limits", k, c);
		if (more && !alt && !seq && c >= 0 && namechr(c) &&
		    (con.d.lo != lo || con.d.hi != top))
			fail("a name's key changed the search limits", k, c);
		if (alt && toupper(c) == 'K' && (stores || con.x.opened != was))
			fail("$K deposited or opened or closed", k, c);
		// Ctrl-Z leaves even after ESC or inside a key's sequence, which it cannot go on,
		// and during a listing or zeroing.
		bool stop = c < 0 || c == CTRL_Z || swallowed == CTRL_Z;
		if (!more != stop)
			fail(stop ? "DDT went on past its end" : "DDT stopped early", k, c);
		if (stores) {
			if (alt == 2 && (c == 'Z' || c == 'z')) {
				// Zeroed from lo up to the first word that kept its own, all of
				// core unless a key stopped it, and then at a block's end.
				uint32_t end = hi + 1;
				if (swallowed >= 0)
					for (size_t i = 0; i < ntouched; i++)
						if (touched[i] >= lo && touched[i] < end &&
						    img[touched[i]])
							end = touched[i];
				if (end <= hi && end % 0400 != 0) {
					end -= end % 0400; // within the block the key stopped after
				}
				for (size_t i = 0; i < ntouched; i++)
					if (touched[i] >= lo && touched[i] < end)
						shadow[touched[i]] = 0;
				if (spilled)
					for (uint32_t a = lo; a < end && a < IMG_N; a++)
						shadow[a] = 0;
				compare(NONE, k, c);
			} else {
				bool closes = strchr("\r\n\t^\\", c) && c;
				compare(was && closes ? slot(at) : NONE, k, c);
			}
		}
		if (!more)
			break;
	}
	compare(NONE, -1, 0);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *d, size_t n)
{
	clear();
	if (redefined)
		maketab(); // names defined at the keyboard went into the table: a fresh one
	bool ddt = n && d[0] == DDTHDR;
	if (ddt) {
		d++;
		n--;
	}
	bool syms = n && d[0] == SYMHDR;
	if (syms) {
		d++;
		n--;
	}
	// The console as it starts; DDT always has a table.
	tab.ses = nullptr;
	coninit(&con, syms || ddt ? &tab : nullptr, ddt);
	redefined = ddt;
	con.k.erasec = 0177;
	con.k.killc = 025;
	if (n && d[0] == HDR) {
		con.k.erasec = n > 1 ? d[1] : 0;
		con.k.killc = n > 2 ? d[2] : 0;
		size_t words = n > 3 ? d[3] : 0;
		size_t i = 4;
		for (; words && i + REC <= n; words--, i += REC) {
			uint32_t a = uint32_t(d[i] | d[i + 1] << 8 | d[i + 2] << 16) & ADR_M;
			uint64_t v = 0;
			for (int b = 7; b >= 0; b--)
				v = v << 8 | d[i + 3 + b];
			setword(a % IMG_N, v);
		}
		i = i < n ? i : n;
		d += i;
		n -= i;
	} else {
		for (auto [a, w] : plain)
			setword(a, w);
	}

	mseq = 0;
	mlen = 0;
	mspoilt = false;
	if (con.ddt) {
		feed(d, n < (1 << 20) ? n : (1 << 20));
		drain();
		ddtrun(d, n < (1 << 20) ? n : (1 << 20));
		return 0;
	}
	feed(d, n < (1 << 20) ? n : (1 << 20));
	drain();

	// The loop of main, with the checks between the keys.
	for (long k = 0;; k++) {
		int was = con.x.opened;
		uint32_t at = con.x.addr, wasdot = con.x.dot;
		word wasq = con.x.q;
		int wasn = con.l.nbuf;
		stores = 0;
		int c = tyi(&con);
		bool swallowed = c >= 0 && eaten(c);
		int more = cmd(&con, c);
		size_t typed = drain();
		if (swallowed) {
			if (typed || !more || stores || con.l.nbuf != wasn || con.x.opened != was ||
			    con.x.addr != at || con.x.dot != wasdot || con.x.q != wasq)
				fail("a byte of a key sequence acted", k, c);
			continue;
		}
		bool erase = con.k.erasec && c == con.k.erasec,
		     kill = con.k.killc && c == con.k.killc, plain = !erase && !kill;
		if (c == 033 && plain) {
			if (typed != 4 || memcmp(out, " ?? ", 4) != 0)
				fail("ESC was not answered \" ?? \"", k, c);
			mseq = 033;
		}
		bool refused = checkout(out, typed, c, k);
		if (con.l.nbuf < 0 || con.l.nbuf >= NBUF)
			fail("the argument count left 0 to 199", k, c);
		// The model's argument: every key counts, and one of 200 keys or more is refused
		// whole by the command that takes it; so is one a key answered " ?? " spoilt, until
		// the line is emptied.
		bool shows = strchr("=_\"'&", c) && c && plain;
		bool takes = (strchr("/[]!\\\t\n\r^", c) && c && plain) || shows;
		if (erase) {
			mlen = mlen ? mlen - 1 : 0;
			mspoilt = mspoilt && mlen;
		} else if (kill) {
			mlen = 0;
			mspoilt = false;
		} else if (c == ' ' || c == '%' || c == '.' || (c < 0200 && isalnum(c)) ||
		           (con.syms && (c == '$' || c == '+' || c == '-' || c == ','))) {
			mlen++;
		} else if (takes) {
			if (mlen >= NBUF || mspoilt) {
				bool said = shows ? typed == 8 && memcmp(out + 1, "?U?    ", 7) == 0
				                  : refused;
				if (!said || con.l.nbuf)
					fail(mspoilt ? "a spoilt argument was not refused"
					             : "an argument of 200 keys or more was not "
					               "refused",
					     k, c);
				refused = true;
			}
			mlen = con.l.nbuf;
			mspoilt = false;
		} else if (c >= 0 && c != CTRL_Z) {
			if (typed != 4 || memcmp(out, " ?? ", 4) != 0)
				fail("a key that is no command was not answered \" ?? \"", k, c);
			mspoilt = mspoilt || mlen;
		}
		if (con.l.nbuf != (mlen < NBUF - 1 ? mlen : NBUF - 1))
			fail("the argument line lost or kept a key", k, c);
		bool stop = c < 0 || (c == CTRL_Z && plain);
		if (!more != stop)
			fail(stop ? "the console went on past its end"
			          : "the console stopped early",
			     k, c);
		// A refused argument, and any typeout, leave the examination state and the machine
		// as they were; the refusal closes what was open.
		if ((refused || shows) && (stores || con.x.dot != wasdot || con.x.addr != at ||
		                           con.x.q != wasq || con.x.opened != (shows && was)))
			fail(refused ? "a refused argument changed the machine or the examination"
			             : "a typeout changed the machine or the examination",
			     k, c);
		bool closes = c == '\r' || c == '\n' || c == '^' || c == '\t';
		long allow = was && closes && plain ? slot(at) : NONE;
		if (stores)
			compare(allow, k, c);
		if (!more)
			break;
	}
	// A change that bypassed the registers is caught here.
	compare(NONE, -1, 0);
	return 0;
}
