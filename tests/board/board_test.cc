// The board's con6 under qemu-arm sealed in a root of the test's own, its "/dev/mem" a file,
// directory or FIFO that the test made.
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "tests/lib/image.h"
#include "tests/lib/net.h"
#include "tests/lib/pty.h"

// The bridge's registers as byte offsets in physical memory, which is what the file stands for.
constexpr off_t MEMIF = 0xFF210000; // address; right half at +4, left half at +8
constexpr off_t LED = 0xFF210040;
constexpr off_t SW = 0xFF210080;
constexpr off_t PHYS = 1LL << 32; // the sparse file covers all 4 GiB

using namespace std::string_literals;

static const std::string armdir = CON6_ARMDIR;

// Where the kernel names the machine, and what a DE10-Nano's says.
static const std::string DT = "/proc/device-tree/compatible";
static const std::string DE10 =
        std::string("terasic,de10-nano\0altr,socfpga-cyclone5\0altr,socfpga\0", 54);

// The statically linked emulator on PATH, or "" when it is not installed.
static std::string qemu() { return which("qemu-arm-static"); }

// The emulator, copied into ROOT, started with ROOT as its "/" and WD in it as its working
// directory: every path the program or the emulator names resolves inside ROOT (qemu-arm -L ROOT
// alone sends stat and rename to the host's files). Its CPU is the board's Cortex-A9, which lacks
// what a wrong compiler flag could bring in (integer divide, VFPv4, ARMv8).
static std::vector<std::string> a9(const std::string &root, const std::string &wd = "/")
{
	std::vector<std::string> v = {which("unshare")};
	if (getuid() != 0) // changing the root takes root, or a user namespace of its own
		v.push_back("--map-root-user");
	v.insert(v.end(), {"--root=" + root, "--wd=" + wd, "/qemu-arm", "-cpu", "cortex-a9"});
	return v;
}

// The names in directory d, sorted, each followed by a blank ("" if it cannot be read).
static std::string ls(const std::string &d)
{
	std::vector<std::string> v;
	if (DIR *p = opendir(d.c_str())) {
		while (struct dirent *e = readdir(p))
			if (strcmp(e->d_name, ".") && strcmp(e->d_name, ".."))
				v.push_back(e->d_name);
		closedir(p);
	}
	std::sort(v.begin(), v.end());
	std::string s;
	for (auto &e : v)
		s += e + " ";
	return s;
}

// Copies file from to to, with mode; false if it cannot.
static bool cpfile(const std::string &from, const std::string &to, mode_t mode)
{
	int in = open(from.c_str(), O_RDONLY | O_CLOEXEC);
	int out = open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
	char b[65536];
	ssize_t n = 0;
	while (in >= 0 && out >= 0 && (n = read(in, b, sizeof b)) > 0)
		if (write(out, b, size_t(n)) != n)
			n = -1;
	bool ok = in >= 0 && out >= 0 && n == 0;
	close(in);
	close(out);
	return ok;
}

// Whether ROOT/dev/mem is there and is not the host's memory. The sealed emulator cannot reach
// the host's /dev/mem, but a test that expects a file must not meet a device either.
static bool memthere(const std::string &root, std::string *why)
{
	std::string m = root + "/dev/mem";
	struct stat st, host;
	if (stat(m.c_str(), &st) < 0) {
		*why = m + ": " + strerror(errno);
		return false;
	}
	bool same = stat("/dev/mem", &host) == 0 && st.st_dev == host.st_dev &&
	            st.st_ino == host.st_ino;
	if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode) || same) {
		*why = m + " is a device";
		return false;
	}
	return true;
}

// The board's program prog, copied into ROOT/bin on first use: its name there, or "".
static std::string bin(const std::string &root, const std::string &prog)
{
	std::string f = root + "/bin/" + prog;
	if (access(f.c_str(), X_OK) < 0 && !cpfile(armdir + "/" + prog, f, 0755))
		return "";
	return "/bin/" + prog;
}

// Runs the board's program prog sealed in ROOT.
static ptyresult emulate(const std::string &root, const std::string &prog,
                         const std::vector<std::string> &keys, stdin_kind in,
                         const std::vector<std::string> &opts = {},
                         const std::vector<std::string> &args = {}, const std::string &wd = "/")
{
	ptyopts o;
	o.argv = a9(root, wd);
	o.argv.insert(o.argv.end(), opts.begin(), opts.end());
	o.argv.push_back(bin(root, prog));
	if (o.argv.back().empty()) {
		ptyresult r;
		r.why = "cannot copy " + prog + " into " + root;
		return r;
	}
	o.argv.insert(o.argv.end(), args.begin(), args.end());
	o.in = in;
	o.ms = 20000; // the emulator is slow to start on a loaded machine
	return ptyrun(o, keys);
}

// What the probe says "/dev/mem" (or path) is under ROOT: device, inode and, for "/dev/mem" a
// file, the registers.
static std::string probe(const std::string &root, const std::string &path = "")
{
	std::vector<std::string> args;
	if (!path.empty())
		args.push_back(path);
	ptyresult r = emulate(root, "memprobe", {}, stdin_kind::null, {}, args);
	return r.status == 0 ? r.out : "probe failed: " + r.err + r.why;
}

static std::string inode(const std::string &f)
{
	struct stat st;
	if (stat(f.c_str(), &st) < 0)
		return "missing";
	return std::to_string(st.st_dev) + " " + std::to_string(st.st_ino);
}

// Whether what the probe saw is the inode of file f.
static bool sameinode(const std::string &seen, const std::string &f)
{
	unsigned long long d, i;
	struct stat st;
	return sscanf(seen.c_str(), "%llu %llu", &d, &i) == 2 && stat(f.c_str(), &st) == 0 &&
	       d == st.st_dev && i == st.st_ino;
}

