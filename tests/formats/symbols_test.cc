// Symbol tables read from real files and made ones, and DDT's lookups on them: addresses as
// NAME or NAME+k, exact fields, typed names; the refusals of a damaged table or none.
#include <gtest/gtest.h>

#include "formats/symread.h"
#include "tests/formats/files.h"

static symtab st; // the table under test

constexpr word JRST1W = 0254000000001; // ends an SBLK's prologue

// A name in squoze, left-justified as ITS writes it or right-justified as DEC does.
static word sq(const char *s, bool left = true)
{
	const char *set = " 0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ.$%";
	word v = 0;
	int k = 0;
	for (; s[k]; k++)
		v = v * 050 + word(strchr(set, s[k]) - set);
	for (; left && k < 6; k++)
		v *= 050;
	return v;
}

static int rd(const bytes &b) { return symread(&st, &P, b.data(), b.size()); }
static int rd(const char *s) { return symread(&st, &P, (const unsigned char *)s, strlen(s)); }

// The tables of magdmp.bin and pornis.bin, entry by entry, as their .sym lists them.
TEST(symbols, SblkTablesAsListed)
{
	for (const char *name : {"magdmp.bin", "pornis.bin"}) {
		SCOPED_TRACE(name);
		ASSERT_EQ(rd(slurp(data(name))), 0) << st.why;
		FILE *f = fopen(data((std::string(name) + ".sym").c_str()).c_str(), "r");
		ASSERT_TRUE(f);
		char ln[200], a[20], b[20];
		unsigned long long v;
		uint32_t g = 0, i = 0;
		while (fgets(ln, sizeof ln, f)) {
			if (ln[0] == ';')
				continue;
			if (sscanf(ln, "group %19s %llo", a, &v) == 2) {
				ASSERT_LT(g, st.ng);
				EXPECT_STREQ(st.g[g].name, a);
				EXPECT_EQ(st.g[g].level, v);
				g++;
			} else {
				ASSERT_EQ(sscanf(ln, "%19s %19s %llo", a, b, &v), 3) << ln;
				ASSERT_LT(i, st.n);
				EXPECT_STREQ(st.e[i].name, a) << i;
				EXPECT_EQ(st.e[i].code, strtoul(b, nullptr, 8)) << a;
				EXPECT_EQ(st.e[i].value, v) << a;
				EXPECT_EQ(st.e[i].grp, g - 1) << a;
				i++;
			}
		}
		fclose(f);
		EXPECT_EQ(g, st.ng);
		EXPECT_EQ(i, st.n);
	}
	// The loader's own decode leaves the table to read, without a second pass over the file.
	ASSERT_EQ(dec(slurp(data("magdmp.bin"))), 0) << P.err;
	ASSERT_EQ(symcore(&st, &P), 0) << st.why;
	EXPECT_EQ(st.n, 128u);
}

// cerber.sav's table through its word 116 (DEC layout): 8 programs, 1834 entries (with the
// block name CERBER, code 14, level 1); its start 15617 is GO, a local of CERBER, and the word
// there RESET.
TEST(symbols, SavTable)
{
	ASSERT_EQ(rd(slurp(data("cerber.sav"))), 0) << st.why;
	EXPECT_EQ(st.n, 1834u);
	const char *progs[] = {"T2JSIM", "T20SUP", "T20TAB", "COMND",
	                       "MACREL", ".MAIN",  ".MAIN",  "CERBER"};
	ASSERT_EQ(st.ng, 8u);
	for (uint32_t g = 0; g < st.ng; g++)
		EXPECT_STREQ(st.g[g].name, progs[g]);
	int blocks = 0;
	for (uint32_t i = 0; i < st.n; i++)
		if (st.e[i].code == (SY_LCL | SY_GBL)) {
			blocks++;
			EXPECT_STREQ(st.e[i].name, "CERBER");
			EXPECT_EQ(st.e[i].value, 1u);
			EXPECT_EQ(st.e[i].grp, 7u);
		}
	EXPECT_EQ(blocks, 1);
	char out[16] = "";
	ASSERT_TRUE(symaddr(&st, 015617, out));
	EXPECT_STREQ(out, "GO");
	word v;
	ASSERT_TRUE(symname(&st, "reset", 5, &v));
	EXPECT_EQ(v, 0104000000147u);
	EXPECT_FALSE(symname(&st, "CERBER", 6, &v)); // a block name is no symbol
}

