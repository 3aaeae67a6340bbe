/*
 * expand_bb_test.cpp - macro syntax at the edges (what a failed macro
 * leaves for the scan, dollar signs next to macros, unbalanced and
 * doubly closed arguments), names one letter or one case away from a
 * macro, 16-bit values of the date macros, file-name parts of unusual
 * paths, and in whole runs: lines of encoded data after normalisation,
 * which parts a scope leaves alone, and where an undefined name in a
 * title is reported.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "console/console.h"
#include "driver/driver.h"
#include "macro/macro.h"
#include "settings/settings.h"
#include "text/text.h"
#include "tests/driver/console_text.h"
#include "tests/macro/macro_test.h"
#include "tests/testutil.h"

using testing::ExitedWithCode;
using testing::HasSubstr;

/* Monday 7 March 1994, 9:05:03, article 7, page 2. */
class expand_bb : public testing::Test {
protected:
	void SetUp() override
	{
		set_defaults();
		fixed_stamp();
		article_no = 7;
		page_no = 2;
		strcpy(in_path, "ARTICLE.TXT");
		strcpy(out_path, "OUT.TXT");
		cur_section = 1;
		emit_enabled = 1;
		cur_file_name = "ART.TXT";
		cur_line_no = 4;
	}
	void TearDown() override
	{
		cur_file_name = 0;
		cur_line_no = 0;
	}
};

static std::string ex(const std::string &line)
{
	char buf[LINESZ];
	snprintf(buf, sizeof buf, "%s", line.c_str());
	expand_macros(buf);
	return buf;
}

TEST_F(expand_bb, scan_goes_on_after_what_is_no_macro)
{
	static const struct {
		const char *in, *out;
	} cases[] = {
		{ "$np(x$p$", "$np(x2" },
		{ "$np(a)b)$", "$np(a)b)$" },
		{ "$np(a)$p$", "ap$" },
		{ "$np(()$", "$np(()$" },
		{ "$np(()$p$)$", "()$p$" },
		{ "$p$$", "2$" },
		{ "$p$$$", "2$" },
		{ "$p$$p$", "22" },
		{ "$$p$", "$p$" },
		{ "$p$p$p$", "2p2" },
		{ "$ab", "$ab" },
		{ "$d((x))$|$t(%d%d)$", "1994-03-07 (月)|9:05:03" },
		{ "$ib(%%%s%%)$", "%ARTICLE%" },
		{ "$ib(%u)$", "%u" },
		{ "$p(%s)$", "%s" },
		{ "$np(%5.3s)$", "%5.3s" },
		{ "\x83\x41$p$\x83\x41", "\x83\x41"
					 "2\x83\x41" },
		{ "$\x83\x41$p$", "$\x83\x41"
				  "2" },
	};
	for (const auto &c : cases)
		EXPECT_EQ(ex(c.in), c.out) << c.in;
}

TEST_F(expand_bb, ev_argument_with_dollars_and_macros)
{
	setenv("MOXB$X", "dollar", 1);
	setenv("MOXB2", "two", 1);
	setenv("MOXB(2)", "par", 1);
	EXPECT_EQ(ex("[$ev(MOXB$$X)$][$ev(MOXB$p$)$][$ev(MOXB($p$))$]"),
	    "[dollar][two][par]");
	EXPECT_EQ(ex("[$ev( MOXB2)$][$ev(MOXB2 )$]"), "[][]");
}

/* The date macros give 16-bit unsigned numbers; DOS years start in 1980. */
TEST_F(expand_bb, date_values_are_16_bit)
{
	run_stamp.last_year = 1980;
	EXPECT_EQ(ex("$dY$ $dY(%d)$ $dy$"), "65528 -8 80");
	run_stamp.last_year = 1988;
	EXPECT_EQ(ex("$dY$"), "0");
	run_stamp.last_hour = 0;
	run_stamp.last_minute = 0;
	run_stamp.last_second = 0;
	EXPECT_EQ(ex("$t$ $tm$ $ts$ $th$"), "0:00:00 00 00 0");
	run_stamp.last_hour = 23;
	run_stamp.last_minute = 59;
	run_stamp.last_second = 59;
	EXPECT_EQ(ex("$t$ $tH$ $tz$$ez$$eZ$"), "23:59:59 11 午後pP");
}

