// con6-load, con6-dump and con6-sim given what a careless or hostile user hands a program that
// runs as root: names as long as the system allows or longer, names with control characters,
// links and FIFOs planted in a shared directory, standard output onto the image, a symbol file
// as the dump's file, a full standard output, a small address space; and every way the options
// are written.
#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "pdp6/word.h"
#include "tests/lib/fixture.h"
#include "tests/lib/pty.h"

namespace fs = std::filesystem;
using namespace std::string_literals;

namespace
{

struct res {
	std::string out, err;
	int code = -1; // exit status, -1 when it did not exit
};

res finished(const ptyresult &r)
{
	EXPECT_FALSE(r.hung) << "did not end";
	res x;
	x.out = r.out;
	x.err = r.err;
	x.code = WIFEXITED(r.status) ? WEXITSTATUS(r.status) : -1;
	return x;
}

// A program with standard input /dev/null and standard output a pipe.
res run(const std::vector<std::string> &argv)
{
	ptyopts o;
	o.argv = argv;
	o.in = stdin_kind::null;
	o.ms = 20000;
	return finished(ptyrun(o, {}));
}

// A shell command line, for redirections and limits.
res sh(const std::string &cmd) { return run({"/bin/sh", "-c", cmd}); }

void spit(const std::string &path, const std::string &s)
{
	std::ofstream f(path, std::ios::binary | std::ios::trunc);
	f << s;
	ASSERT_TRUE(f.good()) << path;
}

const std::string TWO = "1000/ 201040000003\n1001/ 200121001007\n"; // a two-word program
const std::string TWOSUM = ": octal text, 2 words in 1 block, 1000-1001";
const std::string TWODUMP =
        "1000/ 201040000003 ; MOVEI 1,3\n1001/ 200121001007 ; MOVE 2,@1007(1)\n";

// The image the dumps read: the two words at 1000.
image core()
{
	image m(IMG_N);
	m[01000] = 0201040000003;
	m[01001] = 0200121001007;
	return m;
}

class hostile : public tmpdir
{
      protected:
	void SetUp() override
	{
		tmpdir::SetUp();
		ASSERT_FALSE(HasFatalFailure());
		ASSERT_EQ(chdir(dir.c_str()), 0); // messages name the files as given
		save("core.img", core());
	}
	void TearDown() override
	{
		(void)!chdir("/");
		tmpdir::TearDown();
	}
};

// A relative path of n characters through directories made for it, its last part "x.txt"
// padded to length; the directories exist, the file not.
std::string deep(size_t n)
{
	std::string p;
	while (n - p.size() > 250 + 20) {
		p += std::string(249, 'd') + "/";
		if (p.size() < 4096)
			(void)!mkdir(p.c_str(), 0755);
	}
	return p + std::string(n - p.size() - 5, 'x') + ".txt";
}

} // namespace

// A name is a path: every message names it whole, a path of 4000 characters and a name of
// NAME_MAX characters alike, and no line overruns a buffer (the sanitized tree sees one).
TEST_F(hostile, long_names_told_whole)
{
	for (const std::string &n : {deep(4000), std::string(250, 'n') + ".txt"}) {
		SCOPED_TRACE(n.size());
		ASSERT_LE(n.size(), size_t(PATH_MAX - 1));
		spit(n, TWO);
		std::string out = n.substr(0, n.size() - 8) + "_out.txt"; // as long, beside it
		struct rowt {
			std::vector<std::string> args;
			int code;
			std::string out, err;
		} rows[] = {
		        {{CON6_LOAD, "-n", n}, 0, "1000-1001 2 words\n" + n + TWOSUM + "\n", ""},
		        {{CON6_LOAD, "core.img", n}, 0, n + TWOSUM + ": loaded and verified\n", ""},
		        {{CON6_LOAD, "core.img", "--check", n},
		         0,
		         n + TWOSUM + ": core holds the same\n",
		         ""},
		        {{CON6_LOAD, "core.img", n.substr(0, n.size() - 4) + ".not"},
		         1,
		         "",
		         "ERROR: " + n.substr(0, n.size() - 4) +
		                 ".not: No such file or directory\n"},
		        {{CON6_DUMP, "core.img", "1000", "1001", out}, 0, out + TWOSUM + "\n", ""},
		        {{CON6_DUMP, "core.img", "-y", n, "1000", "1001", "-"},
		         1,
		         "",
		         "ERROR: " + n + ": no symbol table: the file is octal text\n"},
		        {{CON6_SIM, "-y", n},
		         1,
		         "",
		         "ERROR: " + n + ": no symbol table: the file is octal text\n"},
		};
		for (auto &r : rows) {
			SCOPED_TRACE(r.args[0] + " " + r.args[1]);
			res x = run(r.args);
			EXPECT_EQ(x.code, r.code);
			EXPECT_EQ(x.out, r.out);
			EXPECT_EQ(x.err, r.err);
		}
		EXPECT_EQ(file(out), TWODUMP);
	}
}

