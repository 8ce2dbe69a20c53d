// Typing in a program's names: instructions and locations by DDT's rules on magdmp.bin's real
// table and on made ones, the same text as before without a table, the table listed, and the
// one RADIX-50.
#include <iterator>

#include <gtest/gtest.h>

#include "formats/symread.h"
#include "pdp6/pdp6.h"
#include "tests/formats/files.h"

static symtab st; // the table under test

// magdmp.bin's table and the core the file loads.
static void magdmp()
{
	bytes f = slurp(data("magdmp.bin"));
	ASSERT_EQ(symread(&st, &P, f.data(), f.size()), 0) << st.why;
	ASSERT_EQ(dec(f), 0) << P.err;
	load();
}

// The words of MAGDMP at their addresses, typed as its listing (src/syseng/magdmp.29) reads
// with the PDP-6's operation names: the AC always shown, shift counts and devices as numbers.
TEST(symtype, MagdmpAsListed)
{
	magdmp();
	struct {
		uint32_t a;
		const char *typed;
	} cases[] = {
	        {0777301, "CAMN W,0(A)"},     // LOOKL: CAMN W,(A)
	        {0777230, "MOVEI P,SKPL+4"},  // MOVEI P,PDL-1: DDT only adds
	        {0777346, "HRROI A,U"},       // HRROI A,^M: U is 15 exactly
	        {0777561, "AOBJN B,DMP6"},    // the SBLK checksum loop
	        {0777550, "ROT Q,1"},         // DMP6: a count, not A
	        {0777560, "ADD Q,A"},         // DMP6+10
	        {0777356, "LDCI A,C"},        // LISTF2: ILDB A,C
	        {0777364, "JRST 0,LISTF2"},   // LISTF2+6
	        {0777215, "PUSHJ P,RREC"},    // DIRLP
	        {0777636, "CONO 340,REWIND"}, // REW: CONO MTC,REWIND, the device a number
	        {0777632, "CONSO 344,100"},   // CONSO MTS,JOBDON: half-killed, so a number
	};
	for (auto &c : cases)
		EXPECT_STREQ(disasm(loaded[c.a], &st), c.typed) << std::oct << c.a;
	// Locations before "/": the address rule, core addresses only.
	struct {
		word a;
		const char *typed; // null: the console's own number
	} locs[] = {{0777301, "LOOKL"}, {0777302, "LOOKL+1"}, {0777304, "LOOKL+3"},
	            {0777200, "HIGH"},  {0777550, "DMP6"},    {0, nullptr},
	            {057, nullptr},     {01000000, nullptr},  {01777301, nullptr},
	            {015, "U"},         {0777776, "DIRF+1"},  {0777777, "DIRF+2"}};
	for (auto &c : locs) {
		const char *s = symloc(&st, c.a);
		if (c.typed)
			EXPECT_STREQ(s, c.typed) << std::oct << c.a;
		else
			EXPECT_EQ(s, nullptr) << std::oct << c.a << " " << s;
	}
	EXPECT_EQ(symloc(nullptr, 0777301), nullptr);
}

// Operation 0: an address when the left half is 0, else the number as before; the fields of
// other words by exact value (AC, index) or the address rule, on a made table with symbols at
// 57 and 60 and offsets of 77 and 100.
TEST(symtype, FieldsAndEdges)
{
	symclear(&st);
	symadd(&st, "A", SY_GBL, 1);
	symadd(&st, "X", SY_GBL, 017);
	symadd(&st, "HK", SY_GBL | SY_HKL, 2); // input only: never typed
	symadd(&st, "LOW", SY_LCL, 057);
	symadd(&st, "S60", SY_LCL, 060);
	symadd(&st, "TAB", SY_LCL, 01000);
	symsort(&st);
	struct {
		word w;
		const char *typed;
	} cases[] = {
	        {0, "0"},
	        {01, "A"},
	        {0137, "S60+57"},
	        {0157, "S60+77"}, // the largest offset
	        {0160, "160"},    // 100 past S60: a number
	        {01077, "TAB+77"},
	        {01100, "1100"},
	        {057, "LOW"},
	        {056, "56"},                 // below LOW: nothing to add to
	        {02, "2"},                   // HK is half-killed
	        {0000040001000, "40001000"}, // operation 0, left half not 0: the number
	        {0200040001001, "MOVE A,TAB+1"},
	        {0200100000001, "MOVE 2,A"}, // 2 is HK's, for input only
	        {0200057000060, "MOVE A,S60(X)"},
	        {0200002000000, "MOVE 0,0(2)"},
	        {0200000000057, "MOVE 0,LOW"},
	        {0200000000100, "MOVE 0,S60+20"},
	        {0200000000056, "MOVE 0,56"},
	        {0200000001100, "MOVE 0,1100"},
	        {0201740777777, "MOVEI X,777777"},
	        {0254020001000, "JRST 0,@TAB"},
	        {0242040000001, "LSH A,1"}, // a count
	        {0247000000060, "XX247 0,60"},
	        {0250040000060, "EXCH A,S60"},  // past the shifts: an address again
	        {0700001000001, "BLKI 0,A(A)"}, // I/O: the device a number
	        {0712200001000, "CONO 120,TAB"},
	        {0777777777777, "CONSO 774,@777777(X)"},
	};
	for (auto &c : cases)
		EXPECT_STREQ(disasm(c.w, &st), c.typed) << std::oct << c.w;
}

