/*
 * replace_test.cpp - the replacement of a file by a new one written
 * beside it: byte-exact copy, permission bits and modification time
 * kept, nothing left behind on failure, read-only files refused;
 * named beside it where the file system makes no file without a name,
 * the new files that killed runs left removed with the next replacement,
 * and a tidy that never removes a new file another run made meanwhile;
 * a run waiting behind many others, a file put in place by other means
 * meanwhile, a new program that can be started once in place, a stop
 * right then that leaves the next run's new file, and a file system
 * that has no locks.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <stddef.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include "host/host.h"
#include "tests/dirlist.h"
#include "tests/testutil.h"
#include "tests/trace.h"

namespace {

struct stat stat_of(const std::string &p)
{
	struct stat st;
	EXPECT_EQ(stat(p.c_str(), &st), 0);
	return st;
}

/* A file with every byte value, mode 0751 and an old modification time. */
std::string old_file(const std::string &dir, std::string &bytes)
{
	std::string p = dir + "/prog";
	bytes.clear();
	for (int i = 0; i < 3000; i++)
		bytes += (char)(i * 7 + i / 256);
	write_file(p, bytes);
	chmod(p.c_str(), 0751);
	struct timespec ts[2] = { { 981173106, 123456789 }, { 981173106, 123456789 } };
	utimensat(AT_FDCWD, p.c_str(), ts, 0);
	return p;
}

} // namespace

TEST(replace, copy_changed_and_renamed_with_mode_and_time)
{
	std::string d = make_tmpdir(), bytes;
	std::string p = old_file(d, bytes);
	struct stat before = stat_of(p);
	hstamp old;

	hfile *f = hreplace_open(p.c_str(), &old);
	ASSERT_TRUE(f);
	EXPECT_EQ(old.mode, 0751u);
	EXPECT_EQ(read_file(p), bytes) << "the old file is untouched while the new one is written";
	ASSERT_EQ(hseek(f, 1000), 0);
	hwrite("\r\n\x1a", 3, f);
	ASSERT_EQ(htruncate(f, htell(f)), 0);
	ASSERT_EQ(hreplace_commit(f, &old), 0);

	struct stat after = stat_of(p);
	EXPECT_EQ(read_file(p), bytes.substr(0, 1000) + "\r\n\x1a");
	EXPECT_EQ(after.st_mode & 07777, 0751u);
	EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
	EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
	EXPECT_NE(after.st_ino, before.st_ino) << "a new file took the old one's place";
	EXPECT_EQ(entries(d), std::set<std::string>{ "prog" });
}

TEST(replace, unchanged_copy_is_the_same_bytes)
{
	std::string d = make_tmpdir(), bytes;
	std::string p = old_file(d, bytes);
	hstamp old;

	hfile *f = hreplace_open(p.c_str(), &old);
	ASSERT_TRUE(f);
	char head[4];
	ASSERT_EQ(hread(head, 4, f), 4u) << "the stream starts at the first byte";
	EXPECT_EQ(std::string(head, 4), bytes.substr(0, 4));
	ASSERT_EQ(hreplace_commit(f, &old), 0);
	EXPECT_EQ(read_file(p), bytes);
}

TEST(replace, dropped_or_refused_leaves_the_old_file)
{
	std::string d = make_tmpdir(), bytes;
	std::string p = old_file(d, bytes);
	hstamp old;

	hfile *f = hreplace_open(p.c_str(), &old);
	ASSERT_TRUE(f);
	EXPECT_FALSE(hreplace_open(p.c_str(), &old)) << "one replacement at a time";
	hwrite("xyz", 3, f);
	hreplace_drop(f);
	EXPECT_EQ(read_file(p), bytes);
	EXPECT_EQ(entries(d), std::set<std::string>{ "prog" });

	/* a clear owner write bit refuses the file, for root as well */
	chmod(p.c_str(), 0555);
	EXPECT_FALSE(hreplace_open(p.c_str(), &old));
	EXPECT_FALSE(hreplace_open((d + "/none").c_str(), &old));
	EXPECT_FALSE(hreplace_open(d.c_str(), &old)) << "a directory";
	EXPECT_EQ(read_file(p), bytes);
	EXPECT_EQ(entries(d), std::set<std::string>{ "prog" });
}

