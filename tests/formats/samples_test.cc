// Real files load exactly the words and the start address SimH's PDP-6 simulator loads from
// them, whichever way the format is chosen.
#include <gtest/gtest.h>

#include "tests/formats/files.h"

struct sample {
	const char *name, *fmt;
	int f, pk;
	const char *ext;
	uint32_t nblk, nfw, lo, hi;
};

// lo, hi: the lowest and highest address loaded; the .expect has pc, then every non-zero word
// from 20 up.
constexpr sample samples[] = {
        {"cerber.sav", "SAV (ANSI-ASCII)", F_SAV, P_ANSI, ".sav", 50, 10463, 020, 043777},
        {"dskdmp.rim", "ITS RIM10", F_RIM, P_AUTO, ".rim", 34, 946, 0100, 03765},
        {"pdp6.blt", "SBLK", F_SBLK, P_AUTO, ".bin", 6, 738, 020, 01541},
        // A symbol table after the start, and the start twice at the end.
        {"magdmp.bin", "SBLK", F_SBLK, P_AUTO, ".bin", 11, 304, 0777200, 0777700},
        {"pornis.bin", "SBLK", F_SBLK, P_AUTO, ".bin", 26, 608, 042, 03360},
};

static void expect(const sample &s)
{
	ASSERT_EQ(P.nblk, s.nblk);
	ASSERT_EQ(P.nw, s.nfw);
	EXPECT_STREQ(fmtname(&P), s.fmt);
	load();
	FILE *f = fopen(data((std::string(s.name) + ".expect").c_str()).c_str(), "r");
	ASSERT_TRUE(f);
	unsigned long long a, w;
	ASSERT_EQ(fscanf(f, "pc %llo", &a), 1);
	EXPECT_EQ(P.start, int64_t(a));
	static bool listed[CORE_N];
	memset(listed, 0, sizeof listed);
	while (fscanf(f, "%llo %llo", &a, &w) == 2) {
		EXPECT_EQ(loaded[a], w) << std::oct << a;
		listed[a] = true;
	}
	fclose(f);
	uint32_t lo = CORE_N, hi = 0;
	for (uint32_t k = 0; k < CORE_N; k++) {
		if (written[k]) {
			lo = std::min(lo, k);
			hi = std::max(hi, k);
		}
		if (k >= 020 && !listed[k]) {
			EXPECT_EQ(loaded[k], 0u) << std::oct << k;
		}
	}
	EXPECT_EQ(lo, s.lo);
	EXPECT_EQ(hi, s.hi);
}

TEST(samples, LoadWhatSimHLoads)
{
	for (const sample &s : samples) {
		SCOPED_TRACE(s.name);
		bytes b = slurp(data(s.name));
		ASSERT_FALSE(b.empty());
		// From the content alone, with the extension as a hint, and forced.
		ASSERT_EQ(dec(b), 0) << P.err;
		expect(s);
		ASSERT_EQ(dec(b, F_AUTO, P_AUTO, s.ext), 0) << P.err;
		expect(s);
		ASSERT_EQ(dec(b, s.f, s.pk), 0) << P.err;
		expect(s);
	}
}

// Another format forced on a real file is refused, and nothing is left to load.
TEST(samples, WrongFormatForced)
{
	constexpr int fs[] = {F_SAV, F_RIM, F_SBLK, F_TEXT};
	for (const sample &s : samples)
		for (int f : fs) {
			if (f == s.f)
				continue;
			bytes b = slurp(data(s.name));
			EXPECT_EQ(dec(b, f), -1) << s.name << " as " << f;
			EXPECT_EQ(P.nblk, 0u);
			EXPECT_EQ(P.nw, 0u);
			EXPECT_EQ(P.start, NOSTART);
		}
	bytes b = slurp(data("cerber.sav"));
	EXPECT_EQ(dec(b, F_SAV, P_CORE), -1);
	EXPECT_EQ(dec(b, F_SAV, P_DATA8), -1);
}
