// The server's sockets: one client at a time, its packets answered as they come, one log line a
// connection, and the end on SIGTERM or SIGINT between two transactions.
#include <arpa/inet.h>
#include <errno.h>
#include <limits.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <unistd.h>

#include "machine/machine.h"
#include "names/names.h"
#include "serve/serve.h"
#include "term/term.h"

// One line on standard error, in one write so that lines of two servers never mix.
static void logl(const char *fmt, ...)
{
	char b[2 * PATH_MAX + 256];
	int n = snprintf(b, sizeof b, "con6-serve: ");
	va_list ap;
	va_start(ap, fmt);
	n += vsnprintf(b + n, sizeof b - size_t(n), fmt, ap);
	va_end(ap);
	if (n > int(sizeof b) - 2)
		n = int(sizeof b) - 2;
	b[n++] = '\n';
	(void)!write(2, b, size_t(n));
}

// An address and port as the log names them: 127.0.0.1:10620, [::1]:10620.
static void addrtext(const sockaddr_storage *a, char *t, size_t n)
{
	char h[INET6_ADDRSTRLEN] = "?";
	int port = 0;
	if (a->ss_family == AF_INET6) {
		auto *a6 = reinterpret_cast<const sockaddr_in6 *>(a);
		inet_ntop(AF_INET6, &a6->sin6_addr, h, sizeof h);
		port = ntohs(a6->sin6_port);
		snprintf(t, n, "[%s]:%d", h, port);
		return;
	}
	auto *a4 = reinterpret_cast<const sockaddr_in *>(a);
	inet_ntop(AF_INET, &a4->sin_addr, h, sizeof h);
	snprintf(t, n, "%s:%d", h, ntohs(a4->sin_port));
}

[[noreturn]] static void badwhere(const char *where)
{
	errline(where, "not [ADDR:]PORT, with ADDR a numeric address ([::1] for IPv6)");
	exit(1);
}

// "[ADDR:]PORT" into a: the loopback address unless ADDR names another.
static void readwhere(const char *where, sockaddr_storage *a, socklen_t *len)
{
	char host[INET6_ADDRSTRLEN + 2] = "127.0.0.1";
	const char *port = where, *colon = strrchr(where, ':');
	bool v6 = false;
	if (colon) {
		const char *h = where;
		size_t n = size_t(colon - where);
		if (*h == '[' && n >= 2 && h[n - 1] == ']') {
			h++;
			n -= 2;
			v6 = true;
		}
		if (n == 0 || n >= sizeof host)
			badwhere(where);
		memcpy(host, h, n);
		host[n] = 0;
		port = colon + 1;
	}
	long p = 0;
	const char *d = port;
	for (; *d >= '0' && *d <= '9' && p <= 65535; d++)
		p = p * 10 + (*d - '0');
	if (d == port || *d || p > 65535)
		badwhere(where);
	memset(a, 0, sizeof *a);
	if (!v6 && !strcmp(host, "localhost"))
		strcpy(host, "127.0.0.1");
	auto *a4 = reinterpret_cast<sockaddr_in *>(a);
	auto *a6 = reinterpret_cast<sockaddr_in6 *>(a);
	if (!v6 && inet_pton(AF_INET, host, &a4->sin_addr) == 1) {
		a4->sin_family = AF_INET;
		a4->sin_port = htons(uint16_t(p));
		*len = sizeof *a4;
	} else if (v6 && inet_pton(AF_INET6, host, &a6->sin6_addr) == 1) {
		a6->sin6_family = AF_INET6;
		a6->sin6_port = htons(uint16_t(p));
		*len = sizeof *a6;
	} else {
		badwhere(where);
	}
}

