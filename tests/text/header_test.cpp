/*
 * header_test.cpp - macro-file headers and the empty lines before the
 * title: which lines have the form of a WAPVAN header line, PC-AUTO and
 * WAPVAN headers copied unchanged ahead of the article (joining off
 * after a WAPVAN header unless switch 0x40 is set), the file read as
 * text with one error when the header asked for is missing, counting
 * passes that copy and report nothing, and empty lines copied and
 * counted before the title.
 */
#include <gtest/gtest.h>

#include <string>

#include "console/console.h"
#include "driver/driver.h"
#include "settings/settings.h"
#include "text/text.h"
#include "tests/testutil.h"

TEST(is_header_line, forms)
{
	static const struct {
		const char *line;
		int want;
	} cases[] = {
		{ "AD\n", 1 },
		{ "BC\n", 1 },
		{ "CC\n", 1 },
		{ "ADD\n", 0 }, /* judged as "AD" only */
		{ "AD \n", 0 },
		{ "AD", 0 },		  /* no line end */
		{ "F01234567890,\n", 1 }, /* run of 11 from the "0" */
		{ "F012345678,\n", 1 },	  /* run of 9 */
		{ "F01234567,\n", 0 },	  /* run of 8 */
		{ "F0-12-34-5678,x\n", 1 },
		{ "F012345678901234567,\n", 1 },  /* run of 18 */
		{ "F0123456789012345678,\n", 0 }, /* run of 19 */
		{ "F01234567890\n", 0 },	  /* no comma */
		{ "F0123456789 ,\n", 0 },
		{ "ABCDEF text\n", 1 },
		{ "ABCDE\n", 1 },
		{ "AB12CD34\tx\n", 1 }, /* 8, then a tab */
		{ "ABCD x\n", 0 },	/* 4 */
		{ "ABCDEFGHI x\n", 0 }, /* 9 */
		{ "ABCDEf x\n", 0 },	/* run ends at a small letter */
		{ "ABCDEF,x\n", 0 },
		{ "ABCDEF", 0 },
		{ "F1234567 x\n", 1 }, /* not "F0": keyword form */
		{ "\n", 0 },
		{ "", 0 },
		{ "\x82\xa0\x82\xa2\x82\xa4\n", 0 },
	};
	for (const auto &c : cases)
		EXPECT_EQ(is_header_line(c.line), c.want) << c.line;
}

/* One input file scanned the way a pass begins, with its output and messages. */
struct header_scan : testing::Test {
	std::string dir;

	void SetUp() override
	{
		dir = make_tmpdir();
		set_defaults();
		emit_enabled = 1;
		error_count = 0;
		cur_file_name = "IN.TXT";
		msg_stream = hopen((dir + "/ERR").c_str(), "w");
		out_stream = hopen((dir + "/OUT").c_str(), "w");
	}

	void TearDown() override
	{
		if (in_stream != hin)
			hclose(in_stream);
		hclose(out_stream);
		hclose(msg_stream);
		in_stream = hin;
		out_stream = hout;
		msg_stream = herr;
		emit_enabled = 1;
		set_defaults();
	}

	/* A fresh start for the next case of a test. */
	void restart(void)
	{
		TearDown();
		SetUp();
	}

	/* The input, opened at its start as the first article. */
	void input(const std::string &bytes)
	{
		write_file(dir + "/IN.TXT", bytes);
		in_stream = hopen((dir + "/IN.TXT").c_str(), "r");
		ASSERT_TRUE(in_stream);
		article_start.pos = 0;
		article_start.line_no = 0;
		rewind_input(in_stream);
		ib_reset();
	}

	/* Header and blank lines as a pass takes them. */
	void scan(int kind)
	{
		option_set.file_kind = (u8)kind;
		if (kind)
			skip_macro_header();
		skip_blank_lines();
	}

	/* What is left of the input from where the scan stopped. */
	std::string rest(void)
	{
		std::string s;
		int c;
		while ((c = hgetc(in_stream)) >= 0)
			s += (char)c;
		return s;
	}

	std::string output(void)
	{
		hflush(out_stream);
		return read_file(dir + "/OUT");
	}

	std::string errors(void)
	{
		hflush(msg_stream);
		return read_file(dir + "/ERR");
	}
};

