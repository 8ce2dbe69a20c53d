// Instruction typeout: the PDP-6 operation names and the symbolic form of a word.
#include <array>
#include <cstring>

#include "pdp6/pdp6.h"
#include "pdp6/symtab.h"

// Names of operations 000-677; the undefined ones are UUOnn and XXnnn.
// clang-format off
constexpr std::array<const char *, 0700> mnemonics = {
	"UUO00", "UUO01", "UUO02", "UUO03", "UUO04", "UUO05", "UUO06", "UUO07", // 000
	"UUO10", "UUO11", "UUO12", "UUO13", "UUO14", "UUO15", "UUO16", "UUO17", // 010
	"UUO20", "UUO21", "UUO22", "UUO23", "UUO24", "UUO25", "UUO26", "UUO27", // 020
	"UUO30", "UUO31", "UUO32", "UUO33", "UUO34", "UUO35", "UUO36", "UUO37", // 030
	"UUO40", "UUO41", "UUO42", "UUO43", "UUO44", "UUO45", "UUO46", "UUO47", // 040
	"UUO50", "UUO51", "UUO52", "UUO53", "UUO54", "UUO55", "UUO56", "UUO57", // 050
	"UUO60", "UUO61", "UUO62", "UUO63", "UUO64", "UUO65", "UUO66", "UUO67", // 060
	"UUO70", "UUO71", "UUO72", "UUO73", "UUO74", "UUO75", "UUO76", "UUO77", // 070
	"XX100", "XX101", "XX102", "XX103", "XX104", "XX105", "XX106", "XX107", // 100
	"XX110", "XX111", "XX112", "XX113", "XX114", "XX115", "XX116", "XX117", // 110
	"XX120", "XX121", "XX122", "XX123", "XX124", "XX125", "XX126", "XX127", // 120
	"XX130", "XX131", "FSC", "CAO", "LDCI", "LDC", "DPCI", "DPC", // 130
	"FAD", "FADL", "FADM", "FADB", "FADR", "FADLR", "FADMR", "FADBR", // 140
	"FSB", "FSBL", "FSBM", "FSBB", "FSBR", "FSBLR", "FSBMR", "FSBBR", // 150
	"FMP", "FMPL", "FMPM", "FMPB", "FMPR", "FMPLR", "FMPMR", "FMPBR", // 160
	"FDV", "FDVL", "FDVM", "FDVB", "FDVR", "FDVLR", "FDVMR", "FDVBR", // 170
	"MOVE", "MOVEI", "MOVEM", "MOVES", "MOVS", "MOVSI", "MOVSM", "MOVSS", // 200
	"MOVN", "MOVNI", "MOVNM", "MOVNS", "MOVM", "MOVMI", "MOVMM", "MOVMS", // 210
	"IMUL", "IMULI", "IMULM", "IMULB", "MUL", "MULI", "MULM", "MULB", // 220
	"IDIV", "IDIVI", "IDIVM", "IDIVB", "DIV", "DIVI", "DIVM", "DIVB", // 230
	"ASH", "ROT", "LSH", "XX243", "ASHC", "ROTC", "LSHC", "XX247", // 240
	"EXCH", "BLT", "AOBJP", "AOBJN", "JRST", "JFCL", "XCT", "XX257", // 250
	"PUSHJ", "PUSH", "POP", "POPJ", "JSR", "JSP", "JSA", "JRA", // 260
	"ADD", "ADDI", "ADDM", "ADDB", "SUB", "SUBI", "SUBM", "SUBB", // 270
	"CAI", "CAIL", "CAIE", "CAILE", "CAIA", "CAIGE", "CAIN", "CAIG", // 300
	"CAM", "CAML", "CAME", "CAMLE", "CAMA", "CAMGE", "CAMN", "CAMG", // 310
	"JUMP", "JUMPL", "JUMPE", "JUMPLE", "JUMPA", "JUMPGE", "JUMPN", "JUMPG", // 320
	"SKIP", "SKIPL", "SKIPE", "SKIPLE", "SKIPA", "SKIPGE", "SKIPN", "SKIPG", // 330
	"AOJ", "AOJL", "AOJE", "AOJLE", "AOJA", "AOJGE", "AOJN", "AOJG", // 340
	"AOS", "AOSL", "AOSE", "AOSLE", "AOSA", "AOSGE", "AOSN", "AOSG", // 350
	"SOJ", "SOJL", "SOJE", "SOJLE", "SOJA", "SOJGE", "SOJN", "SOJG", // 360
	"SOS", "SOSL", "SOSE", "SOSLE", "SOSA", "SOSGE", "SOSN", "SOSG", // 370
	"SETZ", "SETZI", "SETZM", "SETZB", "AND", "ANDI", "ANDM", "ANDB", // 400
	"ANDCA", "ANDCAI", "ANDCAM", "ANDCAB", "SETM", "SETMI", "SETMM", "SETMB", // 410
	"ANDCM", "ANDCMI", "ANDCMM", "ANDCMB", "SETA", "SETAI", "SETAM", "SETAB", // 420
	"XOR", "XORI", "XORM", "XORB", "IOR", "IORI", "IORM", "IORB", // 430
	"ANDCB", "ANDCBI", "ANDCBM", "ANDCBB", "EQV", "EQVI", "EQVM", "EQVB", // 440
	"SETCA", "SETCAI", "SETCAM", "SETCAB", "ORCA", "ORCAI", "ORCAM", "ORCAB", // 450
	"SETCM", "SETCMI", "SETCMM", "SETCMB", "ORCM", "ORCMI", "ORCMM", "ORCMB", // 460
	"ORCB", "ORCBI", "ORCBM", "ORCBB", "SETO", "SETOI", "SETOM", "SETOB", // 470
	"HLL", "HLLI", "HLLM", "HLLS", "HRL", "HRLI", "HRLM", "HRLS", // 500
	"HLLZ", "HLLZI", "HLLZM", "HLLZS", "HRLZ", "HRLZI", "HRLZM", "HRLZS", // 510
	"HLLO", "HLLOI", "HLLOM", "HLLOS", "HRLO", "HRLOI", "HRLOM", "HRLOS", // 520
	"HLLE", "HLLEI", "HLLEM", "HLLES", "HRLE", "HRLEI", "HRLEM", "HRLES", // 530
	"HRR", "HRRI", "HRRM", "HRRS", "HLR", "HLRI", "HLRM", "HLRS", // 540
	"HRRZ", "HRRZI", "HRRZM", "HRRZS", "HLRZ", "HLRZI", "HLRZM", "HLRZS", // 550
	"HRRO", "HRROI", "HRROM", "HRROS", "HLRO", "HLROI", "HLROM", "HLROS", // 560
	"HRRE", "HRREI", "HRREM", "HRRES", "HLRE", "HLREI", "HLREM", "HLRES", // 570
	"TRN", "TLN", "TRNE", "TLNE", "TRNA", "TLNA", "TRNN", "TLNN", // 600
	"TDN", "TSN", "TDNE", "TSNE", "TDNA", "TSNA", "TDNN", "TSNN", // 610
	"TRZ", "TLZ", "TRZE", "TLZE", "TRZA", "TLZA", "TRZN", "TLZN", // 620
	"TDZ", "TSZ", "TDZE", "TSZE", "TDZA", "TSZA", "TDZN", "TSZN", // 630
	"TRC", "TLC", "TRCE", "TLCE", "TRCA", "TLCA", "TRCN", "TLCN", // 640
	"TDC", "TSC", "TDCE", "TSCE", "TDCA", "TSCA", "TDCN", "TSCN", // 650
	"TRO", "TLO", "TROE", "TLOE", "TROA", "TLOA", "TRON", "TLON", // 660
	"TDO", "TSO", "TDOE", "TSOE", "TDOA", "TSOA", "TDON", "TSON", // 670
};
// clang-format on

