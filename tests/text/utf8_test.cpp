/*
 * utf8_test.cpp - --utf8: inputs, signatures and response files read as
 * UTF-8 and turned into Shift-JIS (byte-order mark skipped, the
 * alternates editors write, 〓 with a warning for what Shift-JIS lacks),
 * bytes that are not UTF-8 stopping the run with nothing written, the
 * option per file, and the note for an input that looks like UTF-8 when
 * --utf8 is not given.  Inputs are u8 literals; expected texts are the
 * program's own Shift-JIS.
 */
#include <gtest/gtest.h>

#include <string>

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
	return hl("*** ") + hl(name) + hl(" は UTF-8 のようです. --utf8 で読み込めます ***\r\n");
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
		std::string passes = rp[3] == '0' ? "" : hl(" PASS 1 ") + "    4\033[5D" +
		    hl(" PASS 2 ") + "    4\033[5D" + hl("\r\n");
		EXPECT_EQ(r.status, 1) << rp;
		EXPECT_EQ(r.out, "題\r\na〓b〓\r\nok\r\n〓\r\n-- 〓\r\n..\r\n") << rp;
		EXPECT_EQ(r.err, hl("*** 署名ファイル ") + hl("SIG.TXT") +
		    hl(" を使用します ***\r\n") + announce("ART.TXT") + passes +
		    warn("ART.TXT", 2, M_NOSJIS) + warn("ART.TXT", 4, M_NOSJIS) +
		    warn("SIG.TXT", 2, M_NOSJIS) + summary(4, 3)) << rp;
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
 * A response file read after --utf8 is converted too: its options and
 * names reach the run as Shift-JIS, and a character without a form is
 * warned about under its own name and line, making the status 1.
 */
TEST(utf8, response_files)
{
	std::string d = make_tmpdir();
	write_file(d + "/RES", u8"/RP1 /S+SIG.TXT /L0\r\n/D+WORD=値\u2603\r\nART.TXT\r\n");
	write_file(d + "/SIG.TXT", u8"\r\n$ev(WORD)$です\r\n");
	write_file(d + "/ART.TXT", u8"題\r\n本文\r\n");
	run_result r = run_moxel({ "--utf8", "@RES" }, d);
	EXPECT_EQ(r.status, 1);
	EXPECT_EQ(r.out, "題\r\n本文\r\n値〓です\r\n..\r\n");
	auto rest = [](int n) {
		std::string c = std::to_string(n);
		return hl("*** 署名ファイル ") + hl("SIG.TXT") +
		    hl(" を使用します ***\r\n") + announce("ART.TXT") +
		    hl(" PASS 1 ") + "    " + c + "\033[5D" + hl(" PASS 2 ") +
		    "    " + c + "\033[5D" + hl("\r\n") + summary(n, 0);
	};
	EXPECT_EQ(r.err, warn("RES", 2, M_NOSJIS) + rest(2));

	/*
	 * After the response file --utf8 is too late for it: the value keeps
	 * its UTF-8 bytes, which the signature line then takes as Shift-JIS.
	 */
	r = run_moxel({ "@RES", "--utf8" }, d);
	EXPECT_EQ(r.status, 0);
	EXPECT_EQ(r.err, rest(3));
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
 * Without --utf8 an input whose first 4 KB are UTF-8 with a character
 * beyond ASCII gets the note, once, before the usual console text, and
 * is read as Shift-JIS as always.
 */
TEST(utf8, note_for_inputs_that_look_like_utf8)
{
	/* 4095 bytes of ASCII lines */
	std::string a4k = "T\r\n";
	for (int i = 0; i < 63; i++)
		a4k += std::string(62, 'a') + "\r\n";
	a4k += std::string(58, 'a') + "\r\n";
	ASSERT_EQ(a4k.size(), 4095u);
	static const struct {
		const char *what;
		std::string text;
		bool note;
	} cases[] = {
		{ "UTF-8 prose", u8"題\r\n本文\r\n", true },
		{ "a character cut at 4 KB", a4k + u8"題\r\n", true },
		{ "bad bytes after 4 KB", u8"題\r\n" + a4k + "\x80\r\n", true },
		{ "UTF-8 only after 4 KB", a4k + "a" + u8"題\r\n", false },
		{ "ASCII", "T\r\nbody\r\n", false },
		{ "Shift-JIS", "題\r\n本文\r\n", false },
		{ "half-width kana before a kanji", "ﾃ\x82\xa0\r\n", false },
	};
	for (const auto &c : cases) {
		std::string d = make_tmpdir();
		write_file(d + "/ART.TXT", c.text);
		run_result r = run_moxel({ "/L0", "/M", "ART.TXT" }, d);
		std::string note = c.note ? hint("ART.TXT") : "";
		EXPECT_EQ(r.err.substr(0, note.size() + announce("ART.TXT").size()),
		    note + announce("ART.TXT")) << c.what;
		EXPECT_LT(r.status, 2) << c.what;
	}
	std::string d = make_tmpdir();
	write_file(d + "/ART.TXT", u8"Title\r\ncaf\u00E9\r\n");
	run_result r = run_moxel({ "/L0", "ART.TXT" }, d);
	EXPECT_EQ(r.status, 0);
	EXPECT_EQ(r.out, "Title\r\ncaf\xC3\xA9\r\n..\r\n");
	EXPECT_EQ(r.err, hint("ART.TXT") + announce("ART.TXT") + summary(1, 0));
}

}
