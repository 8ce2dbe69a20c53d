// Soak tests: a console killed at random points keeps every deposit it made, and a million random
// keys leave its memory flat and the terminal restored.
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/lib/clock.h"
#include "tests/lib/image.h"
#include "tests/lib/pty.h"
#include "tests/lib/rand.h"

constexpr int CTRL_Z = 032;

// A scratch directory with an image of zeros in it.
struct soak : testing::Test {
	std::string dir, img;
	void SetUp() override
	{
		char t[] = "/tmp/con6-soak.XXXXXX";
		ASSERT_TRUE(mkdtemp(t));
		dir = t;
		img = dir + "/soak.img";
		zero();
	}
	void TearDown() override
	{
		std::string rm = "rm -rf " + dir;
		EXPECT_EQ(system(rm.c_str()), 0);
	}
	void zero()
	{
		image w(IMG_N);
		FILE *f = fopen(img.c_str(), "wb");
		ASSERT_TRUE(f && fwrite(w.data(), 8, IMG_N, f) == IMG_N && fclose(f) == 0);
	}
	image words()
	{
		image w(IMG_N + 1);
		FILE *f = fopen(img.c_str(), "rb");
		size_t n = f ? fread(w.data(), 8, IMG_N + 1, f) : 0;
		if (f)
			fclose(f);
		EXPECT_EQ(n, IMG_N) << "the image changed size";
		w.resize(IMG_N);
		return w;
	}
	ptyopts opts() const
	{
		ptyopts o;
		o.argv = {CON6_SIM, img};
		o.ms = 60000; // a slow or busy machine still gets through 64K keys in a step
		return o;
	}
};

// A different seed for each run; a failure shows it.
static uint64_t fresh() { return uint64_t(std::random_device{}()) << 32 | std::random_device{}(); }

// The value the session deposits at 1000+i: never 0, a different one everywhere.
static uint64_t value(size_t i) { return 0700000000000 | (i + 1) * 01001; }

// The session opens 1000 and then deposits one value after another with Line feed. The line feed
// after a value deposits it before the console types the next address, so every address typed
// witnesses the deposit before it. One whole session gives its length; then the console is
// killed at random times within that length.
TEST_F(soak, killed_console_keeps_every_deposit)
{
	constexpr size_t N = 400;
	std::vector<std::string> keys = {"1000/"};
	for (size_t i = 0; i < N; i++)
		keys.push_back(oct(value(i)) + "\n");
	uint64_t seed = fresh(), r = seed;
	SCOPED_TRACE("seed " + std::to_string(seed));
	double whole = 0; // milliseconds
	for (int trial = 0; trial <= 25; trial++) {
		zero();
		double at = trial ? whole * double(rand64(r) % 1000) / 1000 : 1e12;
		SCOPED_TRACE("killed at " + std::to_string(at) + " ms");
		ptyproc p;
		std::string why;
		ASSERT_TRUE(ptystart(p, opts(), &why)) << why;
		ASSERT_TRUE(ptywaitraw(p));
		double t0 = now();
		for (size_t i = 0; i < keys.size() && now() < t0 + at; i++)
			ASSERT_TRUE(ptytype(p, keys[i]));
		if (!trial) {
			ASSERT_TRUE(ptyexpect(p, oct(01000 + N) + "/"));
			whole = now() - t0;
			ASSERT_TRUE(ptytype(p, "\032"));
		} else {
			while (now() < t0 + at)
				usleep(50); // the console is still at work on the keys in the
				            // terminal
			kill(p.pid, SIGKILL);
		}
		ptyresult res = ptyfinish(p);
		if (trial) {
			ASSERT_TRUE(WIFSIGNALED(res.status) && WTERMSIG(res.status) == SIGKILL)
			        << "status " << res.status;
		}

		// Every "/" after the first is an address typed after a deposit.
		size_t seen = 0;
		for (char c : res.out)
			seen += c == '/';
		ASSERT_LE(seen, N + 1);
		seen = seen ? seen - 1 : 0;
		if (!trial) {
			ASSERT_EQ(seen, N);
		}
		std::vector<uint64_t> w = words();
		for (size_t i = 0; i < seen; i++) {
			ASSERT_EQ(w[01000 + i], value(i)) << "deposit " << i << " lost";
		}
		// One more may have been made before its address was typed; none beyond it.
		if (seen < N && w[01000 + seen] != 0) {
			EXPECT_EQ(w[01000 + seen], value(seen));
		}
		for (size_t i = 0; i < IMG_N; i++) {
			if (i < 01000 || i > 01000 + seen) {
				ASSERT_EQ(w[i], 0u) << "word " << oct(i) << " changed";
			}
		}
	}
	// What was deposited is there for the next session.
	if (words()[01000]) {
		ptyresult res = ptyrun(opts(), {"1000[\032"});
		EXPECT_NE(res.out.find("   " + oct(value(0)) + "   "), std::string::npos)
		        << show(res.out);
	}
}

