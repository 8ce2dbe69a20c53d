// Instruction typeout: operation names, the input-output form and octal for operation 0.
#include <stdio.h>

#include <string>

#include <gtest/gtest.h>

#include "typeout/typeout.h"

// An instruction from its fields, as the processor handbook draws them.
static constexpr word ins(word op, word ac, word ind, word x, word y)
{
	return op << 27 | ac << 23 | ind << 22 | x << 18 | y;
}

// An input-output instruction: device number as typed (a multiple of 4), operation 0-7.
static constexpr word io(word dev, word iop, word ind, word x, word y)
{
	return 07ull << 33 | dev / 4 << 26 | iop << 23 | ind << 22 | x << 18 | y;
}

TEST(disasm, WorkedResults)
{
	struct {
		word w;
		const char *out;
	} cases[] = {
	        {ins(0, 0, 0, 0, 0), "0"},
	        {ins(0, 0, 0, 0, 0100), "100"},
	        {ins(01, 0, 0, 0, 0), "UUO01 0,0"},
	        {ins(0200, 1, 0, 0, 0100), "MOVE 1,100"},
	        {ins(0200, 1, 0, 017, 0100), "MOVE 1,100(17)"},
	        {ins(0201, 017, 0, 0, 0777777), "MOVEI 17,777777"},
	        {ins(0254, 0, 1, 0, 0), "JRST 0,@0"},
	        {ins(0132, 0, 0, 0, 0), "FSC 0,0"},
	        {ins(0243, 0, 0, 0, 0), "XX243 0,0"},
	        {io(0, 4, 0, 0, 1), "CONO 0,1"},
	        {io(0120, 4, 0, 0, 0100), "CONO 120,100"},
	        {io(0120, 1, 1, 3, 0100), "DATAI 120,@100(3)"},
	        {io(04, 6, 0, 0, 0777), "CONSZ 4,777"},
	        {0777777777777, "CONSO 774,@777777(17)"},
	        // The fields are independent of each other.
	        {ins(0677, 017, 1, 017, 0777777), "TSON 17,@777777(17)"},
	        {ins(0270, 0, 0, 1, 0), "ADD 0,0(1)"},
	};
	for (auto &k : cases)
		EXPECT_STREQ(disasm(k.w), k.out) << std::oct << k.w;
}

TEST(disasm, OperationZeroIsOctal)
{
	// Whatever the other fields hold, they are just digits of the number.
	struct {
		word w;
		const char *out;
	} cases[] = {
	        {1, "1"},
	        {0777777, "777777"},
	        {ins(0, 1, 0, 0, 0), "40000000"},
	        {ins(0, 0, 1, 0, 0), "20000000"},
	        {ins(0, 0, 0, 1, 0), "1000000"},
	        {ins(0, 017, 1, 017, 0777777), "777777777"},
	};
	for (auto &k : cases)
		EXPECT_STREQ(disasm(k.w), k.out) << std::oct << k.w;
}

