/*
 * inbuf_test.cpp - the input line buffer: display lines cut at the
 * host-column limit without splitting a double-byte character, the
 * refill's normalisation and its ".." test, NUL bytes and lone lead
 * bytes, the end of the stream, pushing text back, and the fatal stops
 * for overlong lines, read errors and stepping back too far.
 */
#include <gtest/gtest.h>

#include <stdio.h>
#include <string.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "console/console.h"
#include "driver/driver.h"
#include "settings/settings.h"
#include "text/text.h"
#include "tests/text/text_test.h"

namespace {

typedef std::vector<std::pair<std::string, int>> pieces;

/* Settings of a plain run, the body being read; restored afterwards. */
class inbuf_t : public testing::Test {
protected:
	option_rec keep;
	FILE *fp = 0;
	hfile *f = 0;
	std::string data;
	void SetUp() override
	{
		keep = option_set;
		memset(&option_set, 0, sizeof option_set);
		option_set.tab_size = 8;
		cur_section = 3;
		cur_line_no = 0;
		article_end = 0;
		ib_reset();
	}
	void TearDown() override
	{
		close();
		option_set = keep;
	}
	void close()
	{
		if (f) {
			hclose(f);
			fclose(fp);
		}
		f = 0;
		fp = 0;
	}
	/* A text stream over the bytes of s. */
	hfile *open(const std::string &s)
	{
		close();
		cur_line_no = 0;
		data = s;
		fp = s.empty() ? tmpfile() : fmemopen(&data[0], data.size(), "r");
		f = hwrap(fp, 1);
		return f;
	}
	/* Every display line of width n with its result, up to the end. */
	pieces all(int n = 80)
	{
		pieces out;
		char buf[LINESZ];
		for (int i = 0; i < 200; i++) {
			memset(buf, 'Z', sizeof buf);
			int r = ibgets(f, buf, n);
			if (r == IB_END) {
				EXPECT_EQ(buf[0], 0);
				return out;
			}
			out.push_back({ buf, r });
		}
		ADD_FAILURE() << "no end";
		return out;
	}
};

std::string rep(const std::string &s, int n)
{
	std::string r;
	while (n-- > 0)
		r += s;
	return r;
}

const std::string K = "漢"; /* one double-byte character */

struct width_case {
	std::string in;
	pieces out;
};

TEST_F(inbuf_t, cuts_at_eighty_host_columns)
{
	const width_case cases[] = {
		{ rep("a", 80) + "\n", { { rep("a", 80), 0 } } },
		{ rep("a", 81) + "\n", { { rep("a", 80), 1 }, { "a", 0 } } },
		{ rep("a", 79) + K + "\n", { { rep("a", 79), 1 }, { K, 0 } } },
		{ rep("a", 77) + K + "\n", { { rep("a", 77), 1 }, { K, 0 } } },
		{ rep("a", 76) + K + "\n", { { rep("a", 76) + K, 0 } } },
		{ rep("a", 76) + K + "b\n", { { rep("a", 76) + K, 1 }, { "b", 0 } } },
		{ rep(K, 40) + "\n", { { rep(K, 40), 0 } } },
		{ rep(K, 41) + "\n", { { rep(K, 40), 1 }, { K, 0 } } },
		{ rep(K, 38) + "ab\n", { { rep(K, 38) + "ab", 0 } } },
		{ rep(K, 38) + "abc\n", { { rep(K, 38) + "ab", 1 }, { "c", 0 } } },
		{ rep(K, 39) + "a\n", { { rep(K, 39), 1 }, { "a", 0 } } },
		{ "a" + rep(K, 39) + "\n", { { "a" + rep(K, 38), 1 }, { K, 0 } } },
		{ rep("a", 200) + "\n", { { rep("a", 80), 1 }, { rep("a", 80), 1 }, { rep("a", 40), 0 } } },
		/* half-width katakana are single-byte characters */
		{ rep("\xb1", 81) + "\n", { { rep("\xb1", 80), 1 }, { "\xb1", 0 } } },
	};
	for (const width_case &c : cases) {
		open(c.in);
		ib_reset();
		EXPECT_EQ(all(), c.out) << testing::PrintToString(c.in);
	}
}

TEST_F(inbuf_t, other_widths)
{
	open(rep("a", 70) + "\n" + K + K + K + "\n");
	EXPECT_EQ(all(60), (pieces{ { rep("a", 60), 1 }, { rep("a", 10), 0 }, { K + K + K, 0 } }));
	open(rep("a", 1022) + "\n");
	ib_reset();
	EXPECT_EQ(all(1023), (pieces{ { rep("a", 1022), 0 } }));
	/* no width at all reads nothing */
	char buf[LINESZ];
	open(K + "\n");
	ib_reset();
	EXPECT_EQ(ibgets(f, buf, 0), 0);
	EXPECT_STREQ(buf, "");
	EXPECT_EQ(all(), (pieces{ { K, 0 } }));
}

struct line_case {
	std::string in;
	pieces out;
	int end;   /* article_end afterwards */
	int lines; /* cur_line_no afterwards */
};

TEST_F(inbuf_t, refill)
{
	const line_case cases[] = {
		/* the ".." line ends the article, trailing blanks and all */
		{ "abc\n..\nnext\n", { { "abc", 0 } }, 1, 2 },
		{ "..\n", {}, 1, 1 },
		{ "abc\n.. \t \n", { { "abc", 0 } }, 1, 2 },
		{ "abc\n..", { { "abc", 0 } }, 1, 2 },
		{ "..\x81\x40\x81\x40\n", {}, 1, 1 },
		{ " ..\n", { { " ..", 0 } }, 0, 1 },
		{ "...\n", { { "...", 0 } }, 0, 1 },
		{ "\x81\x44\x81\x44\n", { { "\x81\x44\x81\x44", 0 } }, 0, 1 },
		/* the end of the stream, with and without a last newline */
		{ "", {}, 0, 0 },
		{ "abc\nlast", { { "abc", 0 }, { "last", 0 } }, 0, 2 },
		{ "\n\n", { { "", 0 }, { "", 0 } }, 0, 2 },
		/* a NUL ends the line's text; one in front leaves an empty line */
		{ std::string("ab\0cd\nxy\n", 9), { { "ab", 0 }, { "xy", 0 } }, 0, 2 },
		{ std::string("\0abc\nxy\n", 8), { { "", 0 }, { "xy", 0 } }, 0, 2 },
		/* a lone lead byte keeps its newline as second byte */
		{ "abc\x82\nxy\n", { { "abc\x82", 0 }, { "", 0 }, { "xy", 0 } }, 0, 2 },
		/* CR bytes never arrive, 0x1A ends the file */
		{ "ab\r\ncd\r\n\x1a"
		  "ef\n",
		    { { "ab", 0 }, { "cd", 0 } }, 0, 2 },
		/* tabs expanded, trailing blanks and full-width spaces trimmed */
		{ "a\tb  \t\x81\x40\n", { { "a       b", 0 } }, 0, 1 },
		/* short lines: full-width spaces only beside double-byte text */
		{ "a\x81\x40"
		  "b\n",
		    { { "a  b", 0 } }, 0, 1 },
		{ "  漢  x\n", { { "\x81\x40漢\x81\x40x", 0 } }, 0, 1 },
		/* longer lines keep theirs */
		{ "a\x81\x40" + rep("b", 80) + "\n", { { "a\x81\x40" + rep("b", 73), 1 }, { rep("b", 7), 0 } }, 0, 1 },
	};
	for (const line_case &c : cases) {
		open(c.in);
		ib_reset();
		cur_line_no = 0;
		article_end = 7;
		EXPECT_EQ(all(), c.out) << testing::PrintToString(c.in);
		EXPECT_EQ(article_end, c.end) << testing::PrintToString(c.in);
		EXPECT_EQ(cur_line_no, c.lines) << testing::PrintToString(c.in);
	}
}

TEST_F(inbuf_t, end_of_stream_stays)
{
	char buf[LINESZ];
	open("x\n");
	EXPECT_EQ(ibgets(f, buf, 80), 0);
	EXPECT_EQ(ibgets(f, buf, 80), IB_END);
	EXPECT_EQ(ibgetc(f), -1);
	EXPECT_EQ(ibgets(f, buf, 80), IB_END);
	EXPECT_EQ(cur_line_no, 1);
}

TEST_F(inbuf_t, after_dotdot_the_next_article_follows)
{
	open("a\n..\nb\n");
	EXPECT_EQ(all(), (pieces{ { "a", 0 } }));
	EXPECT_EQ(article_end, 1);
	EXPECT_EQ(all(), (pieces{ { "b", 0 } }));
	EXPECT_EQ(article_end, 0);
}

TEST_F(inbuf_t, tabs_are_expanded_before_codes_are_converted)
{
	option_set.nec_half_char = 1;
	open("\x85\x60\tx\n\x85\x60\x85\x60\n");
	EXPECT_EQ(all(), (pieces{ { "A       x", 0 }, { "AA", 0 } }));
	option_set.sw_bits = SW_HALF2;
	open("\x85\x60\tx\n");
	EXPECT_EQ(all(), (pieces{ { "A      x", 0 } }));
}

TEST_F(inbuf_t, push_goes_before_the_unread_rest)
{
	char buf[LINESZ];
	open("abcdef\nnext\n");
	EXPECT_EQ(ibgets(f, buf, 3), 1);
	EXPECT_STREQ(buf, "abc");
	ibpush("XY\x81\x40Z");
	ibpush("");
	EXPECT_EQ(all(), (pieces{ { "XY  Z", 0 }, { "def", 0 }, { "next", 0 } }));
	EXPECT_EQ(cur_line_no, 2);

	/* into an empty buffer, and wider than the line */
	open("rest\n");
	ib_reset();
	ibpush(rep("p", 90).c_str());
	EXPECT_EQ(all(), (pieces{ { rep("p", 80), 1 }, { rep("p", 10), 0 }, { "rest", 0 } }));
	EXPECT_EQ(cur_line_no, 1);

	/* only the pushed text gets its spaces normalised, not the rest */
	std::string longline = "abc" + rep("x", 80) + "\x81\x40"
						      "z  " +
			       K + "\n";
	open(longline);
	EXPECT_EQ(ibgets(f, buf, 3), 1);
	ibpush((K + "  " + K + "\x81\x40").c_str());
	EXPECT_EQ(std::string(inbuf), K + "\x81\x40" + K + "\x81\x40\n" + longline.substr(3));
	EXPECT_EQ(all(), (pieces{ { K + "\x81\x40" + K + "\x81\x40", 0 },
			     { rep("x", 80), 1 }, { "\x81\x40"
						    "z  " +
							  K,
						      0 } }));
}

TEST_F(inbuf_t, pushed_back_bytes_come_first)
{
	char buf[LINESZ];
	open("abc\n");
	EXPECT_EQ(ibgets(f, buf, 2), 1);
	ibungetc2('\n');
	ibungetc2('!');
	EXPECT_EQ(all(), (pieces{ { "!", 0 }, { "c", 0 } }));
	open("xy\n");
	ib_reset();
	EXPECT_EQ(ibgetc(f), 'x');
	ibungetc();
	EXPECT_EQ(ibgetc(f), 'x');
	EXPECT_EQ(ibgetc(f), 'y');
}

TEST_F(inbuf_t, bytes_are_unsigned)
{
	open("\xff\xb1\n");
	EXPECT_EQ(ibgetc(f), 0xff);
	EXPECT_EQ(ibgetc(f), 0xb1);
	EXPECT_EQ(ibgetc(f), '\n');
}

TEST_F(inbuf_t, line_limits)
{
	/* 1022 bytes and the newline fit, also as a last line without it */
	open(rep("a", 1022) + "\n" + rep("b", 1022));
	EXPECT_EQ(all(1023), (pieces{ { rep("a", 1022), 0 }, { rep("b", 1022), 0 } }));
	open(rep("a", 1023) + "\n");
	EXPECT_EXIT(all(), testing::ExitedWithCode(2), msg_re(M_LONGLINE));
	open("short\n" + rep("a", 5000) + "\n");
	EXPECT_EXIT(all(), testing::ExitedWithCode(2), msg_re(M_LONGLINE));
	open(rep("a", 1023));
	EXPECT_EXIT(all(), testing::ExitedWithCode(2), msg_re(M_LONGLINE));
	/* a NUL does not hide the length of the line */
	open("a" + std::string(1, '\0') + rep("a", 1100) + "\n");
	EXPECT_EXIT(all(), testing::ExitedWithCode(2), msg_re(M_LONGLINE));
	/* tab expansion past the buffer */
	open(rep("a", 1000) + "\t\t\t\t\n");
	EXPECT_EXIT(all(), testing::ExitedWithCode(2), msg_re(M_LONGLINE));
	/* a lone lead byte would need a second newline beyond the buffer */
	open(rep("a", 1021) + "\x82\n");
	EXPECT_EXIT(all(), testing::ExitedWithCode(2), msg_re(M_LONGLINE));
	open(rep("a", 1020) + "\x82\n");
	EXPECT_EQ(all(1024), (pieces{ { rep("a", 1020) + "\x82", 0 }, { "", 0 } }));
}

/* A stream that gives its text and then fails instead of ending. */
ssize_t failing_read(void *cookie, char *buf, size_t size)
{
	const char **text = (const char **)cookie;
	size_t n = strlen(*text);
	if (!n)
		return -1;
	if (n > size)
		n = size;
	memcpy(buf, *text, n);
	*text += n;
	return (ssize_t)n;
}

TEST_F(inbuf_t, read_error_is_fatal)
{
	static const char *text = "first\nsecond";
	cookie_io_functions_t io = { failing_read, 0, 0, 0 };
	FILE *bad = fopencookie(&text, "r", io);
	ASSERT_TRUE(bad);
	hfile *h = hwrap(bad, 1);
	char buf[LINESZ];
	EXPECT_EQ(ibgets(h, buf, 80), 0);
	EXPECT_STREQ(buf, "first");
	EXPECT_EXIT(ibgets(h, buf, 80), testing::ExitedWithCode(2), msg_re(M_READERR));

	static const char *none = "";
	FILE *dead = fopencookie(&none, "r", io);
	hfile *d = hwrap(dead, 1);
	ib_reset();
	EXPECT_EXIT(ibgets(d, buf, 80), testing::ExitedWithCode(2), msg_re(M_READERR));
	hclose(h);
	hclose(d);
	fclose(bad);
	fclose(dead);
}

TEST_F(inbuf_t, stepping_back_too_far_is_fatal)
{
	char big[LINESZ];
	ib_reset();
	EXPECT_EXIT(ibungetc(), testing::ExitedWithCode(2), msg_re(M_UNGETC));
	EXPECT_EXIT(ibungetc2('x'), testing::ExitedWithCode(2), msg_re(M_UNGETC2));
	open(rep("r", 500) + "\n");
	EXPECT_EQ(ibgetc(f), 'r');
	memset(big, 'p', 523);
	big[523] = 0; /* 523 + 1 + 500 = 1024 bytes */
	EXPECT_EXIT(ibpush(big), testing::ExitedWithCode(2), msg_re(M_INBUFOVF));
	big[522] = 0;
	ibpush(big);
	EXPECT_EQ(strlen(inbuf), 1023u);
}

} // namespace

