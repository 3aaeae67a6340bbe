/*
 * marks_test.cpp - the steps of the refill done by a short line's masks
 * give what the plain walks give: the tabs, the trim of trailing blanks,
 * the respacing and the shape, on lines of the bytes they decide on, up to
 * the longest line the masks cover.
 */
#include <gtest/gtest.h>

#include <string.h>

#include <string>

#include "run/run.h"
#include "text/text.h"

namespace {

/*
 * A line of up to n bytes of blanks, both bytes of the full-width space,
 * lead bytes that are also second bytes, white space, letters and a
 * kana, ending in a newline or not.
 */
std::string mixed_line(unsigned &seed, size_t n)
{
	static const char bytes[] = { ' ', ' ', ' ', '\x81', '\x40', '\t', 'a', '\x88', '\x9F',
		'\xE0', '\x0C', '!', '\xB1', '\x81', '\x40' };
	std::string s;
	seed = seed * 1103515245 + 12345;
	size_t len = (seed >> 16) % (n + 1);
	for (size_t i = 0; i < len; i++) {
		seed = seed * 1103515245 + 12345;
		s += bytes[(seed >> 16) % sizeof bytes];
	}
	if (!s.empty() && (seed >> 8) % 3)
		s.back() = '\n';
	return s;
}

/* The record's bits of a line: what the steps look at. */
unsigned bits_of(const std::string &s)
{
	char buf[LINESZ] = {};
	line_rec r;
	memcpy(buf, s.data(), s.size());
	line_scan_n(buf, s.size(), &r);
	return r.bits | (s.find('\x0C') != std::string::npos ? LR_CTRL : 0);
}

/* The masks of a line as the refill makes them, in a line buffer. */
line_marks marks_in(char *buf, const std::string &s)
{
	line_marks m;
	memset(buf, 0, LINESZ);
	memcpy(buf, s.data(), s.size());
	marks_of(buf, s.size(), bits_of(s), &m);
	return m;
}

TEST(marks, trim_as_the_plain_walk)
{
	unsigned seed = 3;
	for (int k = 0; k < 30000; k++) {
		std::string s = mixed_line(seed, MK_MAX);
		char a[LINESZ], b[LINESZ] = {};
		line_marks m = marks_in(a, s);
		size_t n = trim_marks(a, &m);
		memcpy(b, s.data(), s.size());
		fast_paths = 0;
		trim_right(b);
		fast_paths = 1;
		ASSERT_EQ(std::string(a, n), std::string(b)) << testing::PrintToString(s);
		ASSERT_EQ(m.n, n);
		/* the masks cut to the line left: as those made of it anew */
		line_marks f = marks_in(b, std::string(b));
		EXPECT_EQ(m.lead, f.lead) << testing::PrintToString(s);
		EXPECT_EQ(m.second, f.second) << testing::PrintToString(s);
		EXPECT_EQ(m.space, f.space) << testing::PrintToString(s);
		EXPECT_EQ(m.wide, f.wide) << testing::PrintToString(s);
	}
}

TEST(marks, respacing_and_shape_as_the_plain_walks)
{
	unsigned seed = 5;
	for (int k = 0; k < 30000; k++) {
		std::string s = mixed_line(seed, MK_MAX);
		unsigned bits = bits_of(s);
		char a[LINESZ], b[LINESZ] = {}, c[LINESZ] = {};
		line_marks m = marks_in(a, s);
		int lone = respace_marks(a, bits, &m);
		memcpy(b, s.data(), s.size());
		memcpy(c, s.data(), s.size());
		int fast = respace_bits(c, s.size(), bits);
		fast_paths = 0;
		respace(b, s.size());
		fast_paths = 1;
		std::string l = testing::PrintToString(s);
		ASSERT_EQ(std::string(a), std::string(b)) << l;
		EXPECT_EQ(lone, fast) << l;
		/* the masks follow the changes */
		line_marks f = marks_in(b, std::string(b));
		EXPECT_EQ(m.lead, f.lead) << l;
		EXPECT_EQ(m.second, f.second) << l;
		EXPECT_EQ(m.space, f.space) << l;
		EXPECT_EQ(m.wide, f.wide) << l;
		for (size_t n = 1; n <= s.size(); n++) {
			line_rec r = { n, LR_ALL, -1, -1, 0, 0 }, p = r;
			shape_marks(&m, n, &r);
			fast_paths = 0;
			line_shape(b, &p);
			fast_paths = 1;
			ASSERT_EQ(r.kind, p.kind) << l << " of " << n;
			ASSERT_EQ(r.width, p.width) << l << " of " << n;
			ASSERT_EQ(r.first, p.first) << l << " of " << n;
			ASSERT_EQ(r.last, p.last) << l << " of " << n;
			ASSERT_EQ(r.bits, p.bits) << l << " of " << n;
		}
	}
}

TEST(marks, tabs_as_the_plain_walk)
{
	static const unsigned sizes[] = { 8, 3, 79 };
	unsigned seed = 9, ts0 = option_set.tab_size;
	for (int k = 0; k < 30002; k++) {
		std::string s = mixed_line(seed, MK_MAX - 1);
		unsigned ts = sizes[k % 3];
		if (k >= 30000) { /* twelve tabs of 79 fit a line buffer; twenty would not */
			s = std::string(k == 30000 ? 12 : 20, '\t') + "a";
			ts = 79;
		}
		char a[LINESZ] = {}, b[LINESZ] = {};
		memcpy(a, s.data(), s.size());
		memcpy(b, s.data(), s.size());
		size_t n = tabs_marks(a, s.size(), ts);
		if (k == 30001) {
			/* left to the search, which knows a line too long */
			EXPECT_EQ(n, (size_t)-1);
			EXPECT_EQ(std::string(a), s);
			continue;
		}
		ASSERT_NE(n, (size_t)-1) << testing::PrintToString(s) << " by " << ts;
		option_set.tab_size = (u8)ts;
		fast_paths = 0;
		expand_tabs(b);
		fast_paths = 1;
		option_set.tab_size = (u8)ts0;
		ASSERT_EQ(std::string(a, n), std::string(b)) << testing::PrintToString(s) << " by " << ts;
		ASSERT_EQ(a[n], 0);
	}
}

} // namespace
