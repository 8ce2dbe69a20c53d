// The PDP-6 DDT's own sessions (tests/data/ddt, recorded by tools/ddtrec) replayed on
// con6-sim --ddt: the same core, the same table and keys, the same bytes typed.
#include <dirent.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "pdp6/word.h"
#include "tests/lib/fixture.h"
#include "tests/lib/pty.h"

static const std::string DDTDATA = CON6_DATA "/ddt";

// What the console types after the session's last key, when Ctrl-Z ends it: the line it leaves
// on, once the terminal is back in cooked mode (ONLCR makes it \r\n).
static const std::string LEAVE = "\r\n";

struct transcript {
	std::string name;
	std::vector<std::string> core; // program files of tests/data loaded first, in order
	std::string syms;              // the table: a program file of tests/data or a listing
	std::vector<std::pair<uint32_t, uint64_t>> dep; // words deposited after the core
	std::string keys, typed;
	bool fast = false; // the keys after the first search come while it lists, and stop it
};

static void PrintTo(const transcript &t, std::ostream *o) { *o << t.name; }

// The bytes of a field written with C escapes (\e \r \n \t \\ and \ooo).
static std::string unesc(const std::string &s)
{
	std::string out;
	for (size_t i = 0; i < s.size(); i++) {
		if (s[i] != '\\' || i + 1 == s.size()) {
			out += s[i];
			continue;
		}
		char n = s[++i];
		size_t j = i;
		int v = 0;
		switch (n) {
		case 'e':
			out += '\033';
			break;
		case 'r':
			out += '\r';
			break;
		case 'n':
			out += '\n';
			break;
		case 't':
			out += '\t';
			break;
		case '\\':
			out += '\\';
			break;
		default:
			for (; j < s.size() && j < i + 3 && s[j] >= '0' && s[j] <= '7'; j++)
				v = v * 8 + (s[j] - '0');
			if (j == i) {
				out += '\\';
				out += n;
			} else {
				out += char(v);
				i = j - 1;
			}
		}
	}
	return out;
}

// The text between the bars of `keys |...|`; "" with *bad set when it is not there.
static std::string bars(const std::string &line, bool *bad)
{
	size_t a = line.find('|'), b = line.rfind('|');
	if (a == std::string::npos || b == a) {
		*bad = true;
		return "";
	}
	return line.substr(a + 1, b - a - 1);
}

static transcript parse(const std::string &name)
{
	transcript t;
	t.name = name.substr(0, name.size() - 4);
	std::ifstream f(DDTDATA + "/" + name);
	bool bad = false;
	for (std::string line; std::getline(f, line);) {
		std::istringstream l(line);
		std::string k, v, w;
		l >> k;
		if (k.empty() || k[0] == ';')
			continue;
		if (k == "core" && l >> v)
			t.core.push_back(v);
		else if (k == "syms" && l >> v)
			t.syms = v;
		else if (k == "dep" && l >> v >> w)
			t.dep.push_back(
			        {uint32_t(std::stoul(v, nullptr, 8)), std::stoull(w, nullptr, 8)});
		else if (k == "fast")
			t.fast = true;
		else if (k == "keys")
			t.keys += unesc(bars(line, &bad));
		else if (k == "typed")
			t.typed += unesc(bars(line, &bad));
		else
			bad = true;
	}
	if (bad || t.keys.empty())
		t.name += "_unreadable";
	return t;
}

static std::vector<transcript> transcripts()
{
	std::vector<std::string> names;
	if (DIR *d = opendir(DDTDATA.c_str())) {
		while (dirent *e = readdir(d)) {
			std::string n = e->d_name;
			if (n.size() > 4 && n.compare(n.size() - 4, 4, ".ddt") == 0)
				names.push_back(n);
		}
		closedir(d);
	}
	std::sort(names.begin(), names.end());
	std::vector<transcript> out;
	for (auto &n : names)
		out.push_back(parse(n));
	return out;
}

// A listing as `con6-load -n` prints it ("group NAME LEVEL", "NAME CODE VALUE") made into the
// file con6 reads a table from: an SBLK with no core, its symbols in ITS layout (a header for
// each program: its name, -len,,level), each word in the evacuate encoding.
static word squoze(const std::string &s)
{
	const std::string set = " 0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ.$%";
	word v = 0;
	for (size_t k = 0; k < 6; k++)
		v = v * 050 + (k < s.size() ? word(set.find(s[k])) : 0);
	return v;
}