TEST(replace, failed_write_removes_the_new_file)
{
	std::string d = make_tmpdir(), bytes;
	std::string p = old_file(d, bytes);

	/* the writing runs in a child limited to files a little longer than the old one */
	pid_t pid = fork();
	if (pid == 0) {
		signal(SIGXFSZ, SIG_IGN);
		struct rlimit rl = { bytes.size() + 10, bytes.size() + 10 };
		setrlimit(RLIMIT_FSIZE, &rl);
		hstamp old;
		hfile *f = hreplace_open(p.c_str(), &old);
		if (!f)
			_exit(3);
		hseek(f, (long)bytes.size());
		for (int i = 0; i < 100; i++)
			hputc('z', f);
		_exit(hreplace_commit(f, &old) == -1 ? 0 : 4);
	}
	int st;
	waitpid(pid, &st, 0);
	ASSERT_TRUE(WIFEXITED(st));
	EXPECT_EQ(WEXITSTATUS(st), 0);
	EXPECT_EQ(read_file(p), bytes);
	EXPECT_EQ(entries(d), std::set<std::string>{ "prog" });
}

TEST(replace, named_beside_where_no_file_can_be_made_without_a_name)
{
	std::string d = make_tmpdir(), bytes;
	std::string p = old_file(d, bytes);
	hstamp old;

	/* the spare name, then a name of its own when a file of the user's has that */
	for (bool taken : { false, true }) {
		if (taken)
			write_file(d + "/.prog.new", "notes\n");
		hatomic_named = 1;
		hfile *f = hreplace_open(p.c_str(), &old);
		hatomic_named = 0;
		ASSERT_TRUE(f);
		std::set<std::string> names = entries(d);
		EXPECT_EQ(names.size(), taken ? 3u : 2u);
		EXPECT_EQ(names.count(".prog.new"), 1u);
		ASSERT_EQ(hseek(f, 10), 0);
		hwrite("new", 3, f);
		ASSERT_EQ(hreplace_commit(f, &old), 0);
		EXPECT_EQ(read_file(p), bytes.substr(0, 10) + "new" + bytes.substr(13));
		bytes = read_file(p);
		if (taken) {
			EXPECT_EQ(entries(d), (std::set<std::string>{ "prog", ".prog.new" }));
			EXPECT_EQ(read_file(d + "/.prog.new"), "notes\n");
		} else
			EXPECT_EQ(entries(d), std::set<std::string>{ "prog" });
	}
}

/*
 * A trial (a check's work on the option area) names nothing beside the
 * file, without a name made there or not: the directory keeps its
 * entries and its time, the new files killed runs left included, and
 * the trial can only be dropped.  It is refused where the replacement
 * would be.
 */
TEST(replace, a_trial_names_nothing_beside_the_file)
{
	for (int named : { 0, 1 }) {
		std::string d = make_tmpdir(), bytes;
		std::string p = old_file(d, bytes);
		hstamp old;
		write_file(d + "/.prog.new", bytes);
		write_file(d + "/.prog.new.x3Fq9Z", "");
		std::set<std::string> names = entries(d);
		struct stat before = stat_of(d);

		hatomic_named = named;
		hfile *f = hreplace_trial(p.c_str(), &old);
		ASSERT_TRUE(f) << named;
		EXPECT_FALSE(hreplace_open(p.c_str(), &old)) << "one at a time";
		EXPECT_EQ(entries(d), names) << named;
		ASSERT_EQ(hseek(f, 10), 0);
		hwrite("new", 3, f);
		EXPECT_EQ(hreplace_commit(f, &old), -1) << named;
		hatomic_named = 0;
		EXPECT_TRUE(read_file(p) == bytes) << named;
		EXPECT_TRUE(read_file(d + "/.prog.new") == bytes) << named;
		EXPECT_EQ(entries(d), names) << named;
		struct stat after = stat_of(d);
		EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec) << named;
		EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec) << named;

		/* the next replacement works, and is a real one */
		f = hreplace_open(p.c_str(), &old);
		ASSERT_TRUE(f);
		hreplace_drop(f);
		chmod(p.c_str(), 0555);
		EXPECT_FALSE(hreplace_trial(p.c_str(), &old)) << named;
		EXPECT_FALSE(hreplace_trial((d + "/none").c_str(), &old)) << named;
	}
}

