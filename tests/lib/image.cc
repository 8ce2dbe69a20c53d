// The image and file helpers of the tests and the bench: whole files in and out, scratch
// directories.
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "tests/lib/image.h"

namespace fs = std::filesystem;

// Returns twice, as fork does: the parent gets the child's pid, or -1, with *m untouched; the
// child gets 0 and *m pointing at the image. The mapping is shared, so the child's stores reach
// the file's other readers.
pid_t imgwriter(const std::string &img, volatile uint64_t **m)
{
	pid_t pid = fork();
	if (pid != 0)
		return pid;
	int fd = open(img.c_str(), O_RDWR);
	// A failed open needs no test of its own: mmap refuses descriptor -1 and the child exits with
	// 1.
	void *p = mmap(nullptr, IMG_BYTES, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
	if (p == MAP_FAILED)
		_exit(1);
	*m = static_cast<volatile uint64_t *>(p);
	return 0;
}

bool putimg(const std::string &path, const image &m)
{
	std::ofstream f(path, std::ios::binary | std::ios::trunc);
	f.write(reinterpret_cast<const char *>(m.data()), std::streamsize(m.size() * 8));
	return f.good();
}

off_t getimg(const std::string &path, image &m)
{
	// Zeros first, so words past the end of a short file read as 0; the returned byte count tells
	// the caller how much was really there.
	m.assign(IMG_N, 0);
	std::ifstream f(path, std::ios::binary);
	f.read(reinterpret_cast<char *>(m.data()), std::streamsize(m.size() * 8));
	return off_t(f.gcount());
}

image distinct(size_t n)
{
	image m(n);
	for (size_t i = 0; i < m.size(); i++)
		m[i] = i | 1;
	return m;
}

std::string oct(uint64_t v)
{
	char b[32];
	snprintf(b, sizeof b, "%llo", (unsigned long long)v);
	return b;
}

std::string imgdiff(const image &want, const image &got)
{
	std::string s;
	int n = 0;
	for (size_t a = 0; a < want.size() && a < got.size(); a++)
		if (want[a] != got[a] && n++ < 8)
			s += oct(a) + ": want " + oct(want[a]) + ", got " + oct(got[a]) + "\n";
	return s;
}

std::string file(const std::string &path)
{
	std::ifstream f(path, std::ios::binary);
	return std::string(std::istreambuf_iterator<char>(f), {});
}

std::string snapshot(const std::string &path)
{
	struct stat st;
	// lstat describes a symbolic link itself, not its target.
	if (lstat(path.c_str(), &st) < 0)
		return "missing";
	std::string s = std::to_string(st.st_mode) + " " + std::to_string(st.st_size);
	if (S_ISREG(st.st_mode))
		s += " " + std::to_string(std::hash<std::string>{}(file(path)));
	if (S_ISDIR(st.st_mode))
		s += " " + std::to_string(std::distance(fs::directory_iterator(path), {}));
	return s;
}

// Named after its user, so a directory left behind says whose it is.
std::string mkscratch(const char *who)
{
	const char *t = getenv("TMPDIR");
	std::string tmpl = std::string(t && *t ? t : "/tmp") + "/con6-" + who + ".XXXXXX";
	// mkdtemp writes the chosen name over the X's in tmpl, so tmpl is then the directory's path.
	return mkdtemp(tmpl.data()) ? tmpl : "";
}

void rmscratch(const std::string &dir)
{
	// With an error code remove_all reports failure here instead of throwing, and the result is
	// ignored.
	std::error_code e;
	fs::remove_all(dir, e);
}