static bool sblk(const std::string &listing, const std::string &out)
{
	std::ifstream f(listing);
	std::vector<word> t;
	size_t head = 0;
	auto close = [&] {
		if (!t.empty())
			t[head + 1] |= word(01000000 - (t.size() - head)) << 18;
	};
	for (std::string line; std::getline(f, line);) {
		std::istringstream l(line);
		std::string a, b, c;
		if (!(l >> a) || a[0] == ';')
			continue;
		l >> b >> c;
		if (a == "group") {
			close();
			head = t.size();
			t.push_back(squoze(b));
			t.push_back(std::stoul(c, nullptr, 8));
		} else {
			t.push_back(word(std::stoul(b, nullptr, 8)) << 30 | squoze(a));
			t.push_back(std::stoull(c, nullptr, 8));
		}
	}
	close();
	std::vector<word> w = {0254000000001, 0}; // the prologue's JRST 1, no start
	w.push_back(word(01000000 - t.size()) << 18);
	word s = w.back();
	for (word x : t) {
		w.push_back(x);
		s = (rotl(s) + x) & WORD_M;
	}
	w.push_back(s);
	w.push_back(0); // the first non-negative word ends the file
	std::string b;
	for (word x : w) {
		b += char(0360 | x >> 32);
		for (int i = 3; i >= 0; i--)
			b += char(x >> 8 * i);
	}
	std::ofstream o(out, std::ios::binary);
	o << b;
	return bool(o);
}

// Run one of the tools to its end; its exit status and what it wrote.
static int run(const std::vector<std::string> &argv, std::string *out)
{
	ptyopts o;
	o.argv = argv;
	o.in = stdin_kind::null;
	ptyresult r = ptyrun(o, {});
	*out = r.out + r.err;
	return r.status;
}

// Keys up to each search or zeroing command (ESC W, N, E or Z), so each may end before the next
// key comes (a key typed meanwhile stops it), as the reference was given them; and up to an ESC
// before an O, which comes later than a terminal's key sequence would (DDT's $O).
static std::vector<std::string> pieces(const std::string &keys)
{
	std::vector<std::string> out(1);
	for (size_t i = 0; i < keys.size(); i++) {
		out.back() += keys[i];
		bool esc = i > 0 && keys[i - 1] == '\033';
		if (esc && (keys[i] == 'W' || keys[i] == 'N' || keys[i] == 'E' || keys[i] == 'Z'))
			out.emplace_back();
		if (keys[i] == '\033' && i + 1 < keys.size() && keys[i + 1] == 'O')
			out.emplace_back();
	}
	return out;
}

// Output cut into lines, each with its line break.
static std::vector<std::string> lines(const std::string &s)
{
	std::vector<std::string> out;
	for (size_t a = 0, b; a < s.size(); a = b) {
		b = s.find("\r\n", a);
		b = b == std::string::npos ? s.size() : b + 2;
		out.push_back(s.substr(a, b - a));
	}
	return out;
}

// A listing stopped by a key, against the reference's: the same lines before it and after it
// (the line break that ends it, then what the keys after the stopping one typed), and a
// listing of at least one line that may stop elsewhere, each line the reference's or, past its
// last, a later location with the same word. "" when so, else what differs.
static std::string samestop(const std::string &ref, const std::string &got)
{
	std::vector<std::string> r = lines(ref), g = lines(got);
	auto cut = [](const std::vector<std::string> &v, size_t *a, size_t *b) {
		*a = 0;
		while (*a < v.size() && !(v[*a].size() >= 4 && v[*a][v[*a].size() - 4] == '$'))
			++*a;
		for (*b = *a + 1; *b < v.size() && v[*b] != "\r\n";)
			++*b;
		return *a < v.size() && *b < v.size();
	};
	size_t ra, rb, ga, gb;
	if (!cut(r, &ra, &rb))
		return "the reference's transcript has no listing that ends";
	if (!cut(g, &ga, &gb))
		return "con6 typed no listing that ends: " + show(got);
	if (ra != ga || !std::equal(r.begin(), r.begin() + ra + 1, g.begin()))
		return "the lines before the listing differ";
	if (!std::equal(r.begin() + rb, r.end(), g.begin() + gb, g.end()))
		return "after the listing con6 typed " +
		       show(got.substr(got.size() - std::min(got.size(), size_t(200))));
	if (gb == ga + 1)
		return "con6 listed nothing before it stopped";
	const std::string &last = r[rb - 1];
	size_t slash = last.find('/');
	for (size_t i = ga + 1; i < gb; i++) {
		size_t j = i - ga + ra;
		if (j < rb) {
			if (g[i] != r[j])
				return "listed line " + show(g[i]) + " where the reference typed " +
				       show(r[j]);
			continue;
		}
		size_t k = g[i].find('/');
		if (k == std::string::npos || g[i].substr(k) != last.substr(slash) ||
		    std::stoul(g[i], nullptr, 8) <= std::stoul(g[i - 1], nullptr, 8))
			return "listed line " + show(g[i]) + " after " + show(g[i - 1]) +
			       ", not a later location with the word of " + show(last);
	}
	return "";
}

