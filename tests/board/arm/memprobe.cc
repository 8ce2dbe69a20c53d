// What a path, "/dev/mem" first of all, is to a program under the emulator, never opening a device.
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>

// Prints the device and inode behind "/dev/mem" (or the file named) and, for a plain "/dev/mem"
// only, the 16 bytes of the memory interface's registers (none for a file that ends before them),
// so the test can tell the file it made from the host's memory.
int main(int argc, char *argv[])
{
	const char *f = argc > 1 ? argv[1] : "/dev/mem";
	// O_PATH reaches the inode without calling any driver's open.
	int fd = open(f, O_PATH);
	struct stat st;
	if (fd < 0 || fstat(fd, &st) < 0) {
		perror(f);
		return 1;
	}
	close(fd);
	printf("%llu %llu", (unsigned long long)st.st_dev, (unsigned long long)st.st_ino);
	if (argc == 1 && S_ISREG(st.st_mode)) {
		uint8_t b[16];
		fd = open("/dev/mem", O_RDONLY);
		ssize_t n = fd < 0 ? -1 : pread(fd, b, sizeof b, 0xFF210000);
		if (n < 0) {
			perror("/dev/mem");
			return 1;
		}
		putchar(' ');
		for (ssize_t i = 0; i < n; i++)
			printf("%02x", b[i]);
	}
	putchar('\n');
	return 0;
}