void slisten(srv *s, const char *where)
{
	char def[16];
	snprintf(def, sizeof def, "%d", SRV_PORT);
	sockaddr_storage a;
	socklen_t len;
	readwhere(where ? where : def, &a, &len);
	char t[80];
	addrtext(&a, t, sizeof t);
	s->lfd = socket(a.ss_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
	int on = 1;
	if (s->lfd >= 0)
		setsockopt(s->lfd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
	if (s->lfd < 0 || bind(s->lfd, reinterpret_cast<sockaddr *>(&a), len) < 0 ||
	    listen(s->lfd, 4) < 0) {
		errline(t, strerror(errno));
		exit(1);
	}
	len = sizeof a;
	getsockname(s->lfd, reinterpret_cast<sockaddr *>(&a), &len); // the port chosen, for 0
	addrtext(&a, t, sizeof t);
	char w[2 * PATH_MAX + 1];
	carettext(w, s->what);
	logl("%s served on %s%s", w, t, s->ro ? ", read-only" : "");
}

// The line of a connection that ends, and the connection closed.
static void hangup(srv *s, const char *why)
{
	logl("%s: %llu read%s, %llu write%s, %llu error%s; %s", s->peer, (unsigned long long)s->nrd,
	     s->nrd == 1 ? "" : "s", (unsigned long long)s->nwr, s->nwr == 1 ? "" : "s",
	     (unsigned long long)s->nerr, s->nerr == 1 ? "" : "s", why);
	close(s->cfd);
	s->cfd = -1;
}

// The connection closed for a fault in its packets.
static void closed(srv *s)
{
	char why[128];
	snprintf(why, sizeof why, "closed: %s", lkwhy(s->rd.fault));
	hangup(s, why);
}

// A new connection: served when none is, else told nothing and closed.
static void take(srv *s)
{
	sockaddr_storage a;
	socklen_t len = sizeof a;
	int fd = accept4(s->lfd, reinterpret_cast<sockaddr *>(&a), &len,
	                 SOCK_NONBLOCK | SOCK_CLOEXEC);
	if (fd < 0)
		return; // gone before it was taken: the next poll tries again
	char t[80];
	addrtext(&a, t, sizeof t);
	if (s->cfd >= 0) {
		close(fd);
		logl("%s: refused: %s is being served", t, s->peer);
		return;
	}
	int on = 1;
	setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on); // each answer at once
	setsockopt(fd, SOL_SOCKET, SO_KEEPALIVE, &on, sizeof on); // a peer gone is found out
	s->cfd = fd;
	memcpy(s->peer, t, sizeof s->peer);
	s->peer[sizeof s->peer - 1] = 0;
	s->nrd = s->nwr = s->nerr = 0;
	s->at = s->nin = s->sent = s->nout = 0;
	lkinit(&s->rd, LK_REQUESTS);
}

// The answers sent as far as the connection takes them now; false when it is lost.
static bool flush(srv *s)
{
	while (s->sent < s->nout) {
		ssize_t n = send(s->cfd, s->out + s->sent, s->nout - s->sent, MSG_NOSIGNAL);
		if (n < 0 && errno == EINTR)
			continue;
		if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
			return true;
		if (n <= 0) {
			char why[128];
			snprintf(why, sizeof why, "lost: %s", strerror(errno));
			hangup(s, why);
			return false;
		}
		s->sent += size_t(n);
	}
	s->sent = s->nout = 0;
	return true;
}

// The machine held for the transactions at hand, waiting while another program holds it; false,
// nothing held, if SIGTERM or SIGINT comes meanwhile.
static bool hold(srv *s)
{
	while (!tryhold6(0))
		if ((s->quit = quitsig(s->qfd, 5)) != 0)
			return false;
	return true;
}

// Whether a request reaches the machine at all (and so needs its lock).
static bool touches(const srv *s, const lkpkt *q)
{
	if (q->kind == LK_DATI)
		return q->addr <= ADR_CORE || q->addr == ADR_SW;
	if (q->kind == LK_DATO)
		return !s->ro && (q->addr <= ADR_CORE || q->addr == ADR_LED);
	return false;
}

int answer(srv *s, const lkpkt *q, uint8_t *out)
{
	if (q->kind == LK_IRQ && !s->irqsaid) {
		logl("an IRQ is answered ERR: the bridge cannot interrupt the machine");
		s->irqsaid = true;
	}
	if (!touches(s, q)) {
		s->nerr++;
		return lkshort(out, LK_ERR);
	}
	if (q->kind == LK_DATI) {
		s->nrd++;
		return lkackw(out, examine(q->addr));
	}
	deposit(q->addr, q->w); // a word holds 36 bits: bits 36-39 of the packet's are dropped
	s->nwr++;
	return lkshort(out, LK_ACK);
}

// The requests received, answered while there is room for the answers; false when the
// connection is closed or the server is to end. The requests that came together (at most one
// read's, and the answers that fit one buffer: a few hundred, some microseconds) share one hold
// of the machine, let go before the server sends, waits or reads again; each one alone would
// cost two lock calls a word, most of a long transfer's time.
static bool answerall(srv *s)
{
	bool held = false;
	while (s->at < s->nin && sizeof s->out - s->nout >= LK_HEAD + LK_MAX) {
		size_t used;
		lkpkt q;
		int k = lkfeed(&s->rd, s->in + s->at, s->nin - s->at, &used, &q);
		s->at += used;
		if (k < 0) {
			if (held)
				release6();
			flush(s);
			if (s->cfd >= 0)
				closed(s);
			return false;
		}
		if (k == 0)
			break;
		if (touches(s, &q) && !held) {
			if (!hold(s))
				return false;
			held = true;
		}
		s->nout += size_t(answer(s, &q, s->out + s->nout));
	}
	if (held)
		release6();
	if (s->at == s->nin)
		s->at = s->nin = 0;
	return true;
}

// The requests received answered and sent, until all are or the connection takes no more for
// now; false when it is closed or the server is to end.
static bool work(srv *s)
{
	for (;;) {
		if (!answerall(s) || !flush(s))
			return false;
		if (s->sent < s->nout || s->at == s->nin)
			return true;
	}
}

// What the client sent, read and answered; false when the connection ends.
static bool receive(srv *s)
{
	ssize_t n = recv(s->cfd, s->in + s->nin, sizeof s->in - s->nin, 0);
	if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK))
		return true;
	if (n < 0) {
		char why[128];
		snprintf(why, sizeof why, "lost: %s", strerror(errno));
		hangup(s, why);
		return false;
	}
	if (n == 0) {
		flush(s);
		if (s->cfd >= 0)
			lkend(&s->rd) < 0 ? closed(s) : hangup(s, "closed by the client");
		return false;
	}
	s->nin += size_t(n);
	return work(s);
}

