// The panel of the simulated machine: its two registers in the image, and the live view of them.
#pragma once

#include <cstdint>

constexpr int REG_BITS = 32;               // bits in the LED and the switch register
constexpr uint32_t REG_MAX = 037777777777; // the largest value either holds
constexpr int REG_GROUPS = 11;             // octal digits: one group of two bits, ten of three
// The panel numbers the bits as the PDP-6 does, bit 0 the most significant, since its user reads
// them there; everywhere else the code counts from the least significant (pdp6/word.h). In this
// numbering a register is bits 4-35 of the word the console types.
constexpr int BIT_FIRST = 4; // the number of the register's leftmost bit

// The image at path mapped (for writing when write), or one "ERROR: " line and false.
bool attach(const char *path, bool write);
uint32_t leds();         // the LED register, as the console last deposited it
uint32_t switches();     // the switch register, as the console examines it
void setsw(uint32_t v);  // set the switches; the rest of the image stays as it is
void flipsw(uint32_t m); // flip the switches in m
bool follow();           // the image made anew under its name: show that one now; true when it was
void live(const char *path); // the panel on the terminal until q or Ctrl-Z, or exit(1)
