/*
 * title_bb_test.cpp - the title line through whole runs, byte for byte:
 * signature titles with 4, 5, 9, 10 and 11 leading blanks with and
 * without /SW1, titles of kanji whose kind changes decide what fits, in
 * article and mail width, full-width leading spaces in the signature
 * title, the cut rest read, joined and broken as the next body line, and
 * the line checks acting on trial and final compositions (marks, "!"
 * guards and moves, warnings of the signature title).
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/testutil.h"

static std::string rep(const std::string &s, int n)
{
	std::string r;

	while (n-- > 0)
		r += s;
	return r;
}

/* 60 distinct ASCII characters, so every cut shows where it fell */
static const std::string T =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789abcdefghijklmnopqrstuvwx";

static const std::string TW = "A.TXT(1) : error : タイトルの桁数が多すぎます. 強制改行しました.\n";
static const std::string SP = "A.TXT(1) : error : 署名を定位置に付加できません.\n";
static const std::string HARM = "A.TXT(1) : error : PC-VAN/ｵｰﾄﾊﾟｲﾛｯﾄに悪影響を与える文字列が存在します.\n";
static const std::string BANG = "A.TXT(1) : error : 全角半角混在行の行末の\"!\"は欠けます.\n";
static const std::string END = "body\n..\n";

struct title_case {
	std::string title, sig; /* sig "" = no signature file */
	std::vector<std::string> opts;
	std::string out; /* messages and output, "\n" for CR LF */
};

/*
 * Run A.TXT (the title, then "body") with the signature SIG.TXT (its
 * title line only), joining off, messages and output both on stdout.
 */
static run_result title_run(const title_case &c)
{
	std::string d = make_tmpdir();
	std::vector<std::string> args = { "/E1", "/L0" };

	write_file(d + "/A.TXT", c.title + "\nbody\n");
	if (!c.sig.empty()) {
		write_file(d + "/SIG.TXT", c.sig + "\n");
		args.push_back("/S+SIG.TXT");
	}
	args.insert(args.end(), c.opts.begin(), c.opts.end());
	args.push_back("A.TXT");
	return run_moxel(args, d);
}

static void run_table(const title_case *c, size_t n)
{
	for (size_t i = 0; i < n; i++) {
		run_result r = title_run(c[i]);
		bool msgs = c[i].out.find(" : error : ") != std::string::npos;
		EXPECT_EQ(r.status, msgs ? 1 : 0) << "case " << i << r.err;
		EXPECT_EQ(r.out, crlf(c[i].out)) << "case " << i;
	}
}

TEST(title_bb, leading_blanks_decide_append_or_fixed_position)
{
	std::string t40 = T.substr(0, 40);
	std::vector<std::string> sw1 = { "/SW1" };
	const title_case cases[] = {
		/* four blanks: appended, /SW1 plays no part */
		{ "ABCDE", "    abcde", {}, "ABCDE    abcde\n" + END },
		{ t40, "    abcde", {}, t40 + "    abcde\n" + END },
		{ t40, "    abcde", sw1, t40 + "    abcde\n" + END },
		{ "ABCDE", "abcde", sw1, "ABCDEabcde\n" + END },
		/* five and nine: no position of 10 columns or more */
		{ "ABCDE", "     abcde", {}, SP + "ABCDEabcde\n" + END },
		{ t40, "     abcde", {}, SP + t40 + "abcde\n" + END },
		{ "ABCDE", "     abcde", sw1, SP + "ABCDE abcde\n" + END },
		{ t40, rep(" ", 9) + "abcde", {}, SP + t40 + "abcde\n" + END },
		{ t40, rep(" ", 9) + "abcde", sw1, SP + t40 + " abcde\n" + END },
		/* ... and the joined line is still broken at the width */
		{ T.substr(0, 58), "     abcde", {},
		    SP + T.substr(0, 58) + "ab\ncde\n" + END },
		/* ten: kept at column 10; with /SW1 only 9 columns are left */
		{ "ABCDE", rep(" ", 10) + "abcde", {}, "ABCDE     abcde\n" + END },
		{ t40, rep(" ", 10) + "abcde", {},
		    TW + T.substr(0, 10) + "abcde\n" + T.substr(10, 30) + "\n" + END },
		{ "ABCDE", rep(" ", 10) + "abcde", sw1, SP + "ABCDE abcde\n" + END },
		{ t40, rep(" ", 10) + "abcde", sw1, SP + t40 + " abcde\n" + END },
		/* eleven */
		{ "ABCDE", rep(" ", 11) + "abcde", {}, "ABCDE      abcde\n" + END },
		{ "ABCDE", rep(" ", 11) + "abcde", sw1, "ABCDE      abcde\n" + END },
		{ t40, rep(" ", 11) + "abcde", {},
		    TW + T.substr(0, 11) + "abcde\n" + T.substr(11, 29) + "\n" + END },
		{ t40, rep(" ", 11) + "abcde", sw1,
		    TW + T.substr(0, 10) + " abcde\n" + T.substr(10, 30) + "\n" + END },
	};
	run_table(cases, sizeof cases / sizeof cases[0]);
}

