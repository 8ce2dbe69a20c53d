// Signals: the terminal put back before a con6 program dies of a signal or stops, raw again after.
#include <errno.h>
#include <poll.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <termios.h>
#include <unistd.h>

#include "term/term.h"

// Signals whose default action ends the process; the real-time ones are added to them.
constexpr int fatal[] = {
        SIGHUP,    SIGINT,  SIGQUIT,   SIGILL,  SIGTRAP, SIGABRT, SIGBUS,
        SIGFPE,    SIGUSR1, SIGSEGV,   SIGUSR2, SIGPIPE, SIGALRM, SIGTERM,
        SIGXCPU,   SIGXFSZ, SIGVTALRM, SIGPROF, SIGIO,   SIGPWR,  SIGSYS,
#ifdef SIGSTKFLT
        SIGSTKFLT,
#endif
};
// Those the process raises itself, by a fault: they cannot wait.
constexpr int faults[] = {SIGBUS, SIGSEGV, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS};

static sighook hook; // the program's part, with raw mode's own for what it leaves null

static void unraw() { restore(); }

// Raw again, as the console had it.
static void reraw()
{
	if (rawon)
		tcsetattr(0, TCSANOW, &tioraw);
}

// Take the default action of sig now: with it blocked in its handler, raise only makes it
// pending, and unblocking delivers it.
static void deflt(int sig)
{
	struct sigaction sa = {};
	sa.sa_handler = SIG_DFL;
	sigaction(sig, &sa, nullptr);
	sigset_t s;
	sigemptyset(&s);
	sigaddset(&s, sig);
	raise(sig);
	sigprocmask(SIG_UNBLOCK, &s, nullptr);
}

// Die of the signal, as without a handler, so the exit status names it.
static void dieof(int sig)
{
	hook.undo();
	deflt(sig);
	_exit(128 + sig); // not reached
}

// A bus error the program's hook says is the machine's is the machine not answering; a SIGBUS
// sent by a process at any other time is only a signal.
static void bus(int sig, siginfo_t *si, void *)
{
	if (!hook.ours || !hook.fault || !hook.ours(si->si_addr)) {
		dieof(sig);
		return;
	}
	if (hook.midline && *hook.midline)
		(void)!write(1, "\r\n\r", 3); // the message on a line of its own, not after "1000/"
	hook.undo();
	hook.fault();
	dieof(sig); // not reached: fault ends the process
}

// Raw again only in the foreground: continued in the background (a shell's bg) the terminal is
// the shell's, and the next read stops the program with SIGTTIN until fg continues it.
static void cont(int)
{
	int e = errno;
	pid_t fg = tcgetpgrp(0); // -1 where the terminal has no job control for us
	if (fg < 0 || fg == getpgrp())
		hook.redo();
	errno = e;
}

static void set(int sig, void (*h)(int), int flags)
{
	struct sigaction sa = {}, old;
	sa.sa_handler = h;
	sa.sa_flags = flags;
	sigfillset(&sa.sa_mask);
	if (sigaction(sig, &sa, &old) < 0)
		return;
	// Ignored when we started (nohup, a shell's background job) or a runtime's own: leave it.
	if (old.sa_handler != SIG_DFL && sig != SIGCONT && !hook.all)
		sigaction(sig, &old, nullptr);
}

// Stop with the terminal as found; as the program had it again once continued. A stop the kernel
// drops (an orphaned process group does not stop) comes straight back here.
static void stop(int sig)
{
	int e = errno;
	hook.undo();
	deflt(sig);
	set(SIGTSTP, stop, SA_RESTART);
	cont(SIGCONT);
	errno = e;
}

void sigs(sighook h)
{
	hook = h;
	hook.undo = h.undo ? h.undo : unraw;
	hook.redo = h.redo ? h.redo : reraw;
	for (int sig : fatal)
		if (sig != SIGBUS)
			set(sig, dieof, 0);
	for (int sig = SIGRTMIN; sig <= SIGRTMAX; sig++)
		set(sig, dieof, 0);
	struct sigaction sa = {};
	sa.sa_sigaction = bus;
	sa.sa_flags = SA_SIGINFO;
	sigfillset(&sa.sa_mask);
	sigaction(SIGBUS, &sa, nullptr); // always ours: the machine's message, not a crash
	if (hook.stops) {
		set(SIGTSTP, stop, SA_RESTART);
		set(SIGCONT, cont, SA_RESTART);
	}
}

void outside(sigset_t *s)
{
	sigemptyset(s);
	for (int sig : fatal)
		sigaddset(s, sig);
	for (int sig = SIGRTMIN; sig <= SIGRTMAX; sig++)
		sigaddset(s, sig);
	for (int sig : faults)
		sigdelset(s, sig);
}

void hush(bool on)
{
	static sigset_t was; // the mask before
	sigset_t m;
	outside(&m);
	sigprocmask(on ? SIG_BLOCK : SIG_SETMASK, on ? &m : &was, on ? &was : nullptr);
}

int quitfd()
{
	sigset_t s;
	sigemptyset(&s);
	sigaddset(&s, SIGTERM);
	sigaddset(&s, SIGINT);
	sigprocmask(SIG_BLOCK, &s, nullptr);
	return signalfd(-1, &s, SFD_CLOEXEC);
}

int quitsig(int fd, int ms)
{
	struct pollfd p = {fd, POLLIN, 0};
	struct signalfd_siginfo si;
	if (poll(&p, 1, ms) <= 0 || read(fd, &si, sizeof si) != ssize_t(sizeof si))
		return 0;
	return int(si.ssi_signo);
}