TEST(replace, new_files_killed_runs_left_go_with_the_next_replacement)
{
	std::string d = make_tmpdir(), bytes;
	std::string p = old_file(d, bytes);
	hstamp old;

	/* left by killed runs: a copy of the program's start, or nothing yet */
	write_file(d + "/.prog.new", bytes);
	write_file(d + "/.prog.new.x3Fq9Z", "");
	write_file(d + "/.prog.new.4711-0", bytes.substr(0, 2000));
	/* not such files: the user's (a copy of the program too), another name, one a live run holds */
	write_file(d + "/.prog.new.keep", "notes\n");
	write_file(d + "/.prog.new.orig", bytes);
	write_file(d + "/.prog.new.4711-", bytes);
	write_file(d + "/.prog.newer", bytes);
	write_file(d + "/.prog.new.He1d00", bytes);
	int held = open((d + "/.prog.new.He1d00").c_str(), O_RDONLY);
	ASSERT_EQ(flock(held, LOCK_EX), 0);

	hfile *f = hreplace_open(p.c_str(), &old);
	ASSERT_TRUE(f);
	hreplace_drop(f);
	EXPECT_EQ(entries(d).size(), 9u) << "a replacement dropped leaves them";
	f = hreplace_open(p.c_str(), &old);
	ASSERT_TRUE(f);
	ASSERT_EQ(hreplace_commit(f, &old), 0);
	EXPECT_EQ(entries(d), (std::set<std::string>{ "prog", ".prog.new.keep", ".prog.new.orig",
				  ".prog.new.4711-", ".prog.newer", ".prog.new.He1d00" }));
	EXPECT_EQ(read_file(d + "/.prog.new.orig"), bytes);
	EXPECT_EQ(read_file(d + "/.prog.new.keep"), "notes\n");
	close(held);
}

TEST(replace, a_tidy_never_takes_away_a_new_file_made_meanwhile)
{
	std::string d = make_tmpdir(), bytes;
	std::string p = old_file(d, bytes), spare = d + "/.prog.new";

	/*
	 * A run tidies a new file a killed run left, and stops right before
	 * it removes it.  Then the file goes (its maker took it away) and
	 * another run makes its own under the spare name, as a run may while
	 * it holds the program's lock: at once when it gets the lock, else
	 * once the tidy is over.  The tidy must leave that one.
	 */
	write_file(spare, bytes);
	int mine = -1;
	auto make_new = [&](int how) {
		int lock = open(p.c_str(), O_RDONLY);
		if (flock(lock, how) != 0) {
			close(lock);
			return false;
		}
		std::string own = d + "/own";
		write_file(own, bytes.substr(0, 100));
		mine = open(own.c_str(), O_RDONLY);
		flock(mine, LOCK_EX);
		EXPECT_EQ(link(own.c_str(), spare.c_str()), 0);
		unlink(own.c_str());
		close(lock);
		return true;
	};
	bool made = false;
	int st = traced([&] { hreplace_tidy(p.c_str()); },
	    [&](pid_t, const __ptrace_syscall_info &c) {
		    if (c.op != PTRACE_SYSCALL_INFO_ENTRY ||
			(c.entry.nr != SYS_unlink && c.entry.nr != SYS_unlinkat))
			    return false;
		    unlink(spare.c_str());
		    made = make_new(LOCK_EX | LOCK_NB);
		    return true;
	    });
	if (st == -1)
		GTEST_SKIP() << "this system lets no test trace a process";
	EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0) << st;
	if (!made) {
		ASSERT_TRUE(make_new(LOCK_EX));
	}
	EXPECT_EQ(read_file(spare), bytes.substr(0, 100)) << "the new file is gone";
	close(mine);
	unlink(spare.c_str());
}

TEST(replace, a_file_put_in_its_place_meanwhile_stays)
{
	std::string d = make_tmpdir(), bytes;
	std::string p = old_file(d, bytes);
	hstamp old;

	/* a package's new version is renamed over the file while a run has its copy */
	hfile *f = hreplace_open(p.c_str(), &old);
	ASSERT_TRUE(f);
	hwrite("xyz", 3, f);
	write_file(d + "/prog.pkg-new", "version 2\n");
	ASSERT_EQ(rename((d + "/prog.pkg-new").c_str(), p.c_str()), 0);
	EXPECT_EQ(hreplace_commit(f, &old), -1);
	EXPECT_EQ(read_file(p), "version 2\n");
	EXPECT_EQ(entries(d), std::set<std::string>{ "prog" });
}

