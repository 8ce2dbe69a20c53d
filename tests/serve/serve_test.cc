// con6-serve on an image: its answers byte for byte, its refusals, its log, its end on a signal;
// SimH's KA10 reading and writing through it; and the exchange SimH's KA10 had with SimH's PDP-6
// SLAVE (tests/data/link) replayed, its answers compared with SLAVE's.
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/lib/clock.h"
#include "tests/lib/fixture.h"
#include "tests/lib/net.h"
#include "tests/lib/pty.h"

using namespace std::string_literals;

namespace
{

const std::string DATA = CON6_DATA "/link";
const std::string KA10 = CON6_SHARED "/simh/pdp10-ka";

// A request or an answer written out from the protocol: the length in two bytes, big-endian,
// then the bytes; an address in 3 bytes and a word in 5, little-endian.
std::string pkt(std::initializer_list<int> b)
{
	std::string s = {char(b.size() >> 8), char(b.size() & 0377)};
	for (int c : b)
		s += char(c);
	return s;
}

const std::string ACK = pkt({3}), ERR = pkt({4});

// The image every session here starts from.
image start()
{
	image m(IMG_N);
	m[01000] = 0201000000003;   // MOVEI 0,3: 03 00 00 08 04, as SLAVE answers it
	m[0777777] = 0400000000001; // the last word: 01 00 00 00 08
	m[IMG_SW] = 01234567;       // the switches: 77 39 05 00 00
	m[IMG_LED] = 7;
	return m;
}

// The words the "deposit" lines of a SimH script set, by address: core.p6, copy.ka.
std::map<uint32_t, uint64_t> deps(const std::string &file)
{
	std::map<uint32_t, uint64_t> d;
	std::ifstream f(file);
	for (std::string l; std::getline(f, l);) {
		std::istringstream s(l);
		std::string k, a, w;
		if (s >> k >> a >> w && k == "dep")
			d[uint32_t(std::stoul(a, nullptr, 8))] = std::stoull(w, nullptr, 8);
	}
	return d;
}

class serve : public tmpdir
{
      protected:
	ptyproc srv;
	int port = 0;
	std::string img;

	void SetUp() override
	{
		tmpdir::SetUp();
		img = at("core.img");
	}
	void TearDown() override
	{
		if (srv.pid > 0 && !srv.done)
			kill(srv.pid, SIGKILL);
		if (srv.pid > 0)
			ptyfinish(srv);
		tmpdir::TearDown();
	}
	// con6-serve on the image with args, on a port of the system's choosing, read from its
	// first log line.
	void up(std::vector<std::string> args = {})
	{
		ptyopts o;
		o.argv = {CON6_SERVE, "--listen", "0"};
		o.argv.insert(o.argv.end(), args.begin(), args.end());
		o.argv.push_back(img);
		o.in = stdin_kind::null;
		std::string why;
		ASSERT_TRUE(ptystart(srv, o, &why)) << why;
		ASSERT_TRUE(ptyexpecterr(srv, "\n")) << srv.ebuf;
		size_t at = srv.ebuf.find("served on 127.0.0.1:");
		ASSERT_NE(at, std::string::npos) << srv.ebuf;
		port = std::stoi(srv.ebuf.substr(at + 20));
	}
	// Ended by sig: its exit status and whole log.
	ptyresult down(int sig = SIGTERM)
	{
		kill(srv.pid, sig);
		ptyresult r = ptyfinish(srv);
		srv.pid = -1;
		return r;
	}
	// One request and its answer on a connection; "" when none came in a second.
	static std::string ask(int fd, const std::string &req)
	{
		EXPECT_TRUE(sendall(fd, req));
		return getpkt(fd, 1000);
	}
	// Whether the log comes to hold a line ending in end.
	bool logged(const std::string &end) { return ptyexpecterr(srv, end + "\n"); }
};

// Each request, the answer con6-serve gives and, under --read-only, the one it gives then.
struct xchg {
	const char *what;
	std::string req, ans, ro;
};

const xchg xchgs[] = {
        {"DATI 1000", pkt({2, 0, 2, 0}), pkt({3, 3, 0, 0, 8, 4}), pkt({3, 3, 0, 0, 8, 4})},
        {"DATI 777777, the last word of core", pkt({2, 0xff, 0xff, 3}), pkt({3, 1, 0, 0, 0, 8}),
         pkt({3, 1, 0, 0, 0, 8})},
        {"DATI 1000001, the switches", pkt({2, 1, 0, 4}), pkt({3, 0x77, 0x39, 5, 0, 0}),
         pkt({3, 0x77, 0x39, 5, 0, 0})},
        {"DATI 1000000, the LEDs: write-only", pkt({2, 0, 0, 4}), ERR, ERR},
        {"DATI 1000002", pkt({2, 2, 0, 4}), ERR, ERR},
        {"DATI 77777777", pkt({2, 0xff, 0xff, 0xff}), ERR, ERR},
        {"DATO 1001 123456701234", pkt({1, 1, 2, 0, 0x9c, 0x82, 0xbb, 0x9c, 2}), ACK, ERR},
        {"DATO 1002, 40 bits of ones", pkt({1, 2, 2, 0, 0xff, 0xff, 0xff, 0xff, 0xff}), ACK, ERR},
        {"DATO 1000000, the LEDs", pkt({1, 0, 0, 4, 0xff, 0xff, 0xff, 0xff, 0x0f}), ACK, ERR},
        {"DATO 1000001, the switches: read-only", pkt({1, 1, 0, 4, 1, 0, 0, 0, 0}), ERR, ERR},
        {"DATO 3000000", pkt({1, 0, 0, 0x30, 1, 0, 0, 0, 0}), ERR, ERR},
        {"IRQ", pkt({6}), ERR, ERR},
        {"IRQ again", pkt({6}), ERR, ERR},
        {"DATI 1001, the word written", pkt({2, 1, 2, 0}), pkt({3, 0x9c, 0x82, 0xbb, 0x9c, 2}),
         pkt({3, 0, 0, 0, 0, 0})},
};

} // namespace

