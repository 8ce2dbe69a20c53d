// Whole sessions of con6-sim on a pseudo-terminal: keys in, terminal bytes and image words out.
#include <ctype.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/lib/fixture.h"
#include "tests/lib/pty.h"

using namespace std::string_literals;
namespace fs = std::filesystem;

constexpr cc_t DEL = 0177; // the erase character most terminals send
constexpr cc_t NAK = 025;  // Ctrl-U, the usual kill character

struct word_at {
	size_t a;
	uint64_t w;
};

// What every image session starts from.
const std::vector<word_at> common = {
        {0, 0254000001000},       // JRST 0,1000
        {1, 0200040000100},       // MOVE 1,100
        {2, 0200041000000},       // MOVE 1,0(1): odd index, so its low 19 bits name the LEDs
        {3, 0200041000001},       // MOVE 1,1(1): ... the switches
        {4, 0200041000002},       // MOVE 1,2(1): ... nothing
        {5, 0201000000005},       // MOVEI 0,5
        {0100, 0200040000300},    // MOVE 1,300
        {0101, 0202040000101},    // MOVEM 1,101
        {0300, 0271040000001},    // ADDI 1,1
        {01000, 0200040002000},   // MOVE 1,2000
        {0777777, 0777777777777}, // the last word of core, all ones
        {IMG_LED, 7},             // what the LEDs last showed: examining them must not see it
        {IMG_SW, 01234567},
};

static image makeimage(const std::vector<word_at> &set)
{
	image m(IMG_N);
	for (auto [a, w] : set)
		m[a] = w;
	return m;
}

static const std::string MAGDMP = CON6_DATA "/magdmp.bin";

// The core magdmp.bin loads, as SimH holds it (its .expect: "pc N", then ADDR WORD lines).
static image magimage()
{
	image m(IMG_N);
	std::ifstream e(MAGDMP + ".expect");
	std::string k, v;
	e >> k >> v;
	EXPECT_EQ(k, "pc");
	for (std::string a, w; e >> a >> w;)
		m[std::stoul(a, nullptr, 8)] = std::stoull(w, nullptr, 8);
	return m;
}

// A session that ran, ended by itself with status 0, and left the terminal as it found it.
static void clean(const ptyresult &r, bool term = true)
{
	EXPECT_EQ(r.why, "");
	EXPECT_FALSE(r.hung) << "the console did not end; it showed: " << show(r.out);
	EXPECT_EQ(status(r.status), "exited with 0");
	EXPECT_EQ(r.err, "");
	if (term) {
		ASSERT_TRUE(r.after_ok);
		EXPECT_TRUE(sametty(r.before, r.after)) << ttydiff(r.before, r.after);
	}
}

static ptyopts opts(std::vector<std::string> args = {}, cc_t erase = DEL, cc_t kill = NAK)
{
	ptyopts o;
	o.argv = {CON6_SIM};
	o.argv.insert(o.argv.end(), args.begin(), args.end());
	o.erase = erase;
	o.kill = kill;
	return o;
}

// One session: keys typed on the terminal, the bytes it shows, the words it changes.
struct session {
	const char *name;
	std::string keys; // Ctrl-Z follows them, unless the session ends by hanging up
	std::string out;  // what the terminal shows before the final newline
	std::vector<word_at> after = {}; // words of the common image that change
	std::vector<word_at> set = {};   // words beyond the common image
	cc_t erase = DEL;
	cc_t kill = NAK;
	bool demo = false;      // the built-in demo machine instead of an image
	bool hup = false;       // no key ends it: the terminal hangs up after the output
	bool mag = false;       // magdmp.bin's core instead of the common image, and -y magdmp.bin
	std::string ytext = ""; // a symbol table of NAME VALUE lines, given with -y
	bool ddt = false;       // --ddt: DDT's command language
};

static void PrintTo(const session &s, std::ostream *o) { *o << s.name; }

// Every code the key table does not name is answered " ?? " and, with no argument begun,
// changes nothing.
static session nonkeys()
{
	std::string cmds = "\t\n\r^/[]!\\=_\"'&"s;
	std::string keys, out;
	for (int c = 0; c < 256; c++) {
		bool arg = c == ' ' || c == '%' || c == '.' || isdigit(c) || isalpha(c);
		if (arg || c == 032 || c == DEL || c == NAK ||
		    cmds.find(char(c)) != std::string::npos)
			continue;
		keys += char(c);
		out += " ?? ";
	}
	return {.name = "other_keys_answered",
	        .keys = keys + "5[",
	        .out = out + "5[   201000000005   "};
}

// Worked results for the typeout commands, each typed on an argument: (argument+key, typed).
const std::vector<std::pair<std::string, std::string>> worked = {
        {"0_", "0"},
        {"100_", "100"},
        {"001000000000_", "UUO01 0,0"},
        {"200040000100_", "MOVE 1,100"},
        {"200057000100_", "MOVE 1,100(17)"},
        {"201740777777_", "MOVEI 17,777777"},
        {"254020000000_", "JRST 0,@0"},
        {"132000000000_", "FSC 0,0"},
        {"243000000000_", "XX243 0,0"},
        {"700200000001_", "CONO 0,1"},
        {"712200000100_", "CONO 120,100"},
        {"712063000100_", "DATAI 120,@100(3)"},
        {"700700000777_", "CONSZ 4,777"},
        {"777777777777_", "CONSO 774,@777777(17)"},
        {"777777777777=", "777777777777"},
        {"442131446236\"", "$0\"HELLO$"},
        {"404250277706\"", "$0\"A^JB^?c$"},
        {"442220000001\"", "$1\"HI^@^@^@$"},
        {"154663315466\"", "$0\"^[^[^[^[^[$"}, // ESC in a field is a control code, not "$"
        {"0\"", "$0\"^@^@^@^@^@$"},
        {"635170425164'", "$1'SIXBIT$"},
        {"465757000000'", "$1'FOO   $"},
        {"0'", "$1'      $"},
        {"14544175000&", "$0&FOO   $"},
        {"54544175000&", "$4&FOO   $"},
        {"772524060520&", "$74&X.$%9 $"},
        {"1&", "$0&     0$"},
        {"5=", "5"},
        {"5_", "5"},
        {"  17  =", "17"},
        {"0000777777777777=", "777777777777"}, // leading zeros do not count
        {"19=", "?U? "},                       // octal digits only
        {"1000000000000=", "?U? "},            // 2^36 does not wrap to 0
};

static session workedall()
{
	session s{.name = "worked_results", .keys = "", .out = ""};
	for (auto &[k, t] : worked) {
		s.keys += k;
		s.out += k + t + "   ";
	}
	return s;
}

