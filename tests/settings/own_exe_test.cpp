/*
 * own_exe_test.cpp - the program's own file as the system names it: a
 * directory whose name holds "\" and a program file named "nul" are
 * host names, not DOS ones, for the option area and for the files
 * looked for beside the program; a run killed or ended by SIGTERM while
 * it replaces the program leaves the program whole, and whatever new
 * file it left beside it is gone after the next run; a run starting
 * while another replaces it takes nothing from that one.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/ptrace.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <functional>

#include "console/console.h"
#include "tests/dirlist.h"
#include "tests/testutil.h"

namespace {

std::string note(const char *text)
{
	return crlf(std::string("\033[37;7m") + text + "\033[0m");
}

/* A copy of the built program at path, runnable. */
void copy_program(const std::string &path)
{
	write_file(path, read_file(MOXEL_BIN));
	chmod(path.c_str(), 0755);
}

/* The tab width that a run of the program at exe starts from, by /WP. */
std::string listed_tab(const std::string &exe, const std::string &dir)
{
	run_result r = run_moxel({ "/WP" }, dir, {}, "", exe);
	std::string line = "/T\t";
	size_t at = r.out.find(line);
	if (r.status != 0 || at == std::string::npos)
		return "?";
	return r.out.substr(at + line.size(), r.out.find('\r', at) - at - line.size());
}

} // namespace

TEST(own_exe, a_backslash_in_the_directory_is_part_of_its_name)
{
	std::string d = make_tmpdir();
	mkdir((d + "/a\\b").c_str(), 0755);
	mkdir((d + "/a").c_str(), 0755);
	mkdir((d + "/a/b").c_str(), 0755);
	std::string exe = d + "/a\\b/moxel", decoy = d + "/a/b/moxel";
	copy_program(exe);
	copy_program(decoy);
	std::string orig = read_file(MOXEL_BIN);

	run_result r = run_moxel({ "/W1", "/T4" }, d, {}, "", exe);
	EXPECT_EQ(r.status, 0);
	EXPECT_EQ(r.err, note(N_EMBEDDED));
	EXPECT_EQ(read_file(decoy), orig) << "another program was written";
	EXPECT_EQ(listed_tab(exe, d), "4");
	EXPECT_EQ(listed_tab(decoy, d), "8");

	/* without the decoy the program still finds itself */
	unlink(decoy.c_str());
	r = run_moxel({ "/W0" }, d, {}, "", exe);
	EXPECT_EQ(r.status, 0);
	EXPECT_EQ(r.err, note(N_LOADED) + note(N_DELETED));
	EXPECT_EQ(read_file(exe), orig);

	/* a signature beside the program is found in that directory */
	write_file(d + "/a\\b/BYE.SIG", "署名\n");
	write_file(d + "/a/b/BYE.SIG", "偽物\n");
	write_file(d + "/ART.TXT", "題\n本文\n");
	r = run_moxel({ "/SBYE.SIG", "ART.TXT", "OUT.TXT" }, d, {}, "", exe);
	EXPECT_EQ(r.status, 0) << r.err;
	EXPECT_EQ(read_file(d + "/OUT.TXT"), crlf("題署名\n本文\n..\n"));
	EXPECT_EQ(entries(d + "/a\\b"), (std::set<std::string>{ "moxel", "BYE.SIG" }));
}

TEST(own_exe, a_program_file_named_nul_is_no_device)
{
	std::string d = make_tmpdir();
	std::string exe = d + "/nul";
	copy_program(exe);
	run_result r = run_moxel({ "/W1", "/T2" }, d, {}, "", exe);
	EXPECT_EQ(r.status, 0);
	EXPECT_EQ(r.err, note(N_EMBEDDED));
	EXPECT_EQ(listed_tab(exe, d), "2");
	EXPECT_NE(read_file(exe), read_file(MOXEL_BIN));
}

namespace {

/*
 * Run the program at exe with args under a tracer that, when the run
 * enters one of the system calls nrs, sends it sig: SIGKILL ends it before the
 * call is made, any other signal arrives once the call is done.  With
 * sig 0, meanwhile runs while the run waits there, and the run then
 * goes on.  The wait status; 0 when the call never came, -1 when the
 * system lets no test trace a run.
 */
int signal_at_call(const std::string &exe, const std::string &dir,
    const std::vector<std::string> &args, std::vector<long> nrs, int sig,
    const std::function<void()> &meanwhile = nullptr)
{
	pid_t pid = fork();
	if (pid == 0) {
		int null = open("/dev/null", O_RDWR);
		dup2(null, 0);
		dup2(null, 1);
		dup2(null, 2);
		if (chdir(dir.c_str()) != 0)
			_exit(126);
		std::vector<char *> av = { (char *)exe.c_str() };
		for (auto &a : args)
			av.push_back((char *)a.c_str());
		av.push_back(0);
		if (ptrace(PTRACE_TRACEME, 0, 0, 0) != 0)
			_exit(125);
		execv(exe.c_str(), av.data());
		_exit(127);
	}
	int st;
	waitpid(pid, &st, 0); /* stopped at the exec */
	if (WIFEXITED(st) && WEXITSTATUS(st) == 125)
		return -1; /* no tracing here */
	ptrace(PTRACE_SETOPTIONS, pid, 0, PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL);
	int sent = 0;
	for (;;) {
		ptrace(PTRACE_SYSCALL, pid, 0, 0);
		if (waitpid(pid, &st, 0) < 0 || WIFEXITED(st) || WIFSIGNALED(st))
			break;
		if (!WIFSTOPPED(st))
			continue;
		if (WSTOPSIG(st) != (SIGTRAP | 0x80)) {
			/* a signal for the program: let it have it */
			ptrace(PTRACE_DETACH, pid, 0, WSTOPSIG(st));
			waitpid(pid, &st, 0);
			break;
		}
		struct __ptrace_syscall_info info;
		if (ptrace(PTRACE_GET_SYSCALL_INFO, pid, sizeof info, &info) <= 0) {
			kill(pid, SIGKILL);
			waitpid(pid, &st, 0);
			return -1; /* a system too old to tell the call */
		}
		if (info.op == PTRACE_SYSCALL_INFO_ENTRY && std::find(nrs.begin(),
								nrs.end(), (long)info.entry.nr) != nrs.end()) {
			sent = 1;
			if (!sig) {
				meanwhile();
				ptrace(PTRACE_DETACH, pid, 0, 0);
				waitpid(pid, &st, 0);
				break;
			}
			kill(pid, sig);
			if (sig != SIGKILL) {
				ptrace(PTRACE_DETACH, pid, 0, 0);
				waitpid(pid, &st, 0);
				break;
			}
		}
	}
	return sent ? st : 0;
}

} // namespace