static std::string error_line(const char *file, int line, const char *msg)
{
	return "\033[36;7m" + std::string(file) + "(" + std::to_string(line) +
	       ") : error : " + msg + "\033[0m\r\n";
}

TEST_F(header_scan, pcauto_header_copied_up_to_slashes)
{
	input("#1\r\nline 2\r\n\r\n  four\r\n//\r\nTitle\r\nbody\r\n");
	scan(1);
	EXPECT_EQ(output(), "#1\r\nline 2\r\n\r\n  four\r\n//\r\n");
	EXPECT_EQ(cur_line_no, 5);
	EXPECT_EQ(rest(), "Title\nbody\n");
	EXPECT_EQ(inbuf[0], 0);
	EXPECT_EQ(errors(), "");
	EXPECT_EQ(option_set.join_mode, 1);
}

TEST_F(header_scan, pcauto_without_slashes_reads_the_file_as_text)
{
	static const char *const inputs[] = {
		"Title\nbody\n",
		"H1\n//  \nTitle\n", /* trailing blanks: not the end */
		"H1\n //\nTitle\n",
		"H1\n///\nTitle\n",
		"H1\n//", /* no line end */
	};
	for (const char *in : inputs) {
		SCOPED_TRACE(in);
		restart();
		input(in);
		scan(1);
		EXPECT_EQ(output(), "");
		EXPECT_EQ(rest(), in);
		EXPECT_EQ(cur_line_no, 0);
		EXPECT_EQ(error_count, 1);
		EXPECT_EQ(errors(), error_line("IN.TXT", 0, M_NOSLASH));
	}
}

TEST_F(header_scan, title_line_number_after_a_header)
{
	input("a\nb\nc\nd\n//\nThe title\nbody\n");
	scan(1);
	read_title();
	EXPECT_STREQ(title_line, "The title");
	EXPECT_EQ(title_line_no, 6);
}

TEST_F(header_scan, wapvan_header_copied_and_joining_off)
{
	input("AD\nF01234567890,\nABCDEF more text\n\nTitle\n");
	scan(2);
	EXPECT_EQ(output(), "AD\r\nF01234567890,\r\nABCDEF more text\r\n\r\n");
	EXPECT_EQ(cur_line_no, 4);
	EXPECT_EQ(rest(), "Title\n");
	EXPECT_EQ(option_set.join_mode, 0);
	EXPECT_EQ(errors(), "");
}

TEST_F(header_scan, wapvan_join_switch_keeps_joining)
{
	input("AD\n\nTitle\n");
	option_set.sw_bits = SW_WAPJOIN;
	option_set.join_mode = 2;
	scan(2);
	EXPECT_EQ(output(), "AD\r\n\r\n");
	EXPECT_EQ(option_set.join_mode, 2);
}

TEST_F(header_scan, wapvan_near_misses_read_as_text)
{
	static const char *const inputs[] = {
		"ADD\n\nTitle\n",
		"AD\nF01234567,\n\nTitle\n",
		"AD\nF01234567890,\n", /* no empty line before the end */
		"Title\nbody\n",
	};
	for (const char *in : inputs) {
		SCOPED_TRACE(in);
		restart();
		input(in);
		scan(2);
		EXPECT_EQ(output(), "");
		EXPECT_EQ(rest(), in);
		EXPECT_EQ(option_set.join_mode, 1);
		EXPECT_EQ(errors(), error_line("IN.TXT", 0, M_WAPVAN));
	}
}

TEST_F(header_scan, first_empty_line_is_a_wapvan_header)
{
	for (int kind : { 2, 3 }) {
		SCOPED_TRACE(kind);
		restart();
		input("\n\nTitle\n");
		scan(kind);
		/* the header is the first empty line, the second is a blank line */
		EXPECT_EQ(output(), "\r\n\r\n");
		EXPECT_EQ(cur_line_no, 2);
		EXPECT_EQ(rest(), "Title\n");
		EXPECT_EQ(option_set.join_mode, 0);
		EXPECT_EQ(errors(), "");
	}
}