// Several files in one table: each file's groups after the last's, so the first file's first
// group is searched first, then every other group's globals, then their locals. A text table's
// names are globals (magdmp.bin's are locals of its one group, 777200 HIGH and GO).
TEST(symtype, FilesAppended)
{
	static symtab one;
	const char text[] = "ZAP 777200\nLOOKL 5\nNEW 1234\n";
	bytes mag = slurp(data("magdmp.bin"));
	for (bool magfirst : {true, false}) {
		SCOPED_TRACE(magfirst ? "magdmp.bin first" : "the text first");
		symclear(&st);
		for (int k = 0; k < 2; k++) {
			if ((k == 0) == magfirst)
				ASSERT_EQ(symread(&one, &P, mag.data(), mag.size()), 0) << one.why;
			else
				ASSERT_EQ(symread(&one, &P, (const unsigned char *)text,
				                  strlen(text)),
				          0);
			ASSERT_TRUE(symappend(&st, &one));
		}
		symsort(&st);
		EXPECT_EQ(symcount(&st), 131u);
		EXPECT_EQ(st.ng, 2u);
		EXPECT_STREQ(st.g[magfirst ? 0 : 1].name, "GLOBAL");
		EXPECT_EQ(st.e[magfirst ? 130 : 0].grp, magfirst ? 1u : 0u);
		char a[16];
		ASSERT_TRUE(symaddr(&st, 0777200, a));
		EXPECT_STREQ(a, magfirst ? "HIGH" : "ZAP");
		ASSERT_TRUE(symaddr(&st, 01234, a));
		EXPECT_STREQ(a, "NEW");
		// No other symbol there: a local serves, unless its name reads back as another
		// symbol's (the text's LOOKL, 5): then the next name below that reads back.
		ASSERT_TRUE(symaddr(&st, 0777302, a));
		EXPECT_STREQ(a, magfirst ? "LOOKL+1" : "VEROK+4");
		word v;
		ASSERT_TRUE(symname(&st, "LOOKL", 5, &v));
		EXPECT_EQ(v, magfirst ? 0777301u : 5u);
		ASSERT_TRUE(symname(&st, "GO", 2, &v));
		EXPECT_EQ(v, 0777200u);
	}
	// No room: a table that would overflow is refused.
	symclear(&st);
	symclear(&one);
	for (uint32_t k = 0; k < SYMMAX; k++)
		ASSERT_TRUE(symadd(&st, "A", SY_GBL, k));
	symadd(&one, "B", SY_GBL, 1);
	EXPECT_FALSE(symappend(&st, &one));
}

// FNV-1a of the text at p, its NUL included, on top of *h.
static void fnv(uint64_t *h, const char *p)
{
	do
		*h = (*h ^ (unsigned char)*p) * 1099511628211ull;
	while (*p++);
}

// Without a table, with an empty one, or with one whose every symbol is half-killed or killed
// (for input only, or for nothing), every word types as it did before symbols: a sweep of
// every operation with each AC, indirect bit, index and a few addresses, against the FNV-1a
// hash of that text from the disassembler as it was before tables existed.
TEST(symtype, NoTableSameText)
{
	symclear(&st);
	const word ys[] = {0, 1, 017, 060, 0100, 0777777, 0400000, 0123456};
	static symtab dead; // a program's table with nothing to type: a symbol at each value
	symclear(&dead);
	ASSERT_TRUE(symgroup(&dead, "MAIN", 1));
	for (word v = 0; v < 020; v++)
		ASSERT_TRUE(symadd(&dead, v % 2 ? "HK" : "KL",
		                   v % 2 ? SY_HKL | SY_GBL : SY_KIL | SY_LCL, v));
	for (word y : ys)
		ASSERT_TRUE(symadd(&dead, "HKY", SY_HKL | SY_LCL, y));
	symsort(&dead);
	uint64_t h[3] = {14695981039346656037ull, 14695981039346656037ull, 14695981039346656037ull};
	for (word op = 0; op < 01000; op++)
		for (word ac = 0; ac < 020; ac++)
			for (word i = 0; i < 2; i++)
				for (word x = 0; x < 020; x++)
					for (word y : ys) {
						word w =
						        op << 27 | ac << 23 | i << 22 | x << 18 | y;
						fnv(&h[0], disasm(w, nullptr));
						fnv(&h[1], disasm(w, &dead));
						fnv(&h[2], disasm(w, &st));
					}
	for (uint64_t x : h)
		EXPECT_EQ(x, 0x8c870c4a63cb215bull);
}