// magdmp.bin, whose one group holds everything: addresses, AC and index fields, names typed.
TEST(symbols, LookupsOnMagdmp)
{
	ASSERT_EQ(rd(slurp(data("magdmp.bin"))), 0) << st.why;
	struct {
		uint32_t v;
		const char *typed; // null: a number
	} addrs[] = {
	        {0777301, "LOOKL"},  {0777302, "LOOKL+1"},   {0777654, "SKPL+4"}, // MOVEI P,SKPL+4
	        {015, "U"},          {0777550, "DMP6"},      {0777561, "DMP6+11"},
	        {0777200, "HIGH"},   {0, nullptr}, // 777200: HIGH, first of it in the table
	        {01000000, nullptr}, {0777366, "LISTF2+10"},
	};
	for (auto &c : addrs) {
		SCOPED_TRACE(c.v);
		char out[16] = "";
		ASSERT_EQ(symaddr(&st, c.v, out), c.typed != nullptr);
		if (c.typed) {
			EXPECT_STREQ(out, c.typed);
		}
	}
	// The words the program holds there (from its listing): CAMN W,0(A) at
	// LOOKL, MOVEI P,SKPL+4 at 777230, HRROI A,U at 777346, AOBJN B,DMP6 at DMP6+11.
	ASSERT_EQ(dec(slurp(data("magdmp.bin"))), 0) << P.err;
	load();
	struct {
		uint32_t a;
		const char *ac, *addr, *x;
	} ins[] = {{0777301, "W", nullptr, "A"},
	           {0777230, "P", "SKPL+4", nullptr},
	           {0777346, "A", "U", nullptr},
	           {0777561, "B", "DMP6", nullptr}};
	for (auto &c : ins) {
		SCOPED_TRACE(c.a);
		word w = loaded[c.a];
		char out[16] = "";
		EXPECT_STREQ(symval(&st, w >> 23 & 017), c.ac);
		EXPECT_EQ(symaddr(&st, uint32_t(w & 0777777), out), c.addr != nullptr);
		if (c.addr) {
			EXPECT_STREQ(out, c.addr);
		}
		if (c.x) {
			EXPECT_STREQ(symval(&st, w >> 18 & 017), c.x);
		}
	}
	EXPECT_EQ(symval(&st, 0), nullptr);
	EXPECT_EQ(symval(&st, 0777776), nullptr);
	// Names typed: lower case as upper, six characters count, half-killed ones too.
	struct {
		const char *s;
		word v;
	} names[] = {{"LOOKL", 0777301},     {"lookl", 0777301}, {"GO", 0777200},
	             {"LISTF2XYZ", 0777356}, {"JOBDON", 0100},   {"DMP6", 0777550}};
	for (auto &c : names) {
		word v = 0;
		EXPECT_TRUE(symname(&st, c.s, uint32_t(strlen(c.s)), &v)) << c.s;
		EXPECT_EQ(v, c.v) << c.s;
	}
	word v;
	EXPECT_FALSE(symname(&st, "NOSUCH", 6, &v));
	EXPECT_FALSE(symname(&st, "LOOK", 4, &v));
}

