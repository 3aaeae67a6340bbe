/*
 * watched_run.h - a run of the program that a test can watch and signal
 * while it goes (its standard error a file, or a pipe read only at its
 * end that stops the run once full), the texts such a run reads and
 * writes, and the files of a directory compared so that a difference
 * in outputs of megabytes is shown short.
 */
#ifndef TESTS_DRIVER_WATCHED_RUN_H
#define TESTS_DRIVER_WATCHED_RUN_H

#include <gtest/gtest.h>

#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/driver/console_text.h"
#include "tests/testutil.h"

/* the messages of an output that fails */
static const std::string outerr = "出力でエラーが発生しました.";
static const std::string writeerr = "出力エラー.";

/* n body lines "line N", each its own physical line under /L0 */
static inline std::string body(int n, int from = 1)
{
	std::string s;
	for (int i = from; i < from + n; i++)
		s += "line " + std::to_string(i) + "\n";
	return s;
}

/* ---------------------------------------------------------------------
 * A run that the test can watch and signal while it goes.
 */
struct job_opts {
	std::string out = "/dev/null"; /* standard output */
	long fsize = 0;		       /* file-size limit in bytes; 0 none */
	bool nobody = false;	       /* drop root to the user nobody */
	bool held = false;	       /* standard error a pipe read only at the end */
};

struct job {
	pid_t pid;
	std::string err; /* standard error goes here */
	int errfd = -1;	 /* or into this pipe */
};

