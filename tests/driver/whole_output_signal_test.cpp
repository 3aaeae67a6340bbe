/*
 * whole_output_signal_test.cpp - outputs stay whole while the run is
 * disturbed: a signal in the middle of a page or a plain output leaves
 * the older file of the output's name byte for byte and nothing else;
 * two runs on one name leave one whole result; an input cut while it is
 * read, an older output removed or the output directory removed are
 * each met with the right message and status.
 */
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "tests/driver/console_text.h"
#include "tests/driver/watched_run.h"
#include "tests/testutil.h"

/* =====================================================================
 * Signals and other runs
 */

/*
 * A signal that ends the run while a plain output is half written
 * (SIGTERM, SIGINT, SIGHUP, and SIGKILL that no handler sees): the older
 * file stays, and nothing else is left in the directory.
 */
TEST(whole_output, signal_in_the_middle_of_a_plain_output)
{
	const int n = 5000;
	const std::string in = "T\n" + warned(n);
	const std::string all = announce("A.TXT", "OUT.TXT") + warnings(n);
	for (int sig : { SIGTERM, SIGINT, SIGHUP, SIGKILL }) {
		std::string d = make_tmpdir();
		write_file(d + "/A.TXT", in);
		write_file(d + "/OUT.TXT", "old\r\n");
		job_opts o;
		o.held = true;
		job j = start({ "/L0", "/M", "/O1", "A.TXT", "OUT.TXT" }, d, o);
		ASSERT_TRUE(held_while_writing(j, d)) << "the run ended too soon";
		kill(j.pid, sig);
		run_result r = finish(j);
		EXPECT_EQ(r.status, 128 + sig);
		/* the messages up to the signal, the last one perhaps cut short */
		EXPECT_GT(r.err.size(), announce("A.TXT", "OUT.TXT").size()) << sig;
		EXPECT_LT(r.err.size(), all.size()) << sig;
		EXPECT_EQ(all.substr(0, r.err.size()), r.err) << sig;
		EXPECT_TRUE(same_files(files_in(d), (files_map{ { "A.TXT", in },
							{ "OUT.TXT", "old\r\n" } })))
		    << sig;
	}
}

/*
 * SIGTERM while page files are written: every page announced before the
 * last is whole in place, the page it was writing keeps its older file,
 * and the later pages were never touched.
 */
TEST(whole_output, sigterm_in_the_middle_of_a_page)
{
	std::string d = make_tmpdir();
	const int pages = 30;
	const std::string in = "T\n" + warned(100 * pages);
	write_file(d + "/A.TXT", in);
	std::string all;
	for (int p = 1; p <= pages; p++) {
		write_file(d + "/OUT" + std::to_string(p), "old\r\n");
		all += announce("A.TXT", "OUT" + std::to_string(p)) +
		       warnings(100, 100 * (p - 1) + 1);
	}
	job_opts o;
	o.held = true;
	job j = start({ "/B", "/L0", "/DV1", "/O1", "A.TXT", "OUT.TXT" }, d, o);
	/* it may be stuck in a page or in the announcement of the next one */
	ASSERT_TRUE(held_while_writing(j, "")) << "the run ended too soon";
	kill(j.pid, SIGTERM);
	run_result r = finish(j);
	EXPECT_EQ(r.status, 128 + SIGTERM);
	/* the messages up to the signal, the last one perhaps cut short */
	EXPECT_EQ(all.substr(0, r.err.size()), r.err);

	/* the announcements tell which page was being written */
	int begun = 0;
	for (size_t at = 0; (at = r.err.find(hl("=== 処理中 "), at)) != std::string::npos; at++)
		begun++;
	ASSERT_GT(begun, 1);
	ASSERT_LT(begun, pages);
	/* the last one begun may be whole: the signal came as the next began */
	files_map got = files_in(d), want = { { "A.TXT", in } };
	for (int p = 1; p <= pages; p++) {
		std::string name = "OUT" + std::to_string(p);
		std::string page = "T\r\n" + warned_out(100, 100 * (p - 1) + 1) + "..\r\n";
		want[name] = p < begun || (p == begun && got[name] == page)
				 ? page
				 : "old\r\n";
	}
	EXPECT_TRUE(same_files(got, want));
}