// Operations 130-677, eight to a row as the handbook lists them.
static constexpr const char *rows[] = {
        "XX130 XX131 FSC CAO LDCI LDC DPCI DPC",
        "FAD FADL FADM FADB FADR FADLR FADMR FADBR",
        "FSB FSBL FSBM FSBB FSBR FSBLR FSBMR FSBBR",
        "FMP FMPL FMPM FMPB FMPR FMPLR FMPMR FMPBR",
        "FDV FDVL FDVM FDVB FDVR FDVLR FDVMR FDVBR",
        "MOVE MOVEI MOVEM MOVES MOVS MOVSI MOVSM MOVSS",
        "MOVN MOVNI MOVNM MOVNS MOVM MOVMI MOVMM MOVMS",
        "IMUL IMULI IMULM IMULB MUL MULI MULM MULB",
        "IDIV IDIVI IDIVM IDIVB DIV DIVI DIVM DIVB",
        "ASH ROT LSH XX243 ASHC ROTC LSHC XX247",
        "EXCH BLT AOBJP AOBJN JRST JFCL XCT XX257",
        "PUSHJ PUSH POP POPJ JSR JSP JSA JRA",
        "ADD ADDI ADDM ADDB SUB SUBI SUBM SUBB",
        "CAI CAIL CAIE CAILE CAIA CAIGE CAIN CAIG",
        "CAM CAML CAME CAMLE CAMA CAMGE CAMN CAMG",
        "JUMP JUMPL JUMPE JUMPLE JUMPA JUMPGE JUMPN JUMPG",
        "SKIP SKIPL SKIPE SKIPLE SKIPA SKIPGE SKIPN SKIPG",
        "AOJ AOJL AOJE AOJLE AOJA AOJGE AOJN AOJG",
        "AOS AOSL AOSE AOSLE AOSA AOSGE AOSN AOSG",
        "SOJ SOJL SOJE SOJLE SOJA SOJGE SOJN SOJG",
        "SOS SOSL SOSE SOSLE SOSA SOSGE SOSN SOSG",
        "SETZ SETZI SETZM SETZB AND ANDI ANDM ANDB",
        "ANDCA ANDCAI ANDCAM ANDCAB SETM SETMI SETMM SETMB",
        "ANDCM ANDCMI ANDCMM ANDCMB SETA SETAI SETAM SETAB",
        "XOR XORI XORM XORB IOR IORI IORM IORB",
        "ANDCB ANDCBI ANDCBM ANDCBB EQV EQVI EQVM EQVB",
        "SETCA SETCAI SETCAM SETCAB ORCA ORCAI ORCAM ORCAB",
        "SETCM SETCMI SETCMM SETCMB ORCM ORCMI ORCMM ORCMB",
        "ORCB ORCBI ORCBM ORCBB SETO SETOI SETOM SETOB",
        "HLL HLLI HLLM HLLS HRL HRLI HRLM HRLS",
        "HLLZ HLLZI HLLZM HLLZS HRLZ HRLZI HRLZM HRLZS",
        "HLLO HLLOI HLLOM HLLOS HRLO HRLOI HRLOM HRLOS",
        "HLLE HLLEI HLLEM HLLES HRLE HRLEI HRLEM HRLES",
        "HRR HRRI HRRM HRRS HLR HLRI HLRM HLRS",
        "HRRZ HRRZI HRRZM HRRZS HLRZ HLRZI HLRZM HLRZS",
        "HRRO HRROI HRROM HRROS HLRO HLROI HLROM HLROS",
        "HRRE HRREI HRREM HRRES HLRE HLREI HLREM HLRES",
        "TRN TLN TRNE TLNE TRNA TLNA TRNN TLNN",
        "TDN TSN TDNE TSNE TDNA TSNA TDNN TSNN",
        "TRZ TLZ TRZE TLZE TRZA TLZA TRZN TLZN",
        "TDZ TSZ TDZE TSZE TDZA TSZA TDZN TSZN",
        "TRC TLC TRCE TLCE TRCA TLCA TRCN TLCN",
        "TDC TSC TDCE TSCE TDCA TSCA TDCN TSCN",
        "TRO TLO TROE TLOE TROA TLOA TRON TLON",
        "TDO TSO TDOE TSOE TDOA TSOA TDON TSON",
};
static_assert(std::size(rows) * 8 == 0700 - 0130);

// The expected name of operation op: the user operations and undefined ones by rule.
static std::string name(unsigned op)
{
	char b[8];
	if (op < 0100) {
		snprintf(b, sizeof b, "UUO%02o", op);
		return b;
	}
	if (op < 0130) {
		snprintf(b, sizeof b, "XX%03o", op);
		return b;
	}
	std::string row = rows[(op - 0130) / 8];
	size_t at = 0;
	for (unsigned i = op % 8; i; i--)
		at = row.find(' ', at) + 1;
	return row.substr(at, row.find(' ', at) - at);
}

TEST(disasm, EveryOperationName)
{
	for (unsigned op = 1; op < 0700; op++)
		EXPECT_EQ(disasm(ins(op, 0, 0, 0, 0)), name(op) + " 0,0") << std::oct << op;
}

TEST(disasm, EveryInputOutputForm)
{
	static constexpr const char *iops[] = {"BLKI", "DATAI", "BLKO",  "DATAO",
	                                       "CONO", "CONI",  "CONSZ", "CONSO"};
	// Device 4 is the lowest bit of the device field, which is the top bit of the AC field.
	for (word dev : {0, 04, 0120, 0774})
		for (word iop = 0; iop < 8; iop++) {
			char b[40];
			snprintf(b, sizeof b, "%s %o,%o", iops[iop], unsigned(dev), 0123u);
			EXPECT_STREQ(disasm(io(dev, iop, 0, 0, 0123)), b);
		}
	// Every operation 700-777 is input-output, named by bits 25-23 alone.
	for (word op = 0700; op < 01000; op++)
		for (word ac = 0; ac < 020; ac++) {
			char b[40];
			snprintf(b, sizeof b, "%s %o,0", iops[ac & 7],
			         unsigned((op & 077) << 3 | (ac >> 3) << 2));
			EXPECT_STREQ(disasm(ins(op, ac, 0, 0, 0)), b)
			        << std::oct << op << " " << ac;
		}
}