static std::vector<session> sessions()
{
	return {
	        // The typical exchange: open, type a value, line feed deposits it and opens the
	        // next.
	        {.name = "typical_exchange",
	         .keys = "1000/2000\n",
	         .out = "1000/   MOVE 1,2000   2000\r\n\r1001/   0   ",
	         .after = {{01000, 02000}}},
	        {.name = "slash_at_start_opens_0", .keys = "/", .out = "/   JRST 0,1000   "},
	        {.name = "lf_at_start_opens_1", .keys = "\n", .out = "\r\n\r1/   MOVE 1,100   "},
	        {.name = "up_at_start_opens_1777777", .keys = "^", .out = "^\r\n\r1777777/   0   "},
	        {.name = "lf_wraps_to_0",
	         .keys = "1777777/\n",
	         .out = "1777777/   0   \r\n\r0/   JRST 0,1000   "},
	        {.name = "up_wraps_to_1777777",
	         .keys = "0/^",
	         .out = "0/   JRST 0,1000   ^\r\n\r1777777/   0   "},
	        {.name = "lf_past_core_reaches_leds",
	         .keys = "777777/\n",
	         .out = "777777/   CONSO 774,@777777(17)   \r\n\r1000000/   0   "},
	        {.name = "up_deposits_then_steps_back",
	         .keys = "101/5^",
	         .out = "101/   MOVEM 1,101   5^\r\n\r100/   MOVE 1,300   ",
	         .after = {{0101, 5}}},
	        // Return leaves addr at the value; slash then takes the word read at open time.
	        {.name = "return_deposits_slash_follows_q",
	         .keys = "100/5\r/",
	         .out = "100/   MOVE 1,300   5\r\n\r/   ADDI 1,1   ",
	         .after = {{0100, 5}}},
	        {.name = "return_without_argument_deposits_nothing",
	         .keys = "100/\r/",
	         .out = "100/   MOVE 1,300   \r\n\r/   ADDI 1,1   "},
	        {.name = "return_with_nothing_open_deposits_nothing",
	         .keys = "5\r/",
	         .out = "5\r\n\r/   JRST 0,1000   "},
	        {.name = "dot_deposits_current_location",
	         .keys = "100/ . \r",
	         .out = "100/   MOVE 1,300    . \r\n\r",
	         .after = {{0100, 0100}}},
	        {.name = "typeout_consumes_argument",
	         .keys = "100/5=\r",
	         .out = "100/   MOVE 1,300   5=5   \r\n\r"},
	        {.name = "tab_deposits_whole_word_follows_19_bits",
	         .keys = "200/2000100\t",
	         .out = "200/   0   2000100\t\r\n\r100/   MOVE 1,300   ",
	         .after = {{0200, 02000100}}},
	        {.name = "tab_without_argument_follows_q",
	         .keys = "1/\t",
	         .out = "1/   MOVE 1,100   \t\r\n\r100/   MOVE 1,300   "},
	        {.name = "slash_masks_argument_deposits_nothing",
	         .keys = "200/2000100/",
	         .out = "200/   0   2000100/   MOVE 1,300   "},
	        {.name = "odd_index_reaches_registers",
	         .keys = "2//3//4//",
	         .out = "2/   MOVE 1,0(1)   /   0   3/   MOVE 1,1(1)   /   1234567   "
	                "4/   MOVE 1,2(1)   /   0   "},
	        {.name = "led_takes_low_32_bits_reads_0",
	         .keys = "1000000/777777777777\r1000000/",
	         .out = "1000000/   0   777777777777\r\n\r1000000/   0   ",
	         .after = {{IMG_LED, 0xffffffff}}},
	        {.name = "switches_read_deposit_ignored",
	         .keys = "1000001[5\r1000001[",
	         .out = "1000001[   1234567   5\r\n\r1000001[   1234567   "},
	        {.name = "unmapped_addresses_read_0_ignore_deposits",
	         .keys = "1000002/5\r1777777/6\n",
	         .out = "1000002/   0   5\r\n\r1777777/   0   6\r\n\r0/   JRST 0,1000   "},
	        // Backslash opens 101 but leaves dot at 100: the deposit goes to 101, LF opens 101.
	        {.name = "backslash_keeps_dot",
	         .keys = "100/101\\7\n",
	         .out = "100/   MOVE 1,300   101\\   MOVEM 1,101   7\r\n\r101/   7   ",
	         .after = {{0101, 7}}},
	        {.name = "bang_types_only_blanks",
	         .keys = "100!=",
	         .out = "100!   =200040000300   "},
	        {.name = "brackets_number_and_instruction",
	         .keys = "100[]",
	         .out = "100[   200040000300   ]   ADDI 1,1   "},
	        {.name = "demo_typeout_commands_on_q",
	         .keys = "1010/\"1011/'1012/&1001/_=",
	         .out = "1010/   ANDCBM 2,@446236(11)   \"$0\"HELLO$   "
	                "1011/   TRNA 11,@260000   '$1'PDP6  $   "
	                "1012/   UUO52 6,@125700   &$4&CON6  $   "
	                "1001/   MOVE 2,@1007(1)   _MOVE 2,@1007(1)   =200121001007   ",
	         .demo = true},
	        {.name = "demo_tab_follows_pointer",
	         .keys = "1007/\t",
	         .out = "1007/   1010   \t\r\n\r1010/   ANDCBM 2,@446236(11)   ",
	         .demo = true},
	        workedall(),
	        {.name = "erase_drops_last_key",
	         .keys = "12\177[",
	         .out = "12\b \b[   200040000100   "},
	        {.name = "erase_on_empty_line_stays_empty",
	         .keys = "1\177\177\1775[",
	         .out = "1\b \b\b \b\b \b5[   201000000005   "},
	        {.name = "erase_slash_erases",
	         .keys = "1001/[",
	         .out = "1001\b \b[   200040000300   ",
	         .erase = '/'},
	        {.name = "erase_up_erases",
	         .keys = "11^[",
	         .out = "11\b \b[   200040000100   ",
	         .erase = '^'},
	        {.name = "kill_empties_line",
	         .keys = "12\025100[",
	         .out = "12 XXX 100[   200040000300   "},
	        {.name = "kill_on_empty_line", .keys = "\025[", .out = " XXX [   254000001000   "},
	        {.name = "kill_slash_kills",
	         .keys = "12/100[",
	         .out = "12 XXX 100[   200040000300   ",
	         .kill = '/'},
	        {.name = "kill_leaves_location_open_without_deposit",
	         .keys = "100/5\025\r",
	         .out = "100/   MOVE 1,300   5 XXX \r\n\r"},
	        {.name = "erase_ctrl_z_erases",
	         .keys = "12\032[\0325=",
	         .out = "12\b \b[   200040000100   \b \b5=5   ",
	         .erase = 032,
	         .hup = true},
	        {.name = "kill_ctrl_z_kills",
	         .keys = "12\032100[\0325=",
	         .out = "12 XXX 100[   200040000300    XXX 5=5   ",
	         .kill = 032,
	         .hup = true},
	        nonkeys(),
	        // Arrow and function keys: the ESC is answered, the rest of the sequence does
	        // nothing (Left arrow's "[" once opened the argument's location); inside an
	        // argument the answered ESC spoils it, so Return deposits nothing.
	        {.name = "arrow_spoils_argument_keeps_location",
	         .keys = "100/5\033[D\r\033[A\n",
	         .out = "100/   MOVE 1,300   5 ?? \r\n\r?U?  ?? \r\n\r101/   MOVEM 1,101   "},
	        {.name = "key_sequences_swallowed",
	         .keys = "100/\033[A\033OB\033[15~\033[1;5C\033OP\033[ !<>?@7\n",
	         .out = "100/   MOVE 1,300    ??  ??  ??  ??  ??  ?? 7\r\n\r101/   MOVEM 1,101   ",
	         .after = {{0100, 7}}},
	        // A control character, DEL or a code above 126 ends a sequence and acts itself:
	        // ESC starts another, DEL erases the 2 (the 1 stays spoilt), Return refuses.
	        {.name = "key_sequence_ended_by_a_key",
	         .keys = "100/12\033[\033OA\033O\200\033[3\177\033[1\r",
	         .out = "100/   MOVE 1,300   12 ??  ??  ??  ??  ?? \b \b ?? \r\n\r?U? "},
	        {.name = "escape_then_other_keys_act",
	         .keys = "\033100/\0335\033\r",
	         .out = " ?? 100/   MOVE 1,300    ?? 5 ?? \r\n\r?U? "},
	        {.name = "ctrl_z_ends_a_key_sequence",
	         .keys = "100/5\033[1",
	         .out = "100/   MOVE 1,300   5 ?? "},
	        // A key answered " ?? " once the argument has begun spoils it: the command that
	        // takes it refuses it whole, and that ends the mark. "@1000(1)" once deposited
	        // 10001.
	        {.name = "refused_key_spoils_argument",
	         .keys = "2000/@1000(1)\r2000/1000(1/",
	         .out = "2000/   0    ?? 1000 ?? 1 ?? \r\n\r?U? 2000/   0   1000 ?? 1/?U? "},
	        {.name = "spoilt_argument_refused_by_each_command",
	         .keys = "100/1@\n1@\t1@^1@[1@]1@!1@\\1@=1@_1@\"1@'1@&5\r",
	         .out = "100/   MOVE 1,300   1 ?? \r\n\r?U? 1 ?? \t\r\n\r?U? 1 ?? ^\r\n\r?U? "
	                "1 ?? [?U? 1 ?? ]?U? 1 ?? !?U? 1 ?? \\?U? 1 ?? =?U?    1 ?? _?U?    "
	                "1 ?? \"?U?    1 ?? '?U?    1 ?? &?U?    5\r\n\r"},
	        // The mark goes with the line: kill, or erase down to nothing (a key left
	        // standing keeps it); a " ?? " before any argument key marks nothing.
	        {.name = "spoilt_mark_ends_with_the_line",
	         .keys = "100/@@7@\0255\n6@\1774\n12@\177\r",
	         .out = "100/   MOVE 1,300    ??  ?? 7 ??  XXX 5\r\n\r101/   MOVEM 1,101   6 ?? "
	                "\b \b4\r\n\r102/   0   12 ?? \b \b\r\n\r?U? ",
	         .after = {{0100, 5}, {0101, 4}}},
	        {.name = "line_holds_199_keys",
	         .keys = std::string(198, '0') + "5[",
	         .out = std::string(198, '0') + "5[   201000000005   "},
	        // 200 keys or more: echoed, then refused whole by the command that ends them (the
	        // 5 past the first 199 was once deposited). Erase and kill take it back.
	        {.name = "argument_of_200_keys_refused",
	         .keys = "100/" + std::string(200, '0') + "5\r100[" + std::string(200, '1') + "[",
	         .out = "100/   MOVE 1,300   " + std::string(200, '0') + "5\r\n\r?U? 100[   " +
	                "200040000300   " + std::string(200, '1') + "[?U? "},
	        {.name = "long_argument_refused_by_typeout",
	         .keys = "100/" + std::string(300, '1') + "=7\r",
	         .out = "100/   MOVE 1,300   " + std::string(300, '1') + "=?U?    7\r\n\r",
	         .after = {{0100, 7}}},
	        {.name = "long_argument_erased_to_199",
	         .keys = "100/" + std::string(200, '0') + "\177\1775\r101/" +
	                 std::string(250, '0') + "\0256\r",
	         .out = "100/   MOVE 1,300   " + std::string(200, '0') + "\b \b\b \b5\r\n\r" +
	                "101/   MOVEM 1,101   " + std::string(250, '0') + " XXX 6\r\n\r",
	         .after = {{0100, 5}, {0101, 6}}},
	        // A refused argument ends its command: what was open is closed without a
	        // deposit, nothing opens, dot stays (Line feed then steps from 1 to 2).
	        {.name = "bad_arguments_open_nothing",
	         .keys = "1[7 7[..[A[%[8[\n",
	         .out = "1[   200040000100   7 7[?U? ..[?U? A[?U? %[?U? 8[?U? \r\n\r"
	                "2/   MOVE 1,0(1)   "},
	        {.name = "refused_slash_opens_nothing",
	         .keys = "3/\r1o00/777\r3/",
	         .out = "3/   123   \r\n\r1o00/?U? 777\r\n\r3/   123   ",
	         .set = {{3, 0123}}},
	        // 1009 once read as 1011, and the 5 went there.
	        {.name = "digit_9_opens_nothing",
	         .keys = "1009/5\r1011[",
	         .out = "1009/?U? 5\r\n\r1011[   0   "},
	        {.name = "digit_8_closes_without_deposit",
	         .keys = "100/8\r100[",
	         .out = "100/   MOVE 1,300   8\r\n\r?U? 100[   200040000300   "},
	        // 2^36 once wrapped to 0 and was deposited.
	        {.name = "word_overflow_deposits_nothing",
	         .keys = "100/1000000000000\r100[",
	         .out = "100/   MOVE 1,300   1000000000000\r\n\r?U? 100[   200040000300   "},
	        {.name = "leading_zeros_deposit",
	         .keys = "100/0000777777777777\r100[",
	         .out = "100/   MOVE 1,300   0000777777777777\r\n\r100[   777777777777   ",
	         .after = {{0100, 0777777777777}}},
	        // The keys that step or follow type their echo and line break, then "?U? ", and
	        // leave dot and addr: the next value typed goes nowhere, Line feed steps from 100.
	        {.name = "refused_line_feed_steps_nowhere",
	         .keys = "100/9\n7\r\n",
	         .out = "100/   MOVE 1,300   9\r\n\r?U? 7\r\n\r\r\n\r101/   MOVEM 1,101   "},
	        {.name = "refused_up_steps_nowhere",
	         .keys = "100/9^7\r\n",
	         .out = "100/   MOVE 1,300   9^\r\n\r?U? 7\r\n\r\r\n\r101/   MOVEM 1,101   "},
	        {.name = "refused_tab_follows_nothing",
	         .keys = "100/1o\t7\r\n",
	         .out = "100/   MOVE 1,300   1o\t\r\n\r?U? 7\r\n\r\r\n\r101/   MOVEM 1,101   "},
	        // Return leaves addr at 5 and dot at 100; a refused name opens neither.
	        {.name = "refused_open_keys_keep_dot_and_addr",
	         .keys = "100/5\rA/A[A]A!A\\7\r\n",
	         .out = "100/   MOVE 1,300   5\r\n\rA/?U? A[?U? A]?U? A!?U? A\\?U? 7\r\n\r"
	                "\r\n\r101/   MOVEM 1,101   ",
	         .after = {{0100, 5}}},
	        {.name = "refused_typeout_keeps_location_open",
	         .keys = "100/9=7\r",
	         .out = "100/   MOVE 1,300   9=?U?    7\r\n\r",
	         .after = {{0100, 7}}},
	        {.name = "ctrl_z_abandons_argument",
	         .keys = "100/5",
	         .out = "100/   MOVE 1,300   5"},
	        // With magdmp.bin's symbols, its words read as its listing (src/syseng/magdmp.29)
	        // does: LOOKL: CAMN W,(A); MOVEI P,PDL-1 (DDT only adds); HRROI A,^M (U is 15);
	        // the checksum loop at DMP6+11.
	        {.name = "sym_instructions",
	         .keys = "777301/777230/777346/777561/",
	         .out = "777301/   CAMN W,0(A)   777230/   MOVEI P,SKPL+4   "
	                "777346/   HRROI A,U   777561/   AOBJN B,DMP6   ",
	         .mag = true},
	        {.name = "sym_line_feed_names_locations",
	         .keys = "777300/\n\n\n\n",
	         .out = "777300/   MOVEI A,DIR   \r\n\rLOOKL/   CAMN W,0(A)   \r\n\r"
	                "LOOKL+1/   CAME H,A(A)   \r\n\rLOOKL+2/   JRST 0,LOOKE   \r\n\r"
	                "LOOKL+3/   HRRZ C,B(A)   ",
	         .mag = true},
	        {.name = "sym_up_and_tab_name_locations",
	         .keys = "777302/^777312/\t",
	         .out = "777302/   CAME H,A(A)   ^\r\n\rLOOKL/   CAMN W,0(A)   "
	                "777312/   JRST 0,LOOKL   \t\r\n\rLOOKL/   CAMN W,0(A)   ",
	         .mag = true},
	        // DIRF is 777775: DIRF+2 is the last word of core; 1000000 up stay numbers.
	        {.name = "sym_end_of_core",
	         .keys = "777776/\n\n",
	         .out = "777776/   0   \r\n\rDIRF+2/   0   \r\n\r1000000/   0   ",
	         .mag = true},
	        {.name = "sym_numbers_and_text_stay",
	         .keys = "777301[=777230[_777301!777301/\"777200/'&",
	         .out = "777301[   316541000000   =316541000000   777230[   201740777654   "
	                "_MOVEI P,SKPL+4   777301!   777301/   CAMN W,0(A)   \"$0\"3V^H^@^@$   "
	                "777200/   CONO 0,635550   '$1'X\" SMH$   &$70& C6MZ7$   ",
	         .mag = true},
	        {.name = "sym_deposit_then_typed_anew",
	         .keys = "777301/254000777230\r777301/",
	         .out = "777301/   CAMN W,0(A)   254000777230\r\n\r777301/   JRST 0,DIRIN   ",
	         .after = {{0777301, 0254000777230}},
	         .mag = true},
	        // Names in the argument line, lower case as upper: sums, halves, ".".
	        {.name = "sym_names_read",
	         .keys = "LOOKL+3/GO=lookl-1,,dmp6+11=dmp6+11/.-11,,-1=",
	         .out = "LOOKL+3/   HRRZ C,B(A)   GO=777200   lookl-1,,dmp6+11=777300777561   "
	                "dmp6+11/   AOBJN B,DMP6   .-11,,-1=777550777777   ",
	         .mag = true},
	        {.name = "sym_name_deposited",
	         .keys = "777301/GO+3\n.-1,,LOOKX\177L\r777301[",
	         .out = "777301/   CAMN W,0(A)   GO+3\r\n\rLOOKL+1/   CAME H,A(A)   "
	                ".-1,,LOOKX\b \bL\r\n\r777301[   777203   ",
	         .after = {{0777301, 0777203}, {0777302, 0777301777301}},
	         .mag = true},
	        // An undefined name, or an expression cut short, is refused as a bad number is:
	        // nothing opens, steps or is deposited, and Line feed then steps from 777301.
	        {.name = "sym_undefined_refused",
	         .keys = "777301/NOSUCH\n5\rNOSUCH/LOOKL+/1,,/+=GO-\t\n",
	         .out = "777301/   CAMN W,0(A)   NOSUCH\r\n\r?U? 5\r\n\rNOSUCH/?U? "
	                "LOOKL+/?U? 1,,/?U? +=?U?    GO-\t\r\n\r?U? \r\n\r"
	                "LOOKL+1/   CAME H,A(A)   ",
	         .mag = true},
	        // Without symbols + , $ stay no keys at all, and spoil the argument they are in.
	        {.name = "no_symbols_no_sums",
	         .keys = "100+1,,$/1,2\r",
	         .out = "100 ?? 1 ??  ??  ?? /?U? 1 ?? 2\r\n\r?U? "},
	        // NAME+k from a symbol of 60 or more, k to 77: a table made for the edges.
	        {.name = "sym_offset_77_not_100",
	         .keys = "156/\n\n57/\n200040000157_",
	         .out = "156/   0   \r\n\rS60+77/   0   \r\n\r160/   0   57/   0   \r\n\r"
	                "S60/   0   200040000157_MOVE 1,S60+77   ",
	         .ytext = "S60 60\n"},
	        {.name = "sym_at_57_names_only_itself",
	         .keys = "56/\n\n200040000060_",
	         .out = "56/   0   \r\n\rLOW/   0   \r\n\r60/   0   200040000060_MOVE 1,60   ",
	         .ytext = "LOW 57 ; below 60\n"},
	        {.name = "sym_text_table_names",
	         .keys = "a$b=%x.+1=A$B/",
	         .out = "a$b=1234   %x.+1=1001   A$B/   0   ",
	         .ytext = "A$B 1234\n%X. 1000\n"},
	        // DDT where it goes beyond the reference: all of core and the registers (the
	        // reference answers "?" past 37777), lower case as upper, the processor's commands
	        // answered as commands it does not have, a terminal's key sequences after the "$"
	        // of their ESC, and $8R for the octal its ESC O cannot reach.
	        {.name = "ddt_all_of_core",
	         .keys = "40000/777777/\n1000001/\r777777<1000000>777777777777\033W",
	         .out = "40000/   0   777777/   -1   \r\n1000000/   0   1000001/   234567(1)   "
	                "\r\n777777<1000000>777777777777$W\r\n777777/   -1\r\n\r\n",
	         .ddt = true},
	        {.name = "ddt_lower_case_reads_as_upper",
	         .keys = "1700/movei 1,@1000(2)\n1700[\r\033\033c1700/\r",
	         .out = "1700/   0   movei 1,@1000(2)\r\n1701/   0   "
	                "1700[   201062001000   \r\n$$c   1700/   201062001000   \r\n",
	         .after = {{01700, 0201062001000}},
	         .ddt = true},
	        {.name = "ddt_processor_commands_refused",
	         .keys = "1000\033G1000\033X\033B\033P\033U1000/",
	         .out = "1000$G?   1000$X?   $B?   $P?   $U?   1000/   MOVE 1,2000   ",
	         .ddt = true},
	        // Ctrl-Z leaves after an altmode and inside a key's sequence, which it cannot go
	        // on.
	        {.name = "ddt_ctrl_z_after_the_altmode",
	         .keys = "100/\033",
	         .out = "100/   MOVE 1,300   $",
	         .ddt = true},
	        {.name = "ddt_ctrl_z_inside_a_key_sequence",
	         .keys = "100/\033[1;",
	         .out = "100/   MOVE 1,300   $?   ",
	         .ddt = true},
	        {.name = "ddt_key_sequences_after_the_altmode",
	         .keys = "100/\033[A\033OB\033[15~5\r\033\033D100/\033\0338R100/",
	         .out = "100/   MOVE 1,300   $?   $?   $?   5\r\n$$D   100/   5.   $$8R   100/   "
	                "5   ",
	         .after = {{0100, 5}},
	         .ddt = true},
	        // With -y the first program is current at start: no NAME$: needed.
	        {.name = "ddt_first_program_current",
	         .keys = "777301/\nGO/LOOKL+1/",
	         .out = "777301/   CAMN W,0(A)   \r\nLOOKL+1/   CAME H,A(A)   GO/   CONO 635550   "
	                "LOOKL+1/   CAME H,A(A)   ",
	         .mag = true,
	         .ddt = true},
	};
}

