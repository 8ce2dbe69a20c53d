// Output capture on descriptor 1 and the console's start-up state, for every unit test.
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/unit/unit.h"

// Run f with descriptor 1 pointing at fd, then put the old descriptor back.
static void redirect(int fd, const std::function<void()> &f)
{
	fflush(stdout);
	int saved = dup(1);
	if (saved < 0 || dup2(fd, 1) < 0) {
		ADD_FAILURE() << "cannot redirect descriptor 1";
		return;
	}
	f();
	dup2(saved, 1);
	close(saved);
}

std::string typed(const std::function<void()> &f)
{
	int fd = memfd_create("typed", MFD_CLOEXEC);
	if (fd < 0) {
		ADD_FAILURE() << "memfd_create failed";
		return {};
	}
	redirect(fd, f);
	std::string out;
	char b[4096];
	ssize_t n;
	lseek(fd, 0, SEEK_SET);
	while ((n = read(fd, b, sizeof b)) > 0)
		out.append(b, size_t(n));
	close(fd);
	return out;
}

std::vector<std::string> writes(const std::function<void()> &f)
{
	// A packet socket keeps the boundary of every write.
	int sv[2];
	if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, sv) < 0) {
		ADD_FAILURE() << "socketpair failed";
		return {};
	}
	redirect(sv[1], f);
	close(sv[1]);
	std::vector<std::string> out;
	char b[4096];
	ssize_t n;
	while ((n = read(sv[0], b, sizeof b)) > 0)
		out.emplace_back(b, size_t(n));
	close(sv[0]);
	return out;
}

console con; // the console the unit tests drive

void fresh::SetUp()
{
	coninit(&con, nullptr, false);
	con.k.erasec = 0; // no terminal: raw left the saved settings zero
	con.k.killc = 0;
}

void put(const char *s)
{
	typed([s] {
		for (const char *p = s; *p; p++) {
			ins(&con, *p);
		}
	});
}