TEST(title_bb, kind_changes_count_in_the_width)
{
	std::string a = "亜";
	const title_case cases[] = {
		/* 30 kanji fill 60 columns; "a" and 29 kanji would take 61 */
		{ rep(a, 31), "", {}, TW + rep(a, 30) + "\n" + a + "\n" + END },
		{ "a" + rep(a, 29), "", {}, TW + "a" + rep(a, 28) + "\n" + a + "\n" + END },
		{ rep(a, 21), "", { "/M" }, TW + rep(a, 20) + "\n" + a + "\n" + END },
		/* 54 bytes and "abcde" are 59 bytes but 61 columns */
		{ rep(a, 28), "abcde", {}, TW + rep(a, 26) + "abcde\n" + rep(a, 2) + "\n" + END },
		{ rep(a, 27), "  abcde", {}, TW + rep(a, 25) + "　abcde\n" + rep(a, 2) + "\n" + END },
		/* a short title: title and signature title are broken together */
		{ "漢字", "  " + rep(a, 28), {},
		    TW + "漢字　" + rep(a, 27) + "\n" + a + "\n" + END },
		/* fixed position: the column is counted in bytes of the title */
		{ rep(a, 20), rep(" ", 30) + "abcde", {},
		    TW + rep(a, 15) + "abcde\n" + rep(a, 5) + "\n" + END },
		{ rep(a, 10), rep(" ", 30) + "abcde", {},
		    rep(a, 10) + rep("　", 5) + "abcde\n" + END },
		/* half a character is not copied: one more blank of the signature */
		{ "ABCDEFGHI漢字漢字", rep(" ", 10) + "xyz", {},
		    TW + "ABCDEFGHI xyz\n漢字漢字\n" + END },
		/* every title part ending in kanji is 2 columns too wide, down to
		 * the part that holds only the letters */
		{ rep("A", 20) + rep("漢", 20), rep(" ", 55) + "xyz", {},
		    TW + rep("A", 20) + rep(" ", 35) + "xyz\n" + rep("漢", 20) + "\n" + END },
		/* no part fits at all: the text follows the title and is broken off */
		{ rep(a, 30), rep(" ", 50) + "abcdefghij", {},
		    SP + rep(a, 30) + "\nabcdefghij\n" + END },
	};
	run_table(cases, sizeof cases / sizeof cases[0]);
}

TEST(title_bb, full_width_blanks_of_the_signature_title)
{
	std::string t40 = T.substr(0, 40);
	const title_case cases[] = {
		{ "ABCDE", "　　abc", {}, "ABCDE    abc\n" + END },
		{ "ABCDE", "　　　abc", {}, SP + "ABCDEabc\n" + END },
		{ "ABCDE", rep("　", 5) + "abc", { "/SW1" }, SP + "ABCDE abc\n" + END },
		{ "ABCDE", rep("　", 5) + "漢字", {}, "ABCDE     漢字\n" + END },
		{ "漢字漢字漢字", rep("　", 5) + "漢字", {}, TW + "漢字漢字漢漢字\n字\n" + END },
		{ "漢字漢字漢", rep("　", 15) + "abc", {},
		    "漢字漢字漢" + rep("　", 10) + "abc\n" + END },
		{ t40, rep("　", 15) + "abc", { "/SW1" },
		    TW + T.substr(0, 29) + " abc\n" + T.substr(29, 11) + "\n" + END },
		{ rep("A", 28) + "漢字漢字", rep("　", 15) + "署名", {},
		    TW + rep("A", 28) + "漢署名\n字漢字\n" + END },
	};
	run_table(cases, sizeof cases / sizeof cases[0]);
}