// Every request answered as the protocol and the console's address map say, with the image
// after holding exactly the words written (bits above 35 dropped, the LEDs the low 32 bits),
// or under --read-only not a byte changed; one log line for the connection, one for the IRQs.
TEST_F(serve, AnswersByTheMap)
{
	for (bool ro : {false, true}) {
		SCOPED_TRACE(ro ? "--read-only" : "read-write");
		save(img, start());
		std::string before = file(img);
		ASSERT_NO_FATAL_FAILURE(up(ro ? std::vector<std::string>{"--read-only"}
		                              : std::vector<std::string>{}));
		EXPECT_NE(srv.ebuf.find(ro ? ", read-only\n" : std::to_string(port) + "\n"),
		          std::string::npos)
		        << srv.ebuf;
		int fd = dial(port);
		ASSERT_GE(fd, 0);
		for (const xchg &x : xchgs)
			EXPECT_EQ(hex(ask(fd, x.req)), hex(ro ? x.ro : x.ans)) << x.what;
		close(fd);
		EXPECT_TRUE(logged(ro ? ": 4 reads, 0 writes, 10 errors; closed by the client"
		                      : ": 4 reads, 3 writes, 7 errors; closed by the client"))
		        << srv.ebuf;
		ptyresult r = down();
		EXPECT_EQ(status(r.status), "exited with 0");
		size_t irq = r.err.find(
		        "an IRQ is answered ERR: the bridge cannot interrupt the machine");
		EXPECT_NE(irq, std::string::npos) << r.err;
		EXPECT_EQ(r.err.find("IRQ", irq + 10), std::string::npos) << r.err;
		if (ro) {
			EXPECT_TRUE(file(img) == before) << "the image changed under --read-only";
			continue;
		}
		image want = start();
		want[01001] = 0123456701234;
		want[01002] = 0777777777777;
		want[IMG_LED] = 0xffffffff;
		EXPECT_EQ(imgdiff(want, load(img)), "");
	}
}