class sessions_test : public tmpdir, public testing::WithParamInterface<session>
{
      protected:
	pid_t serve = -1; // con6-serve on the image, for a session across a link
	int log = -1;     // the read end of its standard error, open while it runs
	void TearDown() override
	{
		if (serve > 0) {
			kill(serve, SIGKILL);
			waitpid(serve, nullptr, 0);
		}
		if (log >= 0)
			close(log);
		tmpdir::TearDown();
	}
	// con6-serve on img at a port of the system's choosing on the loopback address, read from
	// its first log line (a port found free and then named could be taken meanwhile): where it
	// answers, or "" when it said none.
	std::string served(const std::string &img)
	{
		int fd[2];
		if (pipe2(fd, O_CLOEXEC) < 0)
			return "";
		serve = fork();
		if (serve == 0) {
			dup2(fd[1], 2);
			execl(CON6_SERVE, CON6_SERVE, "--listen", "0", img.c_str(),
			      (char *)nullptr);
			_exit(127);
		}
		close(fd[1]);
		log = fd[0];
		std::string line;
		char c;
		for (struct pollfd f = {log, POLLIN, 0}; line.find('\n') == std::string::npos &&
		                                         poll(&f, 1, 20000) > 0 &&
		                                         read(log, &c, 1) == 1;)
			line += c;
		size_t at = line.find("served on 127.0.0.1:");
		if (at == std::string::npos)
			return "";
		return "127.0.0.1:" + std::to_string(std::stoi(line.substr(at + 20)));
	}
	void play(const session &s, bool far);
};

