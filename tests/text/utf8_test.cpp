/*
 * utf8_test.cpp - UTF-8 text: inputs and signatures read as UTF-8 and
 * turned into Shift-JIS (byte-order mark skipped, the alternates editors
 * write, 〓 with a warning for what Shift-JIS lacks, the private-use
 * area among it), bytes that are not UTF-8 stopping a --utf8 run with
 * nothing written, the option per file, UTF-8 files found without
 * --utf8 and --sjis reading them as they are, /D+ values (warned about
 * under the variable's name before any file) and file-name macros in
 * Shift-JIS, and the temporaries in TMPDIR.  Inputs are u8
 * literals; expected texts are the program's own Shift-JIS.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/driver/console_text.h"
#include "tests/testutil.h"
#include "console/console.h"

namespace {

std::string warn(const std::string &name, int line, const char *text)
{
	return "\033[36;7m" + name + "(" + std::to_string(line) + ") : error : " +
	       text + "\033[0m\r\n";
}

std::string hint(const std::string &name)
{
	return hl("*** ") + hl(name) + hl(" は UTF-8 です. Shift-JIS に変換して読み込みます ***\r\n");
}

TEST(utf8, alternates_and_the_byte_order_mark)
{
	std::string d = make_tmpdir();
	write_file(d + "/ART.TXT", u8"\uFEFF題\r\n"
				   u8"\u301C\uFF5E\u2016\u2212\u00A2\u00A3\u00AC\u2014\u2015\r\n"
				   u8"\uFF71\uFF72漢字abc①\r\n");
	run_result r = run_moxel({ "--utf8", "/L0", "ART.TXT", "OUT.TXT" }, d);
	EXPECT_EQ(r.status, 0);
	EXPECT_EQ(read_file(d + "/OUT.TXT"), "題\r\n"
					     "\x81\x60\x81\x60\x81\x61\x81\x7C\x81\x91\x81\x92\x81\xCA\x81\x5C\x81\x5C\r\n"
					     "ｱｲ漢字abc\x87\x40\r\n..\r\n");
	EXPECT_EQ(r.err, announce("ART.TXT", "OUT.TXT") + summary(2, 0));
}

/*
 * Characters that CP932 holds in IBM's rows FA40-FC4B as well come out
 * in the NEC rows a PC-98 has (row 13, the NEC-selected rows from
 * ED40), where /K1 reports them; ① and the JIS rows stay as they are.
 */
TEST(utf8, ibm_rows_become_the_pc98_rows)
{
	std::string d = make_tmpdir();
	write_file(d + "/ART.TXT", u8"題\r\n\u2170\u9AD9\uFA11\u2160\uFFE4\uFF07\uFF02\u7E8A\r\n"
				   u8"①\u2235\u00AC\r\n");
	run_result r = run_moxel({ "--utf8", "/L0", "/K1", "ART.TXT" }, d);
	EXPECT_EQ(r.status, 1);
	EXPECT_EQ(r.out, "題\r\n\xEE\xEF\xEE\xE0\xED\x95\x87\x54\xEE\xFA\xEE\xFB\xEE\xFC\xED\x40\r\n"
			 "\x87\x40\x81\xE6\x81\xCA\r\n..\r\n");
	EXPECT_EQ(r.err, announce("ART.TXT") + warn("ART.TXT", 2, flag_texts[4]) +
			     warn("ART.TXT", 3, flag_texts[4]) + summary(2, 2));
}

/*
 * A character without a Shift-JIS form becomes 〓 and its line is
 * warned about once, also after counting passes, under the input's or
 * the signature's name and line; the warnings count in the summary.
 */