/* Two runs writing one out_file at once: it ends as one of them, whole. */
TEST(whole_output, two_runs_on_one_name)
{
	std::string d = make_tmpdir();
	const std::string a = "A\n" + body(100000), b = "B\n" + body(100000, 7);
	write_file(d + "/A.TXT", a);
	write_file(d + "/B.TXT", b);
	write_file(d + "/OUT.TXT", "old\r\n");
	job ja = start({ "/L0", "/M", "/O1", "A.TXT", "OUT.TXT" }, d);
	job jb = start({ "/L0", "/M", "/O1", "B.TXT", "OUT.TXT" }, d);
	EXPECT_EQ(finish(ja).status, 0);
	EXPECT_EQ(finish(jb).status, 0);
	files_map got = files_in(d);
	std::string out = got["OUT.TXT"];
	EXPECT_TRUE(out == crlf(a + "..\n") || out == crlf(b + "..\n"));
	got.erase("OUT.TXT");
	EXPECT_TRUE(same_files(got, files_map{ { "A.TXT", a }, { "B.TXT", b } }));
}

/*
 * The world changing under a run held half way: an input cut short is a
 * read error and the older output stays; an older output removed is
 * simply written anew; an output directory removed is an output error.
 */
TEST(whole_output, files_changed_during_the_run)
{
	const int n = 5000;
	const std::string in = "T\n" + warned(n);
	const std::string done = "T\r\n" + warned_out(n) + "..\r\n";
	const std::string readerr = "ファイルの読み込みエラーです.";
	job_opts o;
	o.held = true;

	std::string d = make_tmpdir();
	write_file(d + "/A.TXT", in);
	write_file(d + "/OUT.TXT", "old\r\n");
	job j = start({ "/L0", "/M", "/O1", "A.TXT", "OUT.TXT" }, d, o);
	ASSERT_TRUE(held_while_writing(j, d)) << "the run ended too soon";
	ASSERT_EQ(truncate((d + "/A.TXT").c_str(), 1000), 0);
	run_result r = finish(j);
	EXPECT_EQ(r.status, 2);
	/* the warnings of the lines read, then the fatal line */
	size_t f = r.err.rfind("\033[33;7m");
	ASSERT_NE(f, std::string::npos);
	std::string all = announce("A.TXT", "OUT.TXT") + warnings(n);
	EXPECT_EQ(all.substr(0, f), r.err.substr(0, f));
	EXPECT_TRUE(ends_fatal(r.err.substr(f), "", "A.TXT", readerr)) << r.err.substr(f);
	EXPECT_TRUE(same_files(files_in(d), (files_map{ { "A.TXT", in.substr(0, 1000) },
						{ "OUT.TXT", "old\r\n" } })));

	d = make_tmpdir();
	write_file(d + "/A.TXT", in);
	write_file(d + "/OUT.TXT", "old\r\n");
	j = start({ "/L0", "/M", "/O1", "A.TXT", "OUT.TXT" }, d, o);
	ASSERT_TRUE(held_while_writing(j, d)) << "the run ended too soon";
	ASSERT_EQ(unlink((d + "/OUT.TXT").c_str()), 0);
	r = finish(j);
	EXPECT_EQ(r.status, 1);
	EXPECT_EQ(r.err, announce("A.TXT", "OUT.TXT") + warnings(n) + summary(n, n));
	EXPECT_TRUE(same_files(files_in(d), (files_map{ { "A.TXT", in }, { "OUT.TXT", done } })));

	d = make_tmpdir();
	write_file(d + "/A.TXT", in);
	mkdir((d + "/sub").c_str(), 0755);
	j = start({ "/L0", "/M", "/O1", "A.TXT", "sub/OUT.TXT" }, d, o);
	ASSERT_TRUE(held_while_writing(j, d + "/sub")) << "the run ended too soon";
	ASSERT_EQ(rmdir((d + "/sub").c_str()), 0);
	r = finish(j);
	EXPECT_EQ(r.status, 2);
	EXPECT_EQ(r.err, announce("A.TXT", "sub/OUT.TXT") + warnings(n) + summary(n, n) +
			     fatal_line("A.TXT", n + 1, outerr));
	EXPECT_TRUE(same_files(files_in(d), (files_map{ { "A.TXT", in } })));
}
