/*
 * locale_log_test.cpp - messages a log can hold: under a locale whose
 * character set is neither Shift-JIS nor ASCII, the messages, notes,
 * summary box, help and settings listing written to a file or a pipe
 * are in that set, with "\n" line ends and no escape sequences (the
 * progress counter left out); a stream that carries the article keeps
 * the design's bytes, messages that join it (/E1) included; the C
 * locale keeps them everywhere.
 */
#include <gtest/gtest.h>

#include <iconv.h>

#include <regex>
#include <string>
#include <vector>

#include "console/console.h"
#include "tests/driver/console_text.h"
#include "tests/testutil.h"

namespace {

const std::string utf8 = "LC_ALL=C.UTF-8";

std::string convert(const std::string &s, const char *to, const char *from)
{
	iconv_t cd = iconv_open(to, from);
	std::string out(s.size() * 3 + 16, '\0');
	char *ip = (char *)s.data(), *op = &out[0];
	size_t il = s.size(), ol = out.size();
	size_t r = iconv(cd, &ip, &il, &op, &ol);
	iconv_close(cd);
	EXPECT_NE(r, (size_t)-1) << s;
	out.resize(out.size() - ol);
	return out;
}

/* What the C locale's bytes become in a UTF-8 log: converted, "\n", no escapes. */
std::string as_log(const std::string &sjis)
{
	std::string s = std::regex_replace(sjis, std::regex("\033\\[[0-9;]*m"), "");
	s = std::regex_replace(s, std::regex("\r\n"), "\n");
	return convert(s, "UTF-8", "CP932");
}

TEST(locale_log, messages_in_a_file_are_in_the_locale)
{
	std::string d = make_tmpdir();
	write_file(d + "/ART.TXT", "題\r\n本文\xEB\x9F\r\n");
	write_file(d + "/SIG.TXT", "\r\n署名\r\n");
	write_file(d + "/BAD.TXT", "T\r\n" + std::string(1100, 'a') + "\r\n");
	const std::vector<std::vector<std::string>> runs = {
		{ "/L0", "/O1", "/S+SIG.TXT", "ART.TXT", "OUT.TXT" },
		{ "/L0", "/O1", "/E1", "ART.TXT", "OUT.TXT" },
		{ "/O0", "ART.TXT", "OUT.TXT" },
		{ "BAD.TXT", "OUT.TXT" },
		{ "--help" },
		{ "/H" },
		{ "/WP", "/S+SIG.TXT" },
		{ "--bad" },
	};
	for (const auto &args : runs) {
		run_result c = run_moxel(args, d), u = run_moxel(args, d, { utf8 });
		EXPECT_EQ(u.status, c.status) << args[0];
		EXPECT_EQ(u.err, as_log(c.err)) << args[0];
		EXPECT_EQ(u.out, as_log(c.out)) << args[0];
	}

	/* a locale of another set gets that set */
	run_result c = run_moxel({ "/L0", "/O1", "ART.TXT", "OUT.TXT" }, d, { "LC_ALL=ja_JP.eucJP" });
	EXPECT_EQ(convert(c.err, "UTF-8", "EUC-JP"),
	    as_log(run_moxel({ "/L0", "/O1", "ART.TXT", "OUT.TXT" }, d).err));
}

/*
 * A dirty file's messages, of more kinds than the converter keeps at
 * hand and in changing order, each line the same as its C locale line
 * converted; under a name of ASCII and under one that is not.
 */
TEST(locale_log, many_messages_of_many_kinds)
{
	std::string d = make_tmpdir();
	const std::string lines[] = { "\x01x", std::string(100, 'a'), "\xF0\x40",
		"\x87\x40", "\xEB\x9F", "a\x01" + std::string(90, 'b') };
	std::string text = "T\r\n";
	for (int i = 0; i < 40; i++)
		text += lines[(i * 7 + i / 6) % 6] + "\r\n";
	write_file(d + "/ART.TXT", text);
	write_file(d + "/\x8b\x4c\x8e\x96.TXT", text); /* a Shift-JIS name */
	for (const char *name : { "ART.TXT", "\x8b\x4c\x8e\x96.TXT" }) {
		run_result c = run_moxel({ "/L0", "/O1", name, "OUT.TXT" }, d),
			   u = run_moxel({ "/L0", "/O1", name, "OUT.TXT" }, d, { utf8 });
		EXPECT_EQ(c.status, 1);
		EXPECT_EQ(u.status, c.status);
		EXPECT_EQ(u.err, as_log(c.err)) << name;
	}
}

/*
 * The whole log of a run with counting passes and a UTF-8 name: a text
 * iconv reads, the name as it is among the converted messages (in the
 * locale's set where that is another).
 */
TEST(locale_log, a_whole_log)
{
	std::string d = make_tmpdir();
	write_file(d + u8"/お知らせ.txt", "題\r\n$tl$行\r\n本文\xEB\x9F\r\n");
	run_result r = run_moxel({ "/L0", "/RP3", u8"お知らせ.txt", "OUT.TXT" }, d, { utf8 });
	EXPECT_EQ(r.status, 1);
	EXPECT_EQ(read_file(d + "/OUT.TXT"), "題\r\n2行\r\n本文\xEB\x9F\r\n..\r\n");
	EXPECT_EQ(r.err, u8"=== 処理中 お知らせ.txt → OUT.TXT ===\n"
			 " PASS 1  PASS 2 \n"
			 u8"お知らせ.txt(3) : error : 外字があります.\n"
			 "----------------------------------\n"
			 "  Total Lines    : Title + 2\n"
			 "  Total Error(s) : 1\n"
			 "  Status         : (^_-;\n"
			 "----------------------------------\n");

	/* the name converted too where the set is another */
	run_result e = run_moxel({ "/L0", "/O1", "/RP3", u8"お知らせ.txt", "OUT.TXT" }, d,
	    { "LC_ALL=ja_JP.eucJP" });
	EXPECT_EQ(convert(e.err, "UTF-8", "EUC-JP"), r.err);
}

/*
 * A UTF-8 word the user typed that a fatal line names (an unknown long
 * option, an output directory that is not there) is shown as typed in a
 * UTF-8 log, as the name in the line after it is, and kept as its bytes
 * under the C locale.
 */
TEST(locale_log, names_inside_a_fatal_line)
{
	std::string d = make_tmpdir();
	write_file(d + "/ART.TXT", "題\r\n本文\r\n");
	run_result r = run_moxel({ u8"--日本語", "ART.TXT" }, d, { utf8 });
	EXPECT_EQ(r.status, 2);
	EXPECT_EQ(r.err, u8"NULL(0) : fatal error : 無効なオプション --日本語 があります.\n"
			 u8"オプション \"--日本語\" (コマンドライン)\n");
	r = run_moxel({ "ART.TXT", u8"日本語/OUT.TXT" }, d, { utf8 });
	EXPECT_EQ(r.status, 2);
	EXPECT_EQ(r.err, u8"ART.TXT(0) : fatal error : 出力先のディレクトリ 日本語 がありません.\n");
	r = run_moxel({ "ART.TXT", u8"日本語/OUT.TXT" }, d);
	EXPECT_EQ(r.err, fatal_line("ART.TXT", 0,
			     std::string("出力先のディレクトリ ") + u8"日本語" + " がありません."));
}

/*
 * Standard output that carries the article keeps the design's bytes,
 * and so do the messages that /E1 sends along with it; standard error
 * beside it is a log.
 */
TEST(locale_log, the_article_stream_keeps_its_bytes)
{
	std::string d = make_tmpdir();
	write_file(d + "/ART.TXT", "題\r\n本文\xEB\x9F\r\n");
	for (const char *e : { "/E0", "/E1" }) {
		run_result c = run_moxel({ "/L0", e, "ART.TXT" }, d);
		run_result u = run_moxel({ "/L0", e, "ART.TXT" }, d, { utf8 });
		EXPECT_EQ(u.status, 1) << e;
		EXPECT_EQ(u.out, c.out) << e;
		EXPECT_EQ(u.err, as_log(c.err)) << e;
	}
	run_result u = run_moxel({ "/L0", "/E1", "ART.TXT" }, d, { utf8 });
	EXPECT_EQ(u.out, "題\r\nART.TXT(2) : error : " + std::string(flag_texts[2]) +
			     "\r\n本文\xEB\x9F\r\n..\r\n");
}

}