TEST_P(sessions_test, terminal_and_image) { play(GetParam(), false); }

// The same sessions on con6-sim --link to con6-serve on the image: the same bytes, the same image
// after.
class linked_test : public sessions_test
{
};

TEST_P(linked_test, as_on_the_image)
{
	if (access(CON6_SERVE, X_OK) != 0)
		GTEST_SKIP() << "no con6-serve at " CON6_SERVE ": skipped";
	play(GetParam(), true);
}

void sessions_test::play(const session &s, bool far)
{
	image want = s.mag ? magimage() : makeimage(common);
	for (auto [a, w] : s.set)
		want[a] = w;
	std::string img = at("core.img");
	std::vector<std::string> args;
	if (s.mag)
		args = {"-y", MAGDMP};
	if (s.ddt)
		args.insert(args.begin(), "--ddt");
	if (!s.ytext.empty()) {
		std::ofstream(at("syms.txt")) << s.ytext;
		args.insert(args.end(), {"--symbols", at("syms.txt")});
	}
	if (!s.demo) {
		save(img, want);
		if (far) {
			std::string where = served(img);
			ASSERT_NE(where, "") << "con6-serve said no port";
			args.insert(args.end(), {"--link", where});
		} else {
			args.push_back(img);
		}
	}
	for (auto [a, w] : s.after)
		want[a] = w;
	ptyopts o = opts(args, s.erase, s.kill);

	if (!s.hup && s.ddt) {
		// A key typed during DDT's listing or zeroing stops it: each of those keys comes
		// once the console has been quiet a while, as a person types them.
		ptyproc p;
		ASSERT_NO_FATAL_FAILURE(rawstart(p, o));
		std::string piece;
		for (size_t i = 0; i <= s.keys.size(); i++) {
			if (i < s.keys.size())
				piece += s.keys[i];
			bool ends = i == s.keys.size() || (i > 0 && s.keys[i - 1] == '\033' &&
			                                   strchr("WNEZwnez", s.keys[i]));
			if (!ends || piece.empty())
				continue;
			ASSERT_TRUE(ptytype(p, piece));
			piece.clear();
			ptyquiet(p, 100);
		}
		ASSERT_TRUE(ptytype(p, "\032"));
		ptyresult r = ptyfinish(p);
		clean(r);
		EXPECT_EQ(show(r.out), show(s.out + "\r\n"));
	} else if (!s.hup) {
		ptyresult r = ptyrun(o, {s.keys + "\032"});
		clean(r);
		// The final newline comes after the terminal is back in cooked mode: ONLCR makes it
		// \r\n.
		EXPECT_EQ(show(r.out), show(s.out + "\r\n"));
	} else {
		o.ctty = false; // so the hang-up reaches it as a failed read, not SIGHUP
		ptyproc p;
		ASSERT_NO_FATAL_FAILURE(rawstart(p, o));
		ASSERT_TRUE(ptytype(p, s.keys));
		ptyreadn(p, s.out.size());
		bool alive = !p.done;
		ptyhangup(p);
		ptyresult r = ptyfinish(p);
		EXPECT_TRUE(alive) << "Ctrl-Z ended the console though it was the "
		                   << (s.erase == 032 ? "erase" : "kill") << " character";
		EXPECT_FALSE(r.hung);
		EXPECT_EQ(status(r.status), "exited with 0");
		EXPECT_EQ(show(r.out), show(s.out));
	}
	if (serve > 0) { // ended as a service is: SIGTERM, the transaction under way done first
		int st;
		kill(serve, SIGTERM);
		waitpid(serve, &st, 0);
		serve = -1;
		EXPECT_EQ(status(st), "exited with 0");
	}
	if (!s.demo) {
		EXPECT_EQ(imgdiff(want, load(img)), "");
	}
}