int serve(srv *s)
{
	s->cfd = -1;
	s->quit = 0;
	while (!s->quit) {
		pollfd p[3] = {{s->qfd, POLLIN, 0}, {s->lfd, POLLIN, 0}, {s->cfd, 0, 0}};
		// The client is read only while its requests can be answered: one that sends and
		// does not read fills the answers and waits, without the machine.
		if (s->cfd >= 0) {
			p[2].events = short(s->nout > s->sent ? POLLOUT : 0);
			if (s->at == s->nin)
				p[2].events |= POLLIN;
		}
		if (poll(p, s->cfd >= 0 ? 3 : 2, -1) < 0) {
			if (errno == EINTR)
				continue;
			errline("poll", strerror(errno));
			exit(1);
		}
		if (p[0].revents && (s->quit = quitsig(s->qfd, 0)) != 0)
			break;
		// Room for the answers again: the requests that waited for it go on.
		if (s->cfd >= 0 && p[2].revents & (POLLOUT | POLLERR))
			work(s);
		if (s->cfd >= 0 && p[2].events & POLLIN &&
		    p[2].revents & (POLLIN | POLLHUP | POLLERR))
			receive(s);
		if (p[1].revents & POLLIN)
			take(s);
	}
	if (s->cfd >= 0) {
		flush(s);
		if (s->cfd >= 0)
			hangup(s, s->quit == SIGINT ? "the server ended by SIGINT"
			                            : "the server ended by SIGTERM");
	}
	logl("ended by %s", s->quit == SIGINT ? "SIGINT" : "SIGTERM");
	return s->quit;
}