/* Whether pid waits for the lock of the file with inode ino, as the system lists it. */
static bool waits_for(pid_t pid, ino_t ino)
{
	std::string s = read_file("/proc/locks");
	std::string tail = ":" + std::to_string((unsigned long long)ino) + " ";
	std::string head = "-> FLOCK  ADVISORY  WRITE " + std::to_string(pid) + " ";

	for (size_t at = 0; (at = s.find(head, at)) != std::string::npos; at++) {
		size_t end = s.find('\n', at);
		if (s.substr(at, end - at).find(tail) != std::string::npos)
			return true;
	}
	return false;
}

TEST(replace, a_run_waiting_behind_many_others_gets_its_turn)
{
	std::string d = make_tmpdir(), bytes;
	std::string p = old_file(d, bytes), next = d + "/next";
	const int others = 150;

	/*
	 * A run waits for the lock while others replace the file one after
	 * another, each putting a new file in place, still locked, before it
	 * lets the old one go.  Each time the waiting run finds a new file
	 * and waits again; when the last is done it has its turn.
	 */
	if (access("/proc/locks", R_OK) != 0)
		GTEST_SKIP() << "the system does not list its locks";
	int held = open(p.c_str(), O_RDONLY);
	ASSERT_EQ(flock(held, LOCK_EX), 0);
	pid_t pid = fork();
	if (pid == 0) {
		hstamp old;
		close(held); /* the lock stays the parent's alone */
		hfile *f = hreplace_open(p.c_str(), &old);
		_exit(f && hreplace_commit(f, &old) == 0 ? 0 : 3);
	}
	bool waited = true;
	for (int i = 0; i < others && waited; i++) {
		struct stat st;
		fstat(held, &st);
		waited = false;
		for (int k = 0; k < 5000 && !waited; k++) {
			waited = waits_for(pid, st.st_ino);
			if (!waited)
				usleep(1000);
		}
		write_file(next, bytes);
		int lock = open(next.c_str(), O_RDONLY);
		flock(lock, LOCK_EX);
		rename(next.c_str(), p.c_str());
		close(held);
		held = lock;
	}
	close(held);
	int st;
	waitpid(pid, &st, 0);
	EXPECT_TRUE(waited) << "the run did not wait";
	EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0) << st;
	EXPECT_EQ(read_file(p), bytes);
	EXPECT_EQ(entries(d), std::set<std::string>{ "prog" });
}

TEST(replace, the_new_program_can_be_started_the_moment_it_is_in_place)
{
	std::string d = make_tmpdir(), p = d + "/prog", spare = d + "/.prog.new";

	/* a program at the moment its new file takes its place: started then, it runs */
	write_file(p, read_file("/bin/true"));
	chmod(p.c_str(), 0755);
	int ran = -1;
	int st = traced(
	    [&] {
		    hstamp old;
		    hfile *f = hreplace_open(p.c_str(), &old);
		    _exit(f && hreplace_commit(f, &old) == 0 ? 0 : 3);
	    },
	    [&](pid_t, const __ptrace_syscall_info &c) {
		    if (c.op != PTRACE_SYSCALL_INFO_ENTRY ||
			(c.entry.nr != SYS_rename && c.entry.nr != SYS_renameat &&
			    c.entry.nr != SYS_renameat2))
			    return false;
		    pid_t k = fork();
		    if (k == 0) {
			    execl(spare.c_str(), spare.c_str(), (char *)0);
			    _exit(errno == ETXTBSY ? 5 : 6);
		    }
		    waitpid(k, &ran, 0);
		    return true;
	    });
	if (st == -1)
		GTEST_SKIP() << "this system lets no test trace a process";
	EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0) << st;
	EXPECT_TRUE(WIFEXITED(ran) && WEXITSTATUS(ran) == 0) << "5: the file was open for writing";
	EXPECT_EQ(entries(d), std::set<std::string>{ "prog" });
}