TEST_F(header_scan, detection_prefers_pcauto_and_is_silent)
{
	/* both forms: the PC-AUTO header runs to the "//" */
	input("AD\n\n//\nTitle\n");
	scan(3);
	EXPECT_EQ(output(), "AD\r\n\r\n//\r\n");
	EXPECT_EQ(option_set.join_mode, 1);
	EXPECT_EQ(rest(), "Title\n");

	restart();
	input("Title\nbody\n");
	scan(3);
	EXPECT_EQ(output(), "");
	EXPECT_EQ(rest(), "Title\nbody\n");
	EXPECT_EQ(error_count, 0);
	EXPECT_EQ(errors(), "");
}

TEST_F(header_scan, counting_pass_copies_and_reports_nothing)
{
	input("a\n//\nTitle\n");
	emit_enabled = 0;
	scan(1);
	EXPECT_EQ(output(), "");
	EXPECT_EQ(cur_line_no, 0);
	EXPECT_EQ(rest(), "Title\n");

	restart();
	input("Title\n");
	emit_enabled = 0;
	scan(1);
	EXPECT_EQ(rest(), "Title\n");
	EXPECT_EQ(error_count, 0);
	EXPECT_EQ(errors(), "");

	restart();
	input("AD\n\nTitle\n");
	emit_enabled = 0;
	scan(2);
	EXPECT_EQ(option_set.join_mode, 0);
	EXPECT_EQ(rest(), "Title\n");
}

TEST_F(header_scan, header_of_a_later_article)
{
	/* the second article of a ".." file starts after line 3 */
	input("..\nfirst\n..\nHDR\n//\nTitle\n");
	for (int i = 0; i < 3; i++)
		ASSERT_TRUE(hgets(inbuf, LINESZ, in_stream));
	cur_line_no = 3;
	mark_input(in_stream);
	rewind_input(in_stream);
	scan(1);
	EXPECT_EQ(output(), "HDR\r\n//\r\n");
	EXPECT_EQ(cur_line_no, 5);
	EXPECT_EQ(rest(), "Title\n");
}

TEST_F(header_scan, long_header_line_counts_once)
{
	std::string big(1500, 'x');
	input(big + "\n//\nTitle\n");
	scan(1);
	EXPECT_EQ(output(), big + "\r\n//\r\n");
	EXPECT_EQ(cur_line_no, 2);
	EXPECT_EQ(rest(), "Title\n");

	/* the piece after the first 1023 bytes is no "//" line of its own */
	restart();
	std::string cut(1023, 'x');
	input(cut + "//\n//\nTitle\n");
	scan(1);
	EXPECT_EQ(output(), cut + "//\r\n//\r\n");
	EXPECT_EQ(cur_line_no, 2);
	EXPECT_EQ(rest(), "Title\n");

	/* nor a WAPVAN line judged on its own, nor its empty line */
	restart();
	input("ABCDE " + cut + "\n\nTitle\n");
	scan(2);
	EXPECT_EQ(output(), "ABCDE " + cut + "\r\n\r\n");
	EXPECT_EQ(cur_line_no, 2);
	EXPECT_EQ(rest(), "Title\n");
	restart();
	input(cut + "\n\nTitle\n");
	scan(2);
	EXPECT_EQ(output(), "");
	EXPECT_EQ(errors(), error_line("IN.TXT", 0, M_WAPVAN));
}

TEST_F(header_scan, header_line_with_a_nul_byte_copied_whole)
{
	/* the line after the NUL byte, its line end included, is not lost */
	const std::string head("#1\0rest\n//\n", 11);
	input(head + "Title\n");
	scan(1);
	EXPECT_EQ(output(), std::string("#1\0rest\r\n//\r\n", 13));
	EXPECT_EQ(cur_line_no, 2);
	EXPECT_EQ(rest(), "Title\n");
	EXPECT_EQ(inbuf[0], 0);
}

TEST_F(header_scan, empty_lines_before_the_title)
{
	input("\r\n\n\r\n  Title\n\nbody\n");
	scan(0);
	EXPECT_EQ(output(), "\r\n\r\n\r\n");
	EXPECT_EQ(cur_line_no, 3);
	EXPECT_EQ(rest(), "  Title\n\nbody\n");

	restart();
	input("\n\n");
	scan(0);
	EXPECT_EQ(output(), "\r\n\r\n");
	EXPECT_EQ(cur_line_no, 2);

	restart();
	input("\n\n\x1a\n\nafter");
	emit_enabled = 0;
	scan(0);
	EXPECT_EQ(output(), "");
	EXPECT_EQ(cur_line_no, 2);
	EXPECT_EQ(rest(), "");
}