TEST(utf8, characters_without_a_shift_jis_form)
{
	std::string d = make_tmpdir();
	write_file(d + "/ART.TXT", u8"題\r\na\U0001F600b\u00A6\r\nok\r\n\u00A6\r\n");
	write_file(d + "/SIG.TXT", u8"\r\n-- \u2603\r\n");
	for (const char *rp : { "/RP0", "/RP1" }) {
		run_result r = run_moxel({ "--utf8", "/L0", rp, "/S+SIG.TXT", "ART.TXT" }, d);
		std::string passes = rp[3] == '0'
					 ? ""
					 : hl(" PASS 1 ") + "    4\033[5D" +
					       hl(" PASS 2 ") + "    4\033[5D" +
					       hl("\r\n");
		EXPECT_EQ(r.status, 1) << rp;
		EXPECT_EQ(r.out, "題\r\na〓b〓\r\nok\r\n〓\r\n-- 〓\r\n..\r\n") << rp;
		EXPECT_EQ(r.err, hl("*** 署名ファイル ") + hl("SIG.TXT") +
				     hl(" を使用します ***\r\n") + announce("ART.TXT") + passes +
				     warn("ART.TXT", 2, M_NOSJIS) + warn("ART.TXT", 4, M_NOSJIS) +
				     warn("SIG.TXT", 2, M_NOSJIS) + summary(4, 3))
		    << rp;
	}
}

/* Bytes that are not UTF-8 stop the run at their line; nothing is written. */
TEST(utf8, bytes_that_are_not_utf8)
{
	static const struct {
		const char *what, *text;
		int line;
	} cases[] = {
		{ "stray continuation byte", "T\r\nok\r\n\x80\r\n", 3 },
		{ "Shift-JIS", "T\r\n\x8a\xbf\x8e\x9a\r\n", 2 },
		{ "overlong slash", "T\r\n\xc0\xaf\r\n", 2 },
		{ "surrogate", "T\r\nx\r\ny\xed\xa0\x80\r\n", 3 },
		{ "beyond U+10FFFF", "\xf4\x90\x80\x80\r\n", 1 },
		{ "cut at the end", "T\r\n\xe3\x81", 2 },
	};
	for (const auto &c : cases) {
		std::string d = make_tmpdir();
		write_file(d + "/ART.TXT", c.text);
		run_result r = run_moxel({ "--utf8", "ART.TXT", "OUT.TXT" }, d);
		EXPECT_EQ(r.status, 2) << c.what;
		EXPECT_EQ(r.err, fatal_line("ART.TXT", c.line, M_BADUTF8)) << c.what;
		EXPECT_EQ(files_in(d), files_map({ { "ART.TXT", c.text } })) << c.what;
	}
}

/*
 * A UTF-8 response file (detected, or under --utf8): its /D+ values
 * reach the article as Shift-JIS, a character without a form warned
 * about under the file's own name and line (status 1), and the names in
 * it keep their bytes, as the disk has them.  --sjis before it keeps
 * the values as they are.
 */
TEST(utf8, response_files)
{
	std::string d = make_tmpdir();
	write_file(d + "/RES", u8"/RP1 /S+署名.TXT /L0\r\n/D+WORD=値\u2603\r\nお知らせ.txt\r\n");
	write_file(d + u8"/署名.TXT", "\r\n$ev(WORD)$ok\r\n");
	write_file(d + u8"/お知らせ.txt", "T\r\nbody\r\n");
	std::string sig = hl("*** 署名ファイル ") + hl(u8"署名.TXT") + hl(" を使用します ***\r\n");
	std::string rest = sig + announce(u8"お知らせ.txt") + hl(" PASS 1 ") + "    2\033[5D" +
			   hl(" PASS 2 ") + "    2\033[5D" + hl("\r\n") + summary(2, 0);
	for (const char *opt : { "--utf8", "/L0" }) {
		run_result r = run_moxel({ opt, "@RES" }, d);
		EXPECT_EQ(r.status, 1) << opt;
		EXPECT_EQ(r.out, "T\r\nbody\r\n値〓ok\r\n..\r\n") << opt;
		EXPECT_EQ(r.err, warn("RES", 2, M_NOSJIS) + rest) << opt;
	}
	run_result r = run_moxel({ "--sjis", "@RES" }, d);
	EXPECT_EQ(r.status, 0);
	EXPECT_NE(r.out.find(u8"値"), std::string::npos);

	/* under --utf8 a response file that is not UTF-8 stops the run */
	write_file(d + "/SJ", "/D+WORD=値\r\n");
	r = run_moxel({ "--utf8", "@SJ", "A.TXT" }, d);
	EXPECT_EQ(r.status, 2);
	EXPECT_EQ(r.err, fatal_line("SJ", 1, M_BADUTF8));
}

