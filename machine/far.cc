// The machine across a link: each examine and deposit a request and its answer over TCP, many
// words with many requests in flight, and the link lost said once and kept.
#include <errno.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <unistd.h>

#include "link/link.h"
#include "machine/far.h"
#include "machine/machine.h"
#include "names/names.h"

constexpr size_t HOSTMAX = 300; // HOST:PORT as given, at most: a host's name is 253

static struct {
	int fd = -1;                               // the link, non-blocking; -1 before or once lost
	char name[2 * HOSTMAX + 1];                // HOST:PORT as given, in caret form
	char lost[2 * HOSTMAX + 120];              // why it is lost, "HOST:PORT: ..."; "" while up
	lkrd rd;                                   // the answers as they come
	uint8_t in[4096];                          // bytes read and not yet taken by rd
	size_t inp, inn;                           // taken so far, read
	uint8_t out[FAR_WIN * (LK_HEAD + LK_MAX)]; // the requests of one top-up
	uint32_t at[FAR_WIN];                      // the word each request in flight is for
	uint32_t sel;                              // the address register
	uint32_t rh;                               // the right half stored, waiting for the left
	word cur;                                  // the word the last left-half load read
} fr;

static bool refuse(const char *hp, const char *why)
{
	errline(hp, why);
	return false;
}

// The first connection that hostport's addresses take, within FAR_WAIT_S each: its descriptor,
// or -1 with the reason in *why.
static int dial(const char *host, const char *port, const char **why)
{
	addrinfo hints = {}, *ai;
	hints.ai_family = AF_UNSPEC;
	hints.ai_socktype = SOCK_STREAM;
	if (int rc = getaddrinfo(host, port, &hints, &ai)) {
		*why = rc == EAI_SYSTEM ? strerror(errno) : gai_strerror(rc);
		return -1;
	}
	int fd = -1;
	for (addrinfo *p = ai; p && fd < 0; p = p->ai_next) {
		fd = socket(p->ai_family, p->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK,
		            p->ai_protocol);
		if (fd < 0) {
			*why = strerror(errno);
			continue;
		}
		int err = connect(fd, p->ai_addr, p->ai_addrlen) < 0 ? errno : 0;
		if (err == EINPROGRESS) {
			pollfd w = {fd, POLLOUT, 0};
			socklen_t n = sizeof err;
			int r = poll(&w, 1, FAR_WAIT_S * 1000);
			if (r == 0)
				err = ETIMEDOUT;
			else if (r < 0 || getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &n) < 0)
				err = errno;
		}
		if (err) {
			*why = strerror(err);
			close(fd);
			fd = -1;
		}
	}
	freeaddrinfo(ai);
	return fd;
}

bool farinit(const char *hostport)
{
	size_t n = strlen(hostport);
	if (n > HOSTMAX)
		return refuse(hostport, "not HOST:PORT: the host's name is too long");
	char host[HOSTMAX + 1];
	memcpy(host, hostport, n + 1);
	char *colon = strrchr(host, ':');
	if (!colon || colon == host || !colon[1])
		return refuse(hostport, "not HOST:PORT");
	*colon = 0;
	char *h = host;
	if (*h == '[' && colon[-1] == ']') { // an IPv6 address in brackets
		h++;
		colon[-1] = 0;
	}
	const char *why = "no address";
	int fd = dial(h, colon + 1, &why);
	if (fd < 0)
		return refuse(hostport, why);
	int one = 1; // each request goes out at once: a console's examine waits for its answer
	setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
	fr.fd = fd;
	carettext(fr.name, hostport);
	lkinit(&fr.rd, LK_ANSWERS);
	return true;
}

bool faron() { return fr.name[0] != 0; }

const char *farlost() { return fr.lost[0] ? fr.lost : nullptr; }

void farend()
{
	if (fr.fd >= 0)
		close(fr.fd);
	fr.fd = -1;
}

// The link given up for why: said from now on, nothing more sent.
static bool lose(const char *why)
{
	if (!fr.lost[0])
		snprintf(fr.lost, sizeof fr.lost, "%s: the link is lost: %s", fr.name, why);
	farend();
	return false;
}

// Wait until the link can take (POLLOUT) or give (POLLIN), within FAR_WAIT_S.
static bool ready(short ev)
{
	pollfd p = {fr.fd, ev, 0};
	int r;
	while ((r = poll(&p, 1, FAR_WAIT_S * 1000)) < 0 && errno == EINTR)
		;
	if (r == 0) {
		char why[80];
		snprintf(why, sizeof why, "no answer for %d seconds", FAR_WAIT_S);
		return lose(why);
	}
	return r > 0 || lose(strerror(errno));
}