class ddt_test : public tmpdir, public testing::WithParamInterface<transcript>
{
};

TEST_P(ddt_test, types_what_ddt_typed)
{
	const transcript &t = GetParam();
	ASSERT_EQ(t.name.find("_unreadable"), std::string::npos) << "see its keys and typed lines";
	std::string img = at("core.img"), why;
	save(img, image(IMG_N));
	for (auto &c : t.core) {
		ASSERT_EQ(run({CON6_LOAD, img, std::string(CON6_DATA) + "/" + c}, &why), 0) << why;
	}
	image m = load(img);
	for (auto [a, w] : t.dep)
		m[a] = w;
	save(img, m);

	std::vector<std::string> args = {CON6_SIM, "--ddt"};
	if (!t.syms.empty()) {
		std::string y = std::string(CON6_DATA) + "/" + t.syms;
		if (y.size() > 4 && y.compare(y.size() - 4, 4, ".sym") == 0) {
			ASSERT_TRUE(sblk(y, at("syms.bin")));
			y = at("syms.bin");
		}
		args.insert(args.end(), {"-y", y});
	}
	args.push_back(img);
	const std::string &keys = t.keys, &typed = t.typed;
	ptyopts o;
	o.argv = args;
	ptyproc p;
	ASSERT_TRUE(ptystart(p, o, &why)) << why;
	ASSERT_TRUE(ptywaitraw(p)) << show(p.obuf + p.ebuf);
	std::vector<std::string> ps = pieces(keys);
	if (t.fast && ps.size() > 1) {
		// The keys after the first search come once its listing has begun, all at once.
		size_t first = typed.find("\r\n", typed.find("\r\n") + 2);
		ASSERT_TRUE(ptytype(p, ps[0])) << show(p.obuf);
		ASSERT_TRUE(ptyreadn(p, first + 2)) << show(p.obuf);
		std::string rest;
		for (size_t i = 1; i < ps.size(); i++)
			rest += ps[i];
		ps = {rest};
	}
	for (auto &k : ps) {
		if (!ptytype(p, k))
			break;
		ptyquiet(p, 100); // until it has been quiet a while, as the reference was
	}
	ptytype(p, "\032");
	ptyresult r = ptyfinish(p);
	EXPECT_FALSE(r.hung) << "it did not end; it showed: " << show(r.out);
	EXPECT_EQ(status(r.status), "exited with 0");
	EXPECT_EQ(r.err, "");
	if (t.fast) {
		EXPECT_EQ(samestop(typed + LEAVE, r.out), "");
		return;
	}
	EXPECT_EQ(show(r.out), show(typed + LEAVE));
	if (r.out != typed + LEAVE) {
		size_t k = 0;
		while (k < r.out.size() && k < typed.size() && r.out[k] == typed[k])
			k++;
		ADD_FAILURE() << "first difference at byte " << k << ", after "
		              << show(typed.substr(k > 60 ? k - 60 : 0, k > 60 ? 60 : k));
	}
}

INSTANTIATE_TEST_SUITE_P(ddt, ddt_test, testing::ValuesIn(transcripts()),
                         [](const testing::TestParamInfo<transcript> &i) { return i.param.name; });

// The transcripts are there: a clean clone has them, and an empty list would pass.
TEST(ddt_transcripts, present) { EXPECT_GE(transcripts().size(), 20u) << DDTDATA; }