// A made table: NAME+k only from a symbol at 60 or above and for k below 100; killed,
// half-killed and block names; a tie goes to the first group, then to the others' globals,
// then to their locals, each in table order.
TEST(symbols, Rules)
{
	symclear(&st);
	symgroup(&st, "MAIN", 1);
	symadd(&st, "LOW", SY_LCL, 057);
	symadd(&st, "SIXTY", SY_LCL, 02060);
	symadd(&st, "MID", SY_LCL, 01000);
	symadd(&st, "FIRST", SY_LCL, 03000);
	symadd(&st, "SECOND", SY_LCL, 03000);
	symadd(&st, "HK", SY_LCL | SY_HKL, 06000);   // input only
	symadd(&st, "KL", SY_LCL | SY_KIL, 07000);   // nothing
	symadd(&st, "BLK", SY_LCL | SY_GBL, 010000); // a DEC block name: nothing
	symadd(&st, "BIG", SY_GBL, 01000000);        // never an address
	symgroup(&st, "ONE", 1);
	symadd(&st, "OTHL", SY_LCL, 01000);
	symadd(&st, "OL", SY_LCL, 04000);
	symadd(&st, "OL2", SY_LCL, 05000); // no other symbol there: typed all the same
	symadd(&st, "DUP", SY_LCL, 012000);
	symgroup(&st, "TWO", 1);
	symadd(&st, "OTHG", SY_GBL, 01000);
	symadd(&st, "OG", SY_GBL, 04000);
	symadd(&st, "MID", SY_GBL, 011000);
	symadd(&st, "DUP", SY_GBL, 013000);
	symsort(&st);
	struct {
		uint32_t v;
		const char *typed; // null: a number
	} addrs[] = {
	        {057, "LOW"},     {060, nullptr},      {0156, nullptr},  // 57: exactly only
	        {02060, "SIXTY"}, {02157, "SIXTY+77"}, {02160, nullptr}, // k stops at 77
	        {01000, "MID"},   {03000, "FIRST"},    {03001, "FIRST+1"},
	        {04000, "OG"},    {05000, "OL2"},      {06000, nullptr},
	        {07001, nullptr}, {010000, nullptr},   {0777777, nullptr},
	};
	for (auto &c : addrs) {
		SCOPED_TRACE(c.v);
		char out[16] = "";
		ASSERT_EQ(symaddr(&st, c.v, out), c.typed != nullptr) << out;
		if (c.typed) {
			EXPECT_STREQ(out, c.typed);
		}
	}
	EXPECT_STREQ(symval(&st, 01000), "MID");
	EXPECT_EQ(symval(&st, 06000), nullptr);
	struct {
		const char *s;
		bool found;
		word v;
	} names[] = {{"MID", true, 01000},   {"DUP", true, 013000}, {"HK", true, 06000},
	             {"KL", false, 0},       {"BLK", false, 0},     {"OL2", true, 05000},
	             {"BIG", true, 01000000}};
	for (auto &c : names) {
		word v = 0;
		EXPECT_EQ(symname(&st, c.s, uint32_t(strlen(c.s)), &v), c.found) << c.s;
		if (c.found) {
			EXPECT_EQ(v, c.v) << c.s;
		}
	}
}

// A text table of NAME VALUE lines, and the ITS flat layout (no headers: a name entry starts
// the group after it).
TEST(symbols, TextAndFlat)
{
	ASSERT_EQ(rd("; cut from a listing\nfoo 100\n\n  BAR\t777777 ; the top\nLONGNAME 3\n"), 0)
	        << st.why;
	ASSERT_EQ(st.n, 3u);
	char out[16] = "";
	ASSERT_TRUE(symaddr(&st, 0102, out));
	EXPECT_STREQ(out, "FOO+2");
	word v;
	ASSERT_TRUE(symname(&st, "longna", 6, &v));
	EXPECT_EQ(v, 3u);
	// A, then the name entry DDT, then B (right-justified, as DEC writes it).
	word flat[] = {0040000000000 | sq("A"), 1, sq("DDT"), 0, 0040000000000 | sq("B", false), 2};
	ASSERT_EQ(symits(&st, flat, 6), 0) << st.why;
	ASSERT_EQ(st.ng, 2u);
	EXPECT_STREQ(st.g[1].name, "DDT");
	ASSERT_EQ(st.n, 2u);
	EXPECT_STREQ(st.e[0].name, "A");
	EXPECT_EQ(st.e[0].grp, 0u);
	EXPECT_STREQ(st.e[1].name, "B");
	EXPECT_EQ(st.e[1].grp, 1u);
}

