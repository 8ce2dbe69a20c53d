// con6-serve: the machine's core served to one client at a time over SimH's shared-memory link.
#pragma once

#include <cstddef>
#include <cstdint>

#include "link/link.h"

constexpr int SRV_PORT = 10620; // the port unless --listen names another

// The server's state: its sockets, the client's connection and its bytes both ways.
struct srv {
	bool ro;          // --read-only: every DATO answered ERR, nothing written
	const char *what; // the machine served, as the log names it: the image, or /dev/mem
	int lfd;          // the listening socket
	int qfd;          // SIGTERM and SIGINT, readable once one came
	int cfd;          // the client's connection, or -1
	int quit;         // the signal that ends the server, once one came
	bool irqsaid;     // the log has said once that an IRQ cannot interrupt the machine
	char peer[64];    // the client's address and port, as the log names it
	uint64_t nrd;     // reads answered with a word on this connection
	uint64_t nwr;     // writes done
	uint64_t nerr;    // requests answered ERR
	lkrd rd;          // the client's packets
	uint8_t in[4096]; // bytes received: from at to nin not yet read as packets
	size_t at, nin;
	uint8_t out[4096]; // answers: from sent to nout not yet sent
	size_t sent, nout;
};

// The answer to one request, encoded into out (LK_HEAD + LK_MAX bytes): core 0-777777 read
// and written, the LEDs (1000000) written, the switches (1000001) read, all else ERR; no DATO
// under --read-only. The caller holds the machine. Returns the answer's length.
int answer(srv *s, const lkpkt *q, uint8_t *out);

// The listening socket on "[ADDR:]PORT" (ADDR numeric: IPv4, or IPv6 in brackets; loopback
// when left out), or one "ERROR: " line and exit 1; the start's log line names the address.
void slisten(srv *s, const char *where);
// Serves clients until SIGTERM or SIGINT: returns the signal.
int serve(srv *s);