// A name longer than the system takes is "File name too long", whichever program is told it.
TEST_F(hostile, names_past_the_system)
{
	std::string n = deep(4000) + std::string(200, 'y') + "/z.txt"; // past PATH_MAX
	std::string want = "ERROR: " + n + ": File name too long\n";
	for (auto &args : std::vector<std::vector<std::string>>{
	             {CON6_LOAD, "core.img", n}, {CON6_DUMP, "core.img", "1000", "1001", n}}) {
		SCOPED_TRACE(args[0]);
		res x = run(args);
		EXPECT_EQ(x.code, 1);
		EXPECT_EQ(x.err, want);
	}
}

// Control characters in a name reach the terminal in caret form, in summaries and errors.
TEST_F(hostile, control_characters_in_caret_form)
{
	const std::string n = "x\033]2;owned\a\033[2J\177.txt", shown = "x^[]2;owned^G^[[2J^?.txt";
	spit(n, TWO);
	std::string got = "\033d\t.txt", gotshown = "^[d^I.txt";
	// C1 controls, as bytes of their own (CSI) and in UTF-8 (U+009D, OSC): M- and caret form.
	const std::string c1 = "y\2332J\302\235t.txt", c1shown = "yM-^[2JM-^]t.txt";
	spit(c1, TWO);
	spit("u.simh", "d 1000 \302\2352J\n");
	std::string c1got = "\302\233d.txt", c1gotshown = "M-^[d.txt";
	struct rowt {
		std::vector<std::string> args;
		int code;
		std::string out, err;
	} rows[] = {
	        {{CON6_LOAD, "-n", n}, 0, "1000-1001 2 words\n" + shown + TWOSUM + "\n", ""},
	        {{CON6_LOAD, "core.img", n}, 0, shown + TWOSUM + ": loaded and verified\n", ""},
	        {{CON6_LOAD, "core.img", n + "\033"},
	         1,
	         "",
	         "ERROR: " + shown + "^[: No such file or directory\n"},
	        {{CON6_LOAD, "core.img", "-f", "\033c", n},
	         1,
	         "",
	         "ERROR: -f: ^[c is not sav, rim, sblk, text or simh\n"},
	        {{CON6_DUMP, "core.img", "1000", "1001", got}, 0, gotshown + TWOSUM + "\n", ""},
	        {{CON6_DUMP, "core.img", "-y", n, "1000", "1001", "-"},
	         1,
	         "",
	         "ERROR: " + shown + ": no symbol table: the file is octal text\n"},
	        {{CON6_SIM, "-y", n + "\a"},
	         1,
	         "",
	         "ERROR: " + shown + "^G: No such file or directory\n"},
	        {{CON6_SIM, n + "/\033"}, 1, "", "ERROR: " + shown + "/^[: Not a directory\n"},
	        {{CON6_LOAD, "-n", c1}, 0, "1000-1001 2 words\n" + c1shown + TWOSUM + "\n", ""},
	        {{CON6_LOAD, "core.img", c1 + "\233"},
	         1,
	         "",
	         "ERROR: " + c1shown + "M-^[: No such file or directory\n"},
	        {{CON6_LOAD, "core.img", "u.simh"},
	         1,
	         "",
	         "ERROR: u.simh: line 1: SimH script: not d ADDR WORD: M-^]2J is not an octal "
	         "word\n"},
	        {{CON6_DUMP, "core.img", "1000", "1001", c1got}, 0, c1gotshown + TWOSUM + "\n", ""},
	        {{CON6_SIM, "-y", c1},
	         1,
	         "",
	         "ERROR: " + c1shown + ": no symbol table: the file is octal text\n"},
	};
	for (auto &r : rows) {
		SCOPED_TRACE(show(r.args.back()));
		res x = run(r.args);
		EXPECT_EQ(x.code, r.code);
		EXPECT_EQ(show(x.out), show(r.out));
		EXPECT_EQ(show(x.err), show(r.err));
	}
	EXPECT_EQ(file(got), TWODUMP);
	EXPECT_EQ(file(c1got), TWODUMP);
}

