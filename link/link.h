// The packets of SimH's shared-memory link: framing, the requests and answers, and a reader.
#pragma once

#include <cstddef>
#include <cstdint>

#include "pdp6/word.h"

// Each packet on the stream: a 2-byte big-endian length, then that many bytes, the kind first.
constexpr int LK_HEAD = 2; // the length before each packet
constexpr int LK_MAX = 9;  // the longest packet (a DATO)

// The kinds, the packet's first byte.
constexpr uint8_t LK_DATO = 1;    // write: address, word
constexpr uint8_t LK_DATI = 2;    // read: address
constexpr uint8_t LK_ACK = 3;     // done; after a read, the word
constexpr uint8_t LK_ERR = 4;     // no such word
constexpr uint8_t LK_TIMEOUT = 5; // the far end did not answer in time
constexpr uint8_t LK_IRQ = 6;     // interrupt the PDP-6

// The length of each packet, its kind byte counted.
constexpr int LK_N_DATO = 9;  // kind, 3 bytes of address, 5 of word
constexpr int LK_N_DATI = 4;  // kind, 3 bytes of address
constexpr int LK_N_IRQ = 1;   // kind
constexpr int LK_N_ACKW = 6;  // an ACK that carries the word read: kind, 5 bytes of word
constexpr int LK_N_SHORT = 1; // ACK of a write or an IRQ, ERR, TIMEOUT: the kind alone

// Numbers are little-endian: the address in 3 bytes, the word in 5.
constexpr int LK_ABYTES = 3;
constexpr int LK_WBYTES = 5;
constexpr uint32_t LK_ADDR_M = 077777777;   // the 24 bits an address can carry
constexpr word LK_WIRE_M = 0xffffffffffull; // the 40 bits a word can carry (36 of them real)

// A packet decoded, or one to encode.
struct lkpkt {
	uint8_t kind;  // LK_DATO ... LK_IRQ
	bool hasw;     // an ACK carrying a word (always for a DATO, never for the others)
	uint32_t addr; // DATI, DATO: the address as sent, up to LK_ADDR_M
	word w;        // DATO, an ACK with its word: as sent, up to LK_WIRE_M
};

// Which packets a reader takes: a server reads requests, a client answers.
enum lkside { LK_REQUESTS, LK_ANSWERS };

// What makes a stream bad.
enum lkfault {
	LKF_NONE,
	LKF_LONG, // a length over LK_MAX
	LKF_KIND, // a kind this side does not take
	LKF_SIZE, // a length that is not its kind's (an empty packet too)
	LKF_HALF, // the stream ended inside a packet
};

// A reader of one stream: bytes in as they come, whole packets out.
struct lkrd {
	lkside side;                 // what it takes
	uint8_t b[LK_HEAD + LK_MAX]; // the packet gathered so far, its length first
	int n;                       // bytes of it so far
	lkfault fault;               // once set, the stream is bad and the reader takes no more
};

// A reader for one side, at the start of its stream.
void lkinit(lkrd *r, lkside side);
// Takes bytes from p (n of them) until a packet is whole: returns 1 with it in *out, 0 when
// all n are taken and none is, -1 on a fault (r->fault says which). *used: the bytes taken.
int lkfeed(lkrd *r, const uint8_t *p, size_t n, size_t *used, lkpkt *out);
// The stream has ended: -1 with LKF_HALF when it ended inside a packet, else 0.
int lkend(lkrd *r);
// A fault in a few words, for a log line ("a length over 9").
const char *lkwhy(lkfault f);

// The packet encoded with its length into out (at least LK_HEAD + LK_MAX bytes); returns the
// bytes written. The address and word are cut to what the packet carries.
int lkput(uint8_t *out, const lkpkt *p);
// Each packet by itself, the same way.
int lkdati(uint8_t *out, uint32_t addr);
int lkdato(uint8_t *out, uint32_t addr, word w);
int lkshort(uint8_t *out, uint8_t kind); // ACK of a write or an IRQ, ERR, TIMEOUT, IRQ
int lkackw(uint8_t *out, word w);