INSTANTIATE_TEST_SUITE_P(e2e, sessions_test, testing::ValuesIn(sessions()),
                         [](const testing::TestParamInfo<session> &i) { return i.param.name; });

// The rows with an image to serve and keys that end the session.
static std::vector<session> served()
{
	std::vector<session> v;
	for (auto &s : sessions())
		if (!s.demo && !s.hup)
			v.push_back(s);
	return v;
}

INSTANTIATE_TEST_SUITE_P(e2e, linked_test, testing::ValuesIn(served()),
                         [](const testing::TestParamInfo<session> &i) { return i.param.name; });

class e2e_console : public tmpdir
{
};

// Keys arriving one read at a time make no difference.
TEST_F(e2e_console, keys_one_by_one)
{
	std::string img = at("core.img");
	save(img, makeimage(common));
	std::vector<std::string> keys;
	for (char c : "1000/2000\n\t\032"s)
		keys.push_back(std::string(1, c));
	ptyresult r = ptyrun(opts({img}), keys, 2);
	clean(r);
	EXPECT_EQ(show(r.out), show("1000/   MOVE 1,2000   2000\r\n\r1001/   0   \t\r\n\r0/   JRST "
	                            "0,1000   \r\n"));
}

// DDT's zeroing, stopped by a key typed with it: the words before the key are zeroed (it looks
// for one every 400 words), the rest keep theirs; the key is swallowed, or Ctrl-Z leaves there.
TEST_F(e2e_console, ddt_zeroing_stops_at_a_key)
{
	struct {
		const char *name, *keys, *out;
	} cases[] = {
	        {"a key", "1000<1001>\033\033ZX1000/", "1000<1001>$$Z\r\n1000/   0   \r\n"},
	        {"ctrl_z", "1000<1001>\033\033Z", "1000<1001>$$Z\r\n"},
	};
	for (auto &k : cases) {
		SCOPED_TRACE(k.name);
		std::string img = at("core.img");
		image m = image(IMG_N);
		for (uint32_t a : {01000u, 01377u, 01400u, 0700000u})
			m[a] = 0123;
		save(img, m);
		ptyresult r = ptyrun(opts({"--ddt", img}), {k.keys + "\032"s});
		clean(r);
		EXPECT_EQ(show(r.out), show(k.out));
		image after = load(img);
		EXPECT_EQ(after[01000], 0u);
		EXPECT_EQ(after[01377], 0u);
		EXPECT_EQ(after[01400], 0123u) << "zeroed past the key";
		EXPECT_EQ(after[0700000], 0123u) << "zeroed past the key";
	}
}

