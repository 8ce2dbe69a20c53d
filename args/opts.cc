// The command line read one way for every program that takes options.
#include "args/opts.h"

#include <string.h>

int nextarg(argscan *s, int argc, char *const argv[], const opt *o, const char **v)
{
	for (;;) {
		if (s->i >= argc)
			return A_END;
		const char *a = argv[s->i++];
		*v = a;
		if (s->ended || a[0] != '-' || !a[1])
			return A_OPERAND;
		if (!strcmp(a, "--")) {
			s->ended = true;
			continue;
		}
		const char *val = nullptr; // the value joined to the option
		const opt *k = o;
		if (a[1] == '-') {
			const char *eq = strchr(a + 2, '=');
			size_t n = eq ? size_t(eq - a - 2) : strlen(a + 2);
			for (; k->c; k++)
				if (k->name && strlen(k->name) == n && !strncmp(k->name, a + 2, n))
					break;
			if (k->c && eq)
				val = eq + 1;
			if (k->c && eq && !k->val)
				return A_UNKNOWN; // --check=x
		} else {
			for (; k->c && (k->c < 040 || k->c != a[1]); k++)
				;
			if (k->c && a[2]) {
				if (!k->val)
					return A_UNKNOWN; // -nx: flags are not run together
				val = a + 2;
			}
		}
		if (!k->c)
			return A_UNKNOWN;
		if (k->val && !val) {
			if (s->i >= argc)
				return A_NOVALUE;
			val = argv[s->i++];
		}
		*v = val;
		return k->c;
	}
}