/*
 * A /D+ value with a character Shift-JIS lacks, given on the command
 * line or in MOXEL before any file is named, is warned about under the
 * variable's name (the warning used to name "NULL").
 */
TEST(utf8, definition_before_any_file_names_its_variable)
{
	std::string d = make_tmpdir();
	write_file(d + "/A.TXT", "T\r\n$ev(WORD)$ok\r\n");
	std::string rest = announce("A.TXT") + hl(" PASS 1 ") + "    1\033[5D" + hl(" PASS 2 ") +
			   "    1\033[5D" + hl("\r\n") + summary(1, 0);
	struct {
		std::vector<std::string> args, env;
	} cases[] = {
		{ { "/RP3", u8"/D+WORD=値\u2603", "A.TXT" }, {} },
		{ { "A.TXT" }, { u8"MOXEL=/RP3 /D+WORD=値\u2603" } },
	};
	for (auto &c : cases) {
		run_result r = run_moxel(c.args, d, c.env);
		EXPECT_EQ(r.status, 1) << c.args[0];
		EXPECT_EQ(r.out, "T\r\n値〓ok\r\n..\r\n") << c.args[0];
		EXPECT_EQ(r.err, warn("WORD", 0, M_NOSJIS) + rest) << c.args[0];
	}
}

/*
 * A response file that begins with a byte-order mark is UTF-8, and the
 * mark is no part of its first line: the options there still apply,
 * and a name there is found.
 */
TEST(utf8, response_file_with_a_byte_order_mark)
{
	std::string d = make_tmpdir();
	write_file(d + u8"/お知らせ.txt", "$ev(WORD)$\r\nbody\r\n");
	write_file(d + "/OPT", u8"\uFEFF/RP3 /L0 /D+WORD=値\r\nお知らせ.txt\r\n");
	write_file(d + "/NAME", u8"\uFEFFお知らせ.txt\r\n/RP3 /L0 /D+WORD=値\r\n");
	for (const char *res : { "@OPT", "@NAME" }) {
		run_result r = run_moxel({ res }, d);
		EXPECT_EQ(r.status, 0) << res << r.err;
		EXPECT_EQ(r.out, "値\r\nbody\r\n..\r\n") << res;
	}
}

/*
 * /D+ values from the command line, MOXEL and MOXELO0-9 that are UTF-8
 * with a character beyond ASCII reach the article as Shift-JIS; others,
 * Shift-JIS ones among them, keep their bytes.
 */
TEST(utf8, definitions_from_the_command_line_and_environment)
{
	std::string d = make_tmpdir();
	write_file(d + "/A.TXT", "$ev(A)$ $ev(B)$ $ev(C)$ $ev(D)$\r\nbody\r\n");
	run_result r = run_moxel({ "/L0", "/RP3", std::string("/D+A=") + u8"値",
				     "/D+B=値", "A.TXT" },
	    d,
	    { std::string("MOXEL=/D+C=") + u8"環境", "MOXELF0=A.TXT",
		std::string("MOXELO0=/D+D=") + u8"ファイル別 x" });
	EXPECT_EQ(r.status, 0) << r.err;
	EXPECT_EQ(r.out, "値 値 環境 ファイル別 x\r\nbody\r\n..\r\n");
}

/*
 * A /D+ name typed in UTF-8 is Shift-JIS too, so that $ev$ of the same
 * name, in a UTF-8 input or a Shift-JIS one, finds it; a definition of
 * the same name later replaces it.
 */
TEST(utf8, definition_names)
{
	std::string d = make_tmpdir();
	write_file(d + "/U.TXT", u8"T\r\n$ev(著者)$ $ev(題名)$ $ev(作者)$\r\n");
	write_file(d + "/S.TXT", "T\r\n$ev(著者)$ $ev(題名)$ $ev(作者)$\r\n");
	write_file(d + "/RES", u8"/D+作者=夏目\r\n");
	for (const char *in : { "U.TXT", "S.TXT" }) {
		run_result r = run_moxel({ "/L0", "/RP3", u8"/D+著者=x", u8"/D+著者=山田", "@RES", in }, d,
		    { std::string("MOXEL=") + u8"/D+題名=門" });
		EXPECT_EQ(r.status, 0) << in << r.err;
		EXPECT_EQ(r.out, "T\r\n山田 門 夏目\r\n..\r\n") << in;
	}
}