// A fault in a packet closes that connection, with nothing more sent and the fault in its log
// line; the answers before it were sent, and the next client is served.
TEST_F(serve, FaultsCloseTheConnection)
{
	struct {
		const char *what;
		std::string bytes;
		bool shut; // the client ends its side after the bytes
		const char *why;
	} rows[] = {
	        {"a length over 9", "\0\12\1\1\2\0\0\0\0\0\0\0"s, false, "a length over 9"},
	        {"a length of 256", "\1\0\2"s, false, "a length over 9"},
	        {"kind 7", pkt({7}), false, "a packet of an unknown kind"},
	        {"an ACK as a request", ACK, false, "a packet of an unknown kind"},
	        {"DATI one byte long", pkt({2, 0, 2, 0, 9}), false,
	         "a packet of the wrong length for its kind"},
	        {"DATO short", pkt({1, 1, 2, 0, 5}), false,
	         "a packet of the wrong length for its kind"},
	        {"an empty packet", "\0\0"s, false, "a packet of the wrong length for its kind"},
	        {"half a DATI at the end", "\0\4\2\0"s, true, "half a packet at the end"},
	        {"half a length at the end", "\0"s, true, "half a packet at the end"},
	};
	save(img, start());
	ASSERT_NO_FATAL_FAILURE(up());
	for (const auto &r : rows) {
		SCOPED_TRACE(r.what);
		int fd = dial(port);
		ASSERT_GE(fd, 0);
		// A good request first, in the same write: its answer still comes.
		ASSERT_TRUE(sendall(fd, pkt({2, 0, 2, 0}) + r.bytes));
		if (r.shut)
			shutdown(fd, SHUT_WR);
		EXPECT_EQ(hex(getpkt(fd, 1000)), hex(pkt({3, 3, 0, 0, 8, 4})));
		EXPECT_TRUE(closes(fd, 1000));
		close(fd);
		EXPECT_TRUE(logged(": 1 read, 0 writes, 0 errors; closed: "s + r.why)) << srv.ebuf;
		srv.ebuf.clear();
	}
	int fd = dial(port);
	EXPECT_EQ(hex(ask(fd, pkt({2, 0, 2, 0}))), hex(pkt({3, 3, 0, 0, 8, 4})));
	close(fd);
	EXPECT_EQ(status(down().status), "exited with 0");
	EXPECT_EQ(imgdiff(start(), load(img)), "");
}

// One client at a time: a second is told nothing and closed, and the first goes on; once the
// first has gone, the next is served.
TEST_F(serve, SecondClientRefused)
{
	save(img, start());
	ASSERT_NO_FATAL_FAILURE(up());
	int a = dial(port);
	ASSERT_EQ(hex(ask(a, pkt({2, 0, 2, 0}))), hex(pkt({3, 3, 0, 0, 8, 4})));
	int b = dial(port);
	ASSERT_GE(b, 0);
	EXPECT_TRUE(sendall(b, pkt({2, 0, 2, 0})));
	EXPECT_TRUE(closes(b, 1000)) << "the second client was answered";
	close(b);
	EXPECT_TRUE(ptyexpecterr(srv, ": refused: 127.0.0.1:")) << srv.ebuf;
	EXPECT_EQ(hex(ask(a, pkt({1, 1, 2, 0, 1, 0, 0, 0, 0}))), hex(ACK));
	close(a);
	EXPECT_TRUE(ptyexpecterr(srv, ": 1 read, 1 write, 0 errors; closed by the client"));
	int c = dial(port);
	EXPECT_EQ(hex(ask(c, pkt({2, 1, 2, 0}))), hex(pkt({3, 1, 0, 0, 0, 0})));
	close(c);
	EXPECT_EQ(status(down().status), "exited with 0");
}

