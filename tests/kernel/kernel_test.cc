// The board's programs on Debian's own ARM kernel under qemu-system-arm, on its real /dev/mem.
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tests/lib/clock.h"
#include "tests/lib/image.h"
#include "tests/lib/pty.h"

static const std::string armdir = CON6_ARMDIR;
static const std::string guest = CON6_ARMDIR "/guest";  // the kernel and busybox (tools/guest)
static const std::string scripts = CON6_KERNEL_SCRIPTS; // init and the scenarios

// The board's programs put into the guest's /bin, from the board's build: each one added here is
// a command the scenarios can run.
static const char *const progs[] = {"con6", "con6-load", "con6-dump"};

// A machine QEMU emulates: how it is named, where its serial console is, its own device tree.
struct machine {
	const char *flags;   // qemu's -M and -serial
	const char *console; // the kernel's console=
	const char *dtb;     // a device tree from the guest's directory; "" for QEMU's own
	bool halts;          // whether power-off only halts it: qemu is ended at "@@done"
};

// QEMU's virt machine (a Cortex-A15) and a board with the board's Cortex-A9 processors, the
// i.MX6 Quad SABRE Lite. The A9 boards ignore accesses to nothing: the bus-error boots are virt's.
constexpr machine virt = {"-M virt,highmem=off -serial stdio", "ttyAMA0", "", false};
constexpr machine sabrelite = {"-M sabrelite -serial null -serial stdio", "ttymxc1",
                               "imx6q-sabrelite.dtb", true};

// One boot: the machine, its memory and kernel arguments, and the scenarios it runs in order.
struct boot {
	const char *name;
	const machine *m;
	const char *mem;       // qemu's -m
	const char *args;      // added to the kernel's command line
	const char *ram;       // the kernel's System RAM, as /proc/iomem shows it
	bool sram;             // the tree gains the on-chip RAM at 0xFFFF0000, held by its driver
	const char *scenarios; // s_NAME functions of scenarios.sh, comma-separated
};

// mem=1G keeps the registers' page out of the kernel's RAM, so it is plain memory; without it
// 3G of RAM covers it; with 1G nothing is there.
static const boot boots[] = {
        {"PagePlainMemory", &virt, "3G", "mem=1G", "40000000-7fffffff", false,
         "guard,session,load"},
        {"PageInRam", &virt, "3G", "", "40000000-fffffffe", false, "strict"},
        {"NothingAtThePage", &virt, "1G", "", "40000000-7fffffff", false, "buserr,loadbus"},
        // A Cyclone V's tree gives the on-chip RAM to the mmio-sram driver, beside the bridge.
        {"OnChipRamClaimed", &virt, "3G", "mem=1G", "40000000-7fffffff", true,
         "sram,session,load,dump"},
        {"CortexA9", &sabrelite, "3840M", "mem=1G", "10000000-4fffffff", false,
         "guard,session,load"},
        {"CortexA9InRam", &sabrelite, "3840M", "", "10000000-fffffffe", false, "strict"},
};

// The on-chip RAM's node as a Cyclone V's tree has it, added to the root of a virt machine's.
static const char SRAM[] = "/ {\n"
                           "\tsram@ffff0000 {\n"
                           "\t\tcompatible = \"mmio-sram\";\n"
                           "\t\treg = <0x0 0xffff0000 0x0 0x10000>;\n"
                           "\t\t#address-cells = <1>;\n"
                           "\t\t#size-cells = <1>;\n"
                           "\t\tranges = <0 0x0 0xffff0000 0x10000>;\n"
                           "\t};\n"
                           "};\n";

// What every qemu call needs to run on a bare install: no network (its ROM file comes only with a
// recommended package), no window, no monitor (nothing takes Ctrl-A from the serial line).
static const std::string BARE = " -display none -monitor none -no-reboot -nic none";

static std::string quote(const std::string &s) { return "'" + s + "'"; }

// Bytes from pairs of hex digits; "" if there are none or one is not hex.
static std::string unhex(const std::string &h)
{
	std::string b;
	for (size_t i = 0; i + 1 < h.size(); i += 2) {
		char d[3] = {h[i], h[i + 1], 0};
		char *end;
		long v = strtol(d, &end, 16);
		if (*end)
			return "";
		b += char(v);
	}
	return b;
}

