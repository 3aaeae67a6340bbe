/*
 * macro_run_test.cpp - macros in whole runs: date and time from a fixed
 * clock, counters, page and line values, file-name parts, $ev$ with /D+
 * and /SW4, which parts of an article each /RP scope expands, and the
 * lines of encoded data left alone in the body only.
 */
#include <gtest/gtest.h>

#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "console/console.h"
#include "driver/driver.h"
#include "settings/settings.h"
#include "tests/testutil.h"

/*
 * The program run inside a child of this process, in dir, with its
 * clock fixed at t; the child exits with the program's status.
 */
static void run_at(const htime &t, const std::string &dir,
    std::vector<std::string> args)
{
	// _exit skips the exit handlers, and 126 fails the caller's check for status 0.
	if (chdir(dir.c_str()) != 0)
		_exit(126);
	unsetenv("MOXEL");
	// The death test's child starts with a copy of the parent's globals, so run state is reset
	// here before the clock is set.
	run_stamp = stamp_rec{};
	article_no = 0;
	total_lines = total_pages = page_lines = 0;
	emit_enabled = 1;
	hset_clock(&t);
	args.insert(args.begin(), MOXEL_BIN);
	// The pointers are taken only after the program name is inserted, since an insert moves the
	// strings; args must stay unchanged from here on.
	std::vector<char *> av;
	for (auto &a : args)
		av.push_back((char *)a.c_str());
	// argv ends in a null pointer, which argc leaves out: it comes from args.size(), not
	// av.size().
	av.push_back(0);
	// exit flushes open stdio streams, so the parent can read the output file once the child has
	// ended.
	exit(moxel_main((int)args.size(), av.data()));
}

// Five body lines, hence the 5 shown by $l$ and $tl$ in both cases.
static const char date_body[] =
    "$d$ $t$\n"
    "$dy$ $dY$ $dm$ $dd$ $dw$\n"
    "$th$ $tH$ $tm$ $ts$ $tz$ $ez$ $eZ$\n"
    "$ew$ $eW$ $em$ $eM$\n"
    "$np$ $nd$ $nm$ $ny$ $p$ $l$ $tl$ $tp$\n";

TEST(macro_run, date_time_and_counters_from_a_fixed_clock)
{
	// The fields are year, month, day, weekday (1 Monday, 6 Saturday), hour, minute and second.
	// $dY$ is the year less 1988: 1994 gives 6, 2005 gives 17. The second case is noon, where $th$
	// shows 12 but $tH$ shows 0.
	static const struct {
		htime t;
		const char *out;
	} cases[] = {
		{ { 1994, 3, 7, 1, 9, 5, 3 },
		    "T 1994-03-07 (月)\n"
		    "1994-03-07 (月) 9:05:03\n"
		    "94 6 3 7 月\n"
		    "9 9 05 03 午前 a A\n"
		    "Mon Monday Mar March\n"
		    "1 5 1 1 1 5 5 1\n"
		    "..\n" },
		{ { 2005, 12, 31, 6, 12, 0, 59 },
		    "T 2005-12-31 (土)\n"
		    "2005-12-31 (土) 12:00:59\n"
		    "05 17 12 31 土\n"
		    "12 0 00 59 午後 p P\n"
		    "Sat Saturday Dec December\n"
		    "1 5 1 1 1 5 5 1\n"
		    "..\n" },
	};
	for (const auto &c : cases) {
		std::string d = make_tmpdir();
		write_file(d + "/A.TXT", std::string("T $d(x)$\n") + date_body);
		EXPECT_EXIT(run_at(c.t, d,
				{ "/RP3", "/L0", "/ND5", "A.TXT", "OUT.TXT" }),
		    testing::ExitedWithCode(0), "");
		EXPECT_EQ(read_file(d + "/OUT.TXT"), crlf(c.out));
	}
}

TEST(macro_run, file_name_parts_of_input_and_output)
{
	std::string d = make_tmpdir();
	mkdir((d + "/doc").c_str(), 0755);
	// The widths show padding on either side: ARTICLE has 7 characters and gains a space after it
	// at %-8s, .LOG has 4 and gains one before it at %5s.
	write_file(d + "/doc/ARTICLE.TXT", "T\n"
					   "$ip$|$id$|$if$|$ib$|$ie$\n"
					   "$op$|$od$|$of$|$ob$|$oe$\n"
					   "[$ib(%-8s)$][$oe(%5s)$]\n");
	run_result r = run_moxel({ "/RP3", "/L0", "C:doc\\ARTICLE.TXT",
				     "PAGE.LOG" },
	    d);
	EXPECT_EQ(r.status, 0);
	EXPECT_EQ(read_file(d + "/PAGE.LOG"), crlf("T\n"
						   "C:doc\\ARTICLE.TXT|C:|ARTICLE.TXT|ARTICLE|.TXT\n"
						   "PAGE.LOG||PAGE.LOG|PAGE|.LOG\n"
						   "[ARTICLE ][ .LOG]\n"
						   "..\n"));
}