static bool sendall(const uint8_t *p, size_t n)
{
	while (n) {
		ssize_t k = send(fr.fd, p, n, MSG_NOSIGNAL);
		if (k > 0) {
			p += k;
			n -= size_t(k);
		} else if (k < 0 && errno != EAGAIN && errno != EINTR) {
			return lose(strerror(errno));
		} else if (k < 0 && errno == EAGAIN && !ready(POLLOUT)) {
			return false;
		}
	}
	return true;
}

// The next answer, waiting for it.
static bool answer(lkpkt *p)
{
	for (;;) {
		if (fr.inp < fr.inn) {
			size_t used;
			int r = lkfeed(&fr.rd, fr.in + fr.inp, fr.inn - fr.inp, &used, p);
			fr.inp += used;
			if (r > 0)
				return true;
			if (r < 0) {
				char why[100];
				snprintf(why, sizeof why, "a bad answer: %s", lkwhy(fr.rd.fault));
				return lose(why);
			}
		}
		fr.inp = fr.inn = 0;
		ssize_t k = recv(fr.fd, fr.in, sizeof fr.in, 0);
		if (k > 0)
			fr.inn = size_t(k);
		else if (k == 0)
			return lose(lkend(&fr.rd) < 0 ? "the far end closed it inside an answer"
			                              : "the far end closed it");
		else if (errno == ECONNRESET) // it closed with requests of ours unread
			return lose("the far end closed it");
		else if (errno != EAGAIN && errno != EINTR)
			return lose(strerror(errno));
		else if (errno == EAGAIN && !ready(POLLIN))
			return false;
	}
}

// The words i = 0..n-1 at list[i] (or a + i): a request each where the map has a word, sent in
// top-ups of up to FAR_WIN while half of those in flight are answered, each answer taken in
// order. Reads into get, or writes put. How many words are settled, in order: fewer than n once
// the link is lost, the words not read then 0.
static uint32_t xfer(const uint32_t *list, uint32_t a, uint32_t n, word *get, const word *put)
{
	uint32_t i = 0; // the next word to ask for
	int head = 0;   // the oldest request in flight, in fr.at
	int k = 0;      // how many are in flight
	while (fr.fd >= 0) {
		if (k <= FAR_WIN / 2 && i < n) {
			size_t nb = 0;
			for (; i < n && k < FAR_WIN; i++) {
				uint32_t ad = (list ? list[i] : a + i) & ADR_M;
				if (put ? !writable6(ad) : !readable6(ad)) {
					if (get)
						get[i] =
						        0; // no register: reads as 0, takes nothing
					continue;
				}
				nb += size_t(put ? lkdato(fr.out + nb, ad, put[i])
				                 : lkdati(fr.out + nb, ad));
				fr.at[(head + k++) % FAR_WIN] = i;
			}
			if (nb && !sendall(fr.out, nb))
				break;
		}
		if (k == 0) {
			if (i >= n)
				return n;
			continue;
		}
		lkpkt p;
		if (!answer(&p))
			break;
		uint32_t j = fr.at[head];
		if (get && p.kind == LK_ACK && !p.hasw) {
			lose("a read answered without its word");
			break;
		}
		head = (head + 1) % FAR_WIN;
		k--;
		// ERR (no such word) and TIMEOUT (none in time) read as 0 and take no deposit.
		if (get)
			get[j] = p.kind == LK_ACK ? p.w & WORD_M : 0;
	}
	uint32_t done = k ? fr.at[head] : i; // lost: the words before the oldest unanswered
	for (uint32_t j = done; get && j < n; j++)
		get[j] = 0;
	return done;
}

uint32_t farld(const uint32_t *list, uint32_t a, uint32_t n, word *m)
{
	return xfer(list, a, n, m, nullptr);
}

uint32_t farst(uint32_t a, uint32_t n, const word *m) { return xfer(nullptr, a, n, nullptr, m); }

uint32_t farld6(uint32_t off)
{
	switch (off) {
	case LW_LH:
		farld(nullptr, fr.sel, 1, &fr.cur);
		return uint32_t(lh(fr.cur));
	case LW_RH:
		return uint32_t(rh(fr.cur));
	case LW_SW: {
		word w;
		farld(nullptr, ADR_SW, 1, &w);
		return uint32_t(w);
	}
	}
	return fr.sel;
}

void farst6(uint32_t off, uint32_t v)
{
	word w = v;
	switch (off) {
	case LW_ADDR:
		fr.sel = v & ADR_CORE;
		break;
	case LW_RH:
		fr.rh = v & HALF_M;
		break;
	case LW_LH:
		w = (w & HALF_M) << HALF_V | fr.rh;
		farst(fr.sel, 1, &w);
		break;
	case LW_LED:
		farst(ADR_LED, 1, &w);
		break;
	}
}