/* ---------------------------------------------------------------------
 * Through the program: headers and empty lines ahead of the article.
 */

/* How often the text occurs in s. */
static int occurrences(const std::string &s, const std::string &text)
{
	int n = 0;
	for (size_t at = s.find(text); at != std::string::npos;
	     at = s.find(text, at + 1))
		n++;
	return n;
}

static const char forced_msg[] = "桁数が多すぎます. 強制改行しました.";

/* a body line of 100 columns, broken at 80 with a warning when not joined */
static const std::string wide = std::string(80, 'w') + std::string(20, 'v');
static const std::string wide_out = std::string(80, 'w') + "\n" +
				    std::string(20, 'v') + "\n";

TEST(header_run, pcauto_header_before_the_title)
{
	std::string d = make_tmpdir();
	std::string head = "#PC-AUTO\n  send \"x\"\n\nwait 5\n//\n";
	write_file(d + "/ART.TXT", crlf(head + "Title\nbody\n"));
	run_result r = run_moxel({ "/N1", "ART.TXT", "OUT.TXT" }, d);
	EXPECT_EQ(r.status, 0) << r.err;
	EXPECT_EQ(read_file(d + "/OUT.TXT"), crlf(head + "Title\nbody\n..\n"));
	EXPECT_EQ(occurrences(r.err, " : error : "), 0);
}

TEST(header_run, header_lines_count_in_later_messages)
{
	static const struct {
		const char *kind;
		std::string head;
		int line; /* of the wide body line */
	} cases[] = {
		{ "/N1", "1\n2\n3\n4\n//\n", 7 },
		{ "/N2", "AD\nF01234567890,\nABCDEF 1 2 3\n\n", 6 },
		{ "/N3", "\n", 3 },
		{ "/N0", "\n\n\n", 5 }, /* empty lines before the title */
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.kind);
		std::string d = make_tmpdir();
		write_file(d + "/ART.TXT", c.head + "Title\n" + wide + "\n");
		run_result r = run_moxel({ c.kind, "/L0", "ART.TXT", "OUT.TXT" }, d);
		EXPECT_EQ(r.status, 1);
		EXPECT_EQ(read_file(d + "/OUT.TXT"),
		    crlf(c.head + "Title\n" + wide_out + "..\n"));
		EXPECT_EQ(occurrences(r.err, error_line("ART.TXT", c.line, forced_msg)),
		    1)
		    << r.err;
		EXPECT_EQ(occurrences(r.err, " : error : "), 1);
	}
}

TEST(header_run, missing_header_reported_once)
{
	static const struct {
		const char *kind;
		std::string text;
		const char *msg;
	} cases[] = {
		{ "/N1", "Title\n//  \nbody $p$\n", M_NOSLASH },
		{ "/N2", "ADD\n\nTitle\nbody $p$\n", M_WAPVAN },
		{ "/N2", "AD\nF01234567,\n\nTitle\nbody $p$\n", M_WAPVAN },
		{ "/N3", "Title\n//  \nbody $p$\n", 0 },
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.text);
		std::string d = make_tmpdir();
		write_file(d + "/ART.TXT", c.text);
		/* with macros on, counting passes come before the output pass */
		run_result r = run_moxel({ c.kind, "/RP3", "ART.TXT", "OUT.TXT" }, d);
		std::string want = c.text;
		want = want.replace(want.find("$p$"), 3, "1");
		if (want.find("//  ") != std::string::npos)
			want.replace(want.find("//  "), 4, "//");
		EXPECT_EQ(read_file(d + "/OUT.TXT"), crlf(want + "..\n"));
		if (!c.msg) {
			EXPECT_EQ(r.status, 0);
			EXPECT_EQ(occurrences(r.err, " : error : "), 0) << r.err;
			continue;
		}
		EXPECT_EQ(r.status, 1);
		EXPECT_EQ(occurrences(r.err, error_line("ART.TXT", 0, c.msg)), 1)
		    << r.err;
		EXPECT_EQ(occurrences(r.err, " : error : "), 1);
	}
}
static const char title_msg[] = "タイトルの桁数が多すぎます. 強制改行しました.";

/* 65 columns: five too many for an article title */
static const std::string long_title(65, 'T');

