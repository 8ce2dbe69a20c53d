// The programs across a link (--link HOST:PORT): against a far end of the test's own that holds
// its answers back, answers ERR or goes away part-way, and against SimH's PDP-6 running a program.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "pdp6/word.h"
#include "tests/lib/fixture.h"
#include "tests/lib/net.h"
#include "tests/lib/pty.h"

using namespace std::string_literals;

namespace
{

// A program run to its end; SimH's SLAVE, on a busy machine, may take many seconds to take a link.
ran longrun(const std::vector<std::string> &argv) { return runprog(argv, false, 0, 90000); }

bool readall(int fd, uint8_t *p, size_t n)
{
	while (n) {
		ssize_t k = read(fd, p, n);
		if (k <= 0)
			return false;
		p += k;
		n -= size_t(k);
	}
	return true;
}

// A far end of the test's own, on a thread: the packets framed by hand as SimH's SLAVE frames
// them (a 2-byte big-endian length, the kind, little-endian address and word), so the client is
// checked against the bytes and not against its own codec.
struct farend {
	std::map<uint32_t, word> core;  // the words it has; every other address answers ERR
	size_t ahead = 0;               // requests read before the first answer is sent
	long answers = -1;              // answers before it closes the link (-1: never)
	size_t most = 0;                // the most requests seen unanswered at once
	std::map<uint32_t, word> wrote; // the words DATO gave it
	std::vector<uint32_t> asked;    // the addresses of the requests, in order
	int lfd = -1, port = 0;
	std::thread t;

	void start()
	{
		lfd = socket(AF_INET, SOCK_STREAM, 0);
		sockaddr_in a = {};
		a.sin_family = AF_INET;
		a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
		socklen_t n = sizeof a;
		ASSERT_EQ(bind(lfd, (sockaddr *)&a, sizeof a), 0);
		getsockname(lfd, (sockaddr *)&a, &n);
		port = ntohs(a.sin_port);
		ASSERT_EQ(listen(lfd, 1), 0);
		t = std::thread([this] { serve(); });
	}
	std::string at() const { return "127.0.0.1:" + std::to_string(port); }
	void serve()
	{
		int fd = accept(lfd, nullptr, nullptr);
		if (fd < 0)
			return;
		std::vector<std::vector<uint8_t>> pend; // requests read, not yet answered
		for (long given = 0; answers < 0 || given < answers;) {
			uint8_t h[2], b[16];
			bool more = true;
			// Read while the hold-back wants more, or while requests come without
			// waiting.
			while (more && (pend.size() < ahead || pend.empty())) {
				if (!readall(fd, h, 2) || (h[0] << 8 | h[1]) > 9 ||
				    !readall(fd, b, size_t(h[0] << 8 | h[1]))) {
					more = false;
					break;
				}
				pend.emplace_back(b, b + (h[0] << 8 | h[1]));
				most = std::max(most, pend.size());
			}
			if (pend.empty())
				break;
			ahead = 0; // held back once, then each answered as it comes
			for (auto &r : pend) {
				uint32_t ad = r[1] | r[2] << 8 | r[3] << 16;
				asked.push_back(ad);
				std::vector<uint8_t> ans;
				if (r[0] == 2 && core.count(ad)) {
					word w = core[ad];
					ans = {0, 6, 3};
					for (int i = 0; i < 5; i++)
						ans.push_back(uint8_t(w >> 8 * i));
				} else if (r[0] == 1 && core.count(ad)) {
					word w = 0;
					for (int i = 4; i >= 0; i--)
						w = w << 8 | r[4 + i];
					wrote[ad] = core[ad] = w;
					ans = {0, 1, 3};
				} else {
					ans = {0, 1, 4};
				}
				if ((answers >= 0 && given >= answers) ||
				    write(fd, ans.data(), ans.size()) != ssize_t(ans.size()))
					break;
				given++;
			}
			pend.clear();
			if (!more)
				break;
		}
		// Closed with requests unread, the socket would be reset, and the answers already
		// sent could be lost on their way: the far end's end first, then what is still
		// coming.
		shutdown(fd, SHUT_WR);
		for (uint8_t b[256]; read(fd, b, sizeof b) > 0;)
			;
		close(fd);
	}
	void stop()
	{
		shutdown(lfd, SHUT_RDWR);
		close(lfd);
		if (t.joinable())
			t.join();
	}
};

class link : public indir
{
      protected:
	farend far;
	void TearDown() override
	{
		far.stop();
		indir::TearDown();
	}
};

std::string bytes(const std::string &path)
{
	std::ifstream f(path, std::ios::binary);
	std::stringstream s;
	s << f.rdbuf();
	return s.str();
}

// The words of an image, all 0 but those given: what a dump from it writes is the reference.
void imageof(const std::string &path, const std::map<uint32_t, word> &core)
{
	image m(IMG_N);
	for (auto [a, w] : core)
		m[a] = w;
	save(path, m);
}

} // namespace

