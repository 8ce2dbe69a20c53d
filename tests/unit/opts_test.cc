// The one reading of options: every form a value takes, "--", and what is refused.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "args/opts.h"

using namespace std::string_literals;

namespace
{

constexpr opt O[] = {
        {'a', nullptr, false}, {'y', "symbols", true}, {1, "check", false}, {0, nullptr, false}};

// Each argument as nextarg reads it: "a" for a flag, "y=V" for a value, "=V" for an operand,
// "?V" unknown, ":V" missing its value.
std::string scan(std::vector<const char *> args)
{
	args.insert(args.begin(), "prog");
	argscan s;
	const char *v;
	std::string r;
	for (int c; (c = nextarg(&s, int(args.size()), const_cast<char **>(args.data()), O, &v)) !=
	            A_END;) {
		r += r.empty() ? "" : " ";
		if (c == A_OPERAND)
			r += "="s + v;
		else if (c == A_UNKNOWN || c == A_NOVALUE)
			r += char(c) + std::string(v);
		else
			r += (c == 1 ? "check"s : std::string(1, char(c))) + (v ? "="s + v : "");
	}
	return r;
}

} // namespace

TEST(opts, Forms)
{
	struct {
		std::vector<const char *> args;
		const char *want;
	} rows[] = {
	        {{"-a", "x", "-y", "f", "-yg", "--symbols=h", "--symbols", "i"},
	         "a =x y=f y=g y=h y=i"},
	        {{"x", "-a", "--check", "y"}, "=x a check =y"},
	        {{"-", "-y", "-"}, "=- y=-"}, // "-" an operand, and a value
	        {{"--", "-a", "--check", "--"},
	         "=-a =--check =--"},   // after "--" nothing is an option
	        {{"-y", "--"}, "y=--"}, // a value may be anything
	        {{"-b", "-ab", "--check=1", "--sym", "--symbolsx"},
	         "?-b ?-ab ?--check=1 ?--sym ?--symbolsx"},
	        {{"x", "-y"}, "=x :-y"},
	        {{"--symbols"}, ":--symbols"},
	        {{"-\x01"}, "?-\x01"}, // a long-only option has no letter
	};
	for (auto &r : rows) {
		SCOPED_TRACE(r.want);
		EXPECT_EQ(scan(r.args), r.want);
	}
}
