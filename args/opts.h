// The command line of con6-load, con6-dump and the console, read one way: options anywhere
// until "--", each with its value joined (-yFILE, --symbols=FILE) or the next argument.
#pragma once

// An option a program takes.
struct opt {
	char c;           // -c; below 040 for an option with a long name only
	const char *name; // --name, or null for none
	bool val;         // a value follows
};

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
