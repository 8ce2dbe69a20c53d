// The simulated machine: core, LEDs and switches in an image file, behind the bridge's registers.
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <bit>
#include <cstdint>
#include <utility>

#include "disk/planted.h"
#include "disk/temp.h"
#include "machine/image.h"
#include "machine/machine.h"
#include "names/names.h"
#include "pdp6/pdp6.h"
#ifdef CON6_LINK
#include "machine/far.h"
#endif

static_assert(std::endian::native == std::endian::little, "the image is little-endian");

// The demo machine: a loop that sends words to the teletype, and text.
constexpr std::array<std::pair<uint32_t, uint64_t>, 12> demo = {{
        {01000, 0201040000003}, // MOVEI 1,3
        {01001, 0200121001007}, // MOVE 2,@1007(1)
        {01002, 0712140000002}, // DATAO 120,2
        {01003, 0712300000020}, // CONSZ 120,20
        {01004, 0254000001003}, // JRST 0,1003
        {01005, 0367040001001}, // SOJG 1,1001
        {01006, 0254000001000}, // JRST 0,1000
        {01007, 0000000001010}, // the pointer the indirect word goes through
        {01010, 0442131446236}, // ASCII "HELLO"
        {01011, 0604460260000}, // SIXBIT "PDP6"
        {01012, 0052320125700}, // RADIX-50 "CON6", code bits 0001
        {IMG_SW, 01234567},     // the switches
}};

static uint64_t mem[IMG_N]; // the demo machine's state when no image is named
static uint64_t *img = mem; // the machine's state, in mem or mapped from the image
static const char *path;    // the image file, or null for the demo machine
static int imgfd = -1;      // the image, kept open for its lock; -1 on the demo machine
static bool rw = true;      // the image is opened and mapped for writing
static uint32_t sel;        // the word the address register selects
int rc6 = 1;                // the status a bus error on the image ends the program with

#ifdef CON6_LINK
const char lead6[] = "{IMAGE | --link HOST:PORT} ";

bool link6(const char *hostport) { return farinit(hostport); }
#else
const char lead6[] = "IMAGE ";

#ifdef CON6_NOLINK
// The board's tree builds the simulated machine's programs too, statically, without the link.
bool link6(const char *hostport)
{
	errline(hostport, "this build reaches no machine across a link");
	return false;
}
#endif
#endif

// The image refused: why, on one line; false for the caller to pass up.
static bool fail(const char *why)
{
	errline(path, why);
	return false;
}