TEST(header_run, title_messages_count_the_lines_before_it)
{
	std::string d = make_tmpdir();
	write_file(d + "/ART.TXT", "1\n2\n3\n4\n//\n" + long_title + "\nbody\n");
	run_result r = run_moxel({ "/N1", "ART.TXT", "OUT.TXT" }, d);
	EXPECT_EQ(r.status, 1);
	EXPECT_EQ(occurrences(r.err, error_line("ART.TXT", 6, title_msg)), 1)
	    << r.err;
	EXPECT_EQ(occurrences(r.err, " : error : "), 1);
}

/* two short ASCII lines: joined into one physical line unless joining is off */
static const std::string line_a(20, 'a'), line_b(20, 'b');
static const std::string joined = line_a + std::string(60, ' ') + line_b + "\n";
static const std::string apart = line_a + "\n" + line_b + "\n";

TEST(header_run, wapvan_header_turns_joining_off_for_its_file)
{
	std::string d = make_tmpdir();
	std::string head = "AD\nF01234567890,\nABCDEF 1 2 3\n\n";
	write_file(d + "/A.TXT", head + "Title\n" + apart);
	write_file(d + "/B.TXT", "Title\n" + apart);
	write_file(d + "/C.TXT", "ADD\n\nTitle\n" + apart);

	run_result r = run_moxel({ "/N2", "A.TXT", "A.OUT" }, d);
	EXPECT_EQ(r.status, 0) << r.err;
	EXPECT_EQ(read_file(d + "/A.OUT"), crlf(head + "Title\n" + apart + "..\n"));

	r = run_moxel({ "/N2", "/SW64", "A.TXT", "A.SW" }, d);
	EXPECT_EQ(r.status, 0) << r.err;
	EXPECT_EQ(read_file(d + "/A.SW"), crlf(head + "Title\n" + joined + "..\n"));

	/* on again for the next file of the same run */
	r = run_moxel({ "/N3", "/O1", "?.TXT", "*.OUT" }, d);
	EXPECT_EQ(r.status, 0) << r.err;
	EXPECT_EQ(read_file(d + "/A.OUT"), crlf(head + "Title\n" + apart + "..\n"));
	EXPECT_EQ(read_file(d + "/B.OUT"), crlf("Title\n" + joined + "..\n"));
	/* "ADD" is no header line: the file is text, its empty line a body line */
	EXPECT_EQ(read_file(d + "/C.OUT"), crlf("ADD\n\nTitle\n" + joined + "..\n"));
	EXPECT_EQ(occurrences(r.err, " : error : "), 0);

	r = run_moxel({ "/N2", "C.TXT", "C.N2" }, d);
	EXPECT_EQ(r.status, 1);
	EXPECT_EQ(occurrences(r.err, error_line("C.TXT", 0, M_WAPVAN)), 1)
	    << r.err;
}

TEST(header_run, empty_first_line_is_a_wapvan_header)
{
	std::string d = make_tmpdir();
	write_file(d + "/ART.TXT", "\nTitle\n" + apart);
	for (const char *kind : { "/N2", "/N3" }) {
		run_result r = run_moxel({ kind, "/O1", "ART.TXT", "OUT.TXT" }, d);
		EXPECT_EQ(r.status, 0) << kind << r.err;
		EXPECT_EQ(read_file(d + "/OUT.TXT"), crlf("\nTitle\n" + apart + "..\n"))
		    << kind;
	}
	run_result r = run_moxel({ "/N0", "/O1", "ART.TXT", "OUT.TXT" }, d);
	EXPECT_EQ(read_file(d + "/OUT.TXT"), crlf("\nTitle\n" + joined + "..\n"));
}

TEST(header_run, three_empty_lines_before_the_title)
{
	std::string d = make_tmpdir();
	write_file(d + "/ART.TXT", "\r\n\r\n\r\n" + long_title + "\r\nbody\r\n");
	run_result r = run_moxel({ "ART.TXT", "OUT.TXT" }, d);
	EXPECT_EQ(r.status, 1);
	EXPECT_EQ(read_file(d + "/OUT.TXT"),
	    crlf("\n\n\n" + long_title.substr(0, 60) + "\nTTTTT\nbody\n..\n"));
	EXPECT_EQ(occurrences(r.err, error_line("ART.TXT", 4, title_msg)), 1)
	    << r.err;
}
