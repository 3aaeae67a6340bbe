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

#include "console/console.h"
#include "tests/testutil.h"
#include "text/text.h"

namespace {

/* What the console shows for one article: heading, warnings, box. */
std::string console(const std::string &in, const std::string &out,
    const std::string &warnings, int lines, int errors)
{
	static const char *faces[] = { "(^_^)\\", "(^_-;", "(~_~;", "(;_;)",
	    "(>_<)", "(*_*)" };
	std::string s = "\033[37;7m=== 処理中 \033[0m\033[37;7m" + in + "\033[0m";
	if (!out.empty())
		s += "\033[37;7m → \033[0m\033[37;7m" + out + "\033[0m";
	s += "\033[37;7m ===\r\n\033[0m" + warnings;
	if (lines < 0)
		return s;
	return s + "----------------------------------\r\n"
	    "  Total Lines    : Title + " + std::to_string(lines) + "\r\n"
	    "  Total Error(s) : " + std::to_string(errors) + "\r\n"
	    "  Status         : " + faces[errors < 5 ? errors : 5] + "\r\n"
	    "----------------------------------\r\n";
}

std::string forced(const std::string &name, int line)
{
	return "\033[36;7m" + name + "(" + std::to_string(line) + ") : error : " +
	    flag_texts[0] + "\033[0m\r\n";
}

std::string fatal(const std::string &name, int line, const char *msg)
{
	return "\033[33;7m" + name + "(" + std::to_string(line) +
	    ") : fatal error : " + msg + "\033[0m\r\n";
}

std::string rep(const std::string &s, int n)
{
	std::string r;
	while (n-- > 0)
		r += s;
	return r;
}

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
	    "U\r\nshort\r\n" + rep("漢", 40) + "\r\n漢\r\n..\r\n");
	EXPECT_EQ(r.err, console("A.TXT", "", forced("A.TXT", 2), 2, 1) +
	    console("B.TXT", "", forced("B.TXT", 3), 3, 1));
}

struct fatal_case {
	std::string text;
	int line;
	const char *msg;
	std::string out;	/* written before the stop */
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
		EXPECT_EQ(r.err, console("ART.TXT", "", fatal("ART.TXT", c.line, c.msg), -1, 0));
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