/*
 * /D+ definitions of the per-file variables keep their bytes: a pattern
 * of MOXELF0-9 is a name, matched against the UTF-8 names on disk, and
 * the options of MOXELO0-9 have their names kept and their /D+ values
 * converted when they are applied, as when the shell sets them.
 */
TEST(utf8, definitions_of_the_per_file_variables)
{
	std::string d = make_tmpdir();
	write_file(d + u8"/お知らせ.txt", "T\r\n$ev(W)$\r\n");
	write_file(d + u8"/署名.sig", "\r\n-- sig\r\n");
	run_result r = run_moxel({ "/L0", "/RP3", u8"/D+MOXELF0=お*.txt",
				     u8"/D+MOXELO0=/AD0 /S+署名.sig /D+W=値", u8"お知らせ.txt" },
	    d);
	EXPECT_EQ(r.status, 0) << r.err;
	EXPECT_EQ(r.out, "T\r\n値\r\n-- sig\r\n");
}

/*
 * $ev$ of a variable the shell set in UTF-8 puts its Shift-JIS form into
 * the article, a character without one as 〓 with the warning; a
 * Shift-JIS value keeps its bytes, and so does every value under --sjis.
 */
TEST(utf8, environment_values)
{
	std::string d = make_tmpdir();
	write_file(d + "/A.TXT", "T\r\n$ev(WHO)$ $ev(SJ)$\r\n");
	run_result r = run_moxel({ "/L0", "/RP3", "A.TXT" }, d,
	    { std::string("WHO=") + u8"山田", "SJ=値" });
	EXPECT_EQ(r.status, 0) << r.err;
	EXPECT_EQ(r.out, "T\r\n山田 値\r\n..\r\n");
	r = run_moxel({ "--sjis", "/L0", "/RP3", "A.TXT" }, d, { std::string("WHO=") + u8"山田", "SJ=値" });
	EXPECT_EQ(r.out, std::string("T\r\n") + u8"山田" + " 値\r\n..\r\n");
	r = run_moxel({ "/L0", "/RP3", "A.TXT" }, d, { std::string("WHO=") + u8"雪\u2603", "SJ=" });
	EXPECT_EQ(r.status, 1);
	EXPECT_EQ(r.out, "T\r\n雪〓\r\n..\r\n");
	EXPECT_EQ(r.err, announce("A.TXT") + hl(" PASS 1 ") + "    1\033[5D" + hl(" PASS 2 ") +
			     "    1\033[5D" + hl("\r\n") + warn("A.TXT", 2, M_NOSJIS) + summary(1, 1));
}

/*
 * The file-name macros put a UTF-8 name into the article in its
 * Shift-JIS form; a character without one is 〓 with the warning.
 */
TEST(utf8, file_name_macros)
{
	std::string d = make_tmpdir();
	write_file(d + u8"/お知らせ.txt", "$if$\r\n$ib$ $of$\r\n");
	write_file(d + u8"/雪\u2603.txt", "$if$\r\n");
	run_result r = run_moxel({ "/L0", "/RP3", u8"お知らせ.txt", u8"出力.txt" }, d);
	EXPECT_EQ(r.status, 0) << r.err;
	EXPECT_EQ(read_file(d + u8"/出力.txt"), "お知らせ.txt\r\nお知らせ 出力.txt\r\n..\r\n");
	r = run_moxel({ "/L0", "/RP3", u8"雪\u2603.txt" }, d);
	EXPECT_EQ(r.status, 1);
	EXPECT_EQ(r.out, "雪〓.txt\r\n..\r\n");
	EXPECT_EQ(r.err, announce(u8"雪\u2603.txt") + hl(" PASS 1 ") + "    0\033[5D" +
			     hl("\r\n") + warn(u8"雪\u2603.txt", 1, M_NOSJIS) + summary(0, 1));
}

/*
 * Several macros on one line that each put a 〓 there give the line one
 * warning, as a line of a UTF-8 input with several such characters has.
 */