// Tables whose program names carry the old value 1,,0 (an older MIDAS) or 0 (the PDP-6 DDT's
// own), read as that DDT reads them: each name starts the program whose symbols follow it,
// its value ignored; in an SBLK's symbol sections, and in a SAV file through its word 116, in
// that order or DEC's (each name after its program's symbols).
TEST(symbols, OldProgramNames)
{
	constexpr word LCL = 0100000000000, GBL = 0040000000000, OLD = 01000000;
	// An SBLK: one data word at 1000, the start, the table in sections, the start again.
	auto sblk = [](const std::vector<std::vector<word>> &secs) {
		std::vector<word> f = {JRST1W, 0777777001000, 1, itssum({0777777001000, 1}),
		                       0254000001000};
		for (auto &s : secs) {
			std::vector<word> b = {word(01000000 - s.size()) << 18};
			b.insert(b.end(), s.begin(), s.end());
			f.insert(f.end(), b.begin(), b.end());
			f.push_back(itssum(b));
		}
		f.push_back(0254000001000);
		return evraw(f);
	};
	// A SAV: word 116 pointing at the table, saved at 2000.
	auto sav = [](const std::vector<word> &tab) {
		EXPECT_EQ(progroom(&P, 2, uint32_t(tab.size()) + 1, 0), 0);
		P.nblk = P.nw = 0;
		P.blk[P.nblk++] = {0116, 1, 0};
		P.w[P.nw++] = word(01000000 - tab.size()) << 18 | 02000;
		P.blk[P.nblk++] = {02000, uint32_t(tab.size()), P.nw};
		for (word x : tab)
			P.w[P.nw++] = x;
		EXPECT_EQ(enc(F_SAV, P_CORE, 01000), 0) << P.err;
		return out();
	};
	std::vector<word> first = {sq("MAIN"),    OLD,  LCL | sq("A"), 0100, sq("SUBR"), OLD,
	                           GBL | sq("B"), 0200, LCL | sq("C"), 0300};
	std::vector<word> dec = {LCL | sq("A", false), 0100, sq("MAIN", false),    OLD,
	                         GBL | sq("B", false), 0200, LCL | sq("C", false), 0300,
	                         sq("SUBR", false),    OLD};
	std::vector<word> ddts = first;
	ddts[1] = ddts[5] = 0;
	struct {
		const char *name;
		bytes file;
	} cases[] = {
	        {"sblk", sblk({first})},
	        {"sblk_two_sections",
	         sblk({{first.begin(), first.begin() + 4}, {first.begin() + 4, first.end()}})},
	        {"sblk_names_of_value_0", sblk({ddts})},
	        {"sav", sav(first)},
	        {"sav_dec_order", sav(dec)},
	};
	for (auto &c : cases) {
		SCOPED_TRACE(c.name);
		ASSERT_EQ(rd(c.file), 0) << st.why;
		ASSERT_EQ(st.ng, 2u);
		EXPECT_STREQ(st.g[0].name, "MAIN");
		EXPECT_STREQ(st.g[1].name, "SUBR");
		ASSERT_EQ(symcount(&st), 3u);
		struct {
			const char *name;
			uint32_t grp;
			word v;
		} want[] = {{"A", 0, 0100}, {"B", 1, 0200}, {"C", 1, 0300}};
		for (uint32_t i = 0; i < 3; i++) {
			EXPECT_STREQ(st.e[i].name, want[i].name);
			EXPECT_EQ(st.e[i].grp, want[i].grp) << want[i].name;
			EXPECT_EQ(st.e[i].value, want[i].v) << want[i].name;
		}
		char o[16] = "";
		ASSERT_TRUE(symaddr(&st, 0302, o));
		EXPECT_STREQ(o, "C+2");
	}
	// A negative value after a first name is a header, and it must fit.
	word bad[] = {sq("MAIN"), 0777770000000, LCL | sq("A"), 0100};
	EXPECT_EQ(symits(&st, bad, 4), -1);
	EXPECT_NE(strstr(st.why, "entry 0: "), nullptr) << st.why;
}

