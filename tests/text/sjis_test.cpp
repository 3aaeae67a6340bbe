/*
 * sjis_test.cpp - the Shift-JIS byte classes and the routines built on
 * them: the class of every byte value, the kind of a byte, of the last
 * character and of a line, the host width with its change costs,
 * upper-casing of names and the class of the n-th byte.
 */
#include <gtest/gtest.h>

#include <string.h>

#include <functional>
#include <string>
#include <vector>

#include "text/text.h"
#include "text/vec.h"

namespace {

struct class_range {
	int lo, hi;
	u8 bits;
};

TEST(sjis, class_of_every_byte)
{
	static const class_range ranges[] = {
		{ 0x00, 0x3F, 0 },
		{ 0x40, 0x7E, CL_TRAIL },
		{ 0x7F, 0x7F, 0 },
		{ 0x80, 0x80, CL_TRAIL },
		{ 0x81, 0x9F, CL_LEAD | CL_TRAIL },
		{ 0xA0, 0xA0, CL_TRAIL },
		{ 0xA1, 0xA5, CL_KPUNCT | CL_TRAIL },
		{ 0xA6, 0xDF, CL_KANA | CL_TRAIL },
		{ 0xE0, 0xFC, CL_LEAD | CL_TRAIL },
		{ 0xFD, 0xFF, 0 },
	};
	int next = 0;
	for (const class_range &r : ranges) {
		ASSERT_EQ(r.lo, next);
		for (int c = r.lo; c <= r.hi; c++)
			EXPECT_EQ(sjis_class[c], r.bits) << std::hex << c;
		next = r.hi + 1;
	}
	EXPECT_EQ(next, 256);
	/* the lead bytes sixteen at a time: every byte value at every place */
	for (int c = 0; c < 256; c++)
		for (int at = 0; at < 16; at++) {
			u8 b[16];
			memset(b, 'a', sizeof b);
			b[at] = (u8)c;
			unsigned want = is_lead(c) ? 1u << at : 0;
			ASSERT_EQ(v16_lead(v16_load(b, 16, 0)), want) << std::hex << c << " at " << at;
		}
}

TEST(sjis, kind_of_a_byte)
{
	static const struct {
		int c;
		u16 kind;
	} cases[] = {
		{ 0x81, 1 },
		{ 0x9F, 1 },
		{ 0xE0, 1 },
		{ 0xFC, 1 },
		{ (char)0x88, 1 },
		{ 0x00, 2 },
		{ 'a', 2 },
		{ 0x80, 2 },
		{ 0xA0, 2 },
		{ 0xB1, 2 },
		{ 0xDF, 2 },
		{ 0xFD, 2 },
		{ 0xFF, 2 },
	};
	for (const auto &c : cases)
		EXPECT_EQ(char_kind(c.c), c.kind) << std::hex << c.c;
}

struct text_case {
	std::string s;
	int want;
};

TEST(sjis, kind_of_the_last_character)
{
	static const text_case cases[] = {
		{ "", 2 },
		{ "a", 2 },
		{ "漢", 1 },
		{ "a漢", 1 },
		{ "漢a", 2 },
		{ "\x81\x40", 1 },
		{ "a\x82", 1 },
		{ "漢\x82", 1 },
		/* 0x82 takes the "a" as its second byte */
		{ "\x82"
		  "a",
		    1 },
		{ "\x80", 2 },
		{ "\xa0", 2 },
		{ "\xfd", 2 },
		{ "漢\xb1", 2 },
	};
	for (const text_case &c : cases)
		EXPECT_EQ(last_char_kind(c.s.c_str()), c.want) << testing::PrintToString(c.s);
}

TEST(sjis, host_width)
{
	static const text_case cases[] = {
		{ "", 0 },
		{ "a", 1 },
		{ "abc", 3 },
		{ "漢字", 4 },
		{ "a漢", 5 },
		{ "漢a", 5 },
		{ "a漢a", 8 },
		{ "漢a漢", 9 },
		{ "漢 a", 6 },
		{ "\x81\x40\x81\x40", 4 },
		{ " \x81\x40", 5 },
		/* a lone lead byte at the end */
		{ "\x82", 1 },
		{ "a\x82", 4 },
		{ "漢\x82", 3 },
		/* single-byte characters: kana and the bytes without the lead bit */
		{ "\xb1\xb2\xb3", 3 },
		{ "\x80\xa0\xfd\xfe\xff", 5 },
		{ "a\xb1"
		  "b",
		    3 },
		/* the second byte of a character, whatever its value */
		{ "\x81\x0a"
		  "a",
		    5 },
	};
	for (const text_case &c : cases)
		EXPECT_EQ(disp_width(c.s.c_str()), c.want) << testing::PrintToString(c.s);

	std::string k40, a79(79, 'a');
	for (int i = 0; i < 40; i++)
		k40 += "漢";
	EXPECT_EQ(disp_width(k40.c_str()), 80);
	EXPECT_EQ(disp_width((a79 + "漢").c_str()), 83);
	EXPECT_EQ(disp_width((std::string(76, 'a') + "漢").c_str()), 80);
	EXPECT_EQ(disp_width((k40.substr(0, 76) + "ab").c_str()), 80);
	std::string big(1023, 'x');
	EXPECT_EQ(disp_width(big.c_str()), 1023);
}

TEST(sjis, kind_of_a_line)
{
	static const text_case cases[] = {
		{ "", 0 },
		{ "\x81\x40", 1 },
		{ "漢字", 1 },
		{ "漢\x82", 1 },
		{ "abc", 2 },
		{ " ", 2 },
		{ "a\x82", 2 },
		{ "\x82", 2 },
		{ "\x80\xa0\xfd", 2 },
		{ "\xb1\xb2", 2 },
		{ " \x81\x40", 3 },
		{ "abc\x81\x40"
		  "def",
		    3 },
		{ "漢a", 3 },
		{ "a漢", 3 },
		{ "漢\xb1", 3 },
	};
	for (const text_case &c : cases)
		EXPECT_EQ(line_kind(c.s.c_str()), c.want) << testing::PrintToString(c.s);
}

/*
 * The shape of a line in one walk (and from a known kind) against the
 * measures it stands for, on every line of up to five bytes over bytes
 * of each class, and on long ones whose runs cross the blocks.
 */
TEST(sjis, shape_of_a_line)
{
	static const char alphabet[] = { 'a', ' ', '\x82', '\x81', '\x40', '\xb1', '\xa0' };
	std::vector<std::string> lines;
	std::function<void(std::string)> grow = [&](std::string s) {
		lines.push_back(s);
		if (s.size() < 5)
			for (char c : alphabet)
				grow(s + c);
	};
	grow("");
	std::string k40, a33(33, 'a');
	for (int i = 0; i < 40; i++)
		k40 += "漢";
	lines.push_back(k40);
	lines.push_back(k40 + "\x82");
	lines.push_back(a33 + "\x82");
	lines.push_back(a33 + k40 + a33);
	lines.push_back(k40.substr(0, 34) + a33 + "\x81\x40");
	/* about sixteen and sixty-four bytes, runs of lead bytes across the blocks */
	for (size_t n : { 15, 16, 17, 31, 32, 62, 63, 64, 65 })
		for (const char *tail : { "", "\x82", "a\x82", "\x82\x82\x82" }) {
			std::string l = (k40 + "ab\x81\x81\x81 " + a33).substr(0, n);
			lines.push_back(l.substr(0, n - strlen(tail)) + tail);
			lines.push_back(("a" + k40).substr(0, n - strlen(tail)) + tail);
		}
	for (int fast = 0; fast <= 1; fast++) {
		fast_paths = fast;
		for (const std::string &l : lines) {
			const char *s = l.c_str();
			line_rec r = { l.size(), LR_ALL, -1, -1, 0, 0 };
			line_shape(s, &r);
			ASSERT_EQ(r.kind, line_kind(s)) << testing::PrintToString(l);
			ASSERT_EQ(r.width, disp_width(s)) << testing::PrintToString(l);
			ASSERT_EQ(r.first, char_kind(s[0])) << testing::PrintToString(l);
			ASSERT_EQ(r.last, last_char_kind(s)) << testing::PrintToString(l);
			int lone;
			kind_runs(s, l.size(), &lone);
			ASSERT_EQ(!!(r.bits & LR_LONE), lone) << testing::PrintToString(l);
			line_rec k = { l.size(), LR_ALL, r.kind, -1, 0, 0 };
			ASSERT_EQ(shape_of_kind(s, &k), r.kind != 3) << testing::PrintToString(l);
			if (r.kind != 3) {
				EXPECT_EQ(k.width, r.width) << testing::PrintToString(l);
				EXPECT_EQ(k.first, r.first) << testing::PrintToString(l);
				EXPECT_EQ(k.last, r.last) << testing::PrintToString(l);
			}
		}
	}
	fast_paths = 1;
}

TEST(sjis, upper_case_names)
{
	static const struct {
		std::string in, out;
	} cases[] = {
		{ "", "" },
		{ "abcxyz.txt", "ABCXYZ.TXT" },
		{ "@[`{", "@[`{" },
		/* full-width ａ and ｚ, and the codes around them */
		{ "\x82\x81\x82\x9a", "\x82\x60\x82\x79" },
		{ "\x82\x80\x82\x9b\x82\x60", "\x82\x80\x82\x9b\x82\x60" },
		{ "aｂ.txt", "AＢ.TXT" },
		/* kana, kanji and another row's 0x81 second byte unchanged */
		{ "\xb1\xb2z", "\xb1\xb2Z" },
		{ "漢字a", "漢字A" },
		{ "\x83\x81", "\x83\x81" },
		/* a second byte "a" is not a letter */
		{ "\x8a"
		  "ab",
		    "\x8a"
		    "aB" },
		/* a lone lead byte ends the walk */
		{ "a\x82", "A\x82" },
	};
	for (const auto &c : cases) {
		char buf[64];
		strcpy(buf, c.in.c_str());
		EXPECT_EQ(upcase_name(buf), buf);
		EXPECT_EQ(std::string(buf), c.out) << testing::PrintToString(c.in);
	}
}

TEST(sjis, class_of_the_nth_byte)
{
	static const struct {
		std::string s;
		int n, want;
	} cases[] = {
		/* 0x5C as second byte is no path separator */
		{ "\x95\x5c", 0, 1 },
		{ "\x95\x5c", 1, 2 },
		{ "a\\", 0, 0 },
		{ "a\\", 1, 0 },
		{ "\x95\x5c\\", 2, 0 },
		/* at or past the end, and before the start */
		{ "a\\", 2, -1 },
		{ "a\\", 5, -1 },
		{ "a", -1, -1 },
		{ "", 0, -1 },
		{ "\x81", 1, -1 },
		/* bytes that cannot follow a lead byte, and the byte after them */
		{ "\x81\x0a", 1, -1 },
		{ "\x81\x3f", 1, -1 },
		{ "\x81\x7f", 1, -1 },
		{ "\x81\xfd", 1, -1 },
		{ "\x81\x0a"
		  "b",
		    2, 0 },
		{ "\x81\x0a\x81", 2, 1 },
		/* the ends of the trail range */
		{ "\x81\x40", 1, 2 },
		{ "\x81\x7e", 1, 2 },
		{ "\x81\x80", 1, 2 },
		{ "\x81\xfc", 1, 2 },
		/* a lead byte as second byte, then a fresh lead byte */
		{ "\x81\x81\x81\x40", 1, 2 },
		{ "\x81\x81\x81\x40", 2, 1 },
		{ "\x81\x81\x81\x40", 3, 2 },
		{ "\xb1\x5c", 1, 0 },
	};
	for (const auto &c : cases)
		EXPECT_EQ(nth_byte_class(c.s.c_str(), c.n), c.want)
		    << testing::PrintToString(c.s) << " n " << c.n;
}

} // namespace
