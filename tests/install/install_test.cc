// make install on a PC: the simulated machine's programs and their manual pages under a DESTDIR,
// every page read by man, and sessions with the installed programs.
#include <dirent.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/lib/fixture.h"
#include "tests/lib/pty.h"

constexpr const char *PREFIX = "/usr/local";
const std::vector<std::string> PROGRAMS = {"con6-dump", "con6-load",  "con6-panel",
                                           "con6-serve", "con6-sim", "con6-watch"};
const std::vector<std::string> PAGES = {"con6-dump", "con6-load",  "con6-panel", "con6-serve",
                                        "con6-sim",  "con6-watch", "con6"};

// Every file under dir, as paths below it, sorted.
static void walk(const std::string &dir, const std::string &rel, std::vector<std::string> &out)
{
	DIR *d = opendir((dir + rel).c_str());
	if (!d)
		return;
	while (struct dirent *e = readdir(d)) {
		std::string n = e->d_name;
		if (n == "." || n == "..")
			continue;
		struct stat st;
		lstat((dir + rel + "/" + n).c_str(), &st);
		if (S_ISDIR(st.st_mode))
			walk(dir, rel + "/" + n, out);
		else
			out.push_back(rel + "/" + n);
	}
	closedir(d);
	std::sort(out.begin(), out.end());
}

class installed : public tmpdir
{
      protected:
	std::string root, bin;
	void SetUp() override
	{
		tmpdir::SetUp();
		root = at("dest");
		bin = root + PREFIX + "/bin/";
		ptyopts o;
		o.argv = {CON6_CMAKE, "--install", CON6_BUILD, "--prefix", PREFIX};
		o.env = {"DESTDIR=" + root};
		o.in = stdin_kind::null;
		ptyresult r = ptyrun(o, {});
		ASSERT_EQ(status(r.status), "exited with 0") << r.out << r.err;
	}
};

// Exactly the programs, their pages compressed as Debian's are, and the package's documents.
TEST_F(installed, files)
{
	std::vector<std::string> want, got;
	for (auto &p : PROGRAMS)
		want.push_back(std::string(PREFIX) + "/bin/" + p);
	for (auto &p : PAGES)
		want.push_back(std::string(PREFIX) + "/share/man/man1/" + p + ".1.gz");
	want.push_back(std::string(PREFIX) + "/share/doc/con6-sim/changelog.gz");
	want.push_back(std::string(PREFIX) + "/share/doc/con6-sim/copyright");
	std::sort(want.begin(), want.end());
	walk(root, "", got);
	EXPECT_EQ(got, want);
	for (auto &p : PROGRAMS) {
		struct stat st;
		ASSERT_EQ(stat((bin + p).c_str(), &st), 0) << p;
		EXPECT_EQ(st.st_mode & 0777, 0755u) << p;
	}
}

// man reads every installed page without a warning, headed by its own name.
TEST_F(installed, every_page_reads)
{
	for (auto &p : PAGES) {
		SCOPED_TRACE(p);
		ptyopts o;
		std::string page = root + PREFIX + "/share/man/man1/" + p + ".1.gz";
		o.argv = {which("man"), "--warnings", "-l", page};
		o.env = {"MANWIDTH=80", "MANPAGER=cat", "LC_ALL=C.UTF-8"};
		o.in = stdin_kind::null;
		ptyresult r = ptyrun(o, {});
		EXPECT_EQ(status(r.status), "exited with 0");
		EXPECT_EQ(r.err, "");
		std::string head = p;
		std::transform(head.begin(), head.end(), head.begin(), ::toupper);
		EXPECT_EQ(r.out.rfind(head + "(1)", 0), 0u) << r.out.substr(0, 200);
		EXPECT_NE(r.out.find("\nNAME\n       " + p + " "), std::string::npos);
		// A program installed here takes the simulated machine's image: its synopsis says
		// so, and its name claims no board.
		if (std::find(PROGRAMS.begin(), PROGRAMS.end(), p) == PROGRAMS.end())
			continue;
		size_t syn = r.out.find("\nSYNOPSIS\n"), desc = r.out.find("\nDESCRIPTION\n");
		ASSERT_LT(syn, desc);
		std::string s = r.out.substr(syn, desc - syn);
		EXPECT_TRUE(std::regex_search(s, std::regex("\n +" + p + " [^\n]*IMAGE"))) << s;
		EXPECT_EQ(r.out.substr(0, syn).find("FPGA"), std::string::npos)
		        << r.out.substr(0, syn);
	}
}