// A damaged table or none: refused with a reason.
TEST(symbols, Refusals)
{
	// An SBLK with one data block, then a -2,,0 section whose checksum is off by one.
	std::vector<word> f = {JRST1W, 0777777001000, 1};
	f.push_back(itssum({0777777001000, 1}));
	f.push_back(0254000001000);
	std::vector<word> sec = {0777776000000, 0040000000000 | sq("A", false), 1};
	word sum = itssum(sec);
	for (word x : sec)
		f.push_back(x);
	f.push_back(sum);
	f.push_back(0254000001000);
	ASSERT_EQ(rd(evraw(f)), 0) << st.why;
	EXPECT_STREQ(st.e[0].name, "A");
	f[f.size() - 2] ^= 1;
	EXPECT_EQ(rd(evraw(f)), -1);
	EXPECT_NE(strstr(st.why, "checksum"), nullptr) << st.why;
	EXPECT_NE(strstr(st.why, "byte 40"), nullptr) << st.why; // the checksum's word, 8 (x5)

	struct {
		std::vector<word> w;
		const char *why;
	} its[] = {
	        {{0040000000000 | sq("A", false), 1, 0040000000000 | sq("B", false)}, "cut short"},
	        {{0077777777777, 1}, "not a squoze name"},
	        {{sq("X"), 0777770000000, 0040000000000 | sq("A", false), 1}, "no group header"},
	        {{}, "no symbols"},
	        // Program names and not one symbol: flat, with headers, and with a null entry.
	        {{sq("MAIN"), 0, sq("SUBR"), 01000000}, "no symbols"},
	        {{sq("MAIN"), 0777776000000, sq("SUBR"), 0777776000000}, "no symbols"},
	        {{sq("MAIN"), 0, 0, 0}, "no symbols"},
	};
	for (auto &c : its) {
		EXPECT_EQ(symits(&st, c.w.data(), c.w.size()), -1) << c.why;
		EXPECT_NE(strstr(st.why, c.why), nullptr) << st.why;
		EXPECT_EQ(st.n, 0u);
	}
	// Files with none: an SBLK without symbols, a RIM10 tape, a SAV whose 116 points outside
	// its core, a text that is not NAME VALUE.
	EXPECT_EQ(rd(slurp(data("pdp6.blt"))), -1);
	EXPECT_NE(strstr(st.why, "no symbol table"), nullptr) << st.why;
	EXPECT_EQ(rd(slurp(data("dskdmp.rim"))), -1);
	EXPECT_NE(strstr(st.why, "no symbol table"), nullptr) << st.why;
	EXPECT_EQ(progroom(&P, 8, 8, 0), 0);
	P.nblk = P.nw = 0;
	P.blk[P.nblk++] = {0116, 1, 0};
	P.w[P.nw++] = 0777776002000;
	ASSERT_EQ(enc(F_SAV, P_CORE, 0100), 0) << P.err;
	EXPECT_EQ(rd(out()), -1);
	EXPECT_NE(strstr(st.why, "leaves the saved core at 2000"), nullptr) << st.why;
	// A SAV whose table holds a program's name and a null entry, no symbol (DDT's order).
	P.blk[P.nblk++] = {02000, 4, P.nw};
	for (word x : {sq("MAIN"), word(0), word(0), word(0)})
		P.w[P.nw++] = x;
	P.w[0] = 0777774002000;
	ASSERT_EQ(enc(F_SAV, P_CORE, 0100), 0) << P.err;
	EXPECT_EQ(rd(out()), -1);
	EXPECT_NE(strstr(st.why, "no symbols in the table"), nullptr) << st.why;
	EXPECT_EQ(rd("1000/ 254000001000\nstart 1000\n"), -1);
	EXPECT_NE(strstr(st.why, "no symbol table: the file is octal text"), nullptr) << st.why;
	EXPECT_EQ(rd("FOO 100\nBAR 1x\n"), -1);
	EXPECT_NE(strstr(st.why, "line 2:"), nullptr) << st.why;
}

// A text table that names a symbol twice, or two whose first six characters are one name, is
// refused at the first line that repeats an earlier one: typed back, a name would mean the
// other line's value. Names that differ within six characters are two.
TEST(symbols, TextNamesOnce)
{
	struct {
		const char *text, *why; // why null: read
	} cases[] = {
	        {"FOO 1\nBAR 2\nFOO 3\n", "line 3: FOO again (line 1 has it)"},
	        {"foo 1\n; FOO\nFoo 1\n", "line 3: Foo again (line 1 has it)"},
	        {"LONGNAME1 1\nX 2\nLONGNAME2 3\n",
	         "line 3: LONGNAME2 is LONGNAME1 of line 1: six characters of a name count"},
	        {"LONGNA 1\nLONGNAME 2\n",
	         "line 2: LONGNAME is LONGNA of line 1: six characters of a name count"},
	        {"A 1\nB 2\nZ 5\nB 3\nA 4\nZ 6\n", "line 4: B again (line 2 has it)"},
	        {"ABCDEF1 1\nABCDEG 2\nABCDE 3\nA.B 4\nA$B 5\n", nullptr},
	};
	for (auto &c : cases) {
		SCOPED_TRACE(c.text);
		if (!c.why) {
			EXPECT_EQ(rd(c.text), 0) << st.why;
			EXPECT_EQ(st.n, 5u);
			continue;
		}
		EXPECT_EQ(rd(c.text), -1);
		EXPECT_STREQ(st.why, c.why);
		EXPECT_EQ(st.n, 0u);
	}
}