// Names of the eight input-output operations.
constexpr std::array<const char *, 8> iomnemonics = {
        "BLKI", "DATAI", "BLKO", "DATAO", "CONO", "CONI", "CONSZ", "CONSO",
};

constexpr unsigned OP_SHIFT = 0240; // 240-247: shifts and rotates, the address a count
constexpr unsigned OP_M_SHIFT = 07;

static char s[100]; // the text of the last word, overwritten by every call

// A field that names a symbol of exactly its value (an AC, an index register) or its number.
static char *putfld(char *p, word v, const symtab *t)
{
	const char *n = t ? symval(t, v) : nullptr;
	if (!n)
		return numtext(p, v, 8);
	while (*n)
		*p++ = *n++;
	return p;
}

// An address by the address rule (NAME, NAME+k) or its number.
static char *putadr(char *p, word v, const symtab *t)
{
	if (t && symaddr(t, uint32_t(v), p))
		return p + strlen(p);
	return numtext(p, v, 8);
}

const char *opname(word w)
{
	unsigned o = unsigned(op(w));
	return o < OP_IO ? mnemonics[o] : iomnemonics[iop(w)];
}

// Without a table (t null or empty) every field is a number; with one, as DDT types them: the AC
// and index fields by exact value only, the address by the address rule except for a shift's
// count, an I/O instruction's device as a number, and operation 0 as an address when its left
// half is 0 (a pointer, a count).
const char *disasm(word w, const symtab *t)
{
	if (t && t->n == 0)
		t = nullptr;
	char *p = s;
	unsigned o = unsigned(op(w));
	if (o == 0) {
		*(lh(w) ? numtext(p, w, 8) : putadr(p, w, t)) = 0;
		return s;
	}
	bool io = (o & OP_IO) == OP_IO;
	for (const char *m = io ? iomnemonics[iop(w)] : mnemonics[o]; *m;)
		*p++ = *m++;
	*p++ = ' ';
	// No symbol names the value 0, so an AC 0 stays "0".
	p = io ? numtext(p, dev(w), 8) : putfld(p, ac(w), t);
	*p++ = ',';
	if (ind(w))
		*p++ = '@';
	bool shift = (o & ~OP_M_SHIFT) == OP_SHIFT; // the address is a count
	p = shift ? numtext(p, w & INST_M_Y, 8) : putadr(p, w & INST_M_Y, t);
	if (word x = xr(w)) {
		*p++ = '(';
		p = putfld(p, x, t);
		*p++ = ')';
	}
	*p = 0;
	return s;
}