// A client that stops, in the middle of a packet or with its answers unread, holds nothing: a
// console on the same image examines and deposits at once, and a client that reads again at
// last gets every answer in order.
TEST_F(serve, SilentClientBesideAConsole)
{
	struct {
		const char *what;
		bool flood; // sends requests until the connection takes no more, reading none
	} rows[] = {{"half a packet, then silence", false}, {"requests, no answer read", true}};
	for (const auto &row : rows) {
		SCOPED_TRACE(row.what);
		image m = start();
		m[01000] = 0200040002000; // MOVE 1,2000
		save(img, m);
		ASSERT_NO_FATAL_FAILURE(up());
		int fd = dial(port);
		ASSERT_GE(fd, 0);
		const std::string req = pkt({2, 0, 2, 0});
		size_t sent = 0; // bytes of requests sent
		if (row.flood) {
			// A small window, so that the answers back up and the server stops reading.
			int small = 8192;
			setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
			std::string many;
			for (int i = 0; i < 1024; i++)
				many += req;
			// Until the connection has taken nothing for a fifth of a second (or two
			// seconds have gone: a window may open a little now and then).
			for (double t0 = now(), last = t0;
			     now() - last < 200 && now() - t0 < 2000;) {
				size_t at = sent % req.size();
				ssize_t n = send(fd, many.data() + at, many.size() - at,
				                 MSG_DONTWAIT | MSG_NOSIGNAL);
				if (n > 0) {
					sent += size_t(n);
					last = now();
				} else {
					struct pollfd p = {fd, POLLOUT, 0};
					poll(&p, 1, 10);
				}
			}
			EXPECT_GT(sent, 100000u) << "the connection took too little to fill";
		} else {
			ASSERT_TRUE(sendall(fd, "\0\4\2\0"s));
		}
		ptyopts o;
		o.argv = {CON6_SIM, img};
		o.ms = 3000; // a console that waits a second for the machine says so: it must not
		ptyresult r = ptyrun(o, {"1000/2000\n\032"s});
		EXPECT_EQ(show(r.out), show("1000/   MOVE 1,2000   2000\r\n\r1001/   0   \r\n"));
		EXPECT_EQ(r.err, "");
		EXPECT_EQ(status(r.status), "exited with 0");
		EXPECT_EQ(load(img)[01000], 02000u);
		if (!row.flood) {
			close(fd);
			EXPECT_TRUE(
			        logged(": 0 reads, 0 writes, 0 errors; closed: half a packet at "
			               "the end"))
			        << srv.ebuf;
			EXPECT_EQ(status(down().status), "exited with 0");
			continue;
		}
		// Read at last, the last request's bytes sent meanwhile: every request answered in
		// order, with the word before the console's deposit and, once that is seen, after.
		int big = 1 << 20;
		setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &big, sizeof big);
		size_t tail = (req.size() - sent % req.size()) % req.size();
		size_t n = (sent + tail) / req.size();
		std::string in;
		while (in.size() < n * 8) {
			struct pollfd p = {fd, short(POLLIN | (tail ? POLLOUT : 0)), 0};
			if (poll(&p, 1, 2000) <= 0)
				break;
			if (tail && p.revents & POLLOUT) {
				ssize_t k = send(fd, req.data() + req.size() - tail, tail,
				                 MSG_DONTWAIT | MSG_NOSIGNAL);
				tail -= k > 0 ? size_t(k) : 0;
			}
			char b[65536];
			ssize_t k = p.revents & POLLIN ? recv(fd, b, sizeof b, 0) : 0;
			if (k < 0 || (k == 0 && p.revents & POLLIN))
				break;
			in.append(b, size_t(k));
		}
		ASSERT_EQ(in.size(), n * 8);
		const std::string before = pkt({3, 0x00, 0x04, 0x80, 0x00, 0x04}), // MOVE 1,2000
		        after = pkt({3, 0x00, 0x04, 0x00, 0x00, 0x00});            // 2000
		size_t changed = n;
		for (size_t i = 0; i < n; i++) {
			std::string a = in.substr(i * 8, 8);
			if (a == after && changed == n)
				changed = i;
			ASSERT_EQ(hex(a), hex(changed == n ? before : after)) << "answer " << i;
		}
		EXPECT_LT(changed, n) << "the server read every request before the console came";
		close(fd);
		EXPECT_TRUE(logged(": " + std::to_string(n) +
		                   " reads, 0 writes, 0 errors; closed by "
		                   "the client"))
		        << srv.ebuf;
		EXPECT_EQ(status(down().status), "exited with 0");
	}
}