// Ctrl-Z typed while DDT lists all of core leaves at once: the listing goes no further, and the
// machine is as it was.
TEST_F(e2e_console, ddt_listing_left_with_ctrl_z)
{
	std::string img = at("core.img");
	image m = image(IMG_N);
	m[0777777] = 5;
	save(img, m);
	ptyproc p;
	ASSERT_NO_FATAL_FAILURE(rawstart(p, opts({"--ddt", img})));
	ASSERT_TRUE(ptytype(p, "0\033W"));
	ASSERT_TRUE(ptyexpect(p, "\r\n1/   0\r\n"));
	// Nothing more is read until the key is in the console's input: it cannot list to the
	// end before the key reaches it, however slowly the kernel brings the key.
	ASSERT_TRUE(ptykey(p, "\032"));
	ptyresult r = ptyfinish(p);
	clean(r);
	EXPECT_LT(r.out.size(), 262144u * 9) << "the listing went on after Ctrl-Z";
	EXPECT_EQ(r.out.find("777776/"), std::string::npos) << "listed to the end";
	// The last line listed, then only the line the console leaves on: no end of the listing.
	EXPECT_EQ(show(r.out.substr(r.out.size() - 5)), show("0\r\n\r\n"));
	EXPECT_EQ(imgdiff(m, load(img)), "");
}

// ESC O is a key's sequence in DDT's table only when the O comes within 50 ms of the ESC, as a
// terminal sends one; typed later it is DDT's $O (octal), here after $$D.
TEST_F(e2e_console, ddt_esc_o_by_its_time)
{
	struct {
		int gap; // ms between the ESC and the O
		const char *out;
	} cases[] = {
	        {0, "$$D   $$?   0=0.   "},    // SS3: the 1 is its last byte
	        {300, "$$D   $$O   10=10   "}, // $$O
	};
	for (auto &k : cases) {
		SCOPED_TRACE(k.gap);
		ptyproc p;
		ASSERT_NO_FATAL_FAILURE(rawstart(p, opts({"--ddt"})));
		ASSERT_TRUE(ptytype(p, "\033\033D"));
		ASSERT_TRUE(ptyexpect(p, "$$D   "));
		ASSERT_TRUE(ptytype(p, k.gap ? "\033\033" : "\033\033O10="));
		if (k.gap) {
			ASSERT_TRUE(ptyexpect(p, "$$D   $$"));
			usleep(useconds_t(k.gap) * 1000);
			ASSERT_TRUE(ptytype(p, "O10="));
		}
		ASSERT_TRUE(ptyexpect(p, "=")) << show(p.obuf);
		ASSERT_TRUE(ptytype(p, "\032"));
		ptyresult r = ptyfinish(p);
		clean(r);
		EXPECT_EQ(show(r.out), show(k.out + "\r\n"s));
	}
}