/*
 * What a counting pass leaves out of a line it only counts changes no
 * count: on every line of up to seven bytes over blanks, single- and
 * double-byte text, the bytes of a full-width space and a lead byte
 * before a blank, and on longer random ones, the columns of a line
 * (a column a byte, one for a lone lead byte, two a change of kind)
 * are within the bound that lets a line of that length pass without
 * being measured, and the respacing adds two at most to them.
 */
TEST(inbuf, counting_bounds)
{
	static const char alphabet[] = { 'a', ' ', '\x82', '\x81', '\x40', '\x88' };
	auto cols = [](const std::string &s) {
		int lone;
		unsigned runs = kind_runs(s.data(), s.size(), &lone);
		return s.size() + (size_t)lone + 2 * (runs ? runs - 1 : 0);
	};
	std::vector<std::string> lines;
	std::function<void(std::string)> grow = [&](std::string s) {
		lines.push_back(s);
		if (s.size() < 7)
			for (char c : alphabet)
				grow(s + c);
	};
	grow("");
	unsigned seed = 21;
	for (int i = 0; i < 20000; i++) {
		std::string s;
		for (size_t n = 8 + (seed = seed * 1103515245u + 12345u) % 70; n--;)
			s += alphabet[((seed = seed * 1103515245u + 12345u) >> 16) % 6];
		lines.push_back(s);
	}
	for (int fast = 0; fast <= 1; fast++) {
		fast_paths = fast;
		for (const std::string &l : lines) {
			size_t len = l.size();
			ASSERT_LE(cols(l), len + 1 + 4 * ((len + 1) / 3)) << testing::PrintToString(l);
			std::string r = l;
			respace_bits(&r[0], r.size(), LR_ALL);
			ASSERT_EQ(r.size(), len);
			ASSERT_LE(cols(r), cols(l) + 2) << testing::PrintToString(l);
		}
	}
	fast_paths = 1;
}