// SIGTERM and SIGINT end the server with status 0, the connection's line first; a request
// waiting for the machine, which another program holds, is abandoned, nothing written.
TEST_F(serve, EndsOnASignal)
{
	for (int sig : {SIGTERM, SIGINT}) {
		std::string name = sig == SIGTERM ? "SIGTERM" : "SIGINT";
		SCOPED_TRACE(name);
		save(img, start());
		ASSERT_NO_FATAL_FAILURE(up());
		int fd = dial(port);
		ASSERT_EQ(hex(ask(fd, pkt({2, 0, 2, 0}))), hex(pkt({3, 3, 0, 0, 8, 4})));
		int held = hold(img.c_str());
		ASSERT_TRUE(sendall(fd, pkt({1, 0, 2, 0, 1, 0, 0, 0, 0})));
		EXPECT_EQ(getpkt(fd, 300), "") << "answered while another program held the machine";
		ptyresult r = down(sig);
		close(held);
		EXPECT_EQ(status(r.status), "exited with 0");
		EXPECT_NE(r.err.find(": 1 read, 0 writes, 0 errors; the server ended by " + name +
		                     "\ncon6-serve: ended by " + name + "\n"),
		          std::string::npos)
		        << r.err;
		EXPECT_TRUE(closes(fd, 1000));
		close(fd);
		EXPECT_EQ(imgdiff(start(), load(img)), "");
	}
}

// A request that waits for the machine is answered once the other program lets it go.
TEST_F(serve, WaitsForTheMachine)
{
	save(img, start());
	ASSERT_NO_FATAL_FAILURE(up());
	int fd = dial(port);
	int held = hold(img.c_str());
	ASSERT_TRUE(sendall(fd, pkt({1, 0, 2, 0, 1, 0, 0, 0, 0})));
	EXPECT_EQ(getpkt(fd, 300), "");
	close(held);
	EXPECT_EQ(hex(getpkt(fd, 1000)), hex(ACK));
	close(fd);
	EXPECT_EQ(status(down().status), "exited with 0");
	EXPECT_EQ(load(img)[01000], 1u);
}

// Mistakes on the command line: one line, status 1, nothing listening.
TEST_F(serve, Arguments)
{
	save(img, start());
	ASSERT_NO_FATAL_FAILURE(up()); // a port in use
	std::string p = std::to_string(port);
	const std::string bad = ": not [ADDR:]PORT, with ADDR a numeric address ([::1] for IPv6)\n";
	struct {
		std::vector<std::string> args;
		std::string err;
	} rows[] = {
	        {{}, "usage: con6-serve [--listen [ADDR:]PORT] [--read-only] IMAGE\n"},
	        {{img, img}, "usage: con6-serve [--listen [ADDR:]PORT] [--read-only] IMAGE\n"},
	        {{"-x", img}, "ERROR: -x: no such option (con6-serve --help lists them)\n"},
	        {{img, "--listen"}, "ERROR: --listen: needs a value: [ADDR:]PORT\n"},
	        {{"--listen", "65536", img}, "ERROR: 65536" + bad},
	        {{"--listen", "1.2.3:80", img}, "ERROR: 1.2.3:80" + bad},
	        {{"--listen", "[::1]", img}, "ERROR: [::1]" + bad},
	        {{"--listen", "host.example:80", img}, "ERROR: host.example:80" + bad},
	        {{"--listen", ":80", img}, "ERROR: :80" + bad},
	        {{"--listen", p, img}, "ERROR: 127.0.0.1:" + p + ": Address already in use\n"},
	        {{"--read-only", at("none.img")},
	         "ERROR: " + at("none.img") +
	                 ": No such file or directory; con6-sim makes a new image\n"},
	};
	for (const auto &r : rows) {
		ptyopts o;
		o.argv = {CON6_SERVE};
		o.argv.insert(o.argv.end(), r.args.begin(), r.args.end());
		o.in = stdin_kind::null;
		ptyresult res = ptyrun(o, {});
		EXPECT_EQ(res.err, r.err);
		EXPECT_EQ(res.out, "");
		EXPECT_EQ(status(res.status), "exited with 1");
	}
	EXPECT_EQ(status(down().status), "exited with 0");
	EXPECT_EQ(access(at("none.img").c_str(), F_OK), -1);
}

