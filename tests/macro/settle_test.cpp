/*
 * settle_test.cpp - the counting passes run by the built program: the
 * " PASS %d " notes with the progress counter between them on standard
 * error, one pass for an empty article, none without macros, and
 * nothing of the counting passes in the output.
 */
#include <gtest/gtest.h>

#include <string.h>
#include <unistd.h>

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

/* Standard error from the first pass note to the closing newline note. */
static std::string pass_part(const std::string &err)
{
	static const std::string end = "\033[37;7m\r\n\033[0m";
	size_t a = err.find("\033[37;7m PASS");
	size_t b = err.find(end, a);
	if (a == std::string::npos || b == std::string::npos)
		return "";
	return err.substr(a, b + end.size() - a);
}

static std::string repeat(const std::string &s, int n)
{
	std::string r;
	for (int i = 0; i < n; i++)
		r += s;
	return r;
}

static bool file_exists_in(const std::string &dir, const std::string &name)
{
	return access((dir + "/" + name).c_str(), F_OK) == 0;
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

/*
 * Lines whose display-line count follows the digits of $tl$ and $tp$:
 * 80 copies of a macro expand to as many 80-column lines as the value
 * has digits.  The counts run 701, 1301, 1601, 2001, 2002: every pass
 * crosses one more threshold, so five passes never settle.
 */
static std::string rows(int n, const std::string &macro)
{
	std::string line = repeat(macro, 80);
	std::string s;
	for (int i = 0; i < n; i++)
		s += line + "\n";
	return s;
}

TEST(settle, five_passes_then_the_message)
{
	std::string d = make_tmpdir();
	write_file(d + "/A.TXT", "Title\n" + rows(300, "$tl$") +
				     rows(400, "$tp(%o)$") + rows(1, "$tp$"));
	run_result r = run_moxel({ "/RP3", "/L0", "A.TXT", "OUT.TXT" }, d);
	std::string notes = passes({ 701, 1301, 1601, 2001, 2002 });
	notes.insert(notes.size() - strlen("\033[37;7m\r\n\033[0m"),
	    "\033[36;7mA.TXT(702) : error : "
	    "マクロ置換が確定しません. 記述を変更して下さい.\033[0m\r\n");
	EXPECT_TRUE(pass_part(r.err) == notes) << r.err.substr(0, 300);
	EXPECT_EQ(r.err.find("マクロ置換が確定しません"),
	    r.err.rfind("マクロ置換が確定しません"));
	/* the final pass shows the fifth pass's values: 2002 lines, 11 pages */
	std::string out = "Title\n";
	for (int i = 0; i < 300 * 4; i++)
		out += repeat("2002", 20) + "\n";
	for (int i = 0; i < 400 * 2; i++)
		out += repeat("13", 40) + "\n";
	out += repeat("11", 40) + "\n" + repeat("11", 40) + "\n..\n";
	EXPECT_TRUE(read_file(d + "/OUT.TXT") == crlf(out));
	/*
	 * The message is not counted; the forced breaks (three of each $tl$
	 * line, one of each other) and the body limit are.
	 */
	EXPECT_NE(r.err.find("  Total Lines    : Title + 2002\r\n"
			     "  Total Error(s) : 1302\r\n"),
	    std::string::npos);
	EXPECT_EQ(r.status, 1);
}

/*
 * 450 body lines split at 200: the counting passes give $tl$ 450 and
 * $tp$ 3, each page file starts with the title expanded for that page
 * and ends with "..", and the body sees the page it is written on.
 */
TEST(settle, split_article_of_450_lines)
{
	std::string d = make_tmpdir();
	std::string body = "first $p$ $l$\n" + numbered(450).substr(7);
	body = body.substr(0, body.rfind("line 450")) + "last $p$ $l$ $tl$ $tp$\n";
	write_file(d + "/A.TXT", "P$p$/$tp$ $tl$ $l$ $of$\n" + body);
	run_result r = run_moxel({ "/RP3", "/L0", "/DV1", "A.TXT", "OUT.TXT" }, d);
	EXPECT_EQ(r.status, 0) << r.err;
	EXPECT_EQ(pass_part(r.err), passes({ 450, 450 }));
	std::string lines = "first 1 200\n" + numbered(449).substr(7);
	std::string p1 = lines.substr(0, lines.find("line 201\n"));
	std::string p2 = lines.substr(p1.size(), lines.find("line 401\n") - p1.size());
	std::string p3 = lines.substr(p1.size() + p2.size()) + "last 3 50 450 3\n";
	EXPECT_EQ(read_file(d + "/OUT1"), crlf("P1/3 450 200 OUT1\n" + p1 + "..\n"));
	EXPECT_EQ(read_file(d + "/OUT2"), crlf("P2/3 450 200 OUT2\n" + p2 + "..\n"));
	EXPECT_EQ(read_file(d + "/OUT3"), crlf("P3/3 450 50 OUT3\n" + p3 + "..\n"));
	EXPECT_FALSE(file_exists_in(d, "OUT4"));
}

/* The values in the title after the passes, by post mode and length. */
TEST(settle, page_values_by_post_mode)
{
	static const struct {
		const char *mode;
		int lines;
		const char *title;
		int status;
	} cases[] = {
		{ "/A", 0, "T 0 0 0", 0 },
		{ "/M", 0, "T 1 65535 0", 0 },
		{ "/M", 30, "T 1 65535 30", 0 },
		{ "/A", 200, "T 1 200 200", 0 },
		{ "/A", 201, "T 2 200 201", 1 },
		{ "/B", 150, "T 2 100 150", 1 },
	};
	std::string d = make_tmpdir();
	int k = 0;
	for (const auto &c : cases) {
		std::string in = "IN" + std::to_string(++k) + ".TXT";
		write_file(d + "/" + in, "T $tp$ $l$ $tl$\n" + numbered(c.lines));
		run_result r = run_moxel({ c.mode, "/RP2", "/L0", in }, d);
		EXPECT_EQ(r.status, c.status) << c.mode << c.lines;
		EXPECT_EQ(r.out, crlf(std::string(c.title) + "\n" +
				      numbered(c.lines) + "..\n"))
		    << c.mode << c.lines;
	}
}

/* Lines joined into one physical line are still counted one by one. */
TEST(settle, joined_lines_count_as_display_lines)
{
	std::string d = make_tmpdir();
	std::string l[3];
	for (int i = 0; i < 3; i++)
		l[i] = "line number " + std::to_string(i + 1) + " of the short text here";
	write_file(d + "/A.TXT", "T $tl$ $l$\n" + l[0] + "\n" + l[1] + "\n" +
				     l[2] + "\n");
	run_result r = run_moxel({ "/RP3", "/L1", "A.TXT" }, d);
	EXPECT_EQ(r.status, 0) << r.err;
	EXPECT_EQ(pass_part(r.err), passes({ 3, 3 }));
	EXPECT_EQ(r.out, crlf("T 3 3\n" + l[0] + std::string(44, ' ') + l[1] +
			      std::string(44, ' ') + l[2] + "\n..\n"));
}
