/*
 * check_bb_test.cpp - the line checks on body lines of whole runs, byte
 * for byte: harmful starts at 78, 79 and 80 columns together with a
 * trailing "!", control bytes in front of a harmful start or a "!",
 * the "!" of a piece broken off a long line, and the space
 * normalisation of mixed pieces that the reading did not normalise.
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

static std::string x(int n)
{
	return rep("x", n);
}

static const char HARM[] = "PC-VAN/ｵｰﾄﾊﾟｲﾛｯﾄに悪影響を与える文字列が存在します.";
static const char BANG[] = "全角半角混在行の行末の\"!\"は欠けます.";
static const char CTRL[] = "制御コードがあります. スペースに変換しました.";
static const char FORCED[] = "桁数が多すぎます. 強制改行しました.";

static std::string msg(int line, const char *text)
{
	return "A.TXT(" + std::to_string(line) + ") : error : " + text + "\n";
}

struct body_case {
	std::string line; /* one body line after the title "T" */
	std::vector<std::string> opts;
	std::string out; /* what follows the title, "\n" for CR LF */
};

/* Each case's line as line 2 of A.TXT, joining off, messages on stdout. */
static void run_body(const body_case *c, size_t n)
{
	std::string d = make_tmpdir();

	for (size_t i = 0; i < n; i++) {
		std::vector<std::string> args = { "/E1", "/L0" };
		args.insert(args.end(), c[i].opts.begin(), c[i].opts.end());
		args.push_back("A.TXT");
		write_file(d + "/A.TXT", "T\n" + c[i].line + "\n");
		run_result r = run_moxel(args, d);
		bool msgs = c[i].out.find(" : error : ") != std::string::npos;
		EXPECT_EQ(r.status, msgs ? 1 : 0) << "case " << i << r.err;
		EXPECT_EQ(r.out, crlf("T\n" + c[i].out + "..\n")) << "case " << i;
	}
}

TEST(check_bb, harmful_starts_at_the_right_margin)
{
	std::string star = "★タイトル", cmd = "番号またはコマンド";
	const body_case cases[] = {
		/* the mark needs 2 columns, the guard byte 1 more */
		{ "#1漢字" + x(67) + "!", {},
		    msg(2, HARM) + ">#1漢字" + x(67) + "!\xa0\n" },
		{ "#1漢字" + x(68) + "!", {},
		    msg(2, HARM) + "*1漢字" + x(68) + "!\xa0\n" },
		{ "#1漢字" + x(69) + "!", {},
		    msg(2, BANG) + msg(2, HARM) + "*1漢字" + x(69) + "\n!\n" },
		{ star + x(66), {}, msg(2, HARM) + "＞" + star + x(66) + "\n" },
		{ star + x(67), {}, msg(2, HARM) + "☆タイトル" + x(67) + "\n" },
		{ cmd + rep("あ", 30), {}, msg(2, HARM) + "＞" + cmd + rep("あ", 30) + "\n" },
		{ cmd + rep("あ", 31), {}, msg(2, HARM) + "☆号またはコマンド" + rep("あ", 31) + "\n" },
		{ "VANPCNEC02 " + x(67), {}, msg(2, HARM) + ">VANPCNEC02 " + x(67) + "\n" },
		{ "VANPCNEC02 " + x(68), {}, msg(2, HARM) + "*ANPCNEC02 " + x(68) + "\n" },
		{ "VANPCNEC02 " + x(69), {}, msg(2, HARM) + "*ANPCNEC02 " + x(69) + "\n" },
		{ "VANPCNEC02 " + x(69), { "/SW2" }, "VANPCNEC02 " + x(69) + "\n" },
		{ "\\DIS\tz", {}, msg(2, HARM) + ">\\DIS    z\n" },
		{ "#0", {}, msg(2, HARM) + ">#0\n" },
		{ "#/", {}, "#/\n" },
		/* a control byte turns blank first, then the trimmed line is judged */
		{ "\\CON\x1b", {}, msg(2, CTRL) + msg(2, HARM) + ">\\CON\n" },
		{ "VANPCNEC02\x01"
		  "abc",
		    {}, msg(2, CTRL) + msg(2, HARM) + ">VANPCNEC02 abc\n" },
		{ "漢字ab!\x1b", {}, msg(2, CTRL) + "漢字ab!\xa0\n" },
	};
	run_body(cases, sizeof cases / sizeof cases[0]);
}

TEST(check_bb, trailing_bang_of_a_broken_line)
{
	const body_case cases[] = {
		{ "漢字" + x(72) + "!", {}, "漢字" + x(72) + "!\xa0\n" },
		{ "漢字" + x(73) + "!", {}, msg(2, BANG) + "漢字" + x(73) + "\n!\n" },
		{ "漢字" + x(72) + "!", { "/SW16" }, msg(2, BANG) + "漢字" + x(72) + "\n!\n" },
		/* only the run inside the first piece moves, in front of the rest */
		{ "漢字" + x(73) + "!!!", {},
		    msg(2, FORCED) + msg(2, BANG) + "漢字" + x(73) + "\n!\n!!\n" },
		{ "漢字" + x(73) + "!tail", {},
		    msg(2, FORCED) + msg(2, BANG) + "漢字" + x(73) + "\n!\ntail\n" },
		/* the line is cut before the run and nothing more */
		{ rep("漢", 37) + "　!!", {}, msg(2, BANG) + rep("漢", 37) + "　\n!!\n" },
		/* no longer mixed once the full-width space is gone: no guard */
		{ "abc　def!", {}, "abc  def!\n" },
	};
	run_body(cases, sizeof cases / sizeof cases[0]);
}

/* Lines over 80 bytes are not normalised when read; their pieces are here. */
TEST(check_bb, spaces_of_broken_mixed_lines)
{
	const body_case cases[] = {
		{ "漢字  abc" + x(69) + "yyyy", {},
		    msg(2, FORCED) + "漢字　abc" + x(69) + "\nyyyy\n" },
		{ "abc  漢字" + x(69) + "yyyy", {},
		    msg(2, FORCED) + "abc  漢字" + x(67) + "\nxxyyyy\n" },
		{ rep("漢字", 10) + "  " + rep("漢字", 10), {},
		    msg(2, FORCED) + rep("漢字", 10) + "　" + rep("漢字", 8) + "漢\n字漢字\n" },
		{ "abc　def" + x(80), {}, msg(2, FORCED) + "abc  def" + x(68) + "\n" + x(12) + "\n" },
	};
	run_body(cases, sizeof cases / sizeof cases[0]);
}
