// The link's packets: bytes written out from the protocol (a 2-byte big-endian length, the kind,
// a 3-byte and a 5-byte little-endian number) and from SimH's SLAVE's own answers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "link/link.h"

namespace
{

typedef std::vector<uint8_t> bytes;

// 201000000003 (MOVEI 0,3) as SLAVE answers a read of it: 03 00 00 08 04.
constexpr word MOVEI3 = 0201000000003;

struct enc {
	const char *what;
	lkpkt p;
	bytes wire;
};

const enc encs[] = {
        {"DATI 1000", {LK_DATI, false, 01000, 0}, {0, 4, 2, 0x00, 0x02, 0x00}},
        {"DATI 777777", {LK_DATI, false, 0777777, 0}, {0, 4, 2, 0xff, 0xff, 0x03}},
        {"DATI 1000001", {LK_DATI, false, 01000001, 0}, {0, 4, 2, 0x01, 0x00, 0x04}},
        {"DATO 1001", {LK_DATO, true, 01001, MOVEI3}, {0, 9, 1, 0x01, 0x02, 0x00, 3, 0, 0, 8, 4}},
        {"DATO all ones",
         {LK_DATO, true, 077777777, WORD_M},
         {0, 9, 1, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0x0f}},
        {"ACK with a word", {LK_ACK, true, 0, MOVEI3}, {0, 6, 3, 3, 0, 0, 8, 4}},
        {"ACK", {LK_ACK, false, 0, 0}, {0, 1, 3}},
        {"ERR", {LK_ERR, false, 0, 0}, {0, 1, 4}},
        {"TIMEOUT", {LK_TIMEOUT, false, 0, 0}, {0, 1, 5}},
        {"IRQ", {LK_IRQ, false, 0, 0}, {0, 1, 6}},
};

bytes put(const lkpkt &p)
{
	uint8_t b[LK_HEAD + LK_MAX];
	return bytes(b, b + lkput(b, &p));
}

// A stream read whole, a byte at a time or all at once: the packets as text, then the fault.
std::string readall(lkside side, const bytes &in, bool bytewise)
{
	lkrd r;
	lkinit(&r, side);
	std::string s;
	size_t at = 0;
	while (at < in.size()) {
		size_t n = bytewise ? 1 : in.size() - at, used;
		lkpkt p;
		int k = lkfeed(&r, in.data() + at, n, &used, &p);
		EXPECT_LE(used, n);
		at += used;
		if (k < 0)
			return s + "fault " + std::to_string(r.fault) + " after " +
			       std::to_string(at);
		if (k == 1) {
			char t[64];
			snprintf(t, sizeof t, "%d%s %o %llo; ", p.kind, p.hasw ? "w" : "", p.addr,
			         (unsigned long long)p.w);
			s += t;
		} else
			EXPECT_EQ(used, n);
	}
	if (lkend(&r) < 0)
		return s + "fault " + std::to_string(r.fault) + " at the end";
	return s;
}

} // namespace

TEST(link, EachPacketAsTheProtocolWritesIt)
{
	for (const enc &e : encs) {
		SCOPED_TRACE(e.what);
		EXPECT_EQ(put(e.p), e.wire);
	}
	// Every packet has its own encoder too.
	uint8_t b[LK_HEAD + LK_MAX];
	EXPECT_EQ(bytes(b, b + lkdati(b, 01000)), encs[0].wire);
	EXPECT_EQ(bytes(b, b + lkdato(b, 01001, MOVEI3)), encs[3].wire);
	EXPECT_EQ(bytes(b, b + lkackw(b, MOVEI3)), encs[5].wire);
	EXPECT_EQ(bytes(b, b + lkshort(b, LK_ERR)), encs[7].wire);
}

TEST(link, EachPacketReadBackOnItsSide)
{
	for (const enc &e : encs) {
		SCOPED_TRACE(e.what);
		bool req = e.p.kind == LK_DATO || e.p.kind == LK_DATI || e.p.kind == LK_IRQ;
		lkrd r;
		lkinit(&r, req ? LK_REQUESTS : LK_ANSWERS);
		lkpkt p;
		size_t used;
		ASSERT_EQ(lkfeed(&r, e.wire.data(), e.wire.size(), &used, &p), 1);
		EXPECT_EQ(used, e.wire.size());
		EXPECT_EQ(p.kind, e.p.kind);
		EXPECT_EQ(p.hasw, e.p.hasw);
		EXPECT_EQ(p.addr, e.p.addr);
		EXPECT_EQ(p.w, e.p.w);
		// The other side does not take it.
		lkinit(&r, req ? LK_ANSWERS : LK_REQUESTS);
		EXPECT_EQ(lkfeed(&r, e.wire.data(), e.wire.size(), &used, &p), -1);
		EXPECT_EQ(r.fault, LKF_KIND);
	}
}

