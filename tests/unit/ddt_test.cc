// DDT's notation, pure: lines read as the PDP-6 DDT reads them and words typed as it types them
// (the values are what the reference answered for the same keys), and the table's rules with
// two programs and names defined at the keyboard.
#include <string.h>

#include <string>

#include <gtest/gtest.h>

#include "pdp6/ddt.h"

static symtab st;  // two programs: MAIN and OTHER
static symses ses; // DDT's session over it

// MAIN: A 1000 (local), GO 1001 (global); OTHER: LOC 1002 and A 1003 (locals), G2 1004 (global).
static void two()
{
	symclear(&st);
	symgroup(&st, "MAIN", 1);
	symadd(&st, "A", SY_LCL, 01000);
	symadd(&st, "GO", SY_GBL, 01001);
	symgroup(&st, "OTHER", 1);
	symadd(&st, "LOC", SY_LCL, 01002);
	symadd(&st, "A", SY_LCL, 01003);
	symadd(&st, "G2", SY_GBL, 01004);
	ses = {0, 0, true};
	st.ses = &ses;
	symsort(&st);
}

// The program made current, as DDT's $: makes it.
static bool prog(const char *name)
{
	uint32_t g;
	if (!symprog(&st, name, uint32_t(strlen(name)), &g))
		return false;
	ses.cur = g;
	symsort(&st);
	return true;
}

static ddtval rd(const char *s, const symtab *t = nullptr)
{
	ddtctx c = {t, 01704, 0201000000003};
	return ddtread(s, strlen(s), &c);
}

TEST(ddtread, AsTheReferenceReads)
{
	struct {
		const char *s;
		word v;
	} cases[] = {
	        {"1+2", 3},
	        {"3*4", 014},
	        {"10.", 012},
	        {"-1", 0777777777777},
	        {"1-2", 0777777777777},
	        {"1 2", 3},                   // a blank ends a field; the fields add up
	        {"3-", 3},                    // an operator with nothing after it adds nothing
	        {"1000,,2000", 040000002000}, // no halves: the second comma adds nothing
	        {"1,2", 040000002},
	        {"17,1", 0740000001},
	        {"2*3+1", 7},
	        {"1+2*3", 7},
	        {"1.2.3", 0201514631463}, // each point starts the fraction again: 1.3
	        {"1.2.", 1},              // no digit after the last: the decimal number
	        {"2-3*4", 0777777777766},
	        {"100.", 0144},
	        {"7.5", 0203740000000},
	        {"1.5", 0201600000000},
	        {".5", 0200400000000},
	        {"-1.5", 0576200000000},
	        {"1.0", 0201400000000},
	        {"8", 010}, // an 8 or a 9 counts as such in octal
	        {"18", 020},
	        {"6'2", 3},
	        {"7'2", 3},
	        {"400000000000*2", 0400000000000}, // IMUL's overflow keeps the sign
	        {"777777777777+1", 0},
	        {"\033Q+1", 0201000000004},
	        {".+1", 01705},
	        {"MOVEI 1,@1000(2)", 0201062001000},
	        {"movei 1,@1000(2)", 0201062001000}, // lower case as upper
	        {"JRST @1000", 0254020001000},
	        {"CONO PI,12340", 0700600012340},
	        {"CONO 4,12340", 0700600012340}, // an I/O instruction's comma is the device's
	        {"DATAI TTY,100", 0712040000100},
	        {"JFCL 17,.", 0255740001704},
	        {"CLEARM 1000", 0402000001000},
	        {"SETZM 1000", 0402000001000},
	        {"IBP", 0133000000000},
	        {"MOVEI -1", 0201000777777}, // the last field cut to 18 bits
	        {"1000,-1", 040000777777},
	        {"-1,-2", 0777737777776}, // the right half shifts, the left adds
	        {"1000000,", 01000000},
	        {"(1)", 01000000},
	        {"(3)1000", 03001000},
	        {"1000(3)", 03001000},
	        {"1,(3)", 043000000},
	        {"((1))", 1},
	        {"(1)(2)", 03000000},
	        {"@", 020000000},
	        {"MOVEI@1000", 0201020001000},
	        {"MOVEI 1,2,3", 0201140000003},
	        {"17,,", 0740000000},
	};
	for (auto &c : cases) {
		ddtval v = rd(c.s);
		EXPECT_EQ(v.st, DV_WORD) << c.s;
		EXPECT_EQ(v.v, c.v) << c.s << " is " << std::oct << v.v;
	}
	for (const char *s : {"", "   ", "-", "+"})
		EXPECT_EQ(rd(s).st, DV_NONE) << '"' << s << '"';
	for (const char *s : {"FOO", "CAO", "UFA", "XX100", "UUO01", "1A", "$2R", "FOO+1"})
		EXPECT_EQ(rd(s).st, DV_UNDEF) << s;
	for (const char *s : {"(1", "1)", ".."})
		EXPECT_EQ(rd(s).st, DV_BAD) << s;
}

