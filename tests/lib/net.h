// TCP on the loopback address for the tests and the bench: a free port, a connection, packets of
// SimH's shared-memory link (a 2-byte big-endian length, then the bytes) each way.
#pragma once

#include <string>

// A port of 127.0.0.1 that nothing listens on now (bound, then let go); 0 if none is had.
int freeport();
// A connection to 127.0.0.1:port, -1 when none is made.
int dial(int port);
// All of b sent; false when the connection takes no more.
bool sendall(int fd, const std::string &b);
// The next packet, its length included, within ms; "" when the connection closed first or the
// time ran out (*closed says which, when given).
std::string getpkt(int fd, int ms, bool *closed = nullptr);
// Whether the far end closes the connection within ms, having sent nothing more (or resets it,
// leaving what we sent unread).
bool closes(int fd, int ms);
// The bytes as hex pairs, "00 04 02 ...", for messages and recorded exchanges.
std::string hex(const std::string &b);