// The installed programs at work: the console on its demo machine, then a program loaded into an
// image, examined by name in the console and watched.
TEST_F(installed, sessions)
{
	ptyopts o;
	o.argv = {bin + "con6-sim"};
	ptyresult r = ptyrun(o, {"1000/\n\032"});
	EXPECT_EQ(status(r.status), "exited with 0") << r.err;
	EXPECT_EQ(show(r.out), show("1000/   MOVEI 1,3   \r\n\r1001/   MOVE 2,@1007(1)   \r\n"));

	std::string img = at("my.img"), mag = CON6_DATA "/magdmp.bin";
	o.argv = {bin + "con6-load", img, mag};
	o.in = stdin_kind::null;
	r = ptyrun(o, {});
	EXPECT_EQ(status(r.status), "exited with 0") << r.err;
	EXPECT_EQ(r.out, mag + ": SBLK, 304 words in 11 blocks, 777200-777700, start 777200, 128 "
	                       "symbols: loaded and verified\n");

	// The table in the file, and in the listing con6-load -n prints of it.
	o.argv = {"/bin/sh", "-c", bin + "con6-load -n " + mag + " >" + at("mag.lst")};
	r = ptyrun(o, {});
	EXPECT_EQ(status(r.status), "exited with 0") << r.err;
	for (const std::string &y : {mag, at("mag.lst")}) {
		o.argv = {bin + "con6-sim", "-y", y, img};
		o.in = stdin_kind::term;
		r = ptyrun(o, {"LOOKL/\032"});
		EXPECT_EQ(status(r.status), "exited with 0") << r.err;
		EXPECT_EQ(show(r.out), show("LOOKL/   CAMN W,0(A)   \r\n")) << y;
	}

	o.argv = {bin + "con6-watch", img, "-y", mag, "--once", "LOOKL-LOOKL+1", "GO:h"};
	o.in = stdin_kind::null;
	r = ptyrun(o, {});
	EXPECT_EQ(status(r.status), "exited with 0") << r.err;
	EXPECT_EQ(r.out, "LOOKL/   CAMN W,0(A)\nLOOKL+1/   CAME H,A(A)\nHIGH/   700200,,635550\n");
}

// The options a text names in its option lines: each -x or --name that begins a line's item
// (a tag of the page's OPTIONS, the option column of --help), sorted, each once.
static std::vector<std::string> optnames(const std::vector<std::string> &lines)
{
	std::vector<std::string> r;
	for (auto &l : lines)
		for (size_t i = 0; (i = l.find('-', i)) != std::string::npos; i++) {
			if (i && l[i - 1] != ' ' && l[i - 1] != ',')
				continue;
			size_t j = i + (l[i + 1] == '-' ? 2 : 1), k = j;
			while (k < l.size() &&
			       (islower((unsigned char)l[k]) || (k > j && l[k] == '-')))
				k++;
			if (k > j && (l[i + 1] == '-' || k == j + 1))
				r.push_back(l.substr(i, l[i + 1] == '-' ? k - i : 2));
			i = k;
		}
	std::sort(r.begin(), r.end());
	r.erase(std::unique(r.begin(), r.end()), r.end());
	return r;
}

static std::vector<std::string> lines(const std::string &s)
{
	std::vector<std::string> r;
	for (size_t i = 0, j; i < s.size(); i = j + 1) {
		j = s.find('\n', i);
		if (j == std::string::npos)
			j = s.size();
		r.push_back(s.substr(i, j - i));
	}
	return r;
}

// Every installed program's --help: its usage line, each option its manual page lists and no
// other, every line of the help within 79 columns, the page named; --version as GNU programs
// give it; a mistaken option named in one line; and either, onto a full disk, a failure.
TEST_F(installed, help_version_and_mistakes)
{
	for (auto &p : PROGRAMS) {
		SCOPED_TRACE(p);
		ptyopts o;
		o.in = stdin_kind::null;
		o.argv = {bin + p, "--help"};
		ptyresult r = ptyrun(o, {});
		EXPECT_EQ(status(r.status), "exited with 0");
		EXPECT_EQ(r.err, "");
		std::vector<std::string> help = lines(r.out);
		ASSERT_GT(help.size(), 3u);
		EXPECT_EQ(help[0].rfind("usage: " + p + " ", 0), 0u) << help[0];
		EXPECT_EQ(help.back(), "The manual page: man " + p);
		std::vector<std::string> cols; // the option column of each option's line
		for (size_t i = 1; i < help.size(); i++) {
			EXPECT_LE(help[i].size(), 79u) << help[i];
			if (help[i].rfind("  -", 0) == 0 || help[i].rfind("      --", 0) == 0)
				cols.push_back(
				        help[i].substr(0, help[i].find("  ", help[i].find('-'))));
		}
		o.argv = {which("man"), "-l", root + PREFIX + "/share/man/man1/" + p + ".1.gz"};
		o.env = {"MANWIDTH=200", "MANPAGER=cat", "LC_ALL=C.UTF-8"};
		r = ptyrun(o, {});
		std::vector<std::string> tags; // the page's OPTIONS, its tags only
		bool in = false;
		for (auto &l : lines(r.out)) {
			if (!l.empty() && l[0] != ' ')
				in = l == "OPTIONS";
			else if (in && l.rfind("       -", 0) == 0)
				tags.push_back(l.substr(7));
		}
		EXPECT_EQ(optnames(cols), optnames(tags));
		o.env = {};

		o.argv = {bin + p, "--version"};
		r = ptyrun(o, {});
		EXPECT_EQ(status(r.status), "exited with 0");
		EXPECT_EQ(r.out.substr(0, r.out.find('\n')), p + " (con6) " CON6_VERSION);
		EXPECT_NE(r.out.find("\nCopyright (C) 2026 the con6 developers\nLicense MIT"),
		          std::string::npos)
		        << r.out;

		o.argv = {bin + p, "-Q"};
		r = ptyrun(o, {});
		EXPECT_EQ(status(r.status), "exited with 1");
		EXPECT_EQ(r.out, "");
		EXPECT_EQ(r.err, "ERROR: -Q: no such option (" + p + " --help lists them)\n");

		for (const char *a : {"--help", "--version"}) {
			o.argv = {"/bin/sh", "-c", bin + p + " " + a + " >/dev/full"};
			r = ptyrun(o, {});
			EXPECT_EQ(status(r.status), "exited with 1") << a;
			EXPECT_EQ(r.err, "ERROR: standard output: No space left on device\n") << a;
		}
	}
}

