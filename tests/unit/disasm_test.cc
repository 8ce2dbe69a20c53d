// Instruction typeout: operation names, the input-output form and octal for operation 0.
#include <iterator>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "pdp6/pdp6.h"
#include "pdp6/symtab.h"

struct insn {
	word w;
	const char *out;
};

static void check(const insn *k, size_t n)
{
	for (size_t i = 0; i < n; i++)
		EXPECT_STREQ(disasm(k[i].w, nullptr), k[i].out) << std::oct << k[i].w;
}

TEST(disasm, WorkedResults)
{
	constexpr insn cases[] = {
	        {0, "0"},
	        {0100, "100"},
	        {0001000000000, "UUO01 0,0"},
	        {0200040000100, "MOVE 1,100"},
	        {0200057000100, "MOVE 1,100(17)"},
	        {0201740777777, "MOVEI 17,777777"},
	        {0254020000000, "JRST 0,@0"},
	        {0132000000000, "FSC 0,0"},
	        {0243000000000, "XX243 0,0"},
	        {0700200000001, "CONO 0,1"},
	        {0712200000100, "CONO 120,100"},
	        {0712063000100, "DATAI 120,@100(3)"},
	        {0700700000777, "CONSZ 4,777"},
	        {0777777777777, "CONSO 774,@777777(17)"},
	        // The fields are independent of each other.
	        {0677777777777, "TSON 17,@777777(17)"},
	        {0270001000000, "ADD 0,0(1)"},
	};
	check(cases, std::size(cases));
}

TEST(disasm, OperationZeroIsOctal)
{
	// Whatever the other fields hold, they are just digits of the number.
	constexpr insn cases[] = {
	        {1, "1"},
	        {0777777, "777777"},
	        {040000000, "40000000"}, // accumulator 1
	        {020000000, "20000000"}, // indirect
	        {01000000, "1000000"},   // index 1
	        {0777777777, "777777777"},
	};
	check(cases, std::size(cases));
}