// A dump across the link writes what the same dump from an image with those words writes, in
// every format and as --diff; ERR reads as 0; and the words are asked for many at once: the far end
// reads 64 requests before it answers one, which a client waiting for each answer would never send.
TEST_F(link, DumpAsFromAnImageWithRequestsInFlight)
{
	for (uint32_t a = 02000; a < 02144; a++)
		if (a % 7)
			far.core[a] = (word(a) * 0135713) & WORD_M; // 2000, 2007, ... answer ERR
	far.core[02001] = WORD_M;
	far.ahead = 64;
	ASSERT_NO_FATAL_FAILURE(far.start());
	imageof(at("core.img"), far.core);
	for (auto &fmt : {"text", "sav", "rim", "sblk", "simh"}) {
		ran l = longrun({CON6_DUMP, "--link", far.at(), "-f", fmt, "2000", "2143", "far"});
		ran i = longrun({CON6_DUMP, "core.img", "-f", fmt, "2000", "2143", "img"});
		EXPECT_EQ(l.code, 0) << l.err;
		EXPECT_EQ(l.err, "");
		EXPECT_EQ(bytes(at("far")), bytes(at("img"))) << fmt;
		EXPECT_EQ(l.out.substr(l.out.find(':')), i.out.substr(i.out.find(':')));
		far.stop();
		far.ahead = 64;
		ASSERT_NO_FATAL_FAILURE(far.start());
	}
	// And --diff: core against an older file, as from the image.
	std::ofstream(at("old.txt")) << "2001/ 0\n2002/ 5\n";
	ran l = longrun({CON6_DUMP, "--link", far.at(), "--diff", "old.txt", "2000", "2143"});
	ran i = longrun({CON6_DUMP, "core.img", "--diff", "old.txt", "2000", "2143"});
	EXPECT_EQ(l.code, 1) << l.err;
	EXPECT_EQ(l.out, i.out);
	EXPECT_EQ(l.err, "");
	EXPECT_GE(far.most, 64u);
}

// The console's map across the link: the LED register is never asked for (it reads as 0), the
// switches are, and a word the far end answers ERR for reads as 0; deposits alike.
TEST_F(link, TheMapAcrossTheLink)
{
	far.core = {{01000, 0201040000003}, {01000000, 0}, {01000001, 01234567}};
	ASSERT_NO_FATAL_FAILURE(far.start());
	ptyopts o;
	o.argv = {CON6_SIM, "--link", far.at()};
	ptyresult r =
	        ptyrun(o, {"1000000[", "7\r", "1000001[", "5\r", "1000[", "2000[", "\032"}, 300);
	EXPECT_EQ(r.out, "1000000[   0   7\r\n\r1000001[   1234567   5\r\n\r1000[   201040000003   "
	                 "2000[   0   \r\n")
	        << show(r.out);
	far.stop();
	// The LED's deposit is a write of 7 at 1000000; the switches' takes none.
	EXPECT_EQ(far.asked, (std::vector<uint32_t>{01000000, 01000001, 01000, 02000}));
	EXPECT_EQ(far.wrote, (std::map<uint32_t, word>{{01000000, 7}}));
}

