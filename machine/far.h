// A machine across a link: SimH's shared-memory protocol over TCP, spoken to SimH's PDP-6 (its
// SLAVE) or to a con6-serve, for the simulated machine's programs (--link HOST:PORT).
#pragma once

#include <cstdint>

#include "pdp6/word.h"

constexpr int FAR_WIN = 512;   // requests in flight at most
constexpr int FAR_WAIT_S = 60; // seconds without an answer after which the link is lost

// The link to hostport ("HOST:PORT", "[V6ADDR]:PORT"), made; false, said on one "ERROR:
// HOST:PORT: why" line, when it cannot be.
bool farinit(const char *hostport);
bool faron(); // a link was made (and the image's registers stand for it)
// The bridge's registers over the link: the address and right half kept here, a load of the
// left half or of the switches one read, a store of the left half or of the LEDs one write.
uint32_t farld6(uint32_t off);
void farst6(uint32_t off, uint32_t v);
// Many words with up to FAR_WIN requests in flight, as ldn6 and stn6 move them: how many, fewer
// once the link is lost.
uint32_t farld(const uint32_t *list, uint32_t a, uint32_t n, word *m);
uint32_t farst(uint32_t a, uint32_t n, const word *m);
// Why the link is lost, "HOST:PORT: the link is lost: why"; null while it answers.
const char *farlost();
void farend(); // close the link