TEST(utf8, one_warning_a_line)
{
	std::string d = make_tmpdir();
	write_file(d + u8"/雪\u2603.txt", "$if$ $ib$ $ev(W)$\r\n$ib$\r\n");
	run_result r = run_moxel({ "/L0", "/RP3", u8"雪\u2603.txt" }, d, { std::string("W=") + u8"\u2603" });
	EXPECT_EQ(r.status, 1);
	EXPECT_EQ(r.out, "雪〓.txt 雪〓 〓\r\n雪〓\r\n..\r\n");
	EXPECT_EQ(r.err, announce(u8"雪\u2603.txt") + hl(" PASS 1 ") + "    1\033[5D" +
			     hl(" PASS 2 ") + "    1\033[5D" + hl("\r\n") +
			     warn(u8"雪\u2603.txt", 1, M_NOSJIS) + warn(u8"雪\u2603.txt", 2, M_NOSJIS) +
			     summary(1, 2));
}

/* --utf8 from a per-file option variable reads that file only as UTF-8. */
TEST(utf8, per_file)
{
	std::string d = make_tmpdir();
	write_file(d + "/A.TXT", "題\r\n本文\r\n");
	write_file(d + "/U.TXT", u8"題\r\n本文\r\n");
	run_result r = run_moxel({ "/L0", "*.TXT" }, d,
	    { "MOXELF0=U.TXT", "MOXELO0=--utf8" });
	EXPECT_EQ(r.status, 0);
	EXPECT_EQ(r.out, "題\r\n本文\r\n..\r\n題\r\n本文\r\n..\r\n");
	EXPECT_EQ(r.err, announce("A.TXT") + summary(1, 0) + announce("U.TXT") +
			     summary(1, 0));
}

/*
 * Without --utf8 an input or a signature that is UTF-8 from its first
 * byte to its last and holds a character beyond ASCII is read as --utf8
 * reads it, after one note; any other is read as Shift-JIS, and --sjis
 * reads every one so.  The whole file is tested, in blocks: a character
 * cut by a block's end, the first one beyond ASCII far into the file,
 * and a bad byte far into it.
 */
TEST(utf8, inputs_that_are_utf8)
{
	std::string big; /* 70,000 bytes of ASCII lines, past a block */
	while (big.size() < 70000)
		big += std::string(62, 'a') + "\r\n";
	std::string cut = "T\r\n"; /* 題 across the first block's end */
	while (cut.size() < 65535 - 64)
		cut += std::string(62, 'a') + "\r\n";
	cut += std::string(65535 - 2 - cut.size(), 'b') + "\r\n";
	cut += u8"題\r\n";
	static const struct {
		const char *what;
		std::string text;
		bool utf8;
	} cases[] = {
		{ "UTF-8 prose", u8"題\r\n本文\r\n", true },
		{ "a byte-order mark", u8"\uFEFFTitle\r\nbody\r\n", true },
		{ "a character cut by the block", cut, true },
		{ "a character far into the file", "T\r\n" + big + u8"題\r\n", true },
		{ "a bad byte far into the file", u8"題\r\n" + big + "\x8a\xbf\r\n", false },
		{ "cut at the end", u8"題\r\nx\xe3\x81", false },
		{ "ASCII", "T\r\nbody\x1a\x80\r\n", false },
		{ "Shift-JIS", "題\r\n本文\r\n", false },
		{ "half-width kana before a kanji", "ﾃ\x82\xa0\r\n", false },
	};
	for (const auto &c : cases) {
		std::string d = make_tmpdir();
		write_file(d + "/ART.TXT", c.text);
		run_result r = run_moxel({ "/L0", "/M", "ART.TXT" }, d);
		run_result as = run_moxel({ c.utf8 ? "--utf8" : "--sjis", "/L0", "/M", "ART.TXT" }, d);
		EXPECT_EQ(r.err, (c.utf8 ? hint("ART.TXT") : "") + as.err) << c.what;
		EXPECT_EQ(r.out, as.out) << c.what;
		EXPECT_EQ(r.status, as.status) << c.what;
		EXPECT_LT(r.status, 2) << c.what;
	}

	/* the signature is detected too; --sjis reads both as they are */
	std::string d = make_tmpdir();
	write_file(d + "/ART.TXT", u8"題\r\n本文\r\n");
	write_file(d + "/SIG.TXT", u8"\r\n署名\r\n");
	std::string sig = hl("*** 署名ファイル ") + hl("SIG.TXT") + hl(" を使用します ***\r\n");
	run_result r = run_moxel({ "/L0", "/S+SIG.TXT", "ART.TXT" }, d);
	EXPECT_EQ(r.status, 0);
	EXPECT_EQ(r.out, "題\r\n本文\r\n署名\r\n..\r\n");
	EXPECT_EQ(r.err, sig + hint("SIG.TXT") + hint("ART.TXT") + announce("ART.TXT") +
			     summary(2, 0));
	r = run_moxel({ "--sjis", "/L0", "/S+SIG.TXT", "ART.TXT" }, d);
	EXPECT_EQ(r.err.substr(0, sig.size() + announce("ART.TXT").size()),
	    sig + announce("ART.TXT"));

	/* of --utf8 and --sjis the last counts */
	r = run_moxel({ "--sjis", "--utf8", "/L0", "ART.TXT" }, d);
	EXPECT_EQ(r.out, "題\r\n本文\r\n..\r\n");
	EXPECT_EQ(r.err, announce("ART.TXT") + summary(1, 0));
	r = run_moxel({ "--utf8", "--sjis", "/L0", "ART.TXT" }, d);
	EXPECT_EQ(r.err.substr(0, announce("ART.TXT").size()), announce("ART.TXT"));
	EXPECT_NE(r.out, "題\r\n本文\r\n..\r\n");
}