// What SimH's KA10 asked of SimH's PDP-6 SLAVE, and SLAVE's answers, recorded by tools/linkrec:
// con6-serve, on an image holding the PDP-6's core then, gives the same bytes to each request.
TEST_F(serve, AnswersAsSlaveDid)
{
	image m(IMG_N);
	for (auto [a, w] : deps(DATA + "/core.p6"))
		m[a] = w;
	save(img, m);
	ASSERT_NO_FATAL_FAILURE(up());
	std::ifstream f(DATA + "/ka10-slave.txt");
	ASSERT_TRUE(f.good());
	int fd = -1, n = 0;
	std::string want;
	for (std::string l; std::getline(f, l);) {
		if (l == "connect") {
			if (fd >= 0)
				close(fd);
			fd = dial(port);
			ASSERT_GE(fd, 0);
			continue;
		}
		if (l.size() < 2 || (l[0] != '>' && l[0] != '<'))
			continue;
		std::string b;
		for (size_t i = 2; i + 1 < l.size(); i += 3)
			b += char(std::stoi(l.substr(i, 2), nullptr, 16));
		if (l[0] == '>') {
			ASSERT_TRUE(sendall(fd, b));
			n++;
		} else {
			EXPECT_EQ(hex(getpkt(fd, 1000)), hex(b)) << "request " << n;
		}
	}
	close(fd);
	EXPECT_EQ(n, 24);
	EXPECT_EQ(status(down().status), "exited with 0");
}

// SimH's KA10 running copy.ka through its AUXCPU against con6-serve, as it ran against SLAVE:
// PDP-6 words into KA10 core, KA10 words into the image, and back; under --read-only the image
// is unchanged and the KA10 says its writes failed.
TEST_F(serve, Ka10CopiesBothWays)
{
	if (access(KA10.c_str(), X_OK) != 0)
		GTEST_SKIP() << "SimH's KA10 is not at " << KA10
		             << " (CON6_SHARED names where SimH's binaries are)";
	auto p6 = deps(DATA + "/core.p6"), ka = deps(DATA + "/copy.ka");
	for (bool ro : {false, true}) {
		SCOPED_TRACE(ro ? "--read-only" : "read-write");
		image m(IMG_N);
		for (auto [a, w] : p6)
			m[a] = w;
		save(img, m);
		ASSERT_NO_FATAL_FAILURE(up(ro ? std::vector<std::string>{"--read-only"}
		                              : std::vector<std::string>{}));
		std::ofstream(at("ka.sim"))
		        << "set cpu its\nset auxcpu enabled\nattach auxcpu connect=127.0.0.1:"
		        << port << "\nset ten11 enabled\nattach ten11 " << freeport() << "\ndo "
		        << DATA << "/copy.ka\ndep pc 1012\nstep 3000000\ndep pc 1000\ngo\n"
		        << "ex 2000-2007\nex 4000-4007\nexit\n";
		ptyopts o;
		o.argv = {KA10, at("ka.sim")};
		o.in = stdin_kind::null;
		o.cwd = dir;
		o.ms = 60000;
		ptyresult r = ptyrun(o, {});
		EXPECT_NE(r.out.find("HALT instruction, PC: 001011"), std::string::npos) << r.out;
		std::string want;
		char l[64];
		for (uint32_t a = 02000; a < 02010; a++) {
			snprintf(l, sizeof l, "%o:\t%012llo\n", a, (unsigned long long)p6[a]);
			want += l;
		}
		for (uint32_t a = 04000; a < 04010; a++) {
			snprintf(l, sizeof l, "%o:\t%012llo\n", a,
			         ro ? 0ull : (unsigned long long)ka[a - 01000]);
			want += l;
		}
		size_t at = r.out.find("2000:\t");
		ASSERT_NE(at, std::string::npos) << r.out;
		EXPECT_EQ(r.out.substr(at, want.size()), want);
		if (ro) {
			for (uint32_t a = 03000; a < 03010; a++) {
				snprintf(l, sizeof l, "AUXCPU: Write error %06o", a);
				EXPECT_NE((r.out + r.err).find(l), std::string::npos)
				        << r.out << r.err;
			}
		}
		ptyresult s = down();
		EXPECT_EQ(status(s.status), "exited with 0");
		EXPECT_NE(s.err.find(ro ? ": 16 reads, 0 writes, 8 errors;"
		                        : ": 16 reads, 8 writes, 0 errors;"),
		          std::string::npos)
		        << s.err;
		image want6 = m;
		for (uint32_t a = 03000; a < 03010 && !ro; a++)
			want6[a] = ka[a];
		EXPECT_EQ(imgdiff(want6, load(img)), "");
	}
}