// A ROOT of our own, the emulator in it, with ROOT/dev ready for whatever the case puts at
// ROOT/dev/mem, an empty ROOT/tmp, and a board's device tree unless the case puts another.
class board : public ::testing::Test
{
      protected:
	std::string root, mem, dt;

	void SetUp() override
	{
		ASSERT_FALSE(qemu().empty())
		        << "qemu-arm-static not found: install qemu-user-static";
		ASSERT_FALSE(which("unshare").empty()) << "unshare not found: install util-linux";
		for (const char *p : {"/con6", "/con6-load", "/con6-dump", "/memprobe"})
			ASSERT_EQ(access((armdir + p).c_str(), X_OK), 0)
			        << armdir << p << " is missing: run make board";
		root = mkscratch("board");
		ASSERT_FALSE(root.empty()) << strerror(errno);
		mem = root + "/dev/mem";
		dt = root + DT;
		for (const char *d : {"/bin", "/dev", "/tmp", "/proc", "/proc/device-tree"})
			ASSERT_EQ(mkdir((root + d).c_str(), 0755), 0) << strerror(errno);
		ASSERT_TRUE(cpfile(qemu(), root + "/qemu-arm", 0755)) << strerror(errno);
		setdt(DE10);
	}

	void TearDown() override
	{
		if (!root.empty())
			rmscratch(root);
	}

	// ROOT's device tree names the machine so.
	void setdt(const std::string &names)
	{
		FILE *f = fopen(dt.c_str(), "w");
		ASSERT_NE(f, nullptr) << strerror(errno);
		fwrite(names.data(), 1, names.size(), f);
		fclose(f);
	}

	void rmmem()
	{
		if (unlink(mem.c_str()) < 0)
			rmdir(mem.c_str());
	}