/*
 * Characters of the private-use area have no Shift-JIS form a PC-98
 * shows: 〓 with the warning, not the user-defined rows.
 */
TEST(utf8, private_use_characters)
{
	std::string d = make_tmpdir();
	write_file(d + "/ART.TXT", u8"題\r\n\uE000\uF8FF\uE0FF\r\n\uF8F0漢\r\n");
	for (const char *opt : { "--utf8", "/L0" }) {
		run_result r = run_moxel({ opt, "/L0", "ART.TXT" }, d);
		EXPECT_EQ(r.status, 1) << opt;
		EXPECT_EQ(r.out, "題\r\n〓〓〓\r\n〓漢\r\n..\r\n") << opt;
		EXPECT_EQ(r.err, (opt[0] == '/' ? hint("ART.TXT") : "") + announce("ART.TXT") +
				     warn("ART.TXT", 2, M_NOSJIS) + warn("ART.TXT", 3, M_NOSJIS) + summary(2, 2))
		    << opt;
	}
}

/*
 * Temporary files (standard input, a converted input) are made in
 * TMPDIR; when none can be made there, the message says so.
 */
TEST(utf8, temporaries_in_tmpdir)
{
	std::string d = make_tmpdir();
	write_file(d + "/ART.TXT", u8"題\r\n本文\r\n");
	run_result r = run_moxel({ "--utf8", "/L0", "ART.TXT" }, d, { "TMPDIR=" + d });
	EXPECT_EQ(r.status, 0);
	EXPECT_EQ(r.out, "題\r\n本文\r\n..\r\n");
	EXPECT_EQ(files_in(d).size(), 1u);
	for (const auto &args : { std::vector<std::string>{ "--utf8", "ART.TXT" },
		 std::vector<std::string>{ "ART.TXT" }, std::vector<std::string>{ "-" } }) {
		r = run_moxel(args, d, { "TMPDIR=" + d + "/none" }, "T\r\nb\r\n");
		EXPECT_EQ(r.status, 2) << args[0];
		EXPECT_EQ(r.out, "") << args[0];
		EXPECT_NE(r.err.find(M_NOTEMP), std::string::npos) << args[0];
	}
	/*
	 * Shift-JIS whose first bytes read as UTF-8, a byte in the same block
	 * that does not: it needs no temporary, so none that cannot be made
	 */
	const std::string sjis = "T\r\n\xE3\x81\x82 abc\r\n\x82\xA0\r\n";
	write_file(d + "/SJ.TXT", sjis);
	r = run_moxel({ "/L0", "SJ.TXT" }, d, { "TMPDIR=" + d + "/none" });
	EXPECT_EQ(r.status, 0) << r.err;
	EXPECT_EQ(r.out, sjis + "..\r\n");
}

}
