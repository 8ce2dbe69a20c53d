// The PDP-6 word: its type, its halves and the fields of an instruction, by position and mask.
#pragma once

#include <cstdint>

typedef uint64_t word; // a 36-bit PDP-6 word in the low 36 bits, bit 35 the most significant

constexpr word WORD_M = 0777777777777; // the 36 bits of a word
constexpr word SIGN_M = 0400000000000; // bit 35: the sign
constexpr int HALF_V = 18;             // the left half starts at bit 18
constexpr word HALF_M = 0777777;       // one half word, 18 bits

// Instruction fields.
constexpr int INST_V_OP = 27; // operation, bits 35-27
constexpr word INST_M_OP = 0777;
constexpr int INST_V_AC = 23; // accumulator, bits 26-23
constexpr word INST_M_AC = 017;
constexpr int INST_V_IND = 22; // indirect, bit 22
constexpr int INST_V_XR = 18;  // index register, bits 21-18
constexpr word INST_M_XR = 017;
constexpr word INST_M_Y = 0777777; // address, bits 17-0
constexpr int INST_V_DEV = 24;     // device, bits 32-26, typed as four times the field
constexpr word INST_M_DEV = 0774;
constexpr int INST_V_IOP = 23; // input-output operation, bits 25-23
constexpr word INST_M_IOP = 07;

// A floating word: the sign, the exponent excess 200 in bits 34-27, the fraction in bits 26-0,
// normalized to at least one half (a negative number is the whole word's two's complement).
constexpr int FLT_V_EXP = 27;
constexpr word FLT_M_EXP = 0377;
constexpr word FLT_M_FRAC = 0777777777;
constexpr word FLT_NORM = 0400000000; // a normalized fraction's top bit: one half

// Core: every address an instruction can name.
constexpr uint32_t CORE_N = uint32_t(INST_M_Y) + 1; // words of core, 0-777777

// Operations the program formats name.
constexpr word OP_JRST = 0254;
constexpr word OP_JUMPA = 0324;
constexpr word OP_IO = 0700;                  // operations 700-777 are input-output instructions
constexpr word OP_M = INST_M_OP << INST_V_OP; // the operation field
constexpr word IOOP_M = OP_IO << INST_V_OP | INST_M_IOP << INST_V_IOP; // an I/O operation

constexpr word lh(word w) { return w >> HALF_V & HALF_M; }
constexpr word rh(word w) { return w & HALF_M; }
// An instruction's fields.
constexpr word op(word w) { return w >> INST_V_OP & INST_M_OP; }
constexpr word ac(word w) { return w >> INST_V_AC & INST_M_AC; }
constexpr bool ind(word w) { return w >> INST_V_IND & 1; }
constexpr word xr(word w) { return w >> INST_V_XR & INST_M_XR; }
constexpr word dev(word w) { return w >> INST_V_DEV & INST_M_DEV; } // four times the device
constexpr word iop(word w) { return w >> INST_V_IOP & INST_M_IOP; }
// What an operation's name stands for in a word: its operation field, or for an input-output
// instruction the 700 and its I/O operation, the device left out.
constexpr word opof(word w) { return w & (op(w) >= OP_IO ? IOOP_M : OP_M); }
constexpr word rotl(word w) { return (w << 1 | w >> 35) & WORD_M; }
