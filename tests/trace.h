/*
 * trace.h - a piece of the program run in a child process that the test
 * stops at every system call, so that a test can act (send a signal,
 * make or remove a file) at the one moment between two calls where a
 * fault would show.
 */
#ifndef TESTS_TRACE_H
#define TESTS_TRACE_H

#include <signal.h>
#include <sys/ptrace.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

/*
 * Run body in a child traced at its system calls.  At each stop, until
 * it returns true once, at is called with the child's pid and the call
 * (entry or exit) it stopped at; the child waits while at acts.  The
 * child's wait status, or -1 when it could not be traced.
 */
inline int traced(const std::function<void()> &body,
    const std::function<bool(pid_t, const __ptrace_syscall_info &)> &at)
{
	pid_t pid = fork();
	if (pid == 0) {
		if (ptrace(PTRACE_TRACEME, 0, 0, 0) != 0)
			_exit(99);
		raise(SIGSTOP);
		body();
		_exit(0);
	}
	int st, sig = 0;
	bool done = false;
	auto lost = [&] {
		kill(pid, SIGKILL);
		waitpid(pid, &st, 0);
		return -1;
	};
	if (pid < 0)
		return -1;
	if (waitpid(pid, &st, 0) != pid || !WIFSTOPPED(st))
		return lost();
	ptrace(PTRACE_SETOPTIONS, pid, 0, PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL);
	for (;;) {
		if (ptrace(PTRACE_SYSCALL, pid, 0, sig) != 0 || waitpid(pid, &st, 0) != pid)
			return lost();
		if (WIFEXITED(st) || WIFSIGNALED(st))
			return st;
		sig = 0;
		if (WSTOPSIG(st) == (SIGTRAP | 0x80)) {
			__ptrace_syscall_info info;
			if (!done &&
			    ptrace(PTRACE_GET_SYSCALL_INFO, pid, sizeof info, &info) > 0)
				done = at(pid, info);
		} else
			sig = WSTOPSIG(st); /* a signal for the child: it gets it */
	}
}

#endif