// A word of 40 bits on the wire is read as sent: what to make of bits 36-39 is the server's.
TEST(link, FortyBitsReadAsSent)
{
	bytes in = {0, 9, 1, 1, 2, 0, 0xff, 0xff, 0xff, 0xff, 0xff};
	EXPECT_EQ(readall(LK_REQUESTS, in, false), "1w 1001 17777777777777; ");
}

TEST(link, Streams)
{
	struct {
		const char *what;
		lkside side;
		bytes in;
		const char *want;
	} rows[] = {
	        {"three requests",
	         LK_REQUESTS,
	         {0, 4, 2, 0, 2, 0, 0, 1, 6, 0, 9, 1, 1, 2, 0, 3, 0, 0, 8, 4},
	         "2 1000 0; 6 0 0; 1w 1001 201000000003; "},
	        {"answers",
	         LK_ANSWERS,
	         {0, 6, 3, 3, 0, 0, 8, 4, 0, 1, 4, 0, 1, 3, 0, 1, 5},
	         "3w 0 201000000003; 4 0 0; 3 0 0; 5 0 0; "},
	        {"empty stream", LK_REQUESTS, {}, ""},
	        {"a length over 9, refused at once", LK_REQUESTS, {0, 10, 1}, "fault 1 after 2"},
	        {"a length of 256", LK_REQUESTS, {1, 0}, "fault 1 after 2"},
	        {"an empty packet",
	         LK_REQUESTS,
	         {0, 4, 2, 0, 2, 0, 0, 0},
	         "2 1000 0; fault 3 after 8"},
	        {"kind 7", LK_REQUESTS, {0, 1, 7}, "fault 2 after 3"},
	        {"kind 0", LK_ANSWERS, {0, 1, 0}, "fault 2 after 3"},
	        {"DATI one byte long", LK_REQUESTS, {0, 5, 2, 0, 2, 0, 9}, "fault 3 after 3"},
	        {"DATI one byte short", LK_REQUESTS, {0, 3, 2, 0, 2}, "fault 3 after 3"},
	        {"DATO short", LK_REQUESTS, {0, 5, 1, 1, 2, 0, 5}, "fault 3 after 3"},
	        {"IRQ with a byte", LK_REQUESTS, {0, 2, 6, 0}, "fault 3 after 3"},
	        {"ACK of two bytes", LK_ANSWERS, {0, 2, 3, 0}, "fault 3 after 3"},
	        {"ERR with a word", LK_ANSWERS, {0, 6, 4, 0, 0, 0, 0, 0}, "fault 3 after 3"},
	        {"half a length",
	         LK_REQUESTS,
	         {0, 4, 2, 0, 2, 0, 0},
	         "2 1000 0; fault 4 at the end"},
	        {"half a DATO", LK_REQUESTS, {0, 9, 1, 1, 2, 0}, "fault 4 at the end"},
	        {"a length alone", LK_ANSWERS, {0, 6}, "fault 4 at the end"},
	};
	for (const auto &r : rows) {
		SCOPED_TRACE(r.what);
		EXPECT_EQ(readall(r.side, r.in, false), r.want);
		EXPECT_EQ(readall(r.side, r.in, true), r.want);
	}
}

// Once bad, a stream stays bad: nothing more is taken, the end is the same fault.
TEST(link, FaultHolds)
{
	lkrd r;
	lkinit(&r, LK_REQUESTS);
	const uint8_t bad[] = {0, 1, 7}, good[] = {0, 1, 6};
	size_t used;
	lkpkt p;
	ASSERT_EQ(lkfeed(&r, bad, sizeof bad, &used, &p), -1);
	EXPECT_EQ(lkfeed(&r, good, sizeof good, &used, &p), -1);
	EXPECT_EQ(used, 0u);
	EXPECT_EQ(lkend(&r), -1);
	EXPECT_EQ(r.fault, LKF_KIND);
	EXPECT_STREQ(lkwhy(LKF_LONG), "a length over 9");
}