static inline job start(const std::vector<std::string> &args, const std::string &dir,
    const job_opts &o = job_opts())
{
	job j;
	j.err = make_tmpdir() + "/err";
	int p[2] = { -1, -1 };
	if (o.held && pipe(p) != 0)
		return j;
	/*
	 * The user nobody may not reach the build tree (a clone in a private
	 * temporary directory), so it runs a copy from a directory it can read.
	 */
	std::string bin = MOXEL_BIN;
	if (o.nobody && geteuid() == 0) {
		std::string bd = make_tmpdir();
		bin = bd + "/moxel";
		write_file(bin, read_file(MOXEL_BIN));
		chmod(bin.c_str(), 0755);
		chmod(bd.c_str(), 0755);
	}
	j.pid = fork();
	if (j.pid == 0) {
		setsid();
		if (chdir(dir.c_str()) != 0)
			_exit(126);
		int i = open("/dev/null", O_RDONLY);
		int w = open(o.out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
		int e = open(j.err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
		if (i < 0 || w < 0 || e < 0)
			_exit(125);
		dup2(i, 0);
		dup2(w, 1);
		dup2(o.held ? p[1] : e, 2);
		if (o.held)
			close(p[0]);
		if (o.fsize) {
			struct rlimit rl = { (rlim_t)o.fsize, (rlim_t)o.fsize };
			setrlimit(RLIMIT_FSIZE, &rl);
		}
		if (o.nobody && geteuid() == 0) {
			struct passwd *pw = getpwnam("nobody");
			if (!pw || setgid(pw->pw_gid) || setuid(pw->pw_uid))
				_exit(124);
		}
		unsetenv("MOXEL");
		std::vector<char *> av = { (char *)bin.c_str() };
		for (const auto &a : args)
			av.push_back((char *)a.c_str());
		av.push_back(0);
		execv(bin.c_str(), av.data());
		_exit(127);
	}
	if (o.held) {
		close(p[1]);
		j.errfd = p[0];
	}
	return j;
}

/* Its exit status, or 128 + the signal that ended it; and its messages. */
static inline run_result finish(const job &j)
{
	run_result r;
	if (j.errfd >= 0) {
		char buf[65536];
		ssize_t n;
		while ((n = read(j.errfd, buf, sizeof buf)) > 0)
			r.err.append(buf, (size_t)n);
		close(j.errfd);
	}
	int st = 0;
	waitpid(j.pid, &st, 0);
	r.status = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
	if (j.errfd < 0)
		r.err = read_file(j.err);
	return r;
}

/* Whether the run has ended (it is left to be waited for). */
static inline bool ended(const job &j)
{
	siginfo_t si;
	memset(&si, 0, sizeof si);
	return waitid(P_PID, (id_t)j.pid, &si, WEXITED | WNOHANG | WNOWAIT) != 0 ||
	       si.si_pid != 0;
}

static inline void pause_ms(int ms)
{
	struct timespec ts = { 0, ms * 1000000L };
	nanosleep(&ts, 0);
}

/*
 * A held run, whose every line gives a warning, stops by itself once its
 * messages fill the pipe nobody reads: wait (10 s at most) until it is
 * stuck there, with an open file in dir that has bytes in it (the output
 * it is writing, whatever its name) unless dir is "".  False when the
 * run ended first.
 */
static inline bool held_while_writing(const job &j, const std::string &dir)
{
	std::string fds = "/proc/" + std::to_string(j.pid) + "/fd";
	int cap = fcntl(j.errfd, F_GETPIPE_SZ);
	for (int i = 0; i < 10000; i++) {
		int queued = 0;
		bool stuck = ioctl(j.errfd, FIONREAD, &queued) == 0 && queued >= cap - 4096;
		if (stuck && dir.empty())
			return true;
		if (stuck)
			for (int fd = 3; fd < 16; fd++) {
				char link[4096];
				std::string p = fds + "/" + std::to_string(fd);
				ssize_t n = readlink(p.c_str(), link, sizeof link - 1);
				struct stat st;
				if (n <= 0)
					continue;
				link[n] = 0;
				if (!strncmp(link, dir.c_str(), dir.size()) &&
				    link[dir.size()] == '/' && !strstr(link, "/A.TXT") &&
				    !stat(p.c_str(), &st) && st.st_size > 0)
					return true;
			}
		if (ended(j))
			return false;
		pause_ms(1);
	}
	return false;
}

/*
 * Lines from..from+n-1, each with a control code and wide enough to
 * fill output buffers; their output; and their warnings, the title being
 * line 1.
 */
static inline std::string warned(int n, int from = 1)
{
	std::string s;
	for (int i = from; i < from + n; i++)
		s += "b\001" + std::string(50, 'x') + std::to_string(100000 + i) + "\n";
	return s;
}

static inline std::string warned_out(int n, int from = 1)
{
	std::string s;
	for (int i = from; i < from + n; i++)
		s += "b " + std::string(50, 'x') + std::to_string(100000 + i) + "\r\n";
	return s;
}

static inline std::string warnings(int n, int from = 1)
{
	std::string s;
	for (int i = from + 1; i <= from + n; i++)
		s += "\033[36;7mA.TXT(" + std::to_string(i) + ") : error : "
							      "制御コードがあります. スペースに変換しました.\033[0m\r\n";
	return s;
}

/* The tail of a run's messages: one fatal line with any line number. */
static inline bool ends_fatal(const std::string &err, const std::string &prefix,
    const std::string &name, const std::string &msg)
{
	if (err.compare(0, prefix.size(), prefix))
		return false;
	std::string rest = err.substr(prefix.size());
	std::string head = "\033[33;7m" + name + "(", tail = ") : fatal error : " +
							     msg + "\033[0m\r\n";
	if (rest.size() < head.size() + tail.size() + 1 ||
	    rest.compare(0, head.size(), head) ||
	    rest.compare(rest.size() - tail.size(), tail.size(), tail))
		return false;
	std::string num = rest.substr(head.size(), rest.size() - head.size() - tail.size());
	return num.find_first_not_of("0123456789") == std::string::npos;
}

/*
 * The files of a directory against those expected; on a difference only
 * names, sizes and where they part are shown, for outputs of megabytes.
 */
static inline testing::AssertionResult same_files(const files_map &got, const files_map &want)
{
	if (got == want)
		return testing::AssertionSuccess();
	testing::AssertionResult r = testing::AssertionFailure();
	for (const auto &w : want) {
		auto g = got.find(w.first);
		if (g == got.end())
			r << w.first << " missing; ";
		else if (g->second != w.second) {
			size_t at = 0;
			while (at < g->second.size() && at < w.second.size() &&
			       g->second[at] == w.second[at])
				at++;
			r << w.first << ": " << g->second.size()
			  << " bytes, not " << w.second.size()
			  << ", differing from byte " << at << "; ";
		}
	}
	for (const auto &g : got)
		if (!want.count(g.first))
			r << g.first << " (" << g.second.size() << " bytes) left over; ";
	return r;
}

#endif