// A new image, made whole under a temporary name beside path and linked into place, so no program
// ever sees it part-made: its descriptor, or -1 when another program made it first (EEXIST). The
// temp stays locked until its name is gone, so a maker killed part-way leaves one that the next
// maker in that directory removes. -2 when it cannot be made, said.
static int makeimage()
{
	char tmp[PATH_MAX];
	const char *slash = strrchr(path, '/');
	int dn = slash ? int(slash - path + 1) : 0;
	if (snprintf(tmp, sizeof tmp, "%.*s.con6-new.XXXXXX", dn, path) >= int(sizeof tmp))
		return fail(strerror(ENAMETOOLONG)), -2;
	int fd = mktmp(tmp);
	if (fd < 0)
		return fail(strerror(errno)), -2;
	mode_t m = umask(0); // a new image's mode is what open would have given it
	umask(m);
	// Past a file size limit (ulimit -f) the kernel would end the process with SIGXFSZ, the
	// temp left behind; held back, the limit is EFBIG, refused here like a full disk.
	sigset_t xfsz, was;
	sigemptyset(&xfsz);
	sigaddset(&xfsz, SIGXFSZ);
	sigprocmask(SIG_BLOCK, &xfsz, &was);
	// Its room taken now: a full filesystem is no later bus error.
	int err = fchmod(fd, 0666 & ~m) < 0 ? errno : posix_fallocate(fd, 0, IMG_BYTES);
	if (!err && link(tmp, path) < 0)
		err = errno;
	unlink(tmp);
	if (!err) {
		sigprocmask(SIG_SETMASK, &was, nullptr);
		flock(fd, LOCK_UN); // the temp's lock is not the machine's
		// The new name outlasts a crash once its directory is on the disk too.
		tmp[dn] = 0;
		int d = open(dn ? tmp : ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
		if (d >= 0) {
			fsync(d);
			close(d);
		}
		return fd;
	}
	close(fd);
	if (err != EEXIST) // a SIGXFSZ held back dies with the process, undelivered
		return fail(strerror(err)), -2;
	sigprocmask(SIG_SETMASK, &was, nullptr);
	return -1;
}

// Map the image, creating a missing one when make allows; leave any other file as it is. A
// program that may not make one only reads core: it opens and maps the image read-only. False
// when it cannot, said.
static bool mapimage(bool make)
{
	size_t n = strlen(path);
	if (n && path[n - 1] == '/')
		return fail("a path ending in \"/\" names a directory, not an image file");
	const char *why = rw ? planted(path) : nullptr; // only read, any image may be examined
	if (why)
		return fail(why);
	int fd;
	struct stat st;
	while ((fd = open(path, (rw ? O_RDWR : O_RDONLY) | O_NONBLOCK | O_CLOEXEC)) < 0 &&
	       errno == ENOENT) {
		if (lstat(path, &st) == 0 && S_ISLNK(st.st_mode))
			return fail("a symbolic link to a file that does not exist; no image is "
			            "made through a link");
		if (!make)
			return fail("No such file or directory; con6-sim makes a new image");
		if ((fd = makeimage()) >= 0)
			break; // else another program made it meanwhile: open theirs
		if (fd == -2)
			return false;
	}
	if (fd < 0 && errno == EISDIR)
		return fail("a directory, not an image file");
	if (fd < 0)
		return fail(strerror(errno));
	char size[80];
	if (fstat(fd, &st) < 0)
		why = strerror(errno);
	else if (!S_ISREG(st.st_mode))
		why = "not a regular file";
	else if (st.st_size != IMG_BYTES) {
		snprintf(size, sizeof size, "%lld bytes, not %lld", (long long)st.st_size,
		         (long long)IMG_BYTES);
		why = size;
	}
	if (!why) {
		void *p = mmap(nullptr, IMG_BYTES, rw ? PROT_READ | PROT_WRITE : PROT_READ,
		               MAP_SHARED, fd, 0);
		if (p == MAP_FAILED)
			why = strerror(errno);
		else
			img = (uint64_t *)p;
	}
	if (why) {
		close(fd);
		return fail(why);
	}
	imgfd = fd;
	return true;
}

bool init6(const char *image, bool make)
{
	path = image;
	rw = make;
	if (path)
		return mapimage(make);
	for (auto [a, w] : demo)
		mem[a] = w;
	return true;
}

bool stat6(struct stat *st) { return imgfd >= 0 && fstat(imgfd, st) == 0; }

// The words on the disk before a program says they are loaded: a power cut after loses none.
bool deinit6()
{
#ifdef CON6_LINK
	farend();
#endif
	if (path && ((rw && msync(img, IMG_BYTES, MS_SYNC) < 0) || munmap(img, IMG_BYTES) < 0))
		return fail(strerror(errno));
	return true;
}

// The image's lock stands for the bridge's: every program on the image takes it on its own
// descriptor. The demo machine is this process's alone.
void lock6()
{
	while (imgfd >= 0 && flock(imgfd, LOCK_EX) < 0 && errno == EINTR)
		;
}

bool trylock6() { return imgfd < 0 || flock(imgfd, LOCK_EX | LOCK_NB) == 0; }

const char *held6()
{
	static char s[4 * PATH_MAX + 64]; // the line, made once, the name in caret form
	if (!*s)
		strcpy(carettext(stpcpy(s, "waiting for "), path ? path : "the demo machine"),
		       ": another program holds it");
	return s;
}

void unlock6()
{
	if (imgfd >= 0)
		flock(imgfd, LOCK_UN);
}

// Only the mapped image can fault; the demo machine is this process's own memory.
bool ours6(const void *a)
{
	return img != mem && (const char *)a >= (const char *)img &&
	       (const char *)a < (const char *)img + IMG_BYTES;
}

// A word of the mapped image beyond the end of its file: another program cut it short.
void buserr6()
{
	constexpr char why[] = ": bus error on the image: another program cut the file short, or "
	                       "its filesystem failed\n";
	const char *p = path ? path : "the demo machine";
	(void)!write(2, "ERROR: ", 7);
	while (*p) { // the name in caret form, as errline gives it, without stdio
		char c[4], *e;
		p = caretc(c, p, &e);
		(void)!write(2, c, size_t(e - c));
	}
	(void)!write(2, why, sizeof why - 1);
	_exit(rc6);
}

// What the machine's design does behind each register, told apart by its offset; a program
// built with CON6_LINK (--link) has a machine across the link stand behind them instead.
uint32_t ld6(uint32_t off)
{
#ifdef CON6_LINK
	if (faron())
		return farld6(off);
#endif
	switch (off) {
	case LW_RH:
		return uint32_t(img[sel] & HALF_M);
	case LW_LH:
		return uint32_t(img[sel] >> HALF_V & HALF_M);
	case LW_LED:
		return uint32_t(img[IMG_LED]);
	case LW_SW:
		return uint32_t(img[IMG_SW]);
	}
	return sel;
}

void st6(uint32_t off, uint32_t v)
{
#ifdef CON6_LINK
	if (faron())
		return farst6(off, v);
#endif
	uint64_t h = v & HALF_M;
	switch (off) {
	case LW_ADDR:
		sel = v & ADR_CORE;
		break;
	case LW_RH:
		img[sel] = (img[sel] & HALF_M << HALF_V) | h;
		break;
	case LW_LH:
		img[sel] = h << HALF_V | (img[sel] & HALF_M);
		break;
	case LW_LED:
		img[IMG_LED] = v;
		break;
	}
}

// Many words at once only across a link: in the image, the registers move them.
bool ldn6(const uint32_t *list, uint32_t a, uint32_t n, word *m, uint32_t *done)
{
#ifdef CON6_LINK
	if (faron())
		return *done = farld(list, a, n, m), true;
#endif
	(void)list, (void)a, (void)n, (void)m, (void)done;
	return false;
}

bool stn6(uint32_t a, uint32_t n, const word *m, uint32_t *done)
{
#ifdef CON6_LINK
	if (faron())
		return *done = farst(a, n, m), true;
#endif
	(void)a, (void)n, (void)m, (void)done;
	return false;
}

const char *lost6()
{
#ifdef CON6_LINK
	return farlost();
#else
	return nullptr;
#endif
}

// The image at p mapped as the console maps it (read-only unless write), for programs that show or
// set its registers; a missing image is refused: they have nothing to show.
uint64_t *image6(const char *p, bool write)
{
	path = p;
	rw = write;
	return mapimage(false) ? img : nullptr;
}

uint64_t *follow6()
{
	struct stat now, was;
	if (stat(path, &now) < 0 || fstat(imgfd, &was) < 0 ||
	    (now.st_dev == was.st_dev && now.st_ino == was.st_ino) || !S_ISREG(now.st_mode) ||
	    now.st_size != IMG_BYTES)
		return nullptr; // the same file, none yet, or one not yet whole: look again later
	int fd = open(path, (rw ? O_RDWR : O_RDONLY) | O_NONBLOCK | O_CLOEXEC);
	if (fd < 0)
		return nullptr;
	void *p = MAP_FAILED;
	if (fstat(fd, &now) == 0 && S_ISREG(now.st_mode) && now.st_size == IMG_BYTES)
		p = mmap(nullptr, IMG_BYTES, rw ? PROT_READ | PROT_WRITE : PROT_READ, MAP_SHARED,
		         fd, 0);
	if (p == MAP_FAILED) {
		close(fd);
		return nullptr;
	}
	munmap(img, IMG_BYTES);
	close(imgfd);
	img = (uint64_t *)p;
	imgfd = fd;
	return img;
}