// The listing con6-load -n prints, block lines and summary with it, read back as -y reads a
// file: the same table as the program file's, group for group and symbol for symbol, in order.
TEST(symbols, ListingReadsBack)
{
	for (const char *name : {"magdmp.bin", "pornis.bin", "cerber.sav"}) {
		SCOPED_TRACE(name);
		static symtab want;
		ASSERT_EQ(symread(&want, &P, slurp(data(name)).data(), slurp(data(name)).size()), 0)
		        << want.why;
		std::string l = "777200-777235 30 words\n1000-1000 1 word\n";
		char line[80];
		uint32_t g = 0, i = 0;
		while (symlist(&want, &g, &i, line, sizeof line))
			l += std::string(line) + "\n";
		l += std::string("/a b: c.bin: SBLK, 304 words in 11 blocks, 777200-777700, start "
		                 "1, ") +
		     std::to_string(want.n) + " symbols";
		ASSERT_EQ(rd(l.c_str()), 0) << st.why;
		ASSERT_EQ(st.n, want.n);
		ASSERT_EQ(st.ng, want.ng);
		for (uint32_t k = 0; k < st.n; k++) {
			EXPECT_STREQ(st.e[k].name, want.e[k].name) << k;
			EXPECT_EQ(st.e[k].code, want.e[k].code) << k;
			EXPECT_EQ(st.e[k].value, want.e[k].value) << k;
			EXPECT_EQ(st.e[k].grp, want.e[k].grp) << k;
		}
		for (uint32_t k = 0; k < st.ng; k++) {
			EXPECT_STREQ(st.g[k].name, want.g[k].name) << k;
			EXPECT_EQ(st.g[k].level, want.g[k].level) << k;
		}
	}
}

// The samples' tables (tests/data/*.sym, a reference decoder's listing with a line of comment
// first) are read as the program file's own.
TEST(symbols, SampleListingsRead)
{
	for (const char *name : {"magdmp.bin", "pornis.bin"}) {
		SCOPED_TRACE(name);
		static symtab want;
		ASSERT_EQ(symread(&want, &P, slurp(data(name)).data(), slurp(data(name)).size()), 0)
		        << want.why;
		bytes sym = slurp(data((name + std::string(".sym")).c_str()));
		ASSERT_EQ(sym[0], ';');
		ASSERT_EQ(rd(sym), 0) << st.why;
		ASSERT_EQ(st.n, want.n);
		for (uint32_t k = 0; k < st.n; k++) {
			EXPECT_STREQ(st.e[k].name, want.e[k].name) << k;
			EXPECT_EQ(st.e[k].value, want.e[k].value) << k;
		}
	}
}

// A listing cut or changed is refused at its line: a value cut short, a code that is no flag
// code, a summary that counts other symbols or lines after it.
TEST(symbols, ListingRefusals)
{
	struct {
		const char *text, *why;
	} cases[] = {
	        {"group GLOBAL 0\nA 04 000000000001\nB 04 0000\n", "line 3: not a symbol line"},
	        {"group GLOBAL 0\nA 06 000000000001\n", "line 2: not a symbol line"},
	        {"group GLOBAL 0\nA 04 000000000001 7\n", "line 2: neither a symbol, a group nor "
	                                                  "the summary with 0 symbols"},
	        {"group 1X2345678 0\nA 04 000000000001\n", "line 1: not a group line"},
	        {"A 04 000000000001\nf: SBLK, 1 word in 1 block, 1-1, 2 symbols\n",
	         "line 2: neither a symbol, a group nor the summary with 1 symbol"},
	        {"A 04 000000000001\nf: SBLK, 1 word, 1 symbol\nB 04 000000000002\n",
	         "line 3: a line after the summary"},
	        {"1000-1001 2 words\nf: SBLK, 2 words\n", "line 2: neither"},
	};
	for (auto &c : cases) {
		SCOPED_TRACE(c.text);
		EXPECT_EQ(rd(c.text), -1);
		EXPECT_EQ(std::string(st.why).rfind(c.why, 0), 0u) << st.why;
	}
	// A NAME VALUE text is still one.
	ASSERT_EQ(rd("GO 1000\nA 1\n"), 0) << st.why;
	EXPECT_EQ(st.n, 2u);
}