// A field of /proc/PID/status, in kB.
static long status(pid_t pid, const char *field)
{
	std::string path = "/proc/" + std::to_string(pid) + "/status";
	FILE *f = fopen(path.c_str(), "r");
	if (!f)
		return -1;
	char line[256];
	long v = -1;
	size_t n = strlen(field);
	while (fgets(line, sizeof line, f))
		if (strncmp(line, field, n) == 0 && line[n] == ':')
			v = atol(line + n + 1);
	fclose(f);
	return v;
}

struct mem {
	long size, rss, hwm, anon;
};

static mem measure(pid_t pid)
{
	return {status(pid, "VmSize"), status(pid, "VmRSS"), status(pid, "VmHWM"),
	        status(pid, "RssAnon")};
}

TEST_F(soak, million_random_keys)
{
	// Warm up first: touch every page of the image and every command, so that what is
	// measured afterwards is growth, not first use.
	std::string warm;
	for (size_t a = 0; a < IMG_N; a += 512)
		warm += oct(a) + "!";
	warm += "1000000/5\r1000001/\n^1/=_\"'&[]\\\t\r7 7=A/\177\025#\n";
	warm += "7777777=";
	ptyproc p;
	std::string why;
	ASSERT_TRUE(ptystart(p, opts(), &why)) << why;
	ASSERT_TRUE(ptywaitraw(p));
	ASSERT_TRUE(ptytype(p, warm));
	ASSERT_TRUE(ptyexpect(p, "=7777777   "));
	mem a = measure(p.pid);

	uint64_t seed = fresh(), r = seed;
	SCOPED_TRACE("seed " + std::to_string(seed));
	std::string keys(1 << 16, 0);
	for (int left = 1000000; left > 0; left -= int(keys.size())) {
		keys.resize(std::min<size_t>(keys.size(), size_t(left)));
		for (char &k : keys)
			do
				k = char(rand64(r));
			while (k == CTRL_Z);
		ASSERT_TRUE(ptytype(p, keys)) << "the console stopped taking keys";
	}
	// Kill whatever argument the keys left, then a mark to wait for.
	size_t from = p.obuf.size();
	ASSERT_TRUE(ptytype(p, std::string("\025") + "6666666="));
	while (p.obuf.find("=6666666   ", from) == std::string::npos)
		ASSERT_TRUE(ptyreadn(p, p.obuf.size() + 1)) << "the console fell silent";
	mem b = measure(p.pid);
	ASSERT_TRUE(ptytype(p, "\032"));
	ptyresult res = ptyfinish(p);

	printf("VmSize %ld -> %ld kB, VmRSS %ld -> %ld kB, VmHWM %ld -> %ld kB, RssAnon %ld -> %ld "
	       "kB\n",
	       a.size, b.size, a.rss, b.rss, a.hwm, b.hwm, a.anon, b.anon);
	EXPECT_EQ(b.size, a.size) << "the console mapped or allocated memory";
	EXPECT_LE(b.anon, a.anon + 4) << "the console's own memory grew";
	EXPECT_LE(b.hwm, a.hwm + 16) << "the console's peak grew";
	EXPECT_LE(b.rss, a.rss + 16);
	EXPECT_FALSE(res.hung);
	ASSERT_TRUE(WIFEXITED(res.status) && WEXITSTATUS(res.status) == 0)
	        << "status " << res.status << show(res.err);
	ASSERT_TRUE(res.after_ok);
	EXPECT_TRUE(sametty(res.before, res.after)) << ttydiff(res.before, res.after);
}