// The loader's script reader takes a whole line to a word or a refusal.
TEST(ddtread, WholeLine)
{
	word w = 0;
	EXPECT_TRUE(ddtword("MOVEI 1,3", nullptr, &w));
	EXPECT_EQ(w, 0201040000003u);
	EXPECT_FALSE(ddtword("MOVEI 1,NOSUCH", nullptr, &w));
	EXPECT_FALSE(ddtword("", nullptr, &w));
	// An altmode command other than $Q inside a line is refused, not read for ever.
	EXPECT_FALSE(ddtword("\033D", nullptr, &w));
	EXPECT_FALSE(ddtword("1+\033D", nullptr, &w));
	EXPECT_TRUE(ddtword("\033Q", nullptr, &w));
}

// Names: the current program's and the globals read plainly; another program's local is read
// and counted (DDT types "'" after it); the first six characters count.
TEST(ddtread, Programs)
{
	two();
	EXPECT_EQ(rd("A", &st).v, 01000u);
	EXPECT_EQ(rd("A", &st).far, 0);
	EXPECT_EQ(rd("G2", &st).v, 01004u);
	ddtval l = rd("LOC+1", &st);
	EXPECT_EQ(l.v, 01003u);
	EXPECT_EQ(l.far, 1);
	ASSERT_TRUE(prog("other"));
	EXPECT_EQ(rd("A", &st).v, 01003u);
	EXPECT_EQ(rd("LOC", &st).far, 0);
	EXPECT_FALSE(prog("NOPE"));
	ASSERT_TRUE(symdef(&st, &ses, "ABCDEF", 0777));
	EXPECT_EQ(rd("ABCDEFGH", &st).v, 0777u);
	ASSERT_TRUE(symdef(&st, &ses, "ABCDEF", 0776)); // defined again: the new value
	EXPECT_EQ(rd("ABCDEF", &st).v, 0776u);
}

// A name defined at the keyboard goes into its place in the lookups: after each definition (new
// names that tie with the table's values and names, a value no address types as, an operation's
// value, table names of the current program and a global killed and defined anew, typed ones
// taking new values, one leaving the addresses and one coming back) they are as a whole sort
// makes them.
TEST(symdef, InItsPlace)
{
	two();
	ASSERT_TRUE(prog("OTHER"));
	struct {
		const char *name;
		word v;
	} defs[] = {
	        {"NEW", 01000},    {"A", 01010},    {"LOC", 01000},    {"AAAAAA", 01002},
	        {"ZZZZZZ", 01004}, {"NUL", 0},      {"BIG", 01000000}, {"NEW", 0},
	        {"NUL", 01001},    {"%", 01002},    {"A", 01001},      {"NEW2", 01000},
	        {"NEW", 01000},    {"G2", 0777777}, {"LOC", 1},        {"OPX", 0254000000000},
	};
	static symtab sorted;
	for (auto &d : defs) {
		SCOPED_TRACE(d.name);
		ASSERT_TRUE(symdef(&st, &ses, d.name, d.v));
		sorted = st;
		symsort(&sorted);
		ASSERT_EQ(st.nval, sorted.nval);
		ASSERT_EQ(st.nname, sorted.nname);
		for (uint32_t k = 0; k < st.nval; k++)
			EXPECT_EQ(st.byval[k], sorted.byval[k]) << k;
		for (uint32_t k = 0; k < st.nname; k++)
			EXPECT_EQ(st.byname[k], sorted.byname[k]) << k;
		ASSERT_EQ(st.nop, sorted.nop);
		for (uint32_t k = 0; k < st.nop; k++)
			EXPECT_EQ(st.byop[k], sorted.byop[k]) << k;
	}
	EXPECT_EQ(ses.ntyp, 11u); // A, LOC and G2 of the table among them, each killed there
}

