// The panel's and the watch's tests' common ground: a run checked, the start, the ways out, the
// terminal given back.
#include "tests/lib/live.h"

#include <signal.h>
#include <unistd.h>

#include <ostream>

#include <gtest/gtest.h>

std::string replace(std::string s, const std::string &from, const std::string &to)
{
	for (size_t i = 0; (i = s.find(from, i)) != std::string::npos; i += to.size())
		s.replace(i, from.size(), to);
	return s;
}

void ran(const ptyresult &r, int code, const std::string &out, const std::string &err,
         const std::string &img)
{
	EXPECT_EQ(r.why, "");
	EXPECT_FALSE(r.hung);
	EXPECT_EQ(status(r.status), "exited with " + std::to_string(code));
	// A usage line wanted on standard output is the help's first line: all a row says of it.
	bool help = code == 0 && out.rfind("usage: ", 0) == 0;
	EXPECT_EQ(help ? r.out.substr(0, r.out.find('\n') + 1) : r.out, out);
	EXPECT_EQ(r.err, replace(err, "IMG", img));
}

void livestart(ptyproc &p, screen &sc, const ptyopts &o)
{
	std::string why;
	ASSERT_TRUE(ptystart(p, o, &why)) << why;
	vtopen(sc, o.rows, o.cols);
	ASSERT_TRUE(seen(p, sc, "q: leave")) << text(sc) << "\nstderr: " << p.ebuf;
}

void liveend(ptyproc &p, screen &sc)
{
	if (p.pid > 0 && !p.done)
		ptyfinish(p);
	if (sc.vt)
		vterm_free(sc.vt);
}

void PrintTo(const wayout &w, std::ostream *o) { *o << w.name; }

ptyresult leave(ptyproc &p, const wayout &w, const std::string &img)
{
	if (!w.keys.empty()) {
		EXPECT_TRUE(ptytype(p, w.keys));
	}
	if (w.sig) {
		EXPECT_EQ(kill(p.pid, w.sig), 0);
	}
	if (w.shrink) {
		EXPECT_EQ(truncate(img.c_str(), 4096), 0);
	}
	ptyresult r = ptyfinish(p);
	EXPECT_FALSE(r.hung);
	EXPECT_EQ(status(r.status), w.status);
	EXPECT_EQ(r.err, replace(w.err, "IMG", img));
	return r;
}

void restored(ptyproc &p, screen &sc, const ptyresult &r)
{
	ASSERT_TRUE(r.after_ok);
	EXPECT_TRUE(sametty(r.before, r.after)) << ttydiff(r.before, r.after);
	feed(sc, p);
	EXPECT_FALSE(sc.alt) << "still on the alternate screen";
	EXPECT_TRUE(sc.cursor) << "the cursor is still hidden";
	EXPECT_EQ(text(sc), "\n") << "the shell's screen is not back";
}
