/*
 * atomic_test.cpp - the named temporaries of outputs written whole, used
 * where a file without a name cannot be linked in: hidden beside the
 * output while it is written (no wider open than the older file), never
 * found by a wildcard, gone after the output is put in place, dropped,
 * or ended by SIGTERM or SIGPIPE; one that a killed run left (named, or named just
 * before its rename) is removed by a later run once it is old and its
 * process gone.
 */
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#include <utime.h>

#include <string>

#include "host/host.h"
#include "tests/driver/console_text.h"
#include "tests/testutil.h"

/* The names a wildcard search for "*" finds in dir. */
static std::string found(const std::string &dir)
{
	hfind f;
	std::string s;
	if (hfind_first((dir + "/*").c_str(), HA_RDONLY | HA_HIDDEN | HA_ARCH, &f))
		return s;
	do
		s += std::string(f.name) + " ";
	while (!hfind_next(&f));
	hfind_close(&f);
	return s;
}

/* The one file of dir whose name is a temporary's, or "". */
static std::string temp_in(const std::string &dir)
{
	for (const auto &f : files_in(dir))
		if (htemp_name(f.first.c_str()))
			return f.first;
	return "";
}

struct named_temps : testing::Test {
	void SetUp() override { hatomic_named = 1; }
	void TearDown() override { hatomic_named = 0; }
};

TEST_F(named_temps, hidden_while_written_then_in_place_or_dropped)
{
	std::string d = make_tmpdir();
	write_file(d + "/OUT.TXT", "old\r\n");
	hfile *f = hopen_out((d + "/OUT.TXT").c_str());
	ASSERT_TRUE(f);
	hputs("new\n", f);
	hflush(f);
	std::string tmp = temp_in(d);
	ASSERT_NE(tmp, "");
	EXPECT_EQ(tmp[0], '.');
	EXPECT_EQ(found(d), "OUT.TXT ");
	EXPECT_EQ(files_in(d), (files_map{ { "OUT.TXT", "old\r\n" }, { tmp, "new\r\n" } }));
	EXPECT_EQ(hclose(f), 0);
	EXPECT_EQ(files_in(d), (files_map{ { "OUT.TXT", "new\r\n" } }));

	/* a fatal stop drops it: the older file stays */
	f = hopen_out((d + "/OUT.TXT").c_str());
	ASSERT_TRUE(f);
	hputs("newer\n", f);
	hflush(f);
	hdrop_all();
	EXPECT_EQ(files_in(d), (files_map{ { "OUT.TXT", "new\r\n" } }));
	hclose(f);
	EXPECT_EQ(files_in(d), (files_map{ { "OUT.TXT", "new\r\n" } }));
}

/* A private older file's replacement is no wider open while it is written. */
TEST_F(named_temps, no_wider_bits_while_written)
{
	std::string d = make_tmpdir();
	write_file(d + "/OUT.TXT", "old\r\n");
	chmod((d + "/OUT.TXT").c_str(), 0600);
	hfile *f = hopen_out((d + "/OUT.TXT").c_str());
	ASSERT_TRUE(f);
	hputs("new\n", f);
	hflush(f);
	std::string tmp = temp_in(d);
	ASSERT_NE(tmp, "");
	struct stat st;
	ASSERT_EQ(stat((d + "/" + tmp).c_str(), &st), 0);
	EXPECT_EQ(st.st_mode & 07777, 0600u);
	EXPECT_EQ(hclose(f), 0);
	ASSERT_EQ(stat((d + "/OUT.TXT").c_str(), &st), 0);
	EXPECT_EQ(st.st_mode & 07777, 0600u);
	EXPECT_EQ(files_in(d), (files_map{ { "OUT.TXT", "new\r\n" } }));
}

/* A signal that ends the run, a closed pipe's among them, takes the temporary away. */
TEST_F(named_temps, ending_signals_remove_the_temporary)
{
	for (int sig : { SIGTERM, SIGPIPE }) {
		std::string d = make_tmpdir();
		write_file(d + "/OUT.TXT", "old\r\n");
		int p[2];
		ASSERT_EQ(pipe(p), 0);
		pid_t pid = fork();
		if (pid == 0) {
			signal(SIGPIPE, SIG_DFL);
			hcatch_signals();
			hfile *f = hopen_out((d + "/OUT.TXT").c_str());
			if (!f)
				_exit(3);
			hputs("new\n", f);
			hflush(f);
			close(p[0]);
			if (sig == SIGPIPE && write(p[1], "x", 1) != 1)
				_exit(5);
			raise(sig);
			_exit(4);
		}
		close(p[0]);
		close(p[1]);
		int st = 0;
		waitpid(pid, &st, 0);
		EXPECT_TRUE(WIFSIGNALED(st) && WTERMSIG(st) == sig) << st;
		EXPECT_EQ(files_in(d), (files_map{ { "OUT.TXT", "old\r\n" } })) << sig;
	}
}

/*
 * A temporary that a killed run left is removed by the next output into
 * its directory, whether that one is made without a name or named.
 */
TEST(atomic, stale_ones_are_removed)
{
	/* a process that is gone, for the name of a temporary it left */
	pid_t gone = fork();
	if (gone == 0)
		_exit(0);
	waitpid(gone, 0, 0);
	const std::string dead = ".moxel-" + std::to_string(gone) + "-0.tmp";
	const std::string fresh = ".moxel-" + std::to_string(gone) + "-1.tmp";
	const std::string alive = ".moxel-" + std::to_string(getppid()) + "-0.tmp";
	for (int named : { 1, 0 }) {
		std::string d = make_tmpdir();
		for (const auto &n : { dead, fresh, alive })
			write_file(d + "/" + n, "left\r\n");
		struct utimbuf old = { time(0) - 7200, time(0) - 7200 };
		utime((d + "/" + dead).c_str(), &old);
		utime((d + "/" + alive).c_str(), &old);
		hatomic_named = named;
		hfile *f = hopen_out((d + "/OUT.TXT").c_str());
		hatomic_named = 0;
		ASSERT_TRUE(f);
		hputs("new\n", f);
		EXPECT_EQ(hclose(f), 0);
		EXPECT_EQ(files_in(d), (files_map{ { "OUT.TXT", "new\r\n" },
					   { fresh, "left\r\n" }, { alive, "left\r\n" } }))
		    << "named " << named;
	}
}

/*
 * A file without a name is linked in by its descriptor or, where that is
 * not allowed, through /proc: either way a new output and a replaced one
 * end whole under their names, the replaced one with the older bits, and
 * nothing else is left in the directory.
 */
TEST(atomic, unnamed_linked_in_either_way)
{
	for (int proc : { 0, 1 }) {
		std::string d = make_tmpdir();
		write_file(d + "/OLD.TXT", "old\r\n");
		chmod((d + "/OLD.TXT").c_str(), 0640);
		hatomic_proc = proc;
		for (const char *n : { "/NEW.TXT", "/OLD.TXT" }) {
			hfile *f = hopen_out((d + n).c_str());
			ASSERT_TRUE(f) << n;
			hputs("new\n", f);
			EXPECT_EQ(hclose(f), 0) << n;
		}
		hatomic_proc = 0;
		EXPECT_EQ(files_in(d), (files_map{ { "NEW.TXT", "new\r\n" },
					   { "OLD.TXT", "new\r\n" } }))
		    << "proc " << proc;
		struct stat st;
		ASSERT_EQ(stat((d + "/OLD.TXT").c_str(), &st), 0);
		EXPECT_EQ(st.st_mode & 0777, 0640u) << "proc " << proc;
	}
}
