// TCP on the loopback address for the tests and the bench.
#include "tests/lib/net.h"

#include <arpa/inet.h>
#include <errno.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>

static sockaddr_in loopback(int port)
{
	sockaddr_in a = {};
	a.sin_family = AF_INET;
	a.sin_port = htons(uint16_t(port));
	a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
	return a;
}

int freeport()
{
	int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
	sockaddr_in a = loopback(0);
	socklen_t n = sizeof a;
	int port = 0;
	// Binding to port 0 lets the kernel pick a free port, which getsockname reads back; if a step
	// fails, port stays 0.
	if (fd >= 0 && bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0 &&
	    getsockname(fd, reinterpret_cast<sockaddr *>(&a), &n) == 0)
		port = ntohs(a.sin_port);
	if (fd >= 0)
		close(fd);
	return port;
}

int dial(int port)
{
	int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
	sockaddr_in a = loopback(port);
	if (fd < 0 || connect(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) < 0) {
		if (fd >= 0)
			close(fd);
		return -1;
	}
	int on = 1;
	setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
	return fd;
}

bool sendall(int fd, const std::string &b)
{
	for (size_t at = 0; at < b.size();) {
		// MSG_NOSIGNAL makes a connection closed by the peer an error return here, not a SIGPIPE
		// that would kill the test.
		ssize_t n = send(fd, b.data() + at, b.size() - at, MSG_NOSIGNAL);
		if (n < 0 && errno == EINTR)
			continue;
		if (n <= 0)
			return false;
		at += size_t(n);
	}
	return true;
}

// n more bytes into s within ms; false, with *closed, when the connection ended first.
static bool getn(int fd, size_t n, std::string &s, int ms, bool *closed)
{
	while (n > 0) {
		struct pollfd p = {fd, POLLIN, 0};
		if (poll(&p, 1, ms) <= 0)
			return false;
		char b[64];
		ssize_t k = recv(fd, b, n < sizeof b ? n : sizeof b, 0);
		if (k < 0 && errno == EINTR)
			continue;
		if (k <= 0) {
			if (closed)
				*closed = true;
			return false;
		}
		s.append(b, size_t(k));
		n -= size_t(k);
	}
	return true;
}

std::string getpkt(int fd, int ms, bool *closed)
{
	if (closed)
		*closed = false;
	std::string s;
	if (!getn(fd, 2, s, ms, closed))
		return "";
	// The casts keep bytes from 0x80 up from turning negative: 01 02 gives 258, so s ends with 260
	// bytes.
	size_t n = size_t(uint8_t(s[0])) << 8 | uint8_t(s[1]);
	if (!getn(fd, n, s, ms, closed))
		return "";
	return s;
}

bool closes(int fd, int ms)
{
	struct pollfd p = {fd, POLLIN, 0};
	char c;
	if (poll(&p, 1, ms) != 1)
		return false;
	ssize_t n = recv(fd, &c, 1, 0);
	return n == 0 || (n < 0 && errno == ECONNRESET); // reset: it closed with our bytes unread
}

std::string hex(const std::string &b)
{
	std::string s;
	char t[4];
	for (unsigned char c : b) {
		snprintf(t, sizeof t, "%s%02x", s.empty() ? "" : " ", c);
		s += t;
	}
	return s;
}