static std::string ty(word w, int mode = TM_SYM, int radix = 8, const symtab *t = nullptr,
                      bool absa = false)
{
	char out[100];
	ddtfmt f = {mode, radix, absa};
	ddttype(out, w, &f, t);
	return out;
}

TEST(ddttype, AsTheReferenceTypes)
{
	struct {
		word w;
		const char *out;
	} cases[] = {
	        {0201000000003, "MOVEI 3"}, // AC 0 and index 0 left out
	        {0201062001000, "MOVEI 1,@1000(2)"},
	        {0255000000000, "JFCL 0"},
	        {0402000001000, "CLEARM 1000"}, // DDT's own name for SETZM
	        {0400000000000, "CLEAR 0"},
	        {0133000000000, "IBP 0"},
	        {0134000000000, "ILDB 0"},
	        {0176000000000, "FDVRM 0"},
	        {0104000000000, "(104000)0"}, // no name: halfwords
	        {0040000000000, "(40000)0"},  // a UUO
	        {0247000000000, "(247000)0"},
	        {0123456701234, "(123456)701234"},
	        {1, "1"},
	        {0777777, "777777"},
	        {0000100000000, "2,0"},
	        {0000001000002, "2(1)"},
	        {0777777777777, "-1"},
	        {0777777777700, "-100"},
	        {0777777000000, "CONSO 774,@0(17)"},
	        {0777777777000, "-1000"},
	        {0201000777777, "MOVEI -1"},
	        {0201000776000, "MOVEI -2000"},
	        {0201000775777, "MOVEI 775777"},
	        {0270740777777, "ADD 17,-1"},
	        {0242000777775, "LSH -3"},
	        {0240040000010, "ASH 1,10"},
	        {0201400000000, "MOVEI 10,0"},
	        {0532010000000, "HLLEM 0(10)"},
	        {0700200012340, "CONO 12340"},
	        {0700600012340, "CONO PI,12340"},
	        {0712063000100, "DATAI TTY,@100(3)"},
	        {0777600012340, "CONO 774,12340"},
	        {0777000000000, "BLKI 770,0"},
	        {0777737777776, "CONSZ 774,@777776(17)"}, // an I/O address is never negative
	};
	for (auto &c : cases)
		EXPECT_EQ(ty(c.w), c.out) << std::oct << c.w;
	EXPECT_EQ(ty(0010400000000), "PTP 10,0"); // an operation field a device name holds
	EXPECT_EQ(ty(0030205001546), "DCSA 4,1546(5)");
	EXPECT_EQ(ty(0011400000000), "(11400)0"); // CR's value has more than the field
	EXPECT_EQ(ty(0201000000003, TM_SYM, 10), "MOVEI 3.");
	EXPECT_EQ(ty(0201040000003, TM_SYM, 10), "MOVEI 1.,3.");
	EXPECT_EQ(ty(0254020001000, TM_HALF), "(254020)1000");
	EXPECT_EQ(ty(0100000000, TM_HALF, 10), "(64.)0");
	EXPECT_EQ(ty(0777777777777, TM_NUM), "777777777777");
	EXPECT_EQ(ty(0777777777777, TM_NUM, 10), "-1.");
	EXPECT_EQ(ty(0777777777000, TM_NUM, 10), "-512.");
}