// The serial log for a failure message: kernel lines and markers, carriage returns dropped.
static std::string clean(const std::string &s)
{
	std::string r;
	for (char c : s)
		if (c != '\r')
			r += c;
	return r;
}

static void PrintTo(const boot &b, std::ostream *os) { *os << b.name; }

class kernel : public ::testing::TestWithParam<boot>
{
      protected:
	std::string dir; // the initramfs's tree and the initramfs itself

	void SetUp() override
	{
		ASSERT_FALSE(which("qemu-system-arm").empty())
		        << "qemu-system-arm not found: install qemu-system-arm (make guest does)";
		ASSERT_FALSE(which("cpio").empty())
		        << "cpio not found: install cpio (make guest does)";
		ASSERT_FALSE(which("dtc").empty())
		        << "dtc not found: install device-tree-compiler (make guest does)";
		for (const char *f : {"/vmlinuz", "/busybox", "/imx6q-sabrelite.dtb"}) {
			ASSERT_EQ(access((guest + f).c_str(), R_OK), 0)
			        << guest << f << " is missing: run make guest";
		}
		for (const char *p : progs) {
			ASSERT_EQ(access((armdir + "/" + p).c_str(), X_OK), 0)
			        << armdir << "/" << p << " is missing: run make board";
		}
		char t[] = "/tmp/con6-kernel-XXXXXX";
		ASSERT_NE(mkdtemp(t), nullptr) << strerror(errno);
		dir = t;
	}

	void TearDown() override
	{
		if (!dir.empty()) {
			ASSERT_EQ(system(("rm -rf " + quote(dir)).c_str()), 0);
		}
	}

	// The initramfs: busybox, the board's programs, init and the scenarios, all owned by root.
	std::string initramfs()
	{
		std::string root = dir + "/root", cmd = "set -e; mkdir -p";
		for (const char *d : {"/bin", "/dev", "/proc", "/sys", "/tmp"})
			cmd += " " + quote(root + d);
		cmd += "; cp " + quote(guest + "/busybox") + " " + quote(root + "/bin/busybox");
		for (const char *p : progs)
			cmd += "; cp " + quote(armdir + "/" + p) + " " + quote(root + "/bin/" + p);
		cmd += "; cp " + quote(scripts + "/init") + " " + quote(scripts + "/scenarios.sh") +
		       " " + quote(root) + "; chmod 755 " + quote(root + "/init");
		cmd += "; cd " + quote(root) +
		       "; find . | cpio -o -H newc -R 0:0 --quiet >../initrd";
		EXPECT_EQ(system(cmd.c_str()), 0) << cmd;
		return dir + "/initrd";
	}

	// The machine's own tree, as QEMU makes it for these flags, with the on-chip RAM added.
	// What qemu and dtc say goes into the test's output when they fail.
	std::string sramtree(const std::string &flags, const char *mem)
	{
		std::string dtb = dir + "/virt.dtb", dts = dir + "/sram.dts",
		            log = dir + "/dtb.log";
		std::string cmd = quote(which("qemu-system-arm")) + " " + flags + " -m " + mem +
		                  " -machine dumpdtb=" + quote(dtb) + " </dev/null >" + quote(log) +
		                  " 2>&1";
		cmd += " && dtc -q -I dtb -O dts -o " + quote(dts) + " " + quote(dtb) + " 2>>" +
		       quote(log);
		EXPECT_EQ(system(cmd.c_str()), 0) << cmd << "\n" << file(log);
		FILE *f = fopen(dts.c_str(), "a");
		EXPECT_NE(f, nullptr) << dts;
		if (f) {
			fputs(SRAM, f);
			fclose(f);
		}
		cmd = "dtc -q -I dts -O dtb -o " + quote(dir + "/sram.dtb") + " " + quote(dts);
		EXPECT_EQ(system(cmd.c_str()), 0) << cmd;
		return dir + "/sram.dtb";
	}
};