// The package's copyright file, machine-readable, grants what LICENSE at the root grants: the MIT
// licence, word for word, from the con6 developers.
TEST_F(installed, licence)
{
	std::string c = file(root + PREFIX + "/share/doc/con6-sim/copyright");
	std::string l = file(CON6_DATA "/../../LICENSE");
	EXPECT_EQ(c.rfind("Format: "
	                  "https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n",
	                  0),
	          0u);
	EXPECT_NE(c.find("\nFiles: *\nCopyright: 2026 the con6 developers\nLicense: Expat\n"),
	          std::string::npos);
	EXPECT_NE(l.find("Copyright (c) 2026 the con6 developers\n"), std::string::npos);
	// The grant: LICENSE from "Permission", and the stanza's text, its lines unindented and
	// its " ." lines blank.
	std::string want = l.substr(l.find("Permission is hereby granted"));
	size_t at = c.find("\nLicense: Expat\n Permission");
	ASSERT_NE(at, std::string::npos);
	std::string got;
	for (auto &line : lines(c.substr(at + 16)))
		if (!line.empty())
			got += (line == " ." ? "" : line.substr(1)) + "\n";
	EXPECT_EQ(got, want);
}

// make uninstall into the same DESTDIR takes away every file make install put there, and
// nothing else: another program's file in the shared directories stays.
TEST_F(installed, uninstall_leaves_nothing)
{
	std::string other = root + PREFIX + "/bin/other";
	FILE *f = fopen(other.c_str(), "w");
	ASSERT_TRUE(f && fclose(f) == 0);
	ptyopts o;
	o.argv = {which("make"),       "-C",
	          CON6_DATA "/../..",  "uninstall",
	          "BUILD=" CON6_BUILD, "PREFIX=" + std::string(PREFIX),
	          "DESTDIR=" + root};
	o.in = stdin_kind::null;
	ptyresult r = ptyrun(o, {});
	ASSERT_EQ(status(r.status), "exited with 0") << r.out << r.err;
	std::vector<std::string> left;
	walk(root, "", left);
	EXPECT_EQ(left, std::vector<std::string>{std::string(PREFIX) + "/bin/other"});
	struct stat st;
	EXPECT_NE(stat((root + PREFIX + "/share/doc/con6-sim").c_str(), &st), 0)
	        << "the package's own directory stayed";
}

// make test's suites (tools/suites): a tree whose tests fail does not stop the next one, and
// every failure of every tree is listed at the end, with a failing status.
TEST_F(installed, every_suite_runs_and_every_failure_is_listed)
{
	for (const char *t : {"a", "b", "c"}) {
		ASSERT_EQ(mkdir(at(t).c_str(), 0755), 0);
		FILE *f = fopen((at(t) + "/CTestTestfile.cmake").c_str(), "w");
		ASSERT_TRUE(f);
		fprintf(f, "add_test(%s.good true)\n", t);
		if (*t != 'b')
			fprintf(f, "add_test(%s.bad false)\n", t);
		fclose(f);
	}
	ptyopts o;
	std::string ctest = std::string(CON6_CMAKE).substr(0, std::string(CON6_CMAKE).rfind('/'));
	o.argv = {"/bin/sh", "-c",
	          "PATH=" + ctest + ":$PATH; cd " + dir +
	                  " && " CON6_DATA "/../../tools/suites 2 a b c"};
	o.in = stdin_kind::null;
	ptyresult r = ptyrun(o, {});
	EXPECT_EQ(status(r.status), "exited with 1");
	for (const char *t : {"a.good", "b.good", "c.good"})
		EXPECT_NE(r.out.find(std::string(t) + " ..."), std::string::npos)
		        << t << " did not run";
	EXPECT_NE(r.err.find("make test: tests failed in: a c\n  a: a.bad\n  c: c.bad\n"),
	          std::string::npos)
	        << r.err;
}
