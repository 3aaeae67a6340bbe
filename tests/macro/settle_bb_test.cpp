/*
 * settle_bb_test.cpp - counting passes that settle only in a later pass:
 * a line that one more digit breaks, the first pass of a later article
 * still seeing the previous article's page values, and the message of
 * passes that never settle sent plainly to standard output with /E1,
 * and a count on a multiple of 8 shown again at the pass end.
 */
#include <gtest/gtest.h>

#include <stdio.h>

#include <string>

#include "tests/driver/console_text.h"
#include "tests/testutil.h"

/* " PASS k " and the progress counts of passes of the given lengths */
static std::string pass_notes(std::initializer_list<int> counts)
{
	std::string s;
	int k = 1;
	char buf[32];
	for (int n : counts) {
		snprintf(buf, sizeof buf, " PASS %d ", k++);
		s += hl(buf);
		for (int i = 8; i <= n; i += 8) {
			snprintf(buf, sizeof buf, "%5d\033[5D", i);
			s += buf;
		}
		snprintf(buf, sizeof buf, "%5d\033[5D", n);
		s += buf;
	}
	return s + hl("\r\n");
}

static const std::string forced = "\033[36;7mA.TXT(2) : error : "
				  "桁数が多すぎます. 強制改行しました.\033[0m\r\n";

/*
 * 79 columns and $tl$: 80 columns in the first pass (0) fit, 81 in the
 * second (10) break the line, and the third pass confirms 11.
 */
TEST(settle_bb, third_pass_confirms_a_broken_line)
{
	std::string d = make_tmpdir(), x79(79, 'x'), rest;
	for (int i = 0; i < 9; i++)
		rest += "y\n";
	write_file(d + "/A.TXT", "T\n" + x79 + "$tl$\n" + rest);
	run_result r = run_moxel({ "/RP3", "/L0", "A.TXT" }, d);
	EXPECT_EQ(r.status, 1);
	EXPECT_EQ(r.out, crlf("T\n" + x79 + "1\n1\n" + rest + "..\n"));
	EXPECT_EQ(r.err, announce("A.TXT") + pass_notes({ 10, 11, 11 }) +
			     forced + summary(11, 1));
}

/*
 * The first pass of the second article still has the first article's
 * $l$ (150): three digits break the line, one digit does not.
 */
TEST(settle_bb, first_pass_of_a_later_article_sees_earlier_values)
{
	std::string d = make_tmpdir(), x78(78, 'x'), first;
	for (int i = 0; i < 150; i++)
		first += "a\n";
	write_file(d + "/A.TXT", "..\nT1 $l$ $tp$\n" + first + "..\nT2\n" + x78 +
				     "$l$\ny\ny\ny\n..\n");
	run_result r = run_moxel({ "/RP3", "/L0", "A.TXT" }, d);
	EXPECT_EQ(r.status, 0) << r.err;
	EXPECT_EQ(r.out, crlf("..\nT1 150 1\n" + first + "..\nT2\n" + x78 +
			      "4\ny\ny\ny\n..\n"));
	EXPECT_EQ(r.err, announce("A.TXT") + pass_notes({ 150, 150 }) +
			     summary(150) + pass_notes({ 5, 4, 4 }) + summary(4));
}

/* The unsettled message follows /E1 to standard output, without colour. */
TEST(settle_bb, unsettled_message_on_standard_output)
{
	/*
	 * 80 copies of a macro break into as many lines as its value has
	 * digits: the counts run 701, 1301, 1601, 2001, 2002.
	 */
	std::string d = make_tmpdir(), body;
	static const struct {
		int rows;
		const char *macro;
	} parts[] = { { 300, "$tl$" }, { 400, "$tp(%o)$" }, { 1, "$tp$" } };
	for (const auto &p : parts) {
		std::string line;
		for (int i = 0; i < 80; i++)
			line += p.macro;
		for (int i = 0; i < p.rows; i++)
			body += line + "\n";
	}
	write_file(d + "/A.TXT", "T\n" + body);
	run_result r = run_moxel({ "/RP3", "/L0", "/E1", "A.TXT", "O.TXT" }, d);
	EXPECT_EQ(r.status, 1);
	std::string msg = "A.TXT(702) : error : "
			  "マクロ置換が確定しません. 記述を変更して下さい.\r\n";
	ASSERT_GE(r.out.size(), msg.size());
	EXPECT_EQ(r.out.substr(0, msg.size()), msg);
	EXPECT_EQ(r.out.find(msg, 1), std::string::npos);
	EXPECT_EQ(r.err.find("マクロ置換が確定しません"), std::string::npos);
	EXPECT_NE(r.err.find(hl(" PASS 5 ")), std::string::npos);
}

/* A pass that ends on a multiple of 8 shows that count twice. */
TEST(settle_bb, count_on_a_multiple_of_eight_shown_again_at_the_end)
{
	std::string d = make_tmpdir(), body;
	for (int i = 0; i < 16; i++)
		body += "b\n";
	write_file(d + "/A.TXT", "T $tl$\n" + body);
	run_result r = run_moxel({ "/RP2", "/L0", "A.TXT" }, d);
	EXPECT_EQ(r.status, 0);
	EXPECT_EQ(r.out, crlf("T 16\n" + body + "..\n"));
	std::string one = "    8\033[5D   16\033[5D   16\033[5D";
	EXPECT_EQ(r.err, announce("A.TXT") + hl(" PASS 1 ") + one +
			     hl(" PASS 2 ") + one + hl("\r\n") + summary(16));
}