// Boots the guest, types the keys it asks for on its serial line, and collects what the
// scenarios report.
TEST_P(kernel, Boot)
{
	const boot &b = GetParam();
	std::string initrd = initramfs();
	std::string append = std::string("console=") + b.m->console +
	                     " quiet cryptomgr.notests panic=-1 " + b.args + " con6.ram=" + b.ram +
	                     " con6.run=" + b.scenarios;
	// The serial line is our pipes.
	std::string flags = b.m->flags + BARE + " ";
	std::vector<std::string> argv = {which("qemu-system-arm")};
	for (size_t i = 0, j; (j = flags.find(' ', i)) != std::string::npos; i = j + 1)
		argv.push_back(flags.substr(i, j - i));
	argv.insert(argv.end(), {"-m", b.mem, "-kernel", guest + "/vmlinuz", "-initrd", initrd,
	                         "-append", append});
	if (b.sram)
		argv.insert(argv.end(), {"-dtb", sramtree(b.m->flags + BARE, b.mem)});
	else if (*b.m->dtb)
		argv.insert(argv.end(), {"-dtb", guest + "/" + b.m->dtb});
	int in[2], out[2];
	ASSERT_EQ(pipe2(in, O_CLOEXEC), 0);
	ASSERT_EQ(pipe2(out, O_CLOEXEC), 0);
	long long start = now();
	pid_t pid = fork();
	ASSERT_GE(pid, 0) << strerror(errno);
	if (pid == 0) {
		dup2(in[0], 0);
		dup2(out[1], 1);
		dup2(out[1], 2);
		std::vector<char *> a;
		for (std::string &s : argv)
			a.push_back(s.data());
		a.push_back(nullptr);
		execv(a[0], a.data());
		_exit(127);
	}
	close(in[0]);
	close(out[1]);
	signal(SIGPIPE, SIG_IGN);

	// Until qemu ends, at power-off or a panic: the log, and keys typed as they are asked for.
	const long long limit = 120000;
	std::string log;
	size_t asked = 0; // the log before this has been searched for requests
	bool hung = false;
	long long done = 0; // when a machine that only halts said "@@done"
	for (;;) {
		long long left = start + limit - now();
		if (done && now() - done > 1000) { // its last lines are out
			kill(pid, SIGKILL);
			break;
		}
		if (left <= 0) {
			hung = true;
			kill(pid, SIGKILL);
			break;
		}
		if (done)
			left = 200;
		struct pollfd f = {out[0], POLLIN, 0};
		if (poll(&f, 1, int(left)) <= 0)
			continue;
		char buf[4096];
		ssize_t n = read(out[0], buf, sizeof buf);
		if (n < 0 && errno == EINTR)
			continue;
		if (n <= 0)
			break;
		log.append(buf, size_t(n));
		if (b.m->halts && !done && log.find("@@done") != std::string::npos)
			done = now();
		for (size_t k; (k = log.find("@@keys ", asked)) != std::string::npos;) {
			size_t e = log.find("@@", k + 7);
			if (e == std::string::npos)
				break;
			std::string keys = unhex(log.substr(k + 7, e - k - 7));
			EXPECT_FALSE(keys.empty())
			        << "a request for no keys: " << log.substr(k, e - k);
			EXPECT_EQ(write(in[1], keys.data(), keys.size()), ssize_t(keys.size()));
			asked = e + 2;
		}
	}
	close(in[1]);
	close(out[0]);
	int st;
	waitpid(pid, &st, 0);
	double secs = (now() - start) / 1000.0;
	printf("boot %s: %.1f s\n", b.name, secs);
	RecordProperty("seconds", std::to_string(secs));

	log = clean(log);
	std::string wrong; // one line for each thing gone wrong
	if (hung)
		wrong += "no power-off within " + std::to_string(limit / 1000) + " s\n";
	else if (!done && (!WIFEXITED(st) || WEXITSTATUS(st) != 0))
		wrong += "qemu: wait status " + std::to_string(st) + "\n";
	if (log.find("@@done") == std::string::npos)
		wrong += "the guest did not finish\n";
	std::string list = std::string(b.scenarios) + ",";
	for (size_t i = 0, j; (j = list.find(',', i)) != std::string::npos; i = j + 1) {
		std::string s = list.substr(i, j - i);
		if (log.find("@@ok " + s + "\n") == std::string::npos)
			wrong += "scenario " + s + " did not pass\n";
	}
	EXPECT_EQ(wrong, "") << "the guest's serial console:\n" << log;
	if (getenv("CON6_GUESTLOG")) // to see what a scenario saw when it passes
		printf("%s", log.c_str());
}

INSTANTIATE_TEST_SUITE_P(, kernel, ::testing::ValuesIn(boots),
                         [](const ::testing::TestParamInfo<boot> &i) { return i.param.name; });