TEST(own_exe, a_run_cut_short_while_replacing_the_program)
{
	std::string d = make_tmpdir();
	std::string exe = d + "/moxel", orig = read_file(MOXEL_BIN);
	copy_program(exe);
	const struct {
		std::vector<long> nrs;
		int sig;
	} cases[] = {
		/* the new file named, not yet in place */
		{ { SYS_rename, SYS_renameat, SYS_renameat2 }, SIGKILL },
		/* ends once the new file has a name */
		{ { SYS_linkat, SYS_link }, SIGTERM },
	};
	for (auto &c : cases) {
		int st = signal_at_call(exe, d, { "/W1", "/T4" }, c.nrs, c.sig);
		if (st == -1)
			GTEST_SKIP() << "no tracing of a run on this system";
		ASSERT_TRUE(WIFSIGNALED(st)) << c.sig;
		EXPECT_EQ(WTERMSIG(st), c.sig);
		EXPECT_EQ(read_file(exe), orig);
		if (c.sig == SIGTERM) {
			EXPECT_EQ(entries(d), (std::set<std::string>{ "moxel" }))
			    << "SIGTERM takes the new file away itself";
		}
		/* whatever is left beside it, the next run takes away */
		run_result r = run_moxel({ "/H" }, d, {}, "", exe);
		EXPECT_EQ(r.status, 0);
		EXPECT_EQ(entries(d), (std::set<std::string>{ "moxel" })) << c.sig;
	}
	/* a file of the user's under that name is no copy of the program */
	write_file(d + "/.moxel.new", "notes\n");
	ASSERT_EQ(run_moxel({ "/H" }, d, {}, "", exe).status, 0);
	EXPECT_EQ(read_file(d + "/.moxel.new"), "notes\n");
	unlink((d + "/.moxel.new").c_str());

	/* and the program can still be written */
	run_result r = run_moxel({ "/W1", "/T4" }, d, {}, "", exe);
	EXPECT_EQ(r.status, 0);
	EXPECT_EQ(listed_tab(exe, d), "4");
	EXPECT_EQ(entries(d), (std::set<std::string>{ "moxel" }));
}

/*
 * A run that starts while another puts its new program file in place
 * (the moment before the rename) leaves that file alone: the writing
 * run holds it locked until it has its name, and ends well.
 */
TEST(own_exe, a_run_starting_while_the_program_is_replaced)
{
	const struct {
		std::vector<std::string> before, args; /* an untraced run first, then the traced one */
	} cases[] = {
		{ {}, { "/W1", "/T4" } },
		{ {}, { "/W2", "/T4" } },
		/* a plain run under a /W2 area writes its date counters back */
		{ { "/W2", "/T4" }, { "A.TXT" } },
	};
	for (const auto &c : cases) {
		std::string d = make_tmpdir();
		std::string exe = d + "/moxel", what = c.args[0];
		copy_program(exe);
		write_file(d + "/A.TXT", "Title\nbody\n");
		if (!c.before.empty()) {
			ASSERT_EQ(run_moxel(c.before, d, {}, "", exe).status, 0);
		}
		run_result other;
		bool seen = false;
		int st = signal_at_call(exe, d, c.args, { SYS_rename, SYS_renameat, SYS_renameat2 }, 0, [&] {
			other = run_moxel({ "/H" }, d, {}, "", exe);
			seen = true;
		});
		if (st == -1)
			GTEST_SKIP() << "no tracing of a run on this system";
		ASSERT_TRUE(seen) << "no rename seen: " << what;
		EXPECT_EQ(other.status, 0);
		ASSERT_TRUE(WIFEXITED(st)) << what;
		EXPECT_EQ(WEXITSTATUS(st), 0) << what;
		EXPECT_EQ(listed_tab(exe, d), "4") << what;
		EXPECT_EQ(entries(d), (std::set<std::string>{ "moxel", "A.TXT" })) << what;
	}
}
