/*
 * output_utf8_test.cpp - --output-utf8: the output files and standard
 * output in UTF-8, written after every check and layout step (line ends
 * CR LF, padding as in Shift-JIS), each character as a PC-98 shows it;
 * reading that output with --utf8 gives back the same Shift-JIS text.
 * Messages stay Shift-JIS.
 */
#include <gtest/gtest.h>

#include <iconv.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/driver/console_text.h"
#include "tests/testutil.h"

/* 全角 and a joined pair of lines, the four chosen symbols, kana, a ruled line */
static const std::string post =
    "題名\n"
    "これは短い行です。\n"
    "次の行も短いのです。\n"
    "―〜‖−\n"
    "ｶﾀｶﾅ and ASCII\n"
    "\x86\xA2\x86\xA4\n"; /* NEC ─ │, kept by /CK0 */

/*
 * The whole UTF-8 output, byte for byte: the same lines, padding and
 * end marker as the Shift-JIS run, in UTF-8.
 */
TEST(output_utf8, whole_output)
{
	std::string d = make_tmpdir();
	write_file(d + "/P.TXT", post);
	run_result s = run_moxel({ "P.TXT", "S.OUT" }, d);
	run_result u = run_moxel({ "--output-utf8", "P.TXT", "U.OUT" }, d);
	ASSERT_EQ(s.status, 0) << s.err;
	EXPECT_EQ(u.status, 0) << u.err;
	/* messages as they were: only the output's name differs */
	EXPECT_EQ(u.err, announce("P.TXT", "U.OUT") + summary(5));
	std::string wide; /* full-width spaces up to 80 columns */
	for (int i = 0; i < 31; i++)
		wide += "\xE3\x80\x80";
	EXPECT_EQ(read_file(d + "/U.OUT"),
	    "\xE9\xA1\x8C\xE5\x90\x8D\r\n" /* 題名 */
	    "\xE3\x81\x93\xE3\x82\x8C\xE3\x81\xAF\xE7\x9F\xAD\xE3\x81\x84\xE8\xA1\x8C"
	    "\xE3\x81\xA7\xE3\x81\x99\xE3\x80\x82" +
		wide +
		"\xE6\xAC\xA1\xE3\x81\xAE\xE8\xA1\x8C\xE3\x82\x82\xE7\x9F\xAD\xE3\x81\x84"
		"\xE3\x81\xAE\xE3\x81\xA7\xE3\x81\x99\xE3\x80\x82" +
		wide.substr(3) +
		"\xE2\x80\x94\xE3\x80\x9C\xE2\x80\x96\xE2\x88\x92\r\n" /* ― 〜 ‖ − */
		"\xEF\xBD\xB6\xEF\xBE\x80\xEF\xBD\xB6\xEF\xBE\x85 and ASCII\r\n"
		"\xE2\x94\x80\xE2\x94\x82\r\n" /* ─ │ */
		"..\r\n");
}

/* Standard output too, and /E1 messages beside it stay Shift-JIS. */
TEST(output_utf8, standard_output_and_messages)
{
	std::string d = make_tmpdir();
	write_file(d + "/W.TXT", "T\n\xEB\x9F\n"); /* a gaiji: a warning */
	run_result u = run_moxel({ "--output-utf8", "/E1", "W.TXT" }, d);
	EXPECT_EQ(u.status, 1);
	EXPECT_EQ(u.out, "T\r\nW.TXT(2) : error : 外字があります.\r\n\xEF\xBF\xBD\r\n..\r\n");
}

/* The Shift-JIS form of every double-byte character CP932 reads, rows 1-84, 89-92 */
static std::string every_char(void)
{
	iconv_t cd = iconv_open("UTF-32LE", "CP932");
	std::string text = "全部\n", line;
	int n = 0;
	for (unsigned c = 0x8140; c <= 0xEEFC; c++) {
		unsigned lo = c & 0xFF;
		if (lo < 0x40 || lo == 0x7F || lo > 0xFC || (c >= 0xA000 && c < 0xE040) ||
		    (c >= 0xEAA5 && c < 0xED40))
			continue;
		/* NEC twins of row 2: one Unicode character for both */
		if ((c >= 0x8790 && c <= 0x8792) || (c >= 0x8795 && c <= 0x8797) ||
		    (c >= 0x879A && c <= 0x879C) || c == 0xEEF9)
			continue;
		char in[2] = { (char)(c >> 8), (char)lo }, out[8], *ip = in, *op = out;
		size_t il = 2, ol = sizeof out;
		iconv(cd, 0, 0, 0, 0);
		if (iconv(cd, &ip, &il, &op, &ol) == (size_t)-1)
			continue;
		line += std::string(in, 2);
		if (++n % 30 == 0) {
			text += line + "\n";
			line.clear();
		}
	}
	iconv_close(cd);
	return text + line + "\n";
}

/*
 * --utf8 of the UTF-8 output reads what the Shift-JIS output holds:
 * every character of the rows CP932 has, and real prose.
 */
TEST(output_utf8, read_back_with_utf8)
{
	std::string d = make_tmpdir();
	std::vector<std::string> texts = { "ALL.TXT", "BANG.TXT" };
	write_file(d + "/ALL.TXT", every_char());
	/* mixed lines that end in "!": the byte 0xA0 guards it, a blank on the screen */
	write_file(d + "/BANG.TXT", "題\nこれはtest!\n全角とhalfの行です!!\n");
	std::string real = MOXEL_REALDATA;
	if (!real.empty()) {
		write_file(d + "/MON.TXT", read_file(real + "/785_ruby_mon.txt"));
		texts.push_back("MON.TXT");
	}
	for (const std::string &t : texts) {
		/* each text's outputs new: none is kept from the text before */
		for (const char *o : { "/S.OUT", "/U.OUT", "/A.OUT", "/B.OUT" })
			unlink((d + o).c_str());
		run_result s = run_moxel({ "/M", "--fold", t, "S.OUT" }, d);
		run_result u = run_moxel({ "/M", "--fold", "--output-utf8", t, "U.OUT" }, d);
		EXPECT_EQ(s.status, u.status) << t;
		/* the Shift-JIS output and the UTF-8 one read back, each run again */
		run_result a = run_moxel({ "/M", "/L0", "S.OUT", "A.OUT" }, d);
		run_result b = run_moxel({ "/M", "/L0", "--utf8", "U.OUT", "B.OUT" }, d);
		EXPECT_EQ(b.status, a.status) << t << b.err;
		EXPECT_EQ(read_file(d + "/B.OUT"), read_file(d + "/A.OUT")) << t;
		if (t == "BANG.TXT") {
			EXPECT_EQ(read_file(d + "/U.OUT"),
			    "\xE9\xA1\x8C\r\n"
			    "\xE3\x81\x93\xE3\x82\x8C\xE3\x81\xAFtest!\xC2\xA0\r\n"
			    "\xE5\x85\xA8\xE8\xA7\x92\xE3\x81\xA8"
			    "half\xE3\x81\xAE\xE8\xA1\x8C\xE3\x81\xA7\xE3\x81\x99!!\xC2\xA0\r\n..\r\n");
			continue;
		}
		EXPECT_GT(read_file(d + "/B.OUT").size(), 1000u) << t;
	}
}
