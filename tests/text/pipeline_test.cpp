/*
 * pipeline_test.cpp - the input pipeline seen from the command line: a
 * Shift-JIS article comes out with its lines broken at 80 host columns
 * and a forced-break warning under the file name and line number each
 * piece came from; an overlong line, an overlong tab expansion and a
 * read error stop the run with their fatal message and status 2.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/testutil.h"
#include "tests/text/text_test.h"
#include "text/text.h"

namespace {

/* The lines of a CR LF text, without their line ends. */
std::vector<std::string> split_lines(const std::string &text)
{
	std::vector<std::string> v;
	size_t at = 0, e;
	while ((e = text.find("\r\n", at)) != std::string::npos) {
		v.push_back(text.substr(at, e - at));
		at = e + 2;
	}
	return v;
}

bool double_byte_only(const std::string &s)
{
	for (size_t i = 0; i < s.size(); i += 2)
		if (!is_lead(s[i]) || i + 1 >= s.size())
			return false;
	return true;
}

TEST(pipeline, article_broken_at_eighty_columns)
{
	std::string prose = read_file(MOXEL_SRC "/tests/text/data/GOODBYE.TXT");
	std::vector<std::string> lines = split_lines(prose);
	ASSERT_EQ(lines.size(), 11u);

	/* real prose, double-byte only: 40 characters a display line */
	std::string in = "Good-bye\r\n" + prose, out = "Good-bye\r\n", warn;
	int no = 1, pieces = 0, errors = 0;
	for (const std::string &l : lines) {
		ASSERT_TRUE(double_byte_only(l)) << l;
		no++;
		size_t at = 0;
		do {
			out += l.substr(at, 80) + "\r\n";
			pieces++;
			at += 80;
			if (at < l.size()) {
				warn += forced("ART.TXT", no);
				errors++;
			}
		} while (at < l.size());
	}
	ASSERT_GT(errors, 8);

	/*
	 * mixed lines at the column boundaries; blanks from tabs beside
	 * double-byte text become full-width spaces; a last line without newline
	 */
	in += rep("a", 79) + "漢字\r\n" + rep("漢", 38) + "ab\r\n" + rep("a", 76) +
	      "漢\r\n\t漢\t字\r\n終わり";
	out += rep("a", 79) + "\r\n漢字\r\n" + rep("漢", 38) + "ab\r\n" + rep("a", 76) +
	       "漢\r\n" + rep("\x81\x40", 4) + "漢" + rep("\x81\x40", 3) + "字\r\n終わり\r\n..\r\n";
	warn += forced("ART.TXT", 13);
	pieces += 6;
	errors++;

	std::string d = make_tmpdir();
	write_file(d + "/ART.TXT", in);
	run_result r = run_moxel({ "/L0", "ART.TXT", "OUT.TXT" }, d);
	EXPECT_EQ(r.status, 1);
	EXPECT_EQ(read_file(d + "/OUT.TXT"), out);
	EXPECT_EQ(r.err, console("ART.TXT", "OUT.TXT", warn, pieces, errors));
	EXPECT_EQ(r.out, "");
}

TEST(pipeline, warnings_name_each_file)
{
	std::string d = make_tmpdir();
	write_file(d + "/A.TXT", "T\r\n" + rep("a", 81) + "\r\n");
	write_file(d + "/B.TXT", "U\r\nshort\r\n" + rep("漢", 41) + "\r\n..\r\n");
	run_result r = run_moxel({ "/L0", "?.TXT" }, d);
	EXPECT_EQ(r.status, 1);
	EXPECT_EQ(r.out, "T\r\n" + rep("a", 80) + "\r\na\r\n..\r\n"
						  "U\r\nshort\r\n" +
			     rep("漢", 40) + "\r\n漢\r\n..\r\n");
	EXPECT_EQ(r.err, console("A.TXT", "", forced("A.TXT", 2), 2, 1) +
			     console("B.TXT", "", forced("B.TXT", 3), 3, 1));
}

struct fatal_case {
	std::string text;
	int line;
	const char *msg;
	std::string out; /* written before the stop */
};

TEST(pipeline, fatal_stops)
{
	const fatal_case cases[] = {
		/* 1022 bytes are the most a line may hold */
		{ "T\r\n" + rep("a", 1023) + "\r\nmore\r\n", 2, M_LONGLINE, "T\r\n" },
		/* "ok" is still held by the joiner when the run stops */
		{ "T\r\nok\r\n" + rep("漢", 2000) + "\r\n", 3, M_LONGLINE, "T\r\n" },
		{ rep("a", 1023), 1, M_LONGLINE, "" },
		/* tabs that would take the line past the buffer */
		{ "T\r\n" + rep("a", 1000) + "\t\t\t\t\r\n", 2, M_LONGLINE, "T\r\n" },
	};
	for (const fatal_case &c : cases) {
		std::string d = make_tmpdir();
		write_file(d + "/ART.TXT", c.text);
		run_result r = run_moxel({ "/L0", "ART.TXT" }, d);
		EXPECT_EQ(r.status, 2);
		EXPECT_EQ(r.err,
		    console("ART.TXT", "",
			fatal("ART.TXT", c.line, c.msg) + crlf(H_FOLD), -1, 0));
		EXPECT_EQ(r.out, c.out);
	}

	/* the largest line that fits */
	std::string d = make_tmpdir();
	write_file(d + "/ART.TXT", "T\r\n" + rep("a", 1022) + "\r\n");
	run_result r = run_moxel({ "/L0", "/M", "ART.TXT" }, d);
	EXPECT_EQ(r.status, 1);
	EXPECT_EQ(r.out, "T\r\n" + rep(rep("a", 80) + "\r\n", 12) + rep("a", 62) + "\r\n..\r\n");
}

TEST(pipeline, read_error_stops)
{
	/* reading this process's memory at offset 0 fails */
	run_result r = run_moxel({ "/L0", "/proc/self/mem" });
	EXPECT_EQ(r.status, 2);
	EXPECT_EQ(r.err, console("/proc/self/mem", "", fatal("/proc/self/mem", 0, M_READERR), -1, 0));
	EXPECT_EQ(r.out, "");
}

} // namespace