// A link that goes away part-way: the dump writes nothing and says how far it came; the load
// says how many words were written and the last, and those are the words the far end has.
TEST_F(link, LostPartWaySaysHowFar)
{
	for (uint32_t a = 03000; a < 03024; a++)
		far.core[a] = 0;
	far.answers = 10;
	ASSERT_NO_FATAL_FAILURE(far.start());
	ran d = longrun({CON6_DUMP, "--link", far.at(), "-a", "3000", "3023", "out.txt"});
	EXPECT_EQ(d.code, 1);
	EXPECT_EQ(d.err, "ERROR: " + far.at() +
	                         ": the link is lost: the far end closed it; 10 of 20 words were "
	                         "read, the last at 3011, and nothing written\n");
	EXPECT_FALSE(std::filesystem::exists(at("out.txt")));
	far.stop();

	std::ofstream(at("prog.txt"))
	        << "3000/ 1\n3001/ 2\n3002/ 3\n3003/ 4\n3004/ 5\n3005/ 6\n"
	           "3006/ 7\n3007/ 10\n3010/ 11\n3011/ 12\n3012/ 13\n3013/ 14\n";
	far.answers = 5;
	ASSERT_NO_FATAL_FAILURE(far.start());
	ran l = longrun({CON6_LOAD, "--link", far.at(), "prog.txt"});
	EXPECT_EQ(l.code, 1);
	EXPECT_EQ(l.out, "");
	EXPECT_EQ(l.err, "ERROR: " + far.at() +
	                         ": the link is lost: the far end closed it; 5 of 12 words were "
	                         "written for certain, the last at 3004\n");
	far.stop();
	EXPECT_EQ(far.wrote, (std::map<uint32_t, word>{
	                             {03000, 1}, {03001, 2}, {03002, 3}, {03003, 4}, {03004, 5}}));
}

// A link that cannot be made: one line naming HOST:PORT and why, exit 1, from every program.
TEST_F(link, CannotBeMade)
{
	std::string none = "127.0.0.1:" + std::to_string(freeport());
	std::vector<std::string> progs[] = {
	        {CON6_DUMP, "--link", "", "0", "1", "-"},
	        {CON6_LOAD, "--link", "", "prog.txt"},
	        {CON6_WATCHER, "--link", "", "--once", "1000"},
	        {CON6_SIM, "--link", ""},
	};
	std::ofstream(at("prog.txt")) << "1000/ 1\n";
	struct {
		std::string at, err;
	} cases[] = {
	        {none, none + ": Connection refused"},
	        {"localhost", "localhost: not HOST:PORT"},
	        {"127.0.0.1:", "127.0.0.1:: not HOST:PORT"},
	        {"127.0.0.1:nosuchservice", "127.0.0.1:nosuchservice: Servname not supported for "
	                                    "ai_socktype"},
	};
	for (auto &c : cases)
		for (auto argv : progs) {
			argv[2] = c.at;
			ran r = longrun(argv);
			EXPECT_EQ(r.code, 1) << argv[0] << " " << c.at;
			EXPECT_EQ(r.err, "ERROR: " + c.err + "\n") << argv[0];
			EXPECT_EQ(r.out, "") << argv[0];
		}
}