TEST(replace, a_stop_the_moment_the_new_file_is_in_place_leaves_the_next_runs_one)
{
	std::string d = make_tmpdir(), bytes;
	std::string p = old_file(d, bytes), spare = d + "/.prog.new";

	/*
	 * SIGTERM comes right after the rename, when the next run may already
	 * have made its own new file under the spare name: that one stays.
	 */
	int st = traced(
	    [&] {
		    hstamp old;
		    hcatch_signals();
		    hfile *f = hreplace_open(p.c_str(), &old);
		    if (!f)
			    _exit(3);
		    hwrite("new", 3, f);
		    _exit(hreplace_commit(f, &old) == 0 ? 0 : 4);
	    },
	    [&](pid_t pid, const __ptrace_syscall_info &c) {
		    static bool renaming;
		    if (c.op == PTRACE_SYSCALL_INFO_ENTRY)
			    renaming = c.entry.nr == SYS_rename || c.entry.nr == SYS_renameat ||
				       c.entry.nr == SYS_renameat2;
		    if (c.op != PTRACE_SYSCALL_INFO_EXIT || !renaming)
			    return false;
		    write_file(spare, "the next run's\n");
		    kill(pid, SIGTERM);
		    return true;
	    });
	if (st == -1)
		GTEST_SKIP() << "this system lets no test trace a process";
	EXPECT_TRUE(WIFSIGNALED(st) && WTERMSIG(st) == SIGTERM) << st;
	EXPECT_EQ(read_file(p), "new" + bytes.substr(3));
	EXPECT_EQ(read_file(spare), "the next run's\n");
}

TEST(replace, a_run_that_may_not_write_the_file_does_not_wait_for_it)
{
	std::string d = make_tmpdir(), bytes;
	std::string p = old_file(d, bytes);

	/* another run holds the lock; this one could not write the file anyway */
	int held = open(p.c_str(), O_RDONLY);
	ASSERT_EQ(flock(held, LOCK_EX), 0);
	chmod(p.c_str(), 0444);
	chmod(d.c_str(), 0755);
	pid_t pid = fork();
	if (pid == 0) {
		hstamp old;
		close(held);
		alarm(10); /* a wait ends the test */
		if (getuid() == 0 && setresuid(65534, 65534, 65534) != 0)
			_exit(5);
		_exit(hreplace_open(p.c_str(), &old) ? 4 : 0);
	}
	int st;
	waitpid(pid, &st, 0);
	close(held);
	EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0) << st;
	EXPECT_EQ(read_file(p), bytes);
}

/* From here on every flock of this process fails as on a file system without locks. */
static int without_locks(void)
{
	struct sock_filter f[] = {
		BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(struct seccomp_data, nr)),
		BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_flock, 0, 1),
		BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | ENOLCK),
		BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
	};
	struct sock_fprog prog = { (unsigned short)(sizeof f / sizeof f[0]), f };

	if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0))
		return -1;
	return prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &prog);
}

TEST(replace, a_file_system_without_locks_is_written_unlocked)
{
	/* the file made without a name, and the one named beside it */
	for (int named : { 0, 1 }) {
		std::string d = make_tmpdir(), bytes;
		std::string p = old_file(d, bytes);
		pid_t pid = fork();
		if (pid == 0) {
			hstamp old;
			if (without_locks())
				_exit(5);
			hatomic_named = named;
			hfile *f = hreplace_open(p.c_str(), &old);
			if (!f)
				_exit(3);
			if (hseek(f, 10))
				_exit(6);
			hwrite("new", 3, f);
			_exit(hreplace_commit(f, &old) ? 4 : 0);
		}
		int st;
		waitpid(pid, &st, 0);
		ASSERT_TRUE(WIFEXITED(st)) << st;
		if (WEXITSTATUS(st) == 5)
			GTEST_SKIP() << "no seccomp filter here";
		EXPECT_EQ(WEXITSTATUS(st), 0) << "named " << named;
		EXPECT_TRUE(read_file(p) == bytes.substr(0, 10) + "new" + bytes.substr(13))
		    << "named " << named;
		EXPECT_EQ(entries(d), std::set<std::string>{ "prog" }) << "named " << named;
	}
}