	// The machine's physical address space as a sparse file: only what is written takes room.
	void makefile(off_t size = PHYS)
	{
		int fd = open(mem.c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
		ASSERT_GE(fd, 0) << strerror(errno);
		ASSERT_EQ(ftruncate(fd, size), 0) << strerror(errno);
		close(fd);
	}

	void put(off_t at, uint32_t v)
	{
		int fd = open(mem.c_str(), O_WRONLY);
		ASSERT_EQ(pwrite(fd, &v, sizeof v, at), ssize_t(sizeof v));
		close(fd);
	}

	uint32_t get(off_t at)
	{
		uint32_t v = 0xFFFFFFFF;
		int fd = open(mem.c_str(), O_RDONLY);
		EXPECT_EQ(pread(fd, &v, sizeof v, at), ssize_t(sizeof v));
		close(fd);
		return v;
	}

	// con6 on a pty, the keys typed once it is in raw mode; never without ROOT/dev/mem, and
	// never before the emulator has shown that "/dev/mem" means that very file.
	ptyresult con6(const std::string &keys, const std::vector<std::string> &opts = {},
	               const std::vector<std::string> &args = {})
	{
		std::string why;
		if (!memthere(root, &why)) {
			ADD_FAILURE() << "refusing to start con6: " << why;
			return {};
		}
		std::string seen = probe(root);
		if (!sameinode(seen, mem)) {
			ADD_FAILURE() << "refusing to start con6: the emulator's /dev/mem is "
			              << seen << ", not " << inode(mem);
			return {};
		}
		// The device tree the program reads is ROOT's, or, with none there, none at all.
		seen = probe(root, DT);
		if (access(dt.c_str(), F_OK) == 0 ? !sameinode(seen, dt)
		                                  : seen.find("probe failed") != 0) {
			ADD_FAILURE() << "the emulator's " << DT << " is " << seen << ", not "
			              << inode(dt);
			return {};
		}
		return emulate(root, "con6", {keys}, stdin_kind::term, opts, args);
	}

	// Whether the emulator's "/" and "/dev" are ROOT's.
	bool sealed()
	{
		for (const char *d : {"/", "/dev"})
			if (!sameinode(probe(root, d), root + d)) {
				ADD_FAILURE()
				        << "refusing to start a board program: the emulator's " << d
				        << " is not " << root << d;
				return false;
			}
		return true;
	}

	// Whether a board program may start: it is sealed in ROOT, and ROOT/dev/mem is there and is
	// what the emulator opens.
	bool safe()
	{
		std::string why, seen;
		if (!sealed())
			return false;
		if (!memthere(root, &why)) {
			ADD_FAILURE() << "refusing to start a board program: " << why;
			return false;
		}
		if (!sameinode(seen = probe(root), mem)) {
			ADD_FAILURE()
			        << "refusing to start a board program: the emulator's /dev/mem is "
			        << seen << ", not " << inode(mem);
			return false;
		}
		return true;
	}

	// con6-load or con6-dump, standard input /dev/null and standard output a pipe, working
	// in wd.
	ptyresult tool(const char *prog, const std::vector<std::string> &args,
	               const std::string &wd = "/")
	{
		if (!safe())
			return {};
		return emulate(root, prog, {}, stdin_kind::null, {}, args, wd);
	}

	// A file for the loader at ROOT/name; the name the program knows it by, "/name".
	std::string text(const char *name, const char *s)
	{
		std::string f = root + "/" + name;
		FILE *o = fopen(f.c_str(), "w");
		fputs(s, o);
		fclose(o);
		return std::string("/") + name;
	}
};

// The safety net itself: each of these would let qemu-arm reach the host's memory.
TEST_F(board, RefusesARootWithoutItsOwnDevMem)
{
	std::string why;
	EXPECT_FALSE(memthere(root, &why)) << "nothing there";
	ASSERT_EQ(symlink((root + "/nowhere").c_str(), mem.c_str()), 0);
	EXPECT_FALSE(memthere(root, &why)) << "a dangling link";
	unlink(mem.c_str());
	ASSERT_EQ(symlink("/dev/mem", mem.c_str()), 0);
	EXPECT_FALSE(memthere(root, &why)) << "a link to the host's /dev/mem";
	unlink(mem.c_str());
}

// Once: the emulator takes ROOT/dev/mem for "/dev/mem", bytes and all.
TEST_F(board, EmulatorOpensTheRootsDevMem)
{
	makefile();
	const uint32_t regs[4] = {0x01234567, 0x89ABCDEF, 0x00C0FFEE, 0xFEEDFACE};
	for (int i = 0; i < 4; i++)
		put(MEMIF + 4 * i, regs[i]);
	std::string m;
	char b[12];
	for (uint32_t v : regs)
		for (int i = 0; i < 4; i++) { // little-endian, as on ARM
			snprintf(b, sizeof b, "%02x", v >> 8 * i & 0xFF);
			m += b;
		}
	EXPECT_EQ(probe(root), inode(mem) + " " + m + "\n");
}

// Start-up failures: the message alone, exit 1, and the terminal as it was.
TEST_F(board, StartUpFailures)
{
	struct row {
		const char *name;
		int kind; // what ROOT/dev/mem is: S_IFDIR or S_IFIFO
		const char *err;
	};
	const row rows[] = {
	        {"a directory cannot be opened", S_IFDIR, "ERROR: could not open /dev/mem...\n"},
	        {"a FIFO opens but cannot be mapped", S_IFIFO, "ERROR: mmap() failed...\n"},
	};
	for (const row &c : rows) {
		SCOPED_TRACE(c.name);
		ASSERT_EQ(c.kind == S_IFDIR ? mkdir(mem.c_str(), 0755) : mkfifo(mem.c_str(), 0600),
		          0);
		ptyresult r = con6("1/\032");
		EXPECT_EQ(r.err, c.err);
		EXPECT_EQ(r.out, "");
		EXPECT_TRUE(WIFEXITED(r.status) && WEXITSTATUS(r.status) == 1) << r.status;
		EXPECT_FALSE(r.hung) << r.why;
		EXPECT_TRUE(r.after_ok && sametty(r.before, r.after)) << ttydiff(r.before, r.after);
		rmmem();
	}
}

// Nothing behind the bridge (the FPGA not configured, the bridge disabled): the page maps, the
// first register access is a bus error. Here the file ends where the registers' page begins, so
// the mapping succeeds and the first access faults.
TEST_F(board, BusErrorIsAMessage)
{
	makefile(0xFF210000);
	ptyresult r = con6("1/5\r\032");
	EXPECT_EQ(show(r.out), show("1/\r\n\r")); // the message on a line of its own
	EXPECT_EQ(r.err, "ERROR: /dev/mem: nothing answers behind the FPGA bridge (bus error): "
	                 "check that the FPGA holds the machine's design and that the lightweight "
	                 "HPS-to-FPGA bridge is enabled\n");
	EXPECT_EQ(status(r.status), "exited with 1") << r.why;
	EXPECT_FALSE(r.hung);
	EXPECT_TRUE(r.after_ok && sametty(r.before, r.after)) << ttydiff(r.before, r.after);
	struct stat st;
	ASSERT_EQ(stat(mem.c_str(), &st), 0);
	EXPECT_EQ(st.st_size, 0xFF210000) << "the file grew";
}

// The register protocol at the physical addresses of the lightweight bridge.
TEST_F(board, RegistersAtTheirPhysicalAddresses)
{
	struct row {
		const char *name;
		std::vector<std::pair<off_t, uint32_t>> before; // put into the file first
		const char *keys;
		const char *out;
		std::vector<std::pair<off_t, uint32_t>> after; // found in the file at the end
	};
	const uint32_t mark = 0xDEADBEEF; // a register that nothing may write
	const row rows[] = {
	        {"deposit at a core address: address, right half, left half",
	         {},
	         "1234/123456765432\r\032",
	         "1234/   0   123456765432\r\n\r\r\n",
	         {{MEMIF, 01234}, {MEMIF + 4, 0765432}, {MEMIF + 8, 0123456}}},
	        {"deposit at the LED register: its low 32 bits, nothing through the memory "
	         "interface",
	         {{MEMIF, mark}},
	         "1000000/123456765432\r\032",
	         "1000000/   0   123456765432\r\n\r\r\n",
	         {{LED, uint32_t(0123456765432)}, {MEMIF, mark}}},
	        {"all 36 bits at the LED register: all 32 bits of it",
	         {},
	         "1000000/777777777777\r\032",
	         "1000000/   0   777777777777\r\n\r\r\n",
	         {{LED, 0xFFFFFFFF}}},
	        {"examine the switches: the 32 bits there; a deposit there goes nowhere",
	         {{SW, 0x89ABCDEF}, {MEMIF, mark}},
	         "1000001[5\r\032",
	         "1000001[   21152746757   5\r\n\r\r\n",
	         {{SW, 0x89ABCDEF}, {LED, 0}, {MEMIF, mark}}},
	        {"examine with bits above 17 in both halves: the 36-bit word",
	         {{MEMIF + 4, 0xFFFC0000 | 01000}, {MEMIF + 8, 0xFFFC0000 | 0254000}},
	         "2000/\032",
	         "2000/   JRST 0,1000   \r\n",
	         {{MEMIF, 02000}}},
	        {"examine a core address: left half from +8, right half from +4",
	         {{MEMIF + 4, 01000}, {MEMIF + 8, 0254000}},
	         "2000/\032",
	         "2000/   JRST 0,1000   \r\n",
	         {{MEMIF, 02000}, {MEMIF + 4, 01000}, {MEMIF + 8, 0254000}}},
	};
	for (const row &c : rows) {
		SCOPED_TRACE(c.name);
		makefile();
		for (auto [at, v] : c.before)
			put(at, v);
		ptyresult r = con6(c.keys);
		EXPECT_EQ(show(r.out), show(c.out));
		EXPECT_EQ(r.err, "");
		EXPECT_TRUE(WIFEXITED(r.status) && WEXITSTATUS(r.status) == 0)
		        << r.status << " " << r.why;
		EXPECT_TRUE(r.after_ok && sametty(r.before, r.after)) << ttydiff(r.before, r.after);
		for (auto [at, v] : c.after)
			EXPECT_EQ(get(at), v) << std::hex << "at 0x" << at;
		unlink(mem.c_str());
	}
}

// The board's con6 with magdmp.bin's symbols: the table read under the emulator, names typed
// and read; every location reads 316541,,0 (magdmp.bin's LOOKL: CAMN W,(A)), the word the
// file holds. A file without a table is refused before the terminal or the machine.
TEST_F(board, Symbols)
{
	makefile();
	put(MEMIF + 8, 0316541);
	for (const char *f : {"/magdmp.bin", "/dskdmp.rim"})
		ASSERT_TRUE(cpfile(CON6_DATA + std::string(f), root + f, 0644)) << f;
	ptyresult r = con6("LOOKL/\nGO=\032", {}, {"-y", "/magdmp.bin"});
	EXPECT_EQ(show(r.out), show("LOOKL/   CAMN W,0(A)   \r\n\rLOOKL+1/   CAMN W,0(A)   "
	                            "GO=777200   \r\n"));
	EXPECT_EQ(r.err, "");
	EXPECT_TRUE(WIFEXITED(r.status) && WEXITSTATUS(r.status) == 0) << r.status << " " << r.why;
	EXPECT_EQ(get(MEMIF), 0777302u);
	r = con6("", {}, {"--symbols", "/dskdmp.rim"});
	EXPECT_EQ(r.out, "");
	EXPECT_EQ(r.err, "ERROR: /dskdmp.rim: no symbol table: the file is ITS RIM10\n");
	EXPECT_TRUE(WIFEXITED(r.status) && WEXITSTATUS(r.status) == 1) << r.status << " " << r.why;
	EXPECT_TRUE(r.after_ok && sametty(r.before, r.after)) << ttydiff(r.before, r.after);
}

// The board's con6 --ddt with the same table: DDT's typeout and a word search between limits,
// the machine held once for the range.
TEST_F(board, Ddt)
{
	makefile();
	put(MEMIF + 8, 0316541);
	ASSERT_TRUE(cpfile(CON6_DATA + std::string("/magdmp.bin"), root + "/magdmp.bin", 0644));
	ptyresult r = con6("LOOKL/\nGO=LOOKL<LOOKL+1>316541000000\033W\032", {},
	                   {"--ddt", "-y", "/magdmp.bin"});
	EXPECT_EQ(show(r.out), show("LOOKL/   CAMN W,0(A)   \r\nLOOKL+1/   CAMN W,0(A)   "
	                            "GO=777200   LOOKL<LOOKL+1>316541000000$W\r\n"
	                            "LOOKL/   CAMN W,0(A)\r\nLOOKL+1/   CAMN W,0(A)\r\n\r\n\r\n"));
	EXPECT_EQ(r.err, "");
	EXPECT_TRUE(WIFEXITED(r.status) && WEXITSTATUS(r.status) == 0) << r.status << " " << r.why;
}

// The system calls on "/dev/mem", from qemu-arm's log: after the device tree, read and closed,
// the only file opened, read-write, synchronous, with 64-bit offsets; one mapping, the 4 KiB
// page of the registers and nothing of the SoC's other devices; unmapped at exit. An operand
// changes nothing.
TEST_F(board, DevMemCalls)
{
	makefile();
	put(SW, 0777);
	std::string log = root + "/strace"; // "/strace" to the emulator
	ptyresult r = con6("1000001[\032", {"-strace", "-D", "/strace"}, {"/tmp/x.img"});
	EXPECT_EQ(show(r.out), show("1000001[   777   \r\n"));
	EXPECT_EQ(r.err, "");
	std::vector<std::string> calls; // "PID call(args) = result", PID dropped
	if (FILE *f = fopen(log.c_str(), "r")) {
		char line[4096];
		while (fgets(line, sizeof line, f)) {
			std::string l = line;
			l = l.substr(l.find(' ') + 1, l.find_last_not_of("\n") - l.find(' '));
			for (const char *c : {"open", "mmap", "munmap(", "close("})
				if (l.rfind(c, 0) == 0)
					calls.push_back(l);
		}
		fclose(f);
	}
	unlink(log.c_str());
	auto result = [&](size_t i) {
		return i < calls.size() ? calls[i].substr(calls[i].rfind(" = ") + 3) : "?";
	};
	std::string dtfd = result(0), fd = result(2), page = result(3);
	EXPECT_EQ(
	        calls,
	        (std::vector<std::string>{
	                "openat(AT_FDCWD,\"" + DT + "\",O_RDONLY|O_LARGEFILE) = " + dtfd,
	                "close(" + dtfd + ") = 0",
	                "openat(AT_FDCWD,\"/dev/mem\",O_RDWR|O_LARGEFILE|O_DSYNC|__O_SYNC) = " + fd,
	                "mmap2(NULL,4096,PROT_READ|PROT_WRITE,MAP_SHARED," + fd +
	                        ",0xff210) = " + page,
	                "munmap(" + page + ",4096) = 0",
	                "close(" + fd + ") = 0",
	        }));
}

// The guard: only a Cyclone V SoC's device tree lets con6 go on. Refused, it says what the tree
// says, exits 1, leaves the terminal alone and never opens "/dev/mem", whatever keys wait.
TEST_F(board, OnlyOnACycloneVSoC)
{
	struct row {
		const char *name;
		bool none; // no device tree at all
		std::string names;
		std::string err; // "" when it goes on
	};
	const row rows[] = {
	        {"a DE10-Nano", false, DE10, ""},
	        {"the Cyclone V alone", false, std::string("altr,socfpga-cyclone5\0", 22), ""},
	        {"the family alone", false, std::string("altr,socfpga\0", 13), ""},
	        {"no device tree, as on a PC", true, "",
	         "ERROR: no /proc/device-tree/compatible: not a Cyclone V SoC\n"},
	        {"qemu's virt machine", false, std::string("linux,dummy-virt\0", 17),
	         "ERROR: /proc/device-tree/compatible says \"linux,dummy-virt\": not a Cyclone V "
	         "SoC\n"},
	        {"another board", false, std::string("raspberrypi,4-model-b\0brcm,bcm2711\0", 35),
	         "ERROR: /proc/device-tree/compatible says \"raspberrypi,4-model-b\", "
	         "\"brcm,bcm2711\": not a Cyclone V SoC\n"},
	        {"near misses, a control character, no final NUL", false,
	         std::string("altr,socfpga-cyclone5x\0\0xaltr,socfpga\0altr\001socfpga", 50),
	         "ERROR: /proc/device-tree/compatible says \"altr,socfpga-cyclone5x\", "
	         "\"xaltr,socfpga\", \"altr?socfpga\": not a Cyclone V SoC\n"},
	        {"an empty tree", false, "",
	         "ERROR: /proc/device-tree/compatible says nothing: not a Cyclone V SoC\n"},
	        {"names too long for one line, cut", false, std::string(300, 'x'),
	         ("ERROR: /proc/device-tree/compatible says \"" + std::string(243, 'x') +
	          "\"...: not a Cyclone V SoC\n")},
	};
	ASSERT_NE(access(DT.c_str(), F_OK), 0)
	        << "this host has a device tree of its own, which the emulator would read";
	const uint32_t mark = 0xDEADBEEF;
	for (const row &c : rows) {
		SCOPED_TRACE(c.name);
		if (c.none)
			unlink(dt.c_str());
		else
			setdt(c.names);
		makefile();
		put(MEMIF, mark);
		put(SW, 0777);
		std::string log = root + "/strace"; // "/strace" to the emulator
		ptyresult r = con6("1000001[1234/5\r\032", {"-strace", "-D", "/strace"});
		bool go = c.err.empty();
		EXPECT_EQ(r.err, c.err);
		EXPECT_EQ(show(r.out), show(go ? "1000001[   777   1234/   0   5\r\n\r\r\n" : ""));
		EXPECT_TRUE(WIFEXITED(r.status) && WEXITSTATUS(r.status) == (go ? 0 : 1))
		        << r.status;
		EXPECT_TRUE(r.after_ok && sametty(r.before, r.after)) << ttydiff(r.before, r.after);
		EXPECT_EQ(get(MEMIF), go ? 01234u : mark);
		std::string opens; // the files the program asked for, in order
		if (FILE *f = fopen(log.c_str(), "r")) {
			char line[4096];
			while (fgets(line, sizeof line, f))
				if (const char *o = strstr(line, "openat(AT_FDCWD,\""))
					opens += std::string(o + 17, strcspn(o + 17, "\"")) + " ";
			fclose(f);
		}
		unlink(log.c_str());
		EXPECT_EQ(opens, go ? DT + " /dev/mem " : DT + " ");
		unlink(mem.c_str());
	}
}

// On any machine (here, as on a PC, with no device tree) each board program answers --help,
// --version and a mistaken option before it looks for the board.
TEST_F(board, ArgumentsBeforeTheBoard)
{
	makefile();
	unlink(dt.c_str());
	for (std::string prog : {"con6", "con6-load", "con6-dump", "con6-watch", "con6-serve"})
		for (std::string a : {"--help", "--version", "-x"}) {
			SCOPED_TRACE(prog + " " + a);
			ptyresult r = tool(prog.c_str(), {a});
			std::string first = r.out.substr(0, r.out.find('\n'));
			if (a == "-x") {
				EXPECT_EQ(status(r.status), "exited with 1");
				EXPECT_EQ(r.err, "ERROR: -x: no such option (" + prog +
				                         " --help lists them)\n");
			} else {
				EXPECT_EQ(status(r.status), "exited with 0");
				EXPECT_EQ(r.err, "");
				EXPECT_EQ(
				        first.substr(0, first.find(a == "--help" ? '[' : ')') + 1),
				        a == "--help" ? "usage: " + prog + " [" : prog + " (con6)");
			}
		}
}

// A one-word load: address, right half, left half at their physical addresses; the read-back
// finds the word there, as it would in a working design.
TEST_F(board, LoadLandsAtTheRegisters)
{
	makefile();
	std::string f = text("one.txt", "1234/ 123456765432\n");
	ptyresult r = tool("con6-load", {f});
	EXPECT_EQ(r.out, f + ": octal text, 1 word in 1 block, 1234-1234: loaded and verified\n");
	EXPECT_EQ(r.err, "");
	EXPECT_EQ(status(r.status), "exited with 0");
	EXPECT_EQ(get(MEMIF), 01234u);
	EXPECT_EQ(get(MEMIF + 4), 0765432u);
	EXPECT_EQ(get(MEMIF + 8), 0123456u);
	EXPECT_EQ(get(LED), 0u);
}

// The loader and the dumper go through the same guard: on another machine they stop before
// "/dev/mem", whatever they were asked.
TEST_F(board, ToolsOnlyOnACycloneVSoC)
{
	makefile();
	put(MEMIF, 0xDEADBEEF);
	setdt(std::string("linux,dummy-virt\0", 17));
	std::string f = text("one.txt", "1234/ 123456765432\n");
	const std::string err =
	        "ERROR: /proc/device-tree/compatible says \"linux,dummy-virt\": not a "
	        "Cyclone V SoC\n";
	for (auto &[prog, args] : std::vector<std::pair<const char *, std::vector<std::string>>>{
	             {"con6-load", {f}},
	             {"con6-load", {"--check", f}},
	             {"con6-dump", {"0", "7", "-"}}}) {
		SCOPED_TRACE(prog + (" " + args[0]));
		ptyresult r = tool(prog, args);
		EXPECT_EQ(r.out, "");
		EXPECT_EQ(r.err, err);
		EXPECT_EQ(status(r.status), "exited with 1");
		EXPECT_EQ(get(MEMIF), 0xDEADBEEFu);
	}
}

// Behind a plain file the three registers are not memory: every word reads back as the last one
// written. That is how a user learns the bridge is not answering: the mismatches, exit 2.
TEST_F(board, LoadVerifyShowsAMemoryThatIsNot)
{
	makefile();
	std::string f = text("three.txt", "1000/ 5\n1001/ 6\n1002/ 700000000007\n");
	ptyresult r = tool("con6-load", {f});
	EXPECT_EQ(r.out, "");
	EXPECT_EQ(r.err, "ERROR: " + f +
	                         ": 2 of 3 words read back differ from those loaded; is the bridge "
	                         "answering?\n1000/ wrote 000000000005, read 700000000007\n1001/ "
	                         "wrote 000000000006, read 700000000007\n");
	EXPECT_EQ(status(r.status), "exited with 2");
	EXPECT_EQ(get(MEMIF), 01002u);
	EXPECT_EQ(get(MEMIF + 4), 7u);
	EXPECT_EQ(get(MEMIF + 8), 0700000u);
}

// A dump: the address register stepped through the range, each word from the two halves.
TEST_F(board, DumpReadsTheRegisters)
{
	makefile();
	put(MEMIF + 4, 0xFFFC0000 | 01000); // bits above 17 that a dump must not write
	put(MEMIF + 8, 0xFFFC0000 | 0254000);
	ptyresult r = tool("con6-dump", {"-s", "1000", "776", "1000", "-"});
	EXPECT_EQ(r.out, "776/ 254000001000 ; JRST 0,1000\n777/ 254000001000 ; JRST 0,1000\n"
	                 "1000/ 254000001000 ; JRST 0,1000\nstart 1000\n");
	EXPECT_EQ(r.err, "");
	EXPECT_EQ(status(r.status), "exited with 0");
	EXPECT_EQ(get(MEMIF), 01000u);
	EXPECT_EQ(get(MEMIF + 4), 0xFFFC0000u | 01000) << "a dump wrote a half";
}

// A dump into "/dev/mem" is refused by any spelling or link, and where ROOT has none at all (so
// that stat cannot reach it), before the device is opened; a second name of the file, by its
// inode. The memory is unchanged and nothing is left beside it.
TEST_F(board, DumpNeverIntoDevMem)
{
	struct row {
		const char *name;
		const char *file; // FILE, as the dumper is told it
		const char *wd;   // its working directory
		bool mem;         // ROOT/dev/mem is there
		const char *link; // ROOT/lnk a symbolic link to this; "=": ROOT/lnk.txt a hard link
	};
	const row rows[] = {
	        {"the name itself", "/dev/mem", "/", true, nullptr},
	        {"doubled slashes and a dot", "//dev/./mem", "/", true, nullptr},
	        {"down, up and down again", "/dev/../dev/mem", "/", true, nullptr},
	        {"relative, from /dev", "mem", "/dev", true, nullptr},
	        {"relative, up and down from /dev", "../dev/mem", "/dev", true, nullptr},
	        {"a symbolic link", "/lnk", "/", true, "/dev/mem"},
	        {"a relative link to a dotted name", "/lnk", "/", true, "dev/./mem"},
	        {"a second name for the file", "/lnk.txt", "/", true, "="},
	        {"no /dev/mem at all", "/dev/mem", "/", false, nullptr},
	        {"a link to a /dev/mem that is not there", "/lnk", "/", false, "/dev/mem"},
	        {"relative, from /dev, with none there", "./mem", "/dev", false, nullptr},
	};
	for (const row &c : rows) {
		SCOPED_TRACE(c.name);
		if (c.mem) {
			makefile();
			put(MEMIF + 4, 01000);
		}
		std::string lnk = root + (c.link && !strcmp(c.link, "=") ? "/lnk.txt" : "/lnk");
		if (c.link) {
			ASSERT_EQ(strcmp(c.link, "=") ? symlink(c.link, lnk.c_str())
			                              : link(mem.c_str(), lnk.c_str()),
			          0)
			        << strerror(errno);
		}
		std::string before = inode(mem);
		std::vector<std::string> args = {"-f", "text", "1000", "1000", c.file};
		ptyresult r = c.mem      ? tool("con6-dump", args, c.wd)
		              : sealed() ? emulate(root, "con6-dump", {}, stdin_kind::null, {},
		                                   args, c.wd)
		                         : ptyresult{};
		EXPECT_EQ(r.out, "");
		EXPECT_EQ(r.err, std::string("ERROR: ") + c.file +
		                         ": the machine's memory itself: name another file for the "
		                         "dump\n");
		EXPECT_EQ(status(r.status), "exited with 1") << r.why;
		EXPECT_EQ(inode(mem), before);
		if (c.mem) {
			EXPECT_EQ(get(MEMIF + 4), 01000u);
			EXPECT_EQ(get(MEMIF), 0u) << "the address register was written";
		}
		EXPECT_EQ(ls(root + "/dev"), c.mem ? "mem " : "") << "left beside it";
		unlink(lnk.c_str());
		rmmem();
	}
}

// Sealed in: a dump told to write into /dev or /tmp writes ROOT's, and the host's /dev and /tmp
// gain nothing.
TEST_F(board, DumpStaysInItsRoot)
{
	makefile();
	put(MEMIF + 4, 01000);
	for (const char *path : {"/dev/x", "/tmp/x"}) {
		SCOPED_TRACE(path);
		std::string dir = std::string(path, strrchr(path, '/') - path);
		ASSERT_NE(access(path, F_OK), 0) << "the host has " << path << ": cannot tell";
		std::string host = ls(dir);
		ptyresult r = tool("con6-dump", {"-f", "text", "1000", "1000", path});
		EXPECT_EQ(r.err, "");
		EXPECT_EQ(r.out,
		          std::string(path) + ": octal text, 1 word in 1 block, 1000-1000\n");
		EXPECT_EQ(status(r.status), "exited with 0") << r.why;
		EXPECT_EQ(file(root + path), "1000/ 000000001000\n");
		EXPECT_EQ(ls(root + dir), dir == "/dev" ? "mem x " : "x ");
		EXPECT_NE(access(path, F_OK), 0) << "the dump reached the host's " << path;
		// Other programs may come and go in the host's directories meanwhile: only a dump's
		// files count.
		std::string now = ls(dir);
		for (size_t i = 0, j; (j = now.find(' ', i)) != std::string::npos; i = j + 1) {
			std::string e = now.substr(i, j - i);
			if (e == "x" || e.rfind(".con6-dump.", 0) == 0) {
				EXPECT_NE((" " + host).find(" " + e + " "), std::string::npos)
				        << "the host's " << dir << " gained " << e;
			}
		}
	}
}

// -n decodes and lists without the machine: a "/dev/mem" that cannot be opened does not matter.
TEST_F(board, ListNeedsNoMachine)
{
	ASSERT_EQ(mkdir(mem.c_str(), 0755), 0);
	std::string f = text("one.txt", "1234/ 1\nstart 1234\n");
	ptyresult r = tool("con6-load", {"-n", f});
	EXPECT_EQ(r.out, "1234-1234 1 word\n" + f +
	                         ": octal text, 1 word in 1 block, 1234-1234, start 1234\n");
	EXPECT_EQ(status(r.status), "exited with 0");
	r = tool("con6-load", {f});
	EXPECT_EQ(r.err, "ERROR: could not open /dev/mem...\n");
	EXPECT_EQ(status(r.status), "exited with 1");
}

// The lock is on "/dev/mem" itself: a load waits while another program holds it.
TEST_F(board, LoadWaitsForTheLock)
{
	makefile();
	std::string f = text("one.txt", "1234/ 1\n");
	ASSERT_TRUE(safe());
	int fd = open(mem.c_str(), O_RDONLY | O_CLOEXEC); // the emulator must not inherit it
	ASSERT_EQ(flock(fd, LOCK_EX), 0);
	ptyopts o;
	o.argv = a9(root);
	o.argv.insert(o.argv.end(), {bin(root, "con6-load"), f});
	o.in = stdin_kind::null;
	o.ms = 800;
	ptyproc p;
	std::string why;
	ASSERT_TRUE(ptystart(p, o, &why)) << why;
	EXPECT_FALSE(ptyexpect(p, "\n")) << "loaded through the lock: " << p.obuf;
	EXPECT_EQ(get(MEMIF), 0u);
	close(fd);
	p.ms = 20000;
	ptyresult r = ptyfinish(p);
	EXPECT_EQ(status(r.status), "exited with 0") << r.err;
	EXPECT_EQ(get(MEMIF), 01234u);
}

// The paths a program named in qemu-arm's log, each once, in order.
static std::vector<std::string> paths(const std::string &log)
{
	std::vector<std::string> v;
	std::string s = file(log);
	for (size_t i = 0; (i = s.find("\"/", i)) != std::string::npos;) {
		size_t e = s.find('"', i + 1);
		std::string p = s.substr(i + 1, e - i - 1);
		if (std::find(v.begin(), v.end(), p) == v.end())
			v.push_back(p);
		i = e;
	}
	return v;
}

// con6-watch's readings as text: every word from the two halves at the registers, the address
// register left at the last word read; "/dev/mem" opened and mapped once, and no other path
// named but the device tree's (and the emulator's own look at the program).
TEST_F(board, WatchReadsTheRegisters)
{
	ASSERT_EQ(access((armdir + "/con6-watch").c_str(), X_OK), 0) << "run make board";
	makefile();
	put(MEMIF + 4, 0xFFFC0000 | 01000); // bits above 17 that the watch must not show
	put(MEMIF + 8, 0xFFFC0000 | 0254000);
	put(SW, 01234567);
	if (!safe())
		return;
	std::string log = root + "/strace"; // "/strace" to the emulator
	ptyresult r =
	        emulate(root, "con6-watch", {}, stdin_kind::null, {"-strace", "-D", "/strace"},
	                {"--count", "2", "776-777:h", "1000001:n"});
	std::string one;
	for (const char *l : {"776/   254000,,1000", "777/   254000,,1000", "1000001/   1234567"})
		one += l + std::string(40 - strlen(l), ' ') + "     0.0/s\n";
	EXPECT_EQ(r.out, one + "\n" + one);
	EXPECT_EQ(r.err, "");
	EXPECT_EQ(status(r.status), "exited with 0") << r.why;
	EXPECT_EQ(get(MEMIF), 0777u);
	EXPECT_EQ(paths(log), (std::vector<std::string>{"/proc/self/exe", DT, "/dev/mem"}));
	std::string t = file(log);
	size_t opens = 0;
	for (size_t i = 0; (i = t.find("\"/dev/mem\"", i)) != std::string::npos; i++)
		opens++;
	EXPECT_EQ(opens, 1u);
	EXPECT_NE(t.find("mmap2(NULL,4096,PROT_READ|PROT_WRITE,MAP_SHARED,"), std::string::npos);
}

// The live view on the board's terminal, with the terminal's description where a Debian board
// keeps it (ncurses-base's /lib/terminfo): the words drawn, q leaves and the terminal is as it
// was. Sealed in ROOT, every place ncurses looks is ROOT's; the one it reads is ROOT/lib's.
TEST_F(board, WatchLive)
{
	ASSERT_EQ(access((armdir + "/con6-watch").c_str(), X_OK), 0) << "run make board";
	std::string entry;
	for (const char *d : {"/lib/terminfo", "/usr/share/terminfo", "/etc/terminfo"})
		if (entry.empty())
			entry = file(std::string(d) + "/x/xterm");
	ASSERT_FALSE(entry.empty())
	        << "no terminfo entry for xterm on this host: install ncurses-base";
	for (const char *d : {"/lib", "/lib/terminfo", "/lib/terminfo/x"})
		ASSERT_EQ(mkdir((root + d).c_str(), 0755), 0) << strerror(errno);
	{
		std::ofstream(root + "/lib/terminfo/x/xterm", std::ios::binary) << entry;
	}
	makefile();
	put(MEMIF + 4, 01000);
	put(MEMIF + 8, 0254000);
	if (!safe())
		return;
	ptyopts o;
	o.argv = a9(root);
	o.argv.insert(o.argv.end(),
	              {"-E", "TERM=xterm", "-E", "HOME=/", "-U", "TERMINFO", "-U", "TERMINFO_DIRS",
	               "-strace", "-D", "/strace", bin(root, "con6-watch"), "776-777"});
	o.env = {"LINES=", "COLUMNS="};
	o.rows = 24;
	o.cols = 80;
	o.ms = 20000;
	ptyproc p;
	std::string why;
	ASSERT_TRUE(ptystart(p, o, &why)) << why;
	EXPECT_TRUE(ptyexpect(p, "q: leave")) << show(p.obuf) << p.ebuf;
	EXPECT_TRUE(ptyexpect(p, "JRST 0,1000")) << show(p.obuf);
	ASSERT_TRUE(ptytype(p, "q"));
	ptyresult r = ptyfinish(p);
	EXPECT_EQ(status(r.status), "exited with 0") << r.err;
	EXPECT_EQ(r.err, "");
	EXPECT_TRUE(r.after_ok && sametty(r.before, r.after)) << ttydiff(r.before, r.after);
	EXPECT_NE(r.out.find("\033[?1049l"), std::string::npos) << "the screen was not given back";
	std::vector<std::string> named = paths(root + "/strace");
	EXPECT_NE(std::find(named.begin(), named.end(), "/lib/terminfo/x/xterm"), named.end())
	        << "the terminal's description was not ROOT's";
}

// con6-serve on the board answers a read from the two half registers and writes a word to them
// after its address, the switches and LEDs at theirs, as SLAVE's packets ask; SIGTERM ends it.
TEST_F(board, ServeReadAndWrite)
{
	ASSERT_EQ(access((armdir + "/con6-serve").c_str(), X_OK), 0) << "run make board";
	makefile();
	put(MEMIF + 4, 03); // the word the halves answer: 201000000003, MOVEI 0,3
	put(MEMIF + 8, 0201000);
	put(SW, 01234567);
	if (!safe())
		return;
	ptyopts o;
	o.argv = a9(root);
	o.argv.insert(o.argv.end(), {bin(root, "con6-serve"), "--listen", "0"});
	o.in = stdin_kind::null;
	o.ms = 20000;
	ptyproc p;
	std::string why;
	ASSERT_TRUE(ptystart(p, o, &why)) << why;
	ASSERT_TRUE(ptyexpecterr(p, "\n")) << p.ebuf;
	size_t at = p.ebuf.find("con6-serve: /dev/mem served on 127.0.0.1:");
	ASSERT_NE(at, std::string::npos) << p.ebuf;
	int fd = dial(std::stoi(p.ebuf.substr(at + 41)));
	ASSERT_GE(fd, 0);
	// The packets and answers written out from the protocol: length, kind, 3-byte address and
	// 5-byte word, little-endian.
	struct {
		std::string req, ans;
	} xs[] = {
	        {"\0\4\2\0\2\0"s, "\0\6\3\3\0\0\10\4"s},           // DATI 1000
	        {"\0\11\1\1\2\0\x9c\x82\xbb\x9c\2"s, "\0\1\3"s},   // DATO 1001
	        {"\0\4\2\1\0\4"s, "\0\6\3\x77\x39\5\0\0"s},        // DATI 1000001
	        {"\0\11\1\0\0\4\xff\xff\xff\xff\x0f"s, "\0\1\3"s}, // DATO 1000000
	        {"\0\1\6"s, "\0\1\4"s},                            // IRQ
	};
	for (auto &x : xs) {
		ASSERT_TRUE(sendall(fd, x.req));
		EXPECT_EQ(hex(getpkt(fd, 10000)), hex(x.ans)) << hex(x.req);
	}
	close(fd);
	EXPECT_TRUE(ptyexpecterr(p, ": 2 reads, 2 writes, 1 error; closed by the client\n"))
	        << p.ebuf;
	kill(p.pid, SIGTERM);
	ptyresult r = ptyfinish(p);
	EXPECT_EQ(status(r.status), "exited with 0") << r.err;
	// 123456701234 at 1001: the address, then the right half, then the left; the LEDs their
	// low 32 bits.
	EXPECT_EQ(get(MEMIF), 01001u);
	EXPECT_EQ(get(MEMIF + 4), 0701234u);
	EXPECT_EQ(get(MEMIF + 8), 0123456u);
	EXPECT_EQ(get(LED), 0xFFFFFFFFu);
	EXPECT_EQ(get(SW), 01234567u);
}
