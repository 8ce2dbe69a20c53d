// The terminal emulator of the full-screen tests, over libvterm.
#include "tests/lib/vt.h"

#include "tests/lib/clock.h"

// Feeds a program's collected output to libvterm and reads the resulting screen back as text.
// vtopen comes first, since it makes the terminal the others use; seen then alternates feed, text
// and ptyreadn until the wanted string shows. This callback records cursor visibility and the
// alternate screen in the same screen struct.
static int termprop(VTermProp prop, VTermValue *v, void *user)
{
	screen *sc = static_cast<screen *>(user);
	if (prop == VTERM_PROP_CURSORVISIBLE)
		sc->cursor = v->boolean;
	if (prop == VTERM_PROP_ALTSCREEN)
		sc->alt = v->boolean;
	return 1;
}

static const VTermScreenCallbacks props = {nullptr, nullptr, nullptr, termprop,
                                           nullptr, nullptr, nullptr, nullptr};

void vtopen(screen &sc, int rows, int cols)
{
	sc.vt = vterm_new(rows, cols);
	sc.rows = rows;
	sc.cols = cols;
	sc.s = vterm_obtain_screen(sc.vt);
	vterm_screen_enable_altscreen(sc.s, 1);
	// libvterm keeps this pointer for termprop, so sc must stay at its address while the terminal
	// lives.
	vterm_screen_set_callbacks(sc.s, &props, &sc);
	vterm_screen_reset(sc.s, 1);
}

void vtresize(screen &sc, int rows, int cols)
{
	vterm_set_size(sc.vt, rows, cols);
	sc.rows = rows;
	sc.cols = cols;
}

void feed(screen &sc, const ptyproc &p)
{
	if (sc.fed < p.obuf.size())
		vterm_input_write(sc.vt, p.obuf.data() + sc.fed, p.obuf.size() - sc.fed);
	sc.fed = p.obuf.size();
}

VTermScreenCell cell(const screen &sc, int row, int col)
{
	VTermScreenCell c;
	vterm_screen_get_cell(sc.s, VTermPos{row, col}, &c);
	return c;
}

std::string line(const screen &sc, int row)
{
	std::string s;
	for (int c = 0; c < sc.cols; c++) {
		uint32_t ch = cell(sc, row, c).chars[0];
		// One character per column, blank for empty or non-ASCII cells, keeps string offsets equal
		// to columns.
		s += ch > 0 && ch < 0177 ? char(ch) : ' ';
	}
	return s.erase(s.find_last_not_of(' ') + 1);
}

std::string text(const screen &sc)
{
	std::string s;
	for (int r = 0; r < sc.rows; r++)
		s += line(sc, r) + "\n";
	// A blank screen comes out as a single newline.
	return s.erase(s.find_last_not_of('\n') + 1) + "\n";
}

// A short wait for each read, so the screen is looked at often.
bool seen(ptyproc &p, screen &sc, const std::string &s, int ms)
{
	long long end = now() + ms;
	int keep = p.ms;
	p.ms = 10;
	bool ok;
	for (;;) {
		// Feeding before testing p.done lets a program's last output still count.
		feed(sc, p);
		ok = text(sc).find(s) != std::string::npos;
		if (ok || p.done || now() >= end)
			break;
		ptyreadn(p, p.obuf.size() + 1);
	}
	p.ms = keep;
	return ok;
}