/* Names one letter or one letter case away from a macro are undefined. */
TEST_F(expand_bb, near_names_are_undefined)
{
	static const char *const names[] = {
		"D",
		"T",
		"P",
		"L",
		"a",
		"e",
		"i",
		"n",
		"o",
		"z",
		"Dy",
		"DY",
		"dM",
		"dD",
		"dW",
		"Th",
		"tM",
		"tS",
		"tZ",
		"ZZ",
		"Ez",
		"EZ",
		"eH",
		"Ew",
		"EM",
		"Np",
		"nP",
		"nD",
		"nM",
		"nY",
		"Tl",
		"tL",
		"tP",
		"Tp",
		"iP",
		"iD",
		"iF",
		"iB",
		"iE",
		"Ip",
		"oP",
		"oD",
		"oF",
		"oB",
		"oE",
		"eV",
		"Ev",
		"il",
		"ol",
		"ed",
	};
	for (const char *n : names) {
		std::string m = std::string("$") + n + "$";
		EXPECT_EXIT(ex("x " + m), ExitedWithCode(2),
		    HasSubstr("ART.TXT(4) : fatal error : 未定義のマクロ " +
			      std::string(n) + " があります.\033[0m\r\n"))
		    << n;
	}
}

/*
 * In a run the data-line test sees the line as normalised: blanks at its
 * end are gone, so 79 bytes and trailing blanks are still a data line; a
 * half-width katakana first byte is no lead byte.
 */
TEST(expand_bb_run, encoded_data_lines_after_normalisation)
{
	std::string x78 = std::string(74, 'x');
	std::string a = "$np$" + x78 + "z";	/* 79 bytes */
	std::string b = "\xb1$np$" + x78;	/* 79, katakana first */
	std::string c = "$np$" + x78 + "zz";	/* 80 bytes */
	std::string e = "$np$" + x78.substr(1); /* 77 bytes */
	std::string d = make_tmpdir();
	write_file(d + "/A.TXT", "T\n" + a + "   \n" + b + "\t\n" + c + "\n" +
				     e + "\n");
	run_result r = run_moxel({ "/RP3", "/L0", "A.TXT" }, d);
	EXPECT_EQ(r.status, 0) << r.err;
	EXPECT_EQ(r.out, crlf("T\n" + a + "\n" + b + "\n1" + x78 + "zz\n1" +
			      x78.substr(1) + "\n..\n"));
}

/* A macro-file header is copied as it stands, whatever the scope. */
TEST(expand_bb_run, header_and_title_and_body_by_scope)
{
	std::string d = make_tmpdir();
	write_file(d + "/A.TXT", "$np$ $zz$\n//\nT $np$\nb $np$ $zz$\n");
	run_result r = run_moxel({ "/N1", "/RP2", "/L0", "A.TXT" }, d);
	EXPECT_EQ(r.status, 0) << r.err;
	EXPECT_EQ(r.out, crlf("$np$ $zz$\n//\nT 1\nb $np$ $zz$\n..\n"));
}

/* An undefined name in the title stops the first pass under the title's line. */
TEST(expand_bb_run, undefined_name_in_the_title)
{
	std::string d = make_tmpdir();
	write_file(d + "/A.TXT", "\n\nT $Zz$\nb\n");
	run_result r = run_moxel({ "/RP2", "A.TXT", "O.TXT" }, d);
	EXPECT_EQ(r.status, 2);
	EXPECT_EQ(read_file(d + "/O.TXT"), "");
	EXPECT_EQ(r.err, announce("A.TXT", "O.TXT") + hl(" PASS 1 ") +
			     fatal_line("A.TXT", 3, "未定義のマクロ Zz があります."));
}

/* File-name parts as the path split gives them, double-byte aware. */
TEST_F(expand_bb, file_name_parts_of_unusual_paths)
{
	static const struct {
		const char *path, *out;
	} cases[] = {
		{ "C:\\A.B\\README", "C:\\A.B\\README|C:|README|README|" },
		{ "VERYLONGNAME.TEXT", "VERYLONGNAME.TEXT||VERYLONGNAME.TEXT|VERYLONGNAME|.TEXT" },
		{ "\x95\x5c.TXT", "\x95\x5c.TXT||\x95\x5c.TXT|\x95\x5c|.TXT" },
		{ "D:\x95\x5c\\\x95\x5c", "D:\x95\x5c\\\x95\x5c|D:|\x95\x5c|\x95\x5c|" },
		{ "  A.TXT", "  A.TXT||A.TXT|A|.TXT" },
		{ "a/b/NOTES.", "a/b/NOTES.||NOTES.|NOTES|." },
		{ "X:..", "X:..|X:|||" },
		{ "", "||||" },
	};
	for (const auto &c : cases) {
		strcpy(in_path, c.path);
		strcpy(out_path, c.path);
		EXPECT_EQ(ex("$ip$|$id$|$if$|$ib$|$ie$"), c.out) << c.path;
		EXPECT_EQ(ex("$op$|$od$|$of$|$ob$|$oe$"), c.out) << c.path;
	}
}