// Typeout and the reader agree: every operation DDT types by a name (100-677 and the eight
// input-output operations, AC and address 0) reads back as the same operation.
TEST(ddttype, EveryNameReadsBack)
{
	int named = 0;
	for (word o = 0100; o <= 0707; o++) {
		word w = o < 0700 ? o << 27 : 0700000000000 | (o - 0700) << 23;
		std::string t = ty(w);
		if (t[0] == '(')
			continue; // no name: halfwords
		std::string name = t.substr(0, t.find(' '));
		SCOPED_TRACE(name);
		word v = ~word{0};
		ASSERT_TRUE(ddtname(name.c_str(), name.size(), &v));
		EXPECT_EQ(v, w) << std::oct << w;
		named++;
	}
	EXPECT_EQ(named, 0600 - 032 - 3 + 8); // all but the undefined 100-131, 243, 247 and 257
}

// Floating point: DDT's own steps (its powers of ten, cut, applied with FMPR; the digits cut),
// so the last digit is the reference's; the bounds 0.1 and 10^8 compared as integers.
TEST(ddttype, FloatingAsTheReferenceTypes)
{
	struct {
		word w;
		const char *out;
	} cases[] = {
	        {0, "0.0"},
	        {0201400000000, "1.0"},
	        {0576400000000, "-1.0"},
	        {0400000000000, "-0.0"}, // its own negative
	        {1, "#0.21895288E-46"},
	        {0777777777777, "-#0.21895288E-46"},
	        {0377777777777, "1.7014118E+38"},
	        {0000400000000, "0.14693679E-38"},
	        {0175631463145, "0.99999998E-1"}, // below DDT's 0.1
	        {0175631463146, "0.09999999"},    // DDT's 0.1
	        {0175631463147, "0.10000000"},    // digits to eight while any fraction is left
	        {0233575360377, "99999999.0"},
	        {0233575360400, "0.99999999E+8"}, // DDT's 10^8, times its 10^-8
	        {0233575360401, "1.0E+8"},
	        {0002663437347, "1.0E-38"},
	        {0002663437346, "0.99999997E-38"},
	        {0411670403770, "-#4.6401101E+34"},
	        {0676141354541, "-0.87781775E-19"},
	        {0165717360742, "0.44199999E-3"},
	        {0254000001000, "#0.67108863E+8"}, // unnormalized: the product normalized in full
	        {0332000000000, "#0.0E+16"},       // a zero fraction, compared by its exponent
	        {0572000000000, "-#0.0"},
	        {0567777777662, "-#0.00014877"},
	        {0223000535202, "#698.50781"},
	        {0201062001000, "#0.19532012"},
	        {0230535065134, "11439435.5"},
	        {0550000001000, "-8388576.0"},
	        {0557273610370, "-41501.878"},
	};
	for (auto &c : cases)
		EXPECT_EQ(ty(c.w, TM_FLOAT), c.out) << std::oct << c.w;
}

// Typeout with two programs: the current program's names and the globals, never another
// program's local; $A types numbers.
TEST(ddttype, Programs)
{
	two();
	EXPECT_EQ(ty(0201000001002, TM_SYM, 8, &st), "MOVEI GO+1");
	EXPECT_EQ(ty(0254000001000, TM_SYM, 8, &st), "JRST A");
	EXPECT_EQ(ty(0201000001002, TM_SYM, 8, &st, true), "MOVEI 1002");
	ASSERT_TRUE(prog("OTHER"));
	EXPECT_EQ(ty(0201000001002, TM_SYM, 8, &st), "MOVEI LOC");
	EXPECT_EQ(ty(0201000001003, TM_SYM, 8, &st), "MOVEI A");
	EXPECT_EQ(ty(0254000001000, TM_SYM, 8, &st), "JRST 1000");
	ASSERT_TRUE(symdef(&st, &ses, "NEW", 01000)); // a name defined at the keyboard comes first
	EXPECT_EQ(ty(0254000001000, TM_SYM, 8, &st), "JRST NEW");
}
