// The bridge: which registers examine and deposit touch, in what order, with what values.
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "machine/machine.h"
#include "tests/unit/rec6.h"

// The register offsets in the lightweight bridge, from the FPGA design's address map.
constexpr uint32_t RA = 0x10000;  // memory address
constexpr uint32_t RR = 0x10004;  // right half
constexpr uint32_t RL = 0x10008;  // left half
constexpr uint32_t LED = 0x10040; // LEDs
constexpr uint32_t SW = 0x10080;  // switches

using accs = std::vector<acc>;

// The accesses of one examine or deposit, inside the machine's lock.
static accs locked(accs a)
{
	a.insert(a.begin(), LOCK);
	a.push_back(UNLOCK);
	return a;
}

struct bridge : testing::Test {
	void SetUp() override
	{
		init6(nullptr, false);
		clear6();
	}
};

TEST_F(bridge, ExamineCore)
{
	struct {
		uint32_t a, l, r;
		word w;
	} cases[] = {
	        {0, 0, 0, 0},
	        {1, 1, 2, 01000002},
	        {01000, 0201040, 03, 0201040000003},
	        {0777777, 0777777, 0777777, 0777777777777},
	        // Bits above 17 of a half (a wrong design, a bridge reading all ones) are
	        // dropped: nothing of the right half reaches the left, the word stays 36 bits.
	        {0100, 0, 01000000, 0},
	        {0100, 1, 0x80000000, 01000000},
	        {0100, 0xffffffff, 0xffffffff, 0777777777777},
	        {0100, 0xfffc0000 | 0254000, 0xfffc0000 | 01000, 0254000001000},
	};
	for (auto &k : cases) {
		clear6();
		set6(RL, k.l);
		set6(RR, k.r);
		EXPECT_EQ(examine(k.a), k.w) << std::oct << k.a;
		EXPECT_EQ(log6, locked({{RA, 'S', k.a}, {RL, 'L', k.l}, {RR, 'L', k.r}}))
		        << std::oct << k.a;
	}
}

TEST_F(bridge, DepositCore)
{
	struct {
		uint32_t a;
		word w;
		uint32_t l, r;
	} cases[] = {
	        {0, 0, 0, 0},
	        {01000, 0201040000003, 0201040, 03},
	        {0777777, 0777777777777, 0777777, 0777777},
	        {5, 0123456000000, 0123456, 0},
	        {5, 0654321, 0, 0654321},
	        {5, ~word{0}, 0777777, 0777777}, // bits above 35 are not written
	};
	for (auto &k : cases) {
		clear6();
		deposit(k.a, k.w);
		EXPECT_EQ(log6, locked({{RA, 'S', k.a}, {RR, 'S', k.r}, {RL, 'S', k.l}}))
		        << std::oct << k.a << " " << k.w;
	}
}

TEST_F(bridge, LedTakesLow32Bits)
{
	struct {
		word w;
		uint32_t v;
	} cases[] = {
	        {0, 0},
	        {0777777777777, 0xffffffff},
	        {0123456701234, uint32_t(0123456701234)},
	};
	for (auto &k : cases) {
		clear6();
		deposit(ADR_LED, k.w);
		EXPECT_EQ(log6, locked({{LED, 'S', k.v}})) << std::oct << k.w;
	}
}

TEST_F(bridge, LedIsWriteOnly)
{
	set6(LED, 0x12345678);
	EXPECT_EQ(examine(ADR_LED), 0u);
	EXPECT_EQ(log6, locked({}));
}

TEST_F(bridge, SwitchesZeroExtended)
{
	for (uint32_t v : {0u, 01234567u, 0x80000000u, 0xffffffffu}) {
		clear6();
		set6(SW, v);
		EXPECT_EQ(examine(ADR_SW), word{v});
		EXPECT_EQ(log6, locked({{SW, 'L', v}}));
	}
}

TEST_F(bridge, EverythingElseIsNothing)
{
	set6(RL, 1);
	set6(RR, 1);
	set6(SW, 1);
	for (uint32_t a : {01000002u, 01000003u, 01400000u, 01777777u, 0xffffffffu}) {
		EXPECT_EQ(examine(a), 0u) << std::oct << a;
		deposit(a, 0777777777777);
	}
	deposit(ADR_SW, 0777777777777); // the switches are read-only
	accs none;
	for (int i = 0; i < 11; i++) // the lock is taken for every call all the same
		none.insert(none.end(), {LOCK, UNLOCK});
	EXPECT_EQ(log6, none);
}

// A caller that holds the lock (a load, a dump) takes it once for all its accesses.
TEST_F(bridge, HoldNests)
{
	set6(RL, 3);
	set6(RR, 4);
	hold6();
	hold6();
	deposit(1, 2);
	release6();
	EXPECT_EQ(examine(1), 03000004u);
	release6();
	EXPECT_EQ(log6, (accs{LOCK,
	                      {RA, 'S', 1},
	                      {RR, 'S', 2},
	                      {RL, 'S', 0},
	                      {RA, 'S', 1},
	                      {RL, 'L', 3},
	                      {RR, 'L', 4},
	                      UNLOCK}));
}