// In a sticky directory open to all, a link or FIFO that another user made is not written
// through or into: its owner must be this user or the directory's. Elsewhere, and for links
// of the right owners, the dump goes where the link leads.
TEST_F(hostile, nothing_through_what_another_planted)
{
	if (geteuid() != 0)
		GTEST_SKIP() << "needs root, to make another user's link";
	const uid_t other = 65534;
	spit("secret", "root's\n");
	ASSERT_EQ(chmod("secret", 0600), 0);
	ASSERT_EQ(mkdir("S", 0755), 0);
	ASSERT_EQ(chmod("S", 01777), 0);
	ASSERT_EQ(mkdir("open", 0777), 0); // open to all, not sticky
	ASSERT_EQ(chmod("open", 0777), 0);
	ASSERT_EQ(symlink("../secret", "S/out.txt"), 0);
	ASSERT_EQ(lchown("S/out.txt", other, other), 0);
	ASSERT_EQ(symlink("out.txt", "S/mine.txt"), 0); // root's own link to the planted one
	ASSERT_EQ(mkfifo("S/fifo.txt", 0666), 0);
	ASSERT_EQ(chown("S/fifo.txt", other, other), 0);
	const std::string link = "a symbolic link another user made in a sticky directory open "
	                         "to all: not written through\n";
	for (const char *f : {"S/out.txt", "S/mine.txt"}) {
		SCOPED_TRACE(f);
		res x = run({CON6_DUMP, "core.img", "1000", "1001", f});
		EXPECT_EQ(x.code, 1);
		EXPECT_EQ(x.err, "ERROR: "s + f + ": " + link);
		EXPECT_EQ(file("secret"), "root's\n");
	}
	// An image through another's link is not written either; a dump only reads it.
	ASSERT_EQ(symlink("../core.img", "S/x.img"), 0);
	ASSERT_EQ(lchown("S/x.img", other, other), 0);
	spit("f.txt", TWO);
	for (const char *p : {CON6_LOAD, CON6_SIM}) {
		SCOPED_TRACE(p);
		res x = run({p, "S/x.img", "f.txt"});
		if (p == std::string(CON6_SIM))
			x = run({p, "S/x.img"});
		EXPECT_EQ(x.code, 1);
		EXPECT_EQ(x.err, "ERROR: S/x.img: " + link);
	}
	EXPECT_EQ(imgdiff(core(), load("core.img")), "");
	EXPECT_EQ(run({CON6_DUMP, "S/x.img", "1000", "1001", "-"}).out, TWODUMP);
	res x = run({CON6_DUMP, "core.img", "1000", "1001", "S/fifo.txt"}); // nobody reads it
	EXPECT_EQ(x.code, 1);
	EXPECT_EQ(x.err, "ERROR: S/fifo.txt: a FIFO another user made in a sticky directory "
	                 "open to all: not written into\n");
	// Allowed: the link of the directory's owner, and another's link where nothing is sticky.
	ASSERT_EQ(symlink("../secret", "open/out.txt"), 0);
	ASSERT_EQ(lchown("open/out.txt", other, other), 0);
	ASSERT_EQ(mkdir("T", 01777), 0);
	ASSERT_EQ(chmod("T", 01777), 0);
	ASSERT_EQ(chown("T", other, other), 0);
	ASSERT_EQ(symlink("../secret", "T/out.txt"), 0);
	ASSERT_EQ(lchown("T/out.txt", other, other), 0);
	for (const char *f : {"open/out.txt", "T/out.txt"}) {
		SCOPED_TRACE(f);
		spit("secret", "root's\n");
		x = run({CON6_DUMP, "core.img", "1000", "1001", f});
		EXPECT_EQ(x.code, 0) << x.err;
		EXPECT_EQ(file("secret"), TWODUMP);
	}
}