// A few instructions of each class of the processor handbook, with its encodings: words of real
// programs (pdp6.blt, the PDP-6 diagnostic, and dskdmp.rim in tests/data, at the address given;
// MAGDMP's listing) and made ones. The PDP-6 names its byte instructions CAO, LDCI, LDC, DPCI, DPC.
TEST(disasm, HandbookClasses)
{
	constexpr insn cases[] = {
	        // Unimplemented and undefined operations.
	        {0051020000000, "UUO51 0,@0"}, // pdp6.blt 760
	        {0040140000123, "UUO40 3,123"},
	        {0100000000000, "XX100 0,0"},
	        {0131000000000, "XX131 0,0"},
	        {0247000000000, "XX247 0,0"},
	        {0257000000000, "XX257 0,0"},
	        // Floating point.
	        {0132040000233, "FSC 1,233"},         // float the integer in 1
	        {0140400776373, "FAD 10,776373"},     // dskdmp 3513
	        {0150515772002, "FSB 12,772002(15)"}, // dskdmp 3530
	        {0164100000200, "FMPR 2,200"},
	        {0177740000001, "FDVBR 17,1"},
	        // Bytes.
	        {0133000777443, "CAO 0,777443"}, // dskdmp 2167
	        {0134040000003, "LDCI 1,3"},     // MAGDMP: ILDB A,C
	        {0135040001515, "LDC 1,1515"},   // pdp6.blt 230
	        {0136700000004, "DPCI 16,4"},    // dskdmp 2450
	        {0137040001507, "DPC 1,1507"},   // pdp6.blt 126
	        // Moves.
	        {0201740777654, "MOVEI 17,777654"}, // MAGDMP: MOVEI P,PDL-1
	        {0204000000001, "MOVS 0,1"},        // pdp6.blt 156
	        {0212200001471, "MOVNM 4,1471"},    // pdp6.blt 1530
	        {0217000000100, "MOVMS 0,100"},
	        // Fixed-point arithmetic.
	        {0222200000003, "IMULM 4,3"}, // pdp6.blt 1165
	        {0224100000005, "MUL 2,5"},
	        {0235000000010, "DIVI 0,10"},   // pdp6.blt 1227
	        {0271100001555, "ADDI 2,1555"}, // pdp6.blt 307
	        {0275040000001, "SUBI 1,1"},    // pdp6.blt 447
	        // Shifts and rotations.
	        {0241400000001, "ROT 10,1"},      // MAGDMP: ROT Q,1
	        {0246000777735, "LSHC 0,777735"}, // pdp6.blt 1225
	        {0240040777777, "ASH 1,777777"},
	        // Exchange, block transfer, the stack, jumps.
	        {0250340000010, "EXCH 7,10"},       // pdp6.blt 260
	        {0251041001777, "BLT 1,1777(1)"},   // pdp6.blt 166
	        {0252100001526, "AOBJP 2,1526"},    // pdp6.blt 456
	        {0254000777356, "JRST 0,777356"},   // MAGDMP: JRST LISTF2
	        {0254200000000, "JRST 4,0"},        // HALT
	        {0255040777475, "JFCL 1,777475"},   // dskdmp 2002
	        {0256000000040, "XCT 0,40"},        // pdp6.blt 144
	        {0260740777566, "PUSHJ 17,777566"}, // MAGDMP: PUSHJ P,RREC
	        {0263600000000, "POPJ 14,0"},       // pdp6.blt 242
	        {0264000001331, "JSR 0,1331"},      // pdp6.blt 103
	        {0265700776311, "JSP 16,776311"},   // dskdmp 134
	        {0267040000200, "JRA 1,200"},
	        // Compare, jump, skip, add one, subtract one.
	        {0301040002000, "CAIL 1,2000"},    // pdp6.blt 165
	        {0316541000000, "CAMN 13,0(1)"},   // MAGDMP: CAMN W,(A)
	        {0322040000124, "JUMPE 1,124"},    // pdp6.blt 125
	        {0324000000100, "JUMPA 0,100"},    // pdp6.blt's start
	        {0336007000000, "SKIPN 0,0(7)"},   // pdp6.blt 332
	        {0340340000000, "AOJ 7,0"},        // pdp6.blt 324
	        {0357640777442, "AOSG 15,777442"}, // dskdmp 2201
	        {0365100001151, "SOJGE 2,1151"},   // pdp6.blt 1155
	        {0373000000100, "SOSLE 0,100"},
	        // Boolean functions.
	        {0402000777457, "SETZM 0,777457"},   // dskdmp 110
	        {0405041777777, "ANDI 1,777777(1)"}, // pdp6.blt 236
	        {0434040000002, "IOR 1,2"},
	        {0440700001072, "ANDCB 16,1072"}, // pdp6.blt 722
	        {0447140000100, "EQVB 3,100"},
	        {0476000000202, "SETOM 0,202"}, // pdp6.blt 106
	        // Half words.
	        {0511011151500, "HLLZI 0,151500(11)"}, // pdp6.blt 1021
	        {0542100000461, "HRRM 2,461"},         // pdp6.blt 437
	        {0550047000000, "HRRZ 1,0(7)"},        // pdp6.blt 522
	        {0554040000001, "HLRZ 1,1"},           // pdp6.blt 163
	        {0561040000015, "HRROI 1,15"},         // MAGDMP: HRROI A,^M
	        {0570040000001, "HRRE 1,1"},           // pdp6.blt 631
	        {0577000000100, "HLRES 0,100"},
	        // Logical tests.
	        {0602440000040, "TRNE 11,40"},     // pdp6.blt 544
	        {0603140770000, "TLNE 3,770000"},  // dskdmp 2056
	        {0620040001777, "TRZ 1,1777"},     // pdp6.blt 164
	        {0640060001455, "TRC 1,@1455"},    // pdp6.blt 531
	        {0650000000005, "TDC 0,5"},        // pdp6.blt 416
	        {0664440400000, "TROA 11,400000"}, // pdp6.blt 541
	        {0671000000100, "TSO 0,100"},
	        // Input-output: the device is bits 32-26 times four, the operation bits 25-23.
	        {0700200633547, "CONO 0,633547"},    // pdp6.blt 102: the processor
	        {0700240000203, "CONI 0,203"},       // pdp6.blt 107
	        {0700300020000, "CONSZ 0,20000"},    // pdp6.blt 110
	        {0700500000007, "BLKO 4,7"},         // the priority interrupt
	        {0710600000060, "CONO 104,60"},      // pdp6.blt 20: the paper-tape reader
	        {0710440000026, "DATAI 104,26"},     // pdp6.blt 23
	        {0710740000010, "CONSO 104,10"},     // pdp6.blt 21
	        {0712000000100, "BLKI 120,100"},     // the teletype
	        {0712140000000, "DATAO 120,0"},      // pdp6.blt 1235
	        {0725140777747, "DATAO 250,777747"}, // dskdmp 115
	        {0734200061200, "CONO 340,61200"},   // MAGDMP: CONO MTC,REWIND
	        {0734740000100, "CONSO 344,100"},    // MAGDMP: CONSO MTS,JOBDON
	};
	check(cases, std::size(cases));
}

// Every operation 1-677 has a name of its own: a table with a row doubled or shifted gives two
// operations one name.
TEST(disasm, EveryOperationHasItsOwnName)
{
	std::set<std::string> names;
	for (word op = 1; op < 0700; op++) {
		std::string s = disasm(op << 27, nullptr); // the operation is bits 35-27
		ASSERT_GE(s.size(), 6u) << std::oct << op;
		ASSERT_EQ(s.substr(s.size() - 4), " 0,0") << std::oct << op;
		std::string name = s.substr(0, s.size() - 4);
		EXPECT_LE(name.size(), 6u) << name;
		EXPECT_EQ(name.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ01234567"),
		          std::string::npos)
		        << name;
		EXPECT_TRUE(names.insert(name).second) << name << " twice, at " << std::oct << op;
	}
}