TEST(title_bb, the_rest_is_the_next_body_line)
{
	const title_case cases[] = {
		/* pushed back normalised: blanks after kanji become full-width */
		{ rep("A", 60) + "漢字  abc" + rep("x", 20), "", {},
		    TW + rep("A", 60) + "\n漢字　abc" + rep("x", 20) + "\n" +
			END },
		{ rep("A", 60) + "漢字  abc" + rep("x", 20), "  S", {},
		    TW + rep("A", 57) + "  S\nAAA漢字　abc" + rep("x", 20) +
			"\n" + END },
		/* a rest of 90 columns is broken again at 80 */
		{ rep(T, 3).substr(0, 150), "", {},
		    TW + T + "\n" +
			"A.TXT(1) : error : 桁数が多すぎます. "
			"強制改行しました.\n" +
			rep(T, 3).substr(60, 80) + "\n" +
			rep(T, 3).substr(140, 10) + "\n" + END },
	};
	run_table(cases, sizeof cases / sizeof cases[0]);
}

/* With joining on, the rest is a body line like any other. */
TEST(title_bb, the_rest_joins_the_body)
{
	std::string d = make_tmpdir(), t = rep(T, 3);
	write_file(d + "/A.TXT", t.substr(0, 100) + "\nbody line number one\n");
	run_result r = run_moxel({ "/E1", "A.TXT" }, d);
	EXPECT_EQ(r.status, 1);
	EXPECT_EQ(r.out, crlf(TW + T + "\n" + t.substr(60, 40) + rep(" ", 40) +
			      "body line number one\n..\n"));
}

TEST(title_bb, line_checks_on_the_composition)
{
	std::string a = "亜";
	const title_case cases[] = {
		/* the mark is counted in each trial */
		{ "#1" + rep("x", 53), "  abcde", {},
		    TW + HARM + ">#1" + rep("x", 50) + "  abcde\nxxx\n" + END },
		/* a title of the full width still gets its mark */
		{ "#1" + rep("x", 58), "", {}, HARM + ">#1" + rep("x", 58) + "\n" + END },
		{ "AB\x1b"
		  "CD" + rep("x", 50),
		    "  abcde", {},
		    TW + "A.TXT(1) : error : 制御コードがあります. スペースに変換しました.\n"
			 "AB CD" +
			rep("x", 48) + "  abcde\nxx\n" + END },
		/* the guard byte is counted too */
		{ rep(a, 50), "  abc!!", {},
		    TW + rep(a, 25) + "　abc!!\xa0\n" + rep(a, 25) + "\n" + END },
		{ "漢字" + rep("x", 53) + "!", "", {}, "漢字" + rep("x", 53) + "!\xa0\n" + END },
		/* moved "!" run from the joined signature title */
		{ "漢字漢字漢字", "  abc!!", { "/SW16" }, BANG + "漢字漢字漢字　abc\n!!\n" + END },
		{ "漢字", "  abc!!", { "/SW16" }, BANG + "漢字　abc\n!!\n" + END },
		{ "漢字abc!!", "", { "/SW16" }, BANG + "漢字abc\n!!\n" + END },
		/* ... and one from the signature title itself, reported there */
		{ "ABCDE", "  漢字ab!", { "/SW16" },
		    "SIG.TXT(1) : error : 全角半角混在行の行末の\"!\"は欠けます.\n"
		    "ABCDE  漢字ab\n" +
			END },
		{ "ABCDE", "  漢字ab!", {}, "ABCDE  漢字ab!\xa0\n" + END },
		/* a gaiji of the signature title is on the title line as well */
		{ "ABCDE", "  \xeb\x9f", {}, "SIG.TXT(1) : error : 外字があります.\n"
					     "A.TXT(1) : error : 外字があります.\nABCDE  \xeb\x9f\n" +
						 END },
	};
	run_table(cases, sizeof cases / sizeof cases[0]);
}

/* Every page's title moves its "!" run to the top of that page's body. */
TEST(title_bb, moved_bang_on_every_page)
{
	std::string d = make_tmpdir(), body, page1, page2;
	for (int i = 1; i <= 98; i++) {
		body += "x" + std::to_string(i) + "\n";
		page1 += "x" + std::to_string(i) + "\n";
	}
	body += "\nx100\nx101\n";
	page1 += "\n";
	page2 = "x100\nx101\n";
	write_file(d + "/A.TXT", "漢字漢字漢字\n" + body);
	write_file(d + "/SIG.TXT", "  abc!!\nsig2\n");
	run_result r = run_moxel({ "/E1", "/L0", "/SW16", "/B", "/DV1",
				     "/S+SIG.TXT", "A.TXT" },
	    d);
	EXPECT_EQ(r.status, 1);
	std::string head = BANG + "漢字漢字漢字　abc\n!!\n";
	EXPECT_EQ(r.out, crlf(head + page1 + "..\n" + head + page2 + "sig2\n..\n"));
}