// The console on a link that goes away: the word read is typed; after, every examine and deposit
// is answered with the line that says so, on a line of its own, no word typed; Ctrl-Z leaves.
TEST_F(link, ConsoleSaysTheLinkIsLost)
{
	far.core[02000] = 0201040000003;
	far.answers = 1;
	ASSERT_NO_FATAL_FAILURE(far.start());
	ptyopts o;
	o.argv = {CON6_SIM, "--link", far.at()};
	ptyresult r = ptyrun(o, {"2000/", "5\r", "2001/", "\n", "\032"}, 300);
	// The console's line break is CR LF CR (a carriage return after each line feed).
	std::string nl = "\r\n\r",
	            lost = far.at() + ": the link is lost: the far end closed it (Ctrl-Z leaves)" +
	                   nl;
	EXPECT_EQ(r.out, "2000/   MOVEI 1,3   5" + nl + lost + "2001/" + nl + lost + nl + "2002/" +
	                         nl + lost + "\r\n")
	        << show(r.out);
	EXPECT_TRUE(WIFEXITED(r.status) && WEXITSTATUS(r.status) == 0) << status(r.status);
	EXPECT_TRUE(sametty(r.before, r.after));
}

// SimH's PDP-6, running a program that counts in one word, serving its core (SLAVE), on a
// terminal of its own as a user runs it: Ctrl-E stops it at its prompt.
class simh : public indir
{
      protected:
	ptyproc sim;
	bool up = false;
	int port = 0;
	std::string far() const { return "127.0.0.1:" + std::to_string(port); }
	using indir::at;

	void SetUp() override
	{
		if (access(CON6_PDP6, X_OK) != 0)
			GTEST_SKIP() << "SimH's PDP-6 is not at " CON6_PDP6
			                " (CON6_SHARED names where it is): skipped";
		indir::SetUp();
		up = true;
		port = freeport();
		// AOS 1000 and JRST back at 100; words of every kind at 2000-2007.
		std::ofstream(at("p6.sim"))
		        << "set slave enabled\nattach slave " << port
		        << "\ndep 1000 0\ndep 2000 777777777777\ndep 2001 123456701234\n"
		           "dep 2003 400000000000\ndep 2004 1\ndep 2006 254000000100\n"
		           "dep 2007 000000777777\ndep 100 350000001000\ndep 101 254000000100\n"
		           "ex 2000-2007\ngo 100\n";
		ptyopts o;
		o.argv = {CON6_PDP6, "p6.sim"};
		o.ms = 90000;
		std::string why;
		ASSERT_TRUE(ptystart(sim, o, &why)) << why;
		ASSERT_TRUE(ptyexpect(sim, "2007:\t000000777777")) << show(sim.obuf);
		// SLAVE looks for a connection about once a second: one asked for a word waits for
		// it.
		ran r = longrun({CON6_DUMP, "--link", far(), "2000", "2000", "-"});
		ASSERT_EQ(r.code, 0) << r.err;
	}
	// Read until SimH's prompt comes after what it typed up to from.
	bool prompt(size_t from)
	{
		while (sim.obuf.find("sim> ", from) == std::string::npos)
			if (!ptyreadn(sim, sim.obuf.size() + 1))
				return false;
		return true;
	}
	// Stop the machine (Ctrl-E), examine the range at SimH's prompt, and let it run on: what ex
	// typed.
	std::string stopex(const char *range)
	{
		EXPECT_TRUE(ptytype(sim, "\005"));
		EXPECT_TRUE(prompt(sim.obuf.size())) << show(sim.obuf);
		size_t from = sim.obuf.size();
		EXPECT_TRUE(ptytype(sim, "ex "s + range + "\r"));
		EXPECT_TRUE(prompt(from)) << show(sim.obuf);
		std::string ex = sim.obuf.substr(from);
		ptytype(sim, "cont\r");            // and on it runs
		ex = ex.substr(ex.find('\n') + 1); // past the command's echo
		ex = ex.substr(0, ex.rfind("sim> "));
		ex.erase(std::remove(ex.begin(), ex.end(), '\r'), ex.end());
		return ex;
	}
	void TearDown() override
	{
		if (!up)
			return;
		if (!sim.done && sim.pid > 0)
			kill(sim.pid, SIGKILL);
		ptyfinish(sim);
		indir::TearDown();
	}
};