TEST(macro_run, environment_values_and_sw4)
{
	std::string d = make_tmpdir();
	// The inner $np$ expands first, so MOXD$np$ becomes MOXD1, the name given by /D+.
	write_file(d + "/A.TXT", "T\n"
				 "[$ev(MOXV)$][$ev(MOXD$np$)$][$ev$]\n"
				 "[$ev(MOXNONE)$]\n");
	// The $np$ inside the value must come out as it stands, because a value is not expanded again.
	// MOXNONE is set but empty, which is not reported as undefined.
	std::vector<std::string> env = { "MOXV=from env $np$", "MOXNONE=" };
	run_result r = run_moxel({ "/RP3", "/L0", "/D+MOXD1=defined", "A.TXT",
				     "OUT.TXT" },
	    d, env);
	EXPECT_EQ(r.status, 0);
	EXPECT_EQ(read_file(d + "/OUT.TXT"), crlf("T\n"
						  "[from env $np$][defined][]\n"
						  "[]\n"
						  "..\n"));
	EXPECT_EQ(r.err.find("MOXNONE"), std::string::npos);

	write_file(d + "/B.TXT", "T\n"
				 "[$ev(MOXNONE)$]\n"
				 "[$ev(MOXV)$]\n");
	r = run_moxel({ "/RP3", "/L0", "/SW4", "B.TXT", "OUT2.TXT" }, d,
	    { "MOXV=v" });
	EXPECT_EQ(r.status, 1);
	EXPECT_EQ(read_file(d + "/OUT2.TXT"), crlf("T\n[]\n[v]\n..\n"));
	std::string line = "\033[36;7mB.TXT(2) : error : "
			   "指定された環境変数 MOXNONE は未定義です.\033[0m\r\n";
	size_t at = r.err.find(line);
	EXPECT_NE(at, std::string::npos) << r.err;
	// The body is read in the counting passes and again in the final one, yet the error may appear
	// only once.
	EXPECT_EQ(r.err.find(line, at + 1), std::string::npos);
	EXPECT_NE(r.err.find("  Total Error(s) : 1\r\n"), std::string::npos);
}

/* Signature, title and body each carry a macro; the scope picks which expand. */
TEST(macro_run, scope_of_each_rp_value)
{
	// Each value adds to the one before: nothing, the signature with its title part, the title,
	// then the body.
	static const struct {
		const char *opt, *out;
	} cases[] = {
		{ "/RP0", "T $np$ S $np$\nB $np$\ns $np$\n..\n" },
		{ "/RP1", "T $np$ S 1\nB $np$\ns 1\n..\n" },
		{ "/RP2", "T 1 S 1\nB $np$\ns 1\n..\n" },
		{ "/RP3", "T 1 S 1\nB 1\ns 1\n..\n" },
	};
	std::string d = make_tmpdir();
	write_file(d + "/A.TXT", "T $np$\nB $np$\n");
	write_file(d + "/SIG.TXT", " S $np$\ns $np$\n");
	for (const auto &c : cases) {
		// Skipping the three characters of "/RP" leaves the digit, so /RP2 writes OUT2.TXT and no
		// run overwrites another's file.
		std::string out = std::string("OUT") + (c.opt + 3) + ".TXT";
		run_result r = run_moxel({ c.opt, "/L0", "/SSIG.TXT", "A.TXT",
					     out },
		    d);
		EXPECT_EQ(r.status, 0) << c.opt << r.err;
		EXPECT_EQ(read_file(d + "/" + out), crlf(c.out)) << c.opt;
	}
}

TEST(macro_run, encoded_data_line_kept_in_body_expanded_in_signature)
{
	std::string data = "M$np$$$" + std::string(72, 'x');
	ASSERT_EQ(data.size(), 79u);
	std::string done = "M1$" + std::string(72, 'x');
	std::string d = make_tmpdir();
	// The first two body lines, 79 and 78 characters without a space, are kept. The third is also
	// 79 long (5 + 74) but holds a space, and is expanded: $np$ gives 1 and $$ gives a single $.
	write_file(d + "/A.TXT", "T\n" + data + "\n" + data.substr(1) + "\n"
									"$np$ " +
				     data.substr(5) + "\n");
	write_file(d + "/SIG.TXT", " S\n" + data + "\n");
	run_result r = run_moxel({ "/RP3", "/L0", "/SSIG.TXT", "A.TXT",
				     "OUT.TXT" },
	    d);
	EXPECT_EQ(r.status, 0) << r.err;
	EXPECT_EQ(read_file(d + "/OUT.TXT"), crlf("T S\n" + data + "\n" +
						  data.substr(1) + "\n1 $" + std::string(72, 'x') + "\n" + done +
						  "\n..\n"));
}

TEST(macro_run, undefined_macro_stops_in_the_first_pass)
{
	std::string d = make_tmpdir();
	write_file(d + "/A.TXT", "T\nfine $np$\n$zz$\nnever\n");
	run_result r = run_moxel({ "/RP3", "A.TXT", "OUT.TXT" }, d);
	EXPECT_EQ(r.status, 2);
	EXPECT_EQ(read_file(d + "/OUT.TXT"), "");
	EXPECT_EQ(r.out, "");
	std::string tail = "\033[37;7m PASS 1 \033[0m"
			   "\033[33;7mA.TXT(3) : fatal error : 未定義のマクロ zz があります."
			   "\033[0m\r\n";
	// A shorter text must stop the test here, or the unsigned subtraction below would wrap and
	// substr would throw.
	ASSERT_GE(r.err.size(), tail.size());
	EXPECT_EQ(r.err.substr(r.err.size() - tail.size()), tail) << r.err;
}
