/*
 * settle_test.cpp - the counting passes run by the built program: the
 * " PASS %d " notes with the progress counter between them on standard
 * error, one pass for an empty article, none without macros, and
 * nothing of the counting passes in the output.
 */
#include <gtest/gtest.h>

#include <string>

#include "tests/testutil.h"

/* The notes and counts of the passes over an article of n lines each. */
static std::string passes(std::initializer_list<int> counts)
{
	std::string s;
	int k = 1;
	char buf[64];
	for (int n : counts) {
		snprintf(buf, sizeof buf, "\033[37;7m PASS %d \033[0m", k++);
		s += buf;
		for (int i = 8; i <= n; i += 8) {
			snprintf(buf, sizeof buf, "%5d\033[5D", i);
			s += buf;
		}
		snprintf(buf, sizeof buf, "%5d\033[5D", n);
		s += buf;
	}
	return s + "\033[37;7m\r\n\033[0m";
}

/* Standard error from the first pass note up to the summary box. */
static std::string pass_part(const std::string &err)
{
	size_t a = err.find("\033[37;7m PASS");
	size_t b = err.find("------");
	if (a == std::string::npos || b == std::string::npos || b < a)
		return "";
	return err.substr(a, b - a);
}

static std::string numbered(int n)
{
	std::string s;
	for (int i = 1; i <= n; i++)
		s += "line " + std::to_string(i) + "\n";
	return s;
}

TEST(settle, two_passes_for_a_plain_article_and_one_output)
{
	std::string d = make_tmpdir();
	write_file(d + "/A.TXT", "Title\n" + numbered(20));
	run_result r = run_moxel({ "/RP3", "/L0", "A.TXT" }, d);
	EXPECT_EQ(r.status, 0);
	EXPECT_EQ(pass_part(r.err), passes({ 20, 20 }));
	EXPECT_EQ(r.out, crlf("Title\n" + numbered(20) + "..\n"));
}

TEST(settle, empty_article_settles_after_one_pass)
{
	std::string d = make_tmpdir();
	write_file(d + "/E.TXT", "Title\n");
	run_result r = run_moxel({ "/RP1", "/L0", "E.TXT" }, d);
	EXPECT_EQ(r.status, 0);
	EXPECT_EQ(pass_part(r.err), passes({ 0 }));
	EXPECT_EQ(r.out, crlf("Title\n..\n"));
}

TEST(settle, no_passes_without_macros)
{
	std::string d = make_tmpdir();
	write_file(d + "/A.TXT", "Title\n" + numbered(9));
	run_result r = run_moxel({ "/RP0", "/L0", "A.TXT" }, d);
	EXPECT_EQ(r.status, 0);
	EXPECT_EQ(r.err.find("PASS"), std::string::npos);
	EXPECT_EQ(r.err.find("\033[5D"), std::string::npos);
	EXPECT_EQ(r.out, crlf("Title\n" + numbered(9) + "..\n"));
}
