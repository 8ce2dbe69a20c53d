// The machine as the console sees it: words, the address map, the bridge registers.
#pragma once

#include <cstdint>

#include "pdp6/word.h"

struct stat;

// Console addresses: 19 bits, core first, then the LED and switch registers.
constexpr uint32_t ADR_M = 01777777;      // every console address is masked to 19 bits
constexpr uint32_t ADR_CORE = CORE_N - 1; // the last word of core memory
constexpr uint32_t ADR_LED = 01000000;    // the LED register, write-only
constexpr uint32_t ADR_SW = 01000001;     // the switch register, read-only
// Where the map has a word to read (core, the switches) and to write (core, the LEDs): examine
// and deposit answer every other address themselves, and a back end that moves many words asks
// its machine for these alone.
constexpr bool readable6(uint32_t a) { return a <= ADR_CORE || a == ADR_SW; }
constexpr bool writable6(uint32_t a) { return a <= ADR_CORE || a == ADR_LED; }

// The registers by their byte offsets in the lightweight HPS-to-FPGA bridge, as the FPGA design
// maps them; each is 32 bits wide.
constexpr uint32_t LW_MEMIF = 0x10000;     // the memory interface, three registers:
constexpr uint32_t LW_ADDR = LW_MEMIF + 0; // the address of the word
constexpr uint32_t LW_RH = LW_MEMIF + 4;   // its bits 17-0
constexpr uint32_t LW_LH = LW_MEMIF + 8;   // its bits 35-18
constexpr uint32_t LW_LED = 0x10040;       // the LED register
constexpr uint32_t LW_SW = 0x10080;        // the switch register

// What differs between the board and the simulation.
extern const char lead6[]; // how a usage line names the machine's argument: "IMAGE " or ""
// Map the machine: false, said on one "ERROR: " line, when it cannot be (the program picks its
// exit status). The simulation's is the image file (null: the demo machine), made when missing
// only if make, else opened read-only: a program that only reads or compares core refuses a
// mistyped name rather than make it. The board takes neither.
bool init6(const char *image, bool make);
bool deinit6(); // release it: false, said, when that fails
// Instead of init6, in the simulated machine's programs (--link): the machine that answers at
// hostport ("HOST:PORT"), SimH's PDP-6 or a con6-serve, each examine and deposit a transaction;
// false, said on one "ERROR: HOST:PORT: why" line, when the link cannot be made. It holds no
// lock: the far end takes its own for each transaction.
bool link6(const char *hostport);
// The file the machine holds open, the image or "/dev/mem", as fstat sees it, so that a program
// can tell that a file it was named is that one; false when there is none (the demo machine).
bool stat6(struct stat *st);
uint32_t ld6(uint32_t off);         // one 32-bit load of the register at byte offset off
void st6(uint32_t off, uint32_t v); // one 32-bit store to it
void lock6();    // wait until this process alone holds the memory interface (flock, exclusive)
bool trylock6(); // take it if no other program holds it: one attempt, no wait
void unlock6();  // let the other con6 programs have it
// What a program waiting for the machine says: its file, and that another program holds it.
const char *held6();
// A register access that faulted: writes the machine's "ERROR: " line for it to standard error
// and ends the process with status rc6. Async-signal-safe, for a SIGBUS handler.
[[noreturn]] void buserr6();
extern int rc6; // 1, unless the program's main names another (each back end holds it)
// Whether a fault at a lies in the machine: the registers' page, the image. A board's kernel may
// report an external abort with the code of a signal sent by a process, so only the address tells.
bool ours6(const void *a);
// Many words moved by the back end itself, each as examine or deposit would move it: the words
// at list[0..n) (list null: at a, a+1, ...) into m, or m into a, a+1, ... True, with how many it
// moved in *done (fewer than n once the machine is lost), from a back end that keeps many
// requests in flight (a machine across a link); false from one whose registers bridge.cc moves
// word by word.
bool ldn6(const uint32_t *list, uint32_t a, uint32_t n, word *m, uint32_t *done);
bool stn6(uint32_t a, uint32_t n, const word *m, uint32_t *done);
// Why the machine no longer answers (a link lost): one line, "HOST:PORT: ..."; null while it
// answers. From then on every examine reads 0 and every deposit is dropped.
const char *lost6();

// The address map and the register order, written once. Each takes the machine's lock around
// its register accesses unless the caller already holds it.
word examine(uint32_t a);
void deposit(uint32_t a, word w);

// Many words, the machine held once for them all, each moved as examine or deposit moves one:
// across a link many requests are in flight at once. How many were moved: n, unless the machine
// was lost part-way (lost6); the words not read are 0, those not written unknown.
uint32_t examines(uint32_t a, uint32_t n, word *m);           // a, a+1, ... into m
uint32_t examinev(const uint32_t *list, uint32_t n, word *m); // the words at list[0..n) into m
uint32_t deposits(uint32_t a, uint32_t n, const word *m);     // m into a, a+1, ...

// Hold the machine's lock across many examines and deposits (a whole load or dump); nests.
void hold6();
// hold6 if the lock can be had within ms milliseconds, trying every few; false, nothing held,
// while another program still holds it then (0: one attempt).
bool tryhold6(int ms);
void release6();
// Whether an examine, a deposit or a held transfer is under way: a bus error then is the
// machine's, whatever address an imprecise abort reports. Async-signal-safe.
bool busy6();
// Whether a bus error at a is the machine's: a transfer under way, or a the machine's address;
// the sighook's ours. Async-signal-safe.
bool fault6(const void *a);
