/*
 * header_bb_test.cpp - macro-file headers through the program: header
 * bytes that the text pipeline would change (tabs, trailing blanks,
 * control codes, NEC half-width codes, macros) reach the output as they
 * stand; a WAPVAN header turns off every joining mode, whatever the other
 * switch bits; in a ".." file joining stays off for the later articles,
 * whose own header scan is reported at the line where they start.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/testutil.h"

static std::string error_line(int line, const char *msg)
{
	return "\033[36;7mART.TXT(" + std::to_string(line) + ") : error : " +
	       msg + "\033[0m\r\n";
}

/* the error lines of a run's standard error, in order */
static std::string errors_of(const std::string &err)
{
	std::string s;
	size_t at = 0;
	while ((at = err.find("\033[36;7m", at)) != std::string::npos) {
		size_t end = err.find("\r\n", at);
		s += err.substr(at, end + 2 - at);
		at = end;
	}
	return s;
}

TEST(header_bb, header_bytes_copied_as_they_stand)
{
	std::string head = "HEAD\t x  \n\xb1\xb2 $d$ $np$\n\x01"
			   "ctl\x7f\n"
			   "\x85\x40\x86\x9e\x86\x40\n //\n//\n";
	std::string d = make_tmpdir();
	write_file(d + "/ART.TXT", head + "Title\nbody\n");
	for (const char *kind : { "/N1", "/N3" }) {
		run_result r = run_moxel({ kind, "/RP3", "/CA1", "/CH1", "/O1",
					     "ART.TXT", "OUT.TXT" },
		    d);
		EXPECT_EQ(r.status, 0) << r.err;
		EXPECT_EQ(read_file(d + "/OUT.TXT"),
		    crlf(head + "Title\nbody\n..\n"))
		    << kind;
	}
}

/* two short lines that the joiner puts on one physical line */
static const std::string two = std::string(20, 'a') + "\n" +
			       std::string(20, 'b') + "\n";
static const std::string one = std::string(20, 'a') + std::string(60, ' ') +
			       std::string(20, 'b') + "\n";

TEST(header_bb, wapvan_header_stops_every_joining_mode)
{
	static const std::string head = "BC\nF0-123-4567,x\nPASS01\tp\n\n";
	static const struct {
		std::vector<std::string> opts;
		const std::string &body;
	} cases[] = {
		{ { "/L2" }, two },
		{ { "/SW191" }, two }, /* every bit but the join switch */
		{ { "/SW64", "/L2" }, one },
		{ { "/SW255" }, one },
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(testing::PrintToString(c.opts));
		std::string d = make_tmpdir();
		write_file(d + "/ART.TXT", head + "Title\n" + two);
		std::vector<std::string> args = { "/N2" };
		args.insert(args.end(), c.opts.begin(), c.opts.end());
		args.push_back("ART.TXT");
		args.push_back("OUT.TXT");
		run_result r = run_moxel(args, d);
		EXPECT_EQ(r.status, 0) << r.err;
		EXPECT_EQ(read_file(d + "/OUT.TXT"),
		    crlf(head + "Title\n" + c.body + "..\n"));
	}
}

TEST(header_bb, later_article_of_a_dotdot_file)
{
	std::string d = make_tmpdir();
	write_file(d + "/ART.TXT", "..\nAD\n\nT1\n" + two + "..\nT2\n" + two +
				       "..\n");
	run_result r = run_moxel({ "/N2", "ART.TXT", "OUT.TXT" }, d);
	EXPECT_EQ(r.status, 1);
	EXPECT_EQ(read_file(d + "/OUT.TXT"),
	    crlf("..\nAD\n\nT1\n" + two + "..\nT2\n" + two + "..\n"));
	EXPECT_EQ(errors_of(r.err), error_line(7,
					"ＷＡＰＶＡＮ用ファイルの書式が正しくありません."));
}