// Standard output onto the image, or onto a -y file, is refused as a named FILE is; and a
// FILE that is a -y file, by any name. The loader's standard output onto its image too.
TEST_F(hostile, dump_never_onto_its_own_inputs)
{
	const std::string before = file("core.img");
	const std::string img = "ERROR: standard output: the machine's image itself: name another "
	                        "file for the dump\n";
	const std::string D = CON6_DUMP;
	for (const std::string redir : {"1<>core.img", ">>core.img"}) {
		SCOPED_TRACE(redir);
		res x = sh(D + " core.img 1000 1010 - " + redir);
		EXPECT_EQ(x.code, 1);
		EXPECT_EQ(x.err, img);
		EXPECT_TRUE(file("core.img") == before) << "the image changed";
	}
	// The loader's summary would land in the image as well.
	spit("f.txt", TWO);
	for (const std::string redir : {"1<>core.img", ">>core.img"}) {
		SCOPED_TRACE(redir);
		res x = sh(CON6_LOAD " core.img f.txt "s + redir);
		EXPECT_EQ(x.code, 1);
		EXPECT_EQ(x.err, "ERROR: standard output: the machine's image itself: the summary "
		                 "would be written into it\n");
		EXPECT_TRUE(file("core.img") == before) << "the image changed";
	}
	spit("syms.txt", "GO 1000\n");
	ASSERT_EQ(link("syms.txt", "hard.txt"), 0);
	const std::string y =
	        ": a file the symbols are read from (-y): name another file for the dump\n";
	for (const char *f : {"syms.txt", "hard.txt"}) {
		SCOPED_TRACE(f);
		res x = run({D, "core.img", "-y", "syms.txt", "1000", "1010", f});
		EXPECT_EQ(x.code, 1);
		EXPECT_EQ(x.err, "ERROR: "s + f + y);
	}
	res x = sh(D + " core.img -y - 1000 1010 - <syms.txt 1<>syms.txt");
	EXPECT_EQ(x.code, 1);
	EXPECT_EQ(x.err, "ERROR: standard output" + y);
	EXPECT_EQ(file("syms.txt"), "GO 1000\n");
}

