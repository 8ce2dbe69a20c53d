// The floor a console on a terminal cannot go below: one read per key, one write per byte shown and
// a lock and unlock of the image around each examine or deposit, replaying what the console did.
#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cstdint>

// The script, as bench6 writes it: the number of keys, the bytes shown after each key (one
// uint32 each), the examines and deposits after each key (one uint32 each), then every byte
// shown, the last of them after the terminal is restored. The image is what the locks are on.
int main(int argc, char *argv[])
{
	if (argc != 3) {
		fputs("usage: floor6 SCRIPT IMAGE\n", stderr);
		return 2;
	}
	int img = open(argv[2], O_RDWR | O_CLOEXEC);
	if (img < 0) {
		perror(argv[2]);
		return 2;
	}
	int fd = open(argv[1], O_RDONLY | O_CLOEXEC);
	struct stat st;
	if (fd < 0 || fstat(fd, &st) < 0) {
		perror(argv[1]);
		return 2;
	}
	void *m = mmap(nullptr, size_t(st.st_size), PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0);
	if (m == MAP_FAILED) {
		perror(argv[1]);
		return 2;
	}
	close(fd);
	const uint32_t *n = (const uint32_t *)m;
	const uint32_t *count = n + 1;
	const uint32_t *pairs = count + *n;
	const char *p = (const char *)(pairs + *n);
	const char *end = (const char *)m + st.st_size;

	// The same terminal set-up as the console's, outside the keys.
	struct termios saved, t;
	int tty = tcgetattr(0, &saved) == 0;
	t = saved;
	cfmakeraw(&t);
	if (tty)
		tcsetattr(0, TCSAFLUSH, &t);
	unsigned char c;
	for (uint32_t k = 0; k < *n && read(0, &c, 1) == 1; k++) {
		for (uint32_t i = 0; i < pairs[k]; i++) {
			flock(img, LOCK_EX);
			flock(img, LOCK_UN);
		}
		for (uint32_t i = 0; i < count[k]; i++)
			(void)!write(1, p++, 1);
	}
	if (tty)
		tcsetattr(0, TCSAFLUSH, &saved);
	while (p < end)
		(void)!write(1, p++, 1);
	return 0;
}