// A deposit is in the file while the console still runs.
TEST_F(e2e_console, deposit_reaches_file_at_once)
{
	std::string img = at("core.img");
	save(img, makeimage(common));
	ptyproc p;
	ASSERT_NO_FATAL_FAILURE(rawstart(p, opts({img})));
	// The line break is typed before Return deposits: the location opened again after it shows
	// that the console has done with Return.
	ASSERT_TRUE(ptytype(p, "100/5\r100/"));
	ASSERT_TRUE(ptyexpect(p, "5\r\n\r100/   5   "));
	EXPECT_EQ(load(img)[0100], 5u);
	ASSERT_TRUE(ptytype(p, "\032"));
	clean(ptyfinish(p));
}

TEST_F(e2e_console, missing_image_is_created_zero_filled)
{
	std::string img = at("new.img");
	ptyresult r = ptyrun(opts({img}), {"100/5\r\032"});
	clean(r);
	EXPECT_EQ(show(r.out), show("100/   0   5\r\n\r\r\n"));
	ASSERT_EQ(fs::file_size(img), uintmax_t(IMG_BYTES));
	image want(IMG_N);
	want[0100] = 5;
	EXPECT_EQ(imgdiff(want, load(img)), "");
}

// Standard input not a terminal: no settings to take, so no erase and no kill character.
TEST_F(e2e_console, stdin_a_pipe)
{
	std::string img = at("core.img");
	save(img, makeimage(common));
	ptyopts o = opts({img});
	o.in = stdin_kind::pipe;
	ptyresult r = ptyrun(o, {"1000/2000\n12\0003[\0001[\177\025\032"s});
	clean(r, false);
	// NUL erases nothing: it is answered as any key that is no command, and spoils the 12.
	EXPECT_EQ(show(r.out), show("1000/   MOVE 1,2000   2000\r\n\r1001/   0   12 ?? 3[?U? "
	                            " ?? 1[   200040000100    ??  ?? \n"));
	image want = makeimage(common);
	want[01000] = 02000;
	EXPECT_EQ(imgdiff(want, load(img)), "");
}

// End of file ends the console as Ctrl-Z does, abandoning the argument.
TEST_F(e2e_console, end_of_file_in_a_pipe)
{
	std::string img = at("core.img");
	save(img, makeimage(common));
	ptyopts o = opts({img});
	o.in = stdin_kind::pipe;
	ptyresult r = ptyrun(o, {"100/5"});
	clean(r, false);
	EXPECT_EQ(show(r.out), show("100/   MOVE 1,300   5\n"));
	EXPECT_EQ(imgdiff(makeimage(common), load(img)), "");
}

TEST_F(e2e_console, stdin_dev_null)
{
	ptyopts o = opts();
	o.in = stdin_kind::null;
	ptyresult r = ptyrun(o, {});
	clean(r, false);
	EXPECT_EQ(show(r.out), "\\n");
}

// A terminal that goes away is an end of input: the console must end, not spin or hang.
// (As a controlling terminal the hang-up would kill it with SIGHUP before any read.)
TEST_F(e2e_console, hangup_ends)
{
	ptyproc p;
	std::string why;
	ptyopts o = opts();
	o.ctty = false;
	ASSERT_TRUE(ptystart(p, o, &why)) << why;
	ASSERT_TRUE(ptywaitraw(p));
	ASSERT_TRUE(ptytype(p, "1000/"));
	ASSERT_TRUE(ptyexpect(p, "MOVEI 1,3   "));
	ptyhangup(p);
	ptyresult r = ptyfinish(p);
	EXPECT_FALSE(r.hung);
	EXPECT_EQ(status(r.status), "exited with 0");
	EXPECT_EQ(show(r.out), show("1000/   MOVEI 1,3   "));
}

// An argument that starts with "-" is an option: the help asked for, a mistaken one named, "-"
// no image; no file made, the terminal as it was.
TEST_F(e2e_console, options_give_usage)
{
	const std::string usage = "usage: con6-sim [--ddt] [-y FILE]... [IMAGE | --link HOST:PORT]";
	struct {
		const char *arg;
		int code;
		std::string out, err; // out: its first line
	} rows[] = {
	        {"-h", 0, usage + "\r\n", ""},
	        {"--help", 0, usage + "\r\n", ""},
	        {"-x", 1, "", "ERROR: -x: no such option (con6-sim --help lists them)\n"},
	        {"--x", 1, "", "ERROR: --x: no such option (con6-sim --help lists them)\n"},
	        {"-", 1, "", usage + "\n"},
	        {"-y", 1, "", "ERROR: -y: needs a value: FILE\n"},
	};
	for (auto &c : rows) {
		SCOPED_TRACE(c.arg);
		ptyopts o = opts({c.arg});
		o.cwd = dir;
		ptyresult r = ptyrun(o, {});
		EXPECT_FALSE(r.hung);
		EXPECT_EQ(status(r.status), "exited with " + std::to_string(c.code));
		EXPECT_EQ(r.out.substr(0, r.out.find('\n') + 1), c.out);
		EXPECT_EQ(r.err, c.err);
		ASSERT_TRUE(r.after_ok);
		EXPECT_TRUE(sametty(r.before, r.after)) << ttydiff(r.before, r.after);
	}
	// After "--" nothing is an option, and still no image starts with "-".
	ptyresult r = ptyrun(opts({"--", "-x"}), {});
	EXPECT_EQ(status(r.status), "exited with 1");
	EXPECT_EQ(r.err, "usage: con6-sim [--ddt] [-y FILE]... [IMAGE | --link HOST:PORT]\n");
	EXPECT_TRUE(fs::is_empty(dir)) << "a file was made";
	// A file called -x is still an image, named so that it is not an option.
	ptyopts o = opts({"./-x"});
	o.cwd = dir;
	clean(ptyrun(o, {"100/\032"}));
	EXPECT_EQ(fs::file_size(at("-x")), uintmax_t(IMG_BYTES));
}

TEST_F(e2e_console, two_arguments_give_usage)
{
	std::string a = at("a.img"), b = at("b.img");
	ptyresult r = ptyrun(opts({a, b}), {});
	EXPECT_FALSE(r.hung);
	EXPECT_EQ(status(r.status), "exited with 1");
	EXPECT_EQ(r.out, "");
	EXPECT_NE(r.err.find("usage"), std::string::npos) << r.err;
	EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
	ASSERT_TRUE(r.after_ok);
	EXPECT_TRUE(sametty(r.before, r.after)) << ttydiff(r.before, r.after);
	EXPECT_FALSE(fs::exists(a) || fs::exists(b));
}