// One way of reading options for both programs: anywhere, "--" ends them, a value joined or
// apart, long names with "=".
TEST_F(hostile, options_anywhere)
{
	spit("f.txt", TWO);
	spit("syms.txt", "GO 1000\nPTR 1007\n");
	const std::string L = CON6_LOAD, D = CON6_DUMP;
	const std::string dumped = "1000/ 201040000003 ; GO: MOVEI 1,3\n"
	                           "1001/ 200121001007 ; MOVE 2,@PTR(1)\n";
	const std::string plain = "1000/ 201040000003 ; MOVEI 1,3\n";
	struct rowt {
		std::string cmd;
		int code;
		std::string out, err;
	} rows[] = {
	        {D + " -a core.img 1000 1000 -", 0, plain, ""},
	        {D + " core.img 1000 1000 - -a", 0, plain, ""},
	        {D + " core.img -ysyms.txt 1000 1001 -", 0, dumped, ""},
	        {D + " core.img --symbols=syms.txt 1000 1001 -", 0, dumped, ""},
	        {D + " core.img 1000 1001 - --symbols syms.txt", 0, dumped, ""},
	        {D + " core.img -y - 1000 1001 - <syms.txt", 0, dumped, ""},
	        {D + " -ftext core.img -- 1000 1000 -d.txt", 0,
	         "-d.txt: octal text, 1 word in 1 block, 1000-1000\n", ""},
	        {L + " --no-verify core.img f.txt", 0,
	         "f.txt" + TWOSUM + ": loaded, not verified\n", ""},
	        {L + " core.img f.txt --no-verify", 0,
	         "f.txt" + TWOSUM + ": loaded, not verified\n", ""},
	        {L + " core.img -ftext f.txt", 0, "f.txt" + TWOSUM + ": loaded and verified\n", ""},
	        {L + " core.img --check=x f.txt", 1, "",
	         "ERROR: --check=x: --check takes no value\n"},
	        {L + " core.img -nf f.txt", 1, "",
	         "ERROR: -nf: -n takes no value: give each option apart\n"},
	        {L + " core.img -- --check", 1, "", "ERROR: --check: No such file or directory\n"},
	};
	for (auto &r : rows) {
		SCOPED_TRACE(r.cmd);
		res x = sh(r.cmd);
		EXPECT_EQ(x.code, r.code);
		EXPECT_EQ(x.out, r.out);
		EXPECT_EQ(x.err, r.err);
	}
	EXPECT_EQ(file("-d.txt"), plain);
	// The console reads -y the same way.
	for (const char *a : {"-ynone.txt", "--symbols=none.txt"}) {
		res x = run({CON6_SIM, a});
		EXPECT_EQ(x.code, 1);
		EXPECT_EQ(x.err, "ERROR: none.txt: No such file or directory\n");
	}
}

// A symbol text or a link that is wrong is told as what is wrong, and where.
TEST_F(hostile, messages_name_the_fault)
{
	struct rowt {
		const char *text, *err;
	} rows[] = {
	        {"FOO 1000 extra\n", "line 1: \"extra\" after the value (a line is NAME VALUE)"},
	        {"FOO\n", "line 1: FOO has no value (a line is NAME VALUE)"},
	        {"FO@ 1000\n", "line 1: \"@\" in a name (a line is NAME VALUE: a name of letters, "
	                       "digits, . $ %, then an octal value)"},
	        {"FOO 1000\nBAR\n", "line 2: BAR has no value (a line is NAME VALUE)"},
	        {"FOO 1000\nBAR 18\n", "line 2: the value is not an octal number of 36 bits"},
	};
	for (auto &r : rows) {
		SCOPED_TRACE(r.text);
		spit("s.txt", r.text);
		res x = run({CON6_DUMP, "core.img", "-y", "s.txt", "1000", "1000", "-"});
		EXPECT_EQ(x.code, 1);
		EXPECT_EQ(x.err, "ERROR: s.txt: "s + r.err + "\n");
	}
	ASSERT_EQ(symlink("loop.txt", "loop.txt"), 0);
	res x = run({CON6_DUMP, "core.img", "1000", "1000", "loop.txt"});
	EXPECT_EQ(x.code, 1);
	EXPECT_EQ(x.err, "ERROR: loop.txt: Too many levels of symbolic links\n");
	ASSERT_EQ(symlink("gone.txt", "dangling.txt"), 0);
	x = run({CON6_DUMP, "core.img", "1000", "1000", "dangling.txt"});
	EXPECT_EQ(x.err, "ERROR: dangling.txt: a symbolic link to a file that does not exist\n");
}