// The dump is SimH's own ex of the range, the watch sees the count rise, a loaded file is in
// SimH's core when it stops; then SimH killed under a load leaves the load to say how far it
// came. One SimH for all: SLAVE, just started, can take many seconds to take its first link.
TEST_F(simh, DumpWatchLoadAndKilled)
{
	// What SimH typed for ex 2000-2007 before it ran, as octal text.
	std::string said = sim.obuf;
	said.erase(std::remove(said.begin(), said.end(), '\r'), said.end());
	std::string ex =
	        said.substr(said.find("2000:"), said.find("2007:") + 19 - said.find("2000:"));
	ran d = longrun(
	        {CON6_DUMP, "--link", far(), "-a", "-f", "simh", "2000", "2007", "dump.simh"});
	ASSERT_EQ(d.code, 0) << d.err;
	std::ifstream f(at("dump.simh"));
	std::string line, deps;
	while (std::getline(f, line))
		if (line.rfind("d ", 0) == 0) // "d 2000 777777777777"
			deps += line.substr(2, line.find(' ', 2) - 2) + ":\t" +
			        line.substr(line.find(' ', 2) + 1) + "\n";
	EXPECT_EQ(deps, ex);

	ran w = longrun({CON6_WATCHER, "--link", far(), "--count", "4", "-r", "4", "1000:n"});
	ASSERT_EQ(w.code, 0) << w.err;
	std::regex num("1000/   ([0-7]+)");
	std::vector<unsigned long long> seen;
	for (std::sregex_iterator i(w.out.begin(), w.out.end(), num), e; i != e; ++i)
		seen.push_back(std::stoull((*i)[1], nullptr, 8));
	ASSERT_EQ(seen.size(), 4u) << w.out;
	for (size_t i = 1; i < seen.size(); i++)
		EXPECT_GT(seen[i], seen[i - 1]) << w.out;

	std::ofstream(at("prog.txt")) << "3000/ 777777777777\n3001/ 1\n3002/ 201040000003\n"
	                                 "3003/ 400000000000\n";
	ran l = longrun({CON6_LOAD, "--link", far(), "prog.txt"});
	EXPECT_EQ(l.code, 0) << l.err;
	EXPECT_EQ(l.err, ""); // no progress where standard error is no terminal
	EXPECT_EQ(stopex("3000-3003"), "3000:\t777777777777\n3001:\t000000000001\n"
	                               "3002:\t201040000003\n3003:\t400000000000\n");

	// Killed under a load, SimH leaves it to say how far it came.
	std::ostringstream prog;
	for (int a = 04000; a < 04400; a++)
		prog << std::oct << a << "/ " << a << "\n";
	std::ofstream(at("big.txt")) << prog.str();
	ptyopts o;
	o.argv = {CON6_LOAD, "--link", far(), "big.txt"};
	o.in = stdin_kind::null;
	o.ms = 90000;
	ptyproc p;
	std::string why;
	ASSERT_TRUE(ptystart(p, o, &why)) << why;
	usleep(1500000); // SLAVE takes a word a clock tick: a few dozen are in
	kill(sim.pid, SIGKILL);
	ptyresult r = ptyfinish(p);
	EXPECT_TRUE(WIFEXITED(r.status) && WEXITSTATUS(r.status) == 1) << status(r.status);
	std::smatch m;
	// A busy machine may not have let SLAVE take the link yet: then none was written.
	std::string head = "ERROR: " + far() + ": the link is lost: the far end closed it; ";
	if (r.err != head + "none of 256 words was written for certain\n") {
		ASSERT_TRUE(
		        std::regex_match(r.err, m,
		                         std::regex(head + "([0-9]+) of 256 words were written for "
		                                           "certain, the last at ([0-7]+)\n")))
		        << r.err;
		int n = std::stoi(m[1]);
		EXPECT_LT(n, 256);
		EXPECT_EQ(std::stoi(m[2], nullptr, 8), 04000 + n - 1);
	}
}
