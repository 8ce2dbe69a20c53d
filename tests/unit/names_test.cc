// Names from outside in caret form: no byte a terminal acts on gets through, in either of the two
// ways a C1 control comes (a byte of its own, or UTF-8), and text that is no control stays whole.
#include <gtest/gtest.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "names/names.h"

TEST(names, caret_form)
{
	struct row {
		const char *in, *out;
	} rows[] = {
	        {"core.img", "core.img"},
	        {"\033]2;x\a", "^[]2;x^G"}, // C0: an xterm title
	        {"\177\001\037", "^?^A^_"}, // DEL and the ends of C0
	        {"\2332J", "M-^[2J"},       // CSI as one byte (ISO 8859 terminals)
	        {"\302\2332J", "M-^[2J"},   // U+009B, CSI in UTF-8
	        {"\200\237\302\200\302\237", "M-^@M-^_M-^@M-^_"}, // the ends of C1, both forms
	        {"\302\240\302\241", "\302\240\302\241"}, // U+00A0, U+00A1: printable, whole
	        {"caf\303\251", "caf\303\251"},           // UTF-8 text stays as it is
	        {"\240\377", "\240\377"},                 // past C1 a byte is no control
	        {"a\302", "a\302"},                       // a lead byte at the end
	        {"\302\302\235", "\302M-^]"},             // a lead byte, then OSC in UTF-8
	};
	for (auto &r : rows) {
		SCOPED_TRACE(r.in);
		char b[4 * 16 + 1];
		char *e = carettext(b, r.in);
		EXPECT_EQ(std::string(b), r.out);
		EXPECT_EQ(e, b + strlen(r.out));
		char *s = nullptr;
		size_t n = 0;
		FILE *f = open_memstream(&s, &n);
		fcaret(r.in, f);
		fclose(f);
		EXPECT_EQ(std::string(s, n), r.out);
		free(s);
	}
}