// With --diff, status 1 says "words differ": trouble is 2, whichever part meets it (the old
// file, the image, a table, an option, the memory limit).
TEST_F(hostile, diff_trouble_is_not_an_answer)
{
	spit("old.txt", TWO);
	ASSERT_EQ(mkdir("olddir", 0755), 0);
	ASSERT_EQ(mkdir("dir.img", 0755), 0);
	spit("short.img", "12345678");
	for (auto [name, size] : {std::pair{"big.sav", (64 << 20) + 1}, {"mid.sav", 40 << 20}}) {
		int fd = open(name, O_WRONLY | O_CREAT | O_TRUNC, 0644);
		ASSERT_GE(fd, 0);
		ASSERT_EQ(ftruncate(fd, size), 0);
		close(fd);
	}
	const std::string D = CON6_DUMP;
	struct rowt {
		std::string cmd, err;
	} rows[] = {
		{D + " core.img --diff olddir 1000 1001", "olddir: Is a directory"},
		{D + " core.img --diff big.sav 1000 1001",
		 "big.sav: longer than 67108864 bytes, the most a program file has"},
		{D + " none.img --diff old.txt 1000 1001",
		 "none.img: No such file or directory; con6-sim makes a new image"},
		{D + " short.img --diff old.txt 1000 1001",
		 "short.img: 8 bytes, not " + std::to_string(IMG_BYTES)},
		{D + " dir.img --diff old.txt 1000 1001", "dir.img: not a regular file"},
		{D + " core.img -y none.txt --diff old.txt 1000 1001",
		 "none.txt: No such file or directory"},
		{D + " core.img -f tape --diff old.txt 1000 1001",
		 "-f: tape is not sav, rim, sblk, text or simh"},
#if !defined(CON6_SANITIZED) // the sanitizers reserve terabytes for themselves
		{"ulimit -v 32768; " + D + " core.img --diff mid.sav 1000 1001",
		 "mid.sav: no memory to read it into (41943041 bytes): Cannot allocate memory"},
#endif
	};
	for (auto &r : rows) {
		SCOPED_TRACE(r.cmd);
		res x = sh(r.cmd);
		EXPECT_EQ(x.code, 2);
		EXPECT_EQ(x.out, "");
		EXPECT_EQ(x.err, "ERROR: " + r.err + "\n");
	}
}

// The usage line asked for, onto a standard output that cannot take it, is an error.
TEST_F(hostile, usage_onto_a_full_output)
{
	for (const char *p : {CON6_SIM, CON6_LOAD, CON6_DUMP}) {
		SCOPED_TRACE(p);
		res x = sh(p + " -h >/dev/full"s);
		EXPECT_EQ(x.code, 1);
		EXPECT_EQ(x.err, "ERROR: standard output: No space left on device\n");
	}
}

// A small job runs in 32 MB of address space; a large one that cannot get its memory is
// refused in one line. (The sanitizers reserve terabytes for themselves: not there.)
TEST_F(hostile, small_jobs_in_little_memory)
{
#if defined(CON6_SANITIZED) // the programs under test carry them
	GTEST_SKIP() << "the sanitizers' own reservations exceed any such limit";
#endif
	spit("f.txt", TWO);
	spit("syms.txt", "GO 1000\n");
	const std::string lim = "ulimit -v 32768; ", L = CON6_LOAD, D = CON6_DUMP, S = CON6_SIM;
	for (const std::string &cmd :
	     {L + " core.img f.txt", "cat f.txt | " + L + " core.img -", L + " -n f.txt",
	      D + " core.img -y syms.txt 1000 1010 -", D + " core.img 1000 1010 d.sav",
	      S + " -y syms.txt core.img </dev/null"}) {
		SCOPED_TRACE(cmd);
		res x = sh(lim + cmd);
		EXPECT_EQ(x.code, 0) << x.err;
		EXPECT_EQ(x.err, "");
	}
	int fd = open("big.sav", O_WRONLY | O_CREAT | O_TRUNC, 0644);
	ASSERT_GE(fd, 0);
	ASSERT_EQ(ftruncate(fd, 60 << 20), 0);
	close(fd);
	res x = sh(lim + L + " core.img big.sav");
	EXPECT_EQ(x.code, 1);
	EXPECT_EQ(x.err, "ERROR: big.sav: no memory to read it into (62914561 bytes): Cannot "
	                 "allocate memory\n");
	EXPECT_EQ(imgdiff(core(), load("core.img")), "");
}
