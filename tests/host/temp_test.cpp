/*
 * temp_test.cpp - the temporary that holds an input to be read again:
 * made without a name where the file system allows it, and named for a
 * moment only where it does not; an ending signal that arrives right
 * after the file is made leaves nothing in the temporaries' directory.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include "host/host.h"
#include "tests/dirlist.h"
#include "tests/testutil.h"
#include "tests/trace.h"

TEST(temp, an_ending_signal_right_after_it_is_made_leaves_nothing)
{
	for (int named : { 0, 1 }) {
		std::string d = make_tmpdir();
		bool seen = false;
		/* a file system without unnamed files gets the named form */
		int probe = open(d.c_str(), O_TMPFILE | O_RDWR, 0600);
		bool nameless = !named && probe >= 0;
		if (probe >= 0)
			close(probe);
		/* a SIGINT at the first stop at which the directory holds a name */
		int st = traced(
		    [&] {
			    setenv("TMPDIR", d.c_str(), 1);
			    hatomic_named = named;
			    hcatch_signals();
			    hfile *t = htemp();
			    if (!t)
				    _exit(3);
			    hwrite("x\r\n", 3, t);
			    _exit(htemp_ready(t) ? 4 : 0);
		    },
		    [&](pid_t pid, const __ptrace_syscall_info &) {
			    if (entries(d).empty())
				    return false;
			    seen = true;
			    kill(pid, SIGINT);
			    return true;
		    });
		if (st == -1)
			GTEST_SKIP() << "this system lets no test trace a process";
		EXPECT_EQ(entries(d), std::set<std::string>{}) << "named " << named;
		if (!nameless) {
			EXPECT_TRUE(seen);
			EXPECT_TRUE(WIFSIGNALED(st) && WTERMSIG(st) == SIGINT) << st;
		} else {
			EXPECT_FALSE(seen) << "the file had a name";
			EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0) << st;
		}
	}
}

TEST(temp, read_back_as_text_in_either_form)
{
	for (int named : { 0, 1 }) {
		std::string d = make_tmpdir();
		const char *was = getenv("TMPDIR");
		std::string keep = was ? was : "";
		setenv("TMPDIR", d.c_str(), 1);
		hatomic_named = named;
		hfile *t = htemp();
		hatomic_named = 0;
		if (was)
			setenv("TMPDIR", keep.c_str(), 1);
		else
			unsetenv("TMPDIR");
		ASSERT_TRUE(t);
		EXPECT_EQ(entries(d), std::set<std::string>{});
		hwrite("one\r\ntwo\x1a", 9, t);
		ASSERT_EQ(htemp_ready(t), 0);
		char buf[16];
		std::string got;
		while (hgets(buf, sizeof buf, t))
			got += buf;
		EXPECT_EQ(got, "one\ntwo") << "named " << named;
		hclose(t);
	}
}