// The listing con6-load -n gives: magdmp.bin's and pornis.bin's tables line for line as their
// .sym files list them; a text table's one group has no name, so no group line.
TEST(symtype, Listing)
{
	for (const char *name : {"magdmp.bin", "pornis.bin"}) {
		SCOPED_TRACE(name);
		bytes f = slurp(data(name));
		ASSERT_EQ(symread(&st, &P, f.data(), f.size()), 0) << st.why;
		FILE *sym = fopen(data((std::string(name) + ".sym").c_str()).c_str(), "r");
		ASSERT_TRUE(sym);
		char want[200], got[200];
		uint32_t g = 0, i = 0, lines = 0;
		while (fgets(want, sizeof want, sym)) {
			if (want[0] == ';')
				continue;
			want[strcspn(want, "\n")] = 0;
			ASSERT_TRUE(symlist(&st, &g, &i, got, sizeof got)) << want;
			EXPECT_STREQ(got, want);
			lines++;
		}
		fclose(sym);
		EXPECT_FALSE(symlist(&st, &g, &i, got, sizeof got)) << got;
		EXPECT_EQ(lines, st.ng + symcount(&st));
	}
	EXPECT_EQ(symcount(&st), 126u);
	const char text[] = "FOO 100\nBAR 777777777777\n";
	ASSERT_EQ(symread(&st, &P, (const unsigned char *)text, strlen(text)), 0) << st.why;
	uint32_t g = 0, i = 0;
	char got[40];
	const char *want[] = {"FOO 04 000000000100", "BAR 04 777777777777"};
	for (const char *w : want) {
		ASSERT_TRUE(symlist(&st, &g, &i, got, sizeof got));
		EXPECT_STREQ(got, w);
	}
	EXPECT_FALSE(symlist(&st, &g, &i, got, sizeof got));
	// A short buffer cuts the line, and the walk goes on.
	symclear(&st);
	symadd(&st, "LONGER", SY_LCL, 1);
	symadd(&st, "B", SY_LCL, 2);
	g = i = 0;
	ASSERT_TRUE(symlist(&st, &g, &i, got, 8));
	EXPECT_STREQ(got, "LONGER ");
	ASSERT_TRUE(symlist(&st, &g, &i, got, sizeof got));
	EXPECT_STREQ(got, "B 10 000000000002");
}

// One RADIX-50: squoze and unsquoze take a name there and back, left- or right-justified,
// lower case as upper; unrad50 shows the same six characters, blanks kept, and the code bits.
TEST(symtype, Radix50)
{
	struct {
		const char *name;
		word w; // left-justified, code 0
	} cases[] = {
	        {"A", 013ull * 050 * 050 * 050 * 050 * 050},
	        // L 26, O 31, O 31, K 25, L 26, blank 0: A-Z are 13-44, 0-9 1-12, . $ % 45-47.
	        {"LOOKL", ((((026ull * 050 + 031) * 050 + 031) * 050 + 025) * 050 + 026) * 050},
	        {"556BPI", ((((06ull * 050 + 06) * 050 + 07) * 050 + 014) * 050 + 032) * 050 + 023},
	        {"%$.Z90",
	         ((((047ull * 050 + 046) * 050 + 045) * 050 + 044) * 050 + 012) * 050 + 1},
	};
	for (auto &c : cases) {
		char out[8];
		ASSERT_TRUE(unsquoze(c.w, out)) << c.name;
		EXPECT_STREQ(out, c.name);
		char lower[8];
		for (int k = 0; (lower[k] = char(tolower(c.name[k]))); k++)
			;
		EXPECT_EQ(squoze(lower), c.w) << c.name;
		// Right-justified, as DEC writes names, with code bits 10 (a local).
		word r = c.w;
		while (r % 050 == 0)
			r /= 050;
		ASSERT_TRUE(unsquoze(0100000000000 | r, out)) << c.name;
		EXPECT_STREQ(out, c.name);
		char six[8];
		EXPECT_EQ(unrad50(0100000000000 | c.w, six), 010);
		EXPECT_EQ(strncmp(six, c.name, strlen(c.name)), 0) << six;
		EXPECT_EQ(strspn(six + strlen(c.name), " "), 6 - strlen(c.name)) << six;
	}
	char out[8];
	EXPECT_FALSE(unsquoze(036411000000, out));     // 50^6: past every name
	EXPECT_FALSE(unsquoze(cases[0].w + 013, out)); // "A    A": a blank inside
	EXPECT_TRUE(unsquoze(0, out));                 // the null name
	EXPECT_STREQ(out, "");
	// Six count: L 26, I 23, S 35, T 36, F 20, 2 3.
	EXPECT_EQ(squoze("LISTF2XYZ"),
	          ((((026ull * 050 + 023) * 050 + 035) * 050 + 036) * 050 + 020) * 050 + 3);
	// Outside the set: a blank. A 13, blank, B 14.
	EXPECT_EQ(squoze("A-B"), (013ull * 050 * 050 + 014) * 050 * 050 * 050);
}
