// The command line of every con6 program, read one way: options anywhere until "--", each with
// its value joined (-yFILE, --symbols=FILE) or the next argument; and what each program says of
// itself (--help, --version) and of a mistake in its options.
#pragma once

#include <cstdio>

// An option a program takes.
struct opt {
	char c;                     // -c; below 040 for an option with a long name only
	const char *name;           // --name, or null for none
	bool val;                   // a value follows
	const char *arg = nullptr;  // the value's name in --help: FILE, N
	const char *help = nullptr; // what the option does, for --help
};

// --link HOST:PORT, the machine across a link instead of the image: the first row of the table
// of each program that takes an image, which the board's programs begin past.
constexpr opt linkopt(char c)
{
	return {c, "link", true, "HOST:PORT",
	        "the machine that answers there (SimH's PDP-6,\n"
	        "con6-serve) instead of IMAGE"};
}

// -y FILE, as the console and the watch take it: a table read from each file named.
constexpr opt symsopt()
{
	return {'y', "symbols", true, "FILE",
	        "read the symbols of FILE: an SBLK or SAV file's\n"
	        "table, NAME VALUE lines or con6-load -n's listing;\n"
	        "as often as there are files"};
}

// Where the reading of argv is.
struct argscan {
	int i = 1;          // the next argument
	bool ended = false; // "--" has been passed: the rest are operands
};

// What nextarg found, besides an option's letter.
enum { A_END = -1, A_OPERAND = 0, A_UNKNOWN = '?', A_NOVALUE = ':' };

// The next argument of argv[0..argc-1] by the options o (ended by one whose c is 0): an option's
// letter, its value in *v (null for an option without); A_OPERAND with the operand in *v ("-"
// is one); A_END; A_UNKNOWN for an option o does not name, A_NOVALUE for one whose value is
// missing, the argument in *v.
int nextarg(argscan *s, int argc, char *const argv[], const opt *o, const char **v);

// What a program says of itself.
struct about {
	const char *prog;  // its name, which is its manual page's too
	const char *usage; // its usage line, after "usage: ", without the newline
	const char *what;  // what it does, a sentence or two, for --help
	const opt *o;      // its options, for nextarg and --help
};

// -h or --help, and --version, wherever nextarg finds them as options (not after "--", not as an
// option's value): the usage line, what the program does, every option and the manual page, or
// the version and the licence, on standard output, then exit 0 (1 when standard output cannot
// take it: "ERROR: standard output: ..."). Otherwise it returns, having changed nothing.
void stdopts(const about *a, int argc, char *const argv[]);

// "usage: " and the usage line on f.
void usageline(const about *a, std::FILE *f);

// The mistake nextarg found (c A_UNKNOWN or A_NOVALUE, the argument v) in one line on standard
// error, the option named: "ERROR: -x: no such option (con6-load --help lists them)", "ERROR:
// -y: needs a value, FILE", "ERROR: --check=1: --check takes no value"; then exit rc.
[[noreturn]] void badopt(const about *a, int c, const char *v, int rc);