// Images the console must refuse without touching them or the terminal.
struct badimage {
	const char *name;
	void (*make)(const std::string &path); // makes what lies at the path
	const char *path = "bad.img";          // under the test's directory, or absolute
	bool asuser = false;                   // run as an ordinary user: root opens anything
	const char *why = nullptr;             // the reason the message gives, when it matters
};

const badimage badimages[] = {
        {"short_by_one_word", [](const std::string &p) { sized(p, IMG_BYTES - 8); }},
        {"long_by_one_word", [](const std::string &p) { sized(p, IMG_BYTES + 8); }},
        {"empty", [](const std::string &p) { sized(p, 0); }},
        {"directory", [](const std::string &p) { ASSERT_EQ(mkdir(p.c_str(), 0755), 0); }, "bad.img",
         false, "a directory, not an image file"},
        {"dangling_link",
         [](const std::string &p) { ASSERT_EQ(symlink("nowhere.img", p.c_str()), 0); }, "bad.img",
         false, "a symbolic link to a file that does not exist; no image is made through a link"},
        {"trailing_slash_missing", [](const std::string &) {}, "new.img/", false,
         "a path ending in \"/\" names a directory, not an image file"},
        {"trailing_slash_directory",
         [](const std::string &p) { ASSERT_EQ(mkdir(p.c_str(), 0755), 0); }, "sub/", false,
         "a path ending in \"/\" names a directory, not an image file"},
        {"fifo", [](const std::string &p) { ASSERT_EQ(mkfifo(p.c_str(), 0644), 0); }},
        {"char_device", [](const std::string &) {}, "/dev/null"},
        {"in_missing_directory", [](const std::string &) {}, "no/such/dir/core.img"},
        {"read_only",
         [](const std::string &p) {
	         sized(p, IMG_BYTES);
	         ASSERT_EQ(chmod(p.c_str(), 0444), 0);
         },
         "bad.img", true},
};

class badimage_test : public tmpdir, public testing::WithParamInterface<badimage>
{
};

static void PrintTo(const badimage &b, std::ostream *o) { *o << b.name; }

TEST_P(badimage_test, refused)
{
	const badimage &b = GetParam();
	std::string p = b.path[0] == '/' ? b.path : at(b.path);
	b.make(p);
	std::string before = snapshot(p);
	ptyopts o = opts({p});
	if (b.asuser && geteuid() == 0) {
		o.uid = 65534; // nobody: the test's directory must let it reach the file
		ASSERT_EQ(chmod(dir.c_str(), 0755), 0);
		// The build tree may sit where nobody cannot reach: run a copy from here.
		o.argv[0] = at("con6-sim");
		fs::copy_file(CON6_SIM, o.argv[0]);
		fs::permissions(o.argv[0], fs::perms(0755));
	}
	std::string files = snapshot(dir);
	ptyresult r = ptyrun(o, {});
	EXPECT_FALSE(r.hung);
	EXPECT_EQ(status(r.status), "exited with 1");
	EXPECT_EQ(show(r.out), "");
	EXPECT_EQ(r.err.rfind("ERROR: ", 0), 0u) << r.err;
	EXPECT_NE(r.err.find(p), std::string::npos) << r.err;
	EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
	EXPECT_EQ(r.err.back(), '\n');
	if (b.why) {
		EXPECT_EQ(r.err, "ERROR: " + p + ": " + b.why + "\n");
	}
	ASSERT_TRUE(r.after_ok);
	EXPECT_TRUE(sametty(r.before, r.after)) << ttydiff(r.before, r.after);
	EXPECT_EQ(snapshot(p), before);
	EXPECT_EQ(snapshot(dir), files) << "a file was made or removed beside it";
}

INSTANTIATE_TEST_SUITE_P(e2e, badimage_test, testing::ValuesIn(badimages),
                         [](const testing::TestParamInfo<badimage> &i) { return i.param.name; });

// Symbol files the console refuses at start, before the machine or the terminal: one line
// naming the file, exit 1, and no image made.
TEST_F(e2e_console, bad_symbol_files_refused)
{
	std::string mag = CON6_DATA "/magdmp.bin"s, rim = CON6_DATA "/dskdmp.rim"s;
	std::string bad = at("bad.bin"), txt = at("bad.txt"), none = at("none.txt");
	std::string b = file(mag);
	b[b.size() - 100] ^= 1; // a bit of the symbol block
	std::ofstream(bad, std::ios::binary) << b;
	std::ofstream(txt) << "FOO 1000\nBAR 19\n";
	std::string twice = at("twice.txt");
	std::ofstream(twice) << "FOO 1000\nBAR 1001\nFOO 1002\n";
	struct {
		std::vector<std::string> args;
		std::string err;
	} cases[] = {
	        {{"-y", bad},
	         "ERROR: " + bad + ": byte 3085: SBLK: checksum "}, // its checksum word
	        {{"-y", mag, "--symbols", txt},
	         "ERROR: " + txt + ": line 2: the value is not an octal number of 36 bits\n"},
	        {{"-y", twice}, "ERROR: " + twice + ": line 3: FOO again (line 1 has it)\n"},
	        {{"-y", rim}, "ERROR: " + rim + ": no symbol table: the file is ITS RIM10\n"},
	        {{"-y", none}, "ERROR: " + none + ": No such file or directory\n"},
	};
	for (auto &c : cases) {
		SCOPED_TRACE(c.err);
		std::vector<std::string> args = c.args;
		args.push_back(at("core.img"));
		ptyresult r = ptyrun(opts(args), {});
		EXPECT_FALSE(r.hung);
		EXPECT_EQ(status(r.status), "exited with 1");
		EXPECT_EQ(show(r.out), "");
		EXPECT_EQ(r.err.substr(0, c.err.size()), c.err);
		EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
		ASSERT_TRUE(r.after_ok);
		EXPECT_TRUE(sametty(r.before, r.after)) << ttydiff(r.before, r.after);
		EXPECT_FALSE(fs::exists(at("core.img")));
	}
	// -y with no file is a mistake named; -y - would read the keyboard.
	ptyresult r = ptyrun(opts({"-y"}), {});
	EXPECT_EQ(status(r.status), "exited with 1");
	EXPECT_EQ(r.err, "ERROR: -y: needs a value: FILE\n");
	r = ptyrun(opts({"-y", "-"}), {});
	EXPECT_EQ(status(r.status), "exited with 1");
	EXPECT_EQ(r.err, "ERROR: -y -: standard input is the keyboard: name the file of symbols\n");
}
