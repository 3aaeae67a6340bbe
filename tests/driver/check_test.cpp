/*
 * check_test.cpp - --check: the run as it would be, every message and
 * status the same, with nothing written: no output file, no page file,
 * nothing of the article on standard output, the program's option
 * area untouched, and no overwrite question.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/driver/console_text.h"
#include "tests/testutil.h"

/* Inputs of every kind of run: clean, with warnings, long, with macros. */
static void inputs(const std::string &d)
{
	write_file(d + "/IN.TXT", "タイトル\n本文の一行目です。\nsecond line of the body\n");
	/* a gaiji, a machine-dependent character and a line too wide */
	write_file(d + "/WARN.TXT", "Title\n\xEB\x9F gaiji\n\x87\x40 machdep\n" +
					std::string(100, 'x') + "\n");
	std::string big = "Long $p$/$tp$\n";
	for (int i = 0; i < 450; i++)
		big += "line " + std::to_string(i) + "\n";
	write_file(d + "/BIG.TXT", big);
	write_file(d + "/OLD.TXT", "older output\n");
	/* a link to an output in a directory that is not there */
	EXPECT_EQ(symlink("nodir/OUT.TXT", (d + "/LINK.UP").c_str()), 0);
}

/*
 * Each run twice, in two copies of one directory: as it is and with
 * --check.  Status and console are the same; the checked directory is
 * left as it was and its standard output is empty.
 */
TEST(check_run, same_run_nothing_written)
{
	/* each with where its article goes: 0 a file, 1 standard output, 2 elsewhere */
	const std::vector<std::pair<int, std::vector<std::string>>> runs = {
		{ 2, { "/O1", "WARN.TXT", "/dev/null" } }, /* a device: no joining */
		{ 1, { "/O1", "IN.TXT", "/dev/stdout" } }, /* a descriptor, written through */
		{ 0, { "IN.TXT", "OUT.TXT" } },
		{ 1, { "IN.TXT" } },
		{ 1, { "/E1", "WARN.TXT" } },		     /* messages on standard output */
		{ 0, { "WARN.TXT", "OUT.TXT" } },	     /* status 1 */
		{ 0, { "/RP3", "/DV1", "BIG.TXT", "P.*" } }, /* page files */
		{ 0, { "/B", "BIG.TXT", "OUT.TXT" } },	     /* over the body limit */
		{ 0, { "/O1", "IN.TXT", "OLD.TXT" } },	     /* an output replaced */
		{ 0, { "IN.TXT", "IN.TXT" } },		     /* status 2: the input itself */
		{ 0, { "IN.TXT", "nodir/OUT.TXT" } },	     /* status 2: cannot open */
		{ 0, { "IN.TXT", "LINK.UP" } },		     /* status 2: nor through a link */
		{ 0, { "/O1", "*.TXT", "OUT" } },	     /* several files into a name */
	};
	for (const auto &run : runs) {
		const std::vector<std::string> &args = run.second;
		std::string a = make_tmpdir(), b = make_tmpdir();
		inputs(a);
		inputs(b);
		files_map before = files_in(b);
		run_result r = run_moxel(args, a);
		std::vector<std::string> cargs = { "--check" };
		cargs.insert(cargs.end(), args.begin(), args.end());
		run_result c = run_moxel(cargs, b);
		std::string what = args.back();
		EXPECT_EQ(c.status, r.status) << what;
		EXPECT_EQ(c.err, r.err) << what;
		EXPECT_EQ(files_in(b), before) << what;
		/* only the messages that /E1 sends there, never the article */
		if (args[0] == "/E1") {
			std::string lines = c.out;
			EXPECT_EQ(lines.find("Title"), std::string::npos);
			for (size_t p = 0, n; p < lines.size(); p = n + 2) {
				n = lines.find("\r\n", p);
				ASSERT_NE(n, std::string::npos);
				EXPECT_NE(lines.substr(p, n - p).find(" : error : "),
				    std::string::npos)
				    << lines;
			}
			EXPECT_NE(c.out, "");
		} else
			EXPECT_EQ(c.out, "") << what;
		if (run.first == 1) {
			EXPECT_NE(r.out.find("\r\n..\r\n"), std::string::npos) << what;
		} else if (run.first == 0 && r.status < 2) {
			EXPECT_NE(files_in(a), before) << what;
		}
	}
}

/*
 * An existing output under /O0: the run would ask; the check never does
 * and leaves the file as it is.
 */
TEST(check_run, never_asks)
{
	std::string d = make_tmpdir();
	inputs(d);
	run_result c = run_detached({ "--check", "/O0", "IN.TXT", "OLD.TXT" }, d);
	EXPECT_EQ(c.status, 0) << c.err;
	EXPECT_EQ(c.err, announce("IN.TXT", "OLD.TXT") + summary(2));
	EXPECT_EQ(c.err.find(q_ask), std::string::npos);
	EXPECT_EQ(read_file(d + "/OLD.TXT"), "older output\n");
}

/* The option area: embedding, deleting and the counters leave the program as it was. */
TEST(check_run, option_area_untouched)
{
	std::string d = make_tmpdir();
	inputs(d);
	std::string exe = d + "/moxel", orig = read_file(MOXEL_BIN);
	write_file(exe, orig);
	chmod(exe.c_str(), 0755);
	for (const std::vector<std::string> &args : { std::vector<std::string>{ "/W1" },
		 { "/W2" }, { "/W0" } }) {
		std::vector<std::string> cargs = args;
		cargs.push_back("--check");
		run_result c = run_moxel(cargs, d, {}, "", exe);
		EXPECT_EQ(c.status, 0) << c.err;
		EXPECT_NE(c.err, "");
		EXPECT_EQ(read_file(exe), orig) << args[0];
	}
	/* counters written back after a run under /W2: not by a check */
	ASSERT_EQ(run_moxel({ "/W2" }, d, {}, "", exe).status, 0);
	std::string area = read_file(exe);
	ASSERT_NE(area, orig);
	run_result c = run_moxel({ "--check", "IN.TXT" }, d, {}, "", exe);
	EXPECT_EQ(c.status, 0) << c.err;
	EXPECT_EQ(read_file(exe), area);
	EXPECT_EQ(c.out, "");

	/* a new program that a killed /W left beside it: a run takes it away, a check does not */
	write_file(d + "/.moxel.new", orig);
	for (const std::vector<std::string> &args : { std::vector<std::string>{ "--check", "IN.TXT" },
		 { "--check", "/W1" }, { "--check", "/H" } }) {
		c = run_moxel(args, d, {}, "", exe);
		EXPECT_EQ(c.status, 0) << args[1] << c.err;
		EXPECT_TRUE(read_file(d + "/.moxel.new") == orig) << args[1];
	}
	ASSERT_EQ(run_moxel({ "IN.TXT" }, d, {}, "", exe).status, 0);
	EXPECT_EQ(access((d + "/.moxel.new").c_str(), F_OK), -1);
}
