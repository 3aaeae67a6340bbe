/*
 * convert_test.cpp - the line conversions: every code range of /CK, /CJ,
 * /CH and /CA with its boundaries, tab expansion with the one-column NEC
 * half-width codes and /SW32, the refusal of an overlong expansion, the
 * trimming of trailing blanks and the three space conversions.
 */
#include <gtest/gtest.h>

#include <string.h>

#include <string>

#include "console/console.h"
#include "settings/settings.h"
#include "text/text.h"
#include "tests/text/text_test.h"

namespace {

/* Every test starts from a zeroed settings record and leaves none behind. */
class convert : public testing::Test {
protected:
	option_rec keep;
	void SetUp() override
	{
		keep = option_set;
		memset(&option_set, 0, sizeof option_set);
	}
	void TearDown() override { option_set = keep; }
};

/* Run one conversion on a copy of in in a line buffer. */
std::string run_on(void (*fn)(char *), const std::string &in)
{
	char buf[LINESZ];
	EXPECT_LT(in.size(), sizeof buf);
	memcpy(buf, in.c_str(), in.size() + 1);
	fn(buf);
	return buf;
}

std::string code(unsigned c)
{
	return std::string(1, (char)(c >> 8)) + (char)(c & 0xff);
}

struct code_case {
	u8 ck, cj, ch, ca;
	std::string in, out;
};

void set_codes(const code_case &c)
{
	option_set.nec_rule = c.ck;
	option_set.jis_rule = c.cj;
	option_set.nec_half_rule = c.ch;
	option_set.nec_half_char = c.ca;
}

TEST_F(convert, code_ranges_and_boundaries)
{
	static const code_case cases[] = {
		/* all off: nothing changes */
		{ 0, 0, 0, 0, "\x86\xa2\x86\xae\x84\x9f\x86\x43\x85\x60", "\x86\xa2\x86\xae\x84\x9f\x86\x43\x85\x60" },
		/* /CK1: horizontal, vertical, other; ends of the range */
		{ 1, 0, 0, 0, "\x86\xa1", "\x86\xa1" },
		{ 1, 0, 0, 0, "\x86\xa2\x86\xa3\x86\xa4\x86\xa5", "\x81\x5c\x81\x5c\x81\x62\x81\x62" },
		{ 1, 0, 0, 0, "\x86\xae\x86\xe4\x86\xed", "\x81\x7b\x81\x7b\x81\x7b" },
		{ 1, 0, 0, 0, "\x86\xee", "\x86\xee" },
		/* /CK2: to the JIS ruled lines */
		{ 2, 0, 0, 0, "\x86\xa2\x86\xa3\x86\xa4\x86\xa5", "\x84\x9f\x84\xaa\x84\xa0\x84\xab" },
		{ 2, 0, 0, 0, "\x86\xbf\x86\xe1\x86\xe4\x86\xed", "\x84\xba\x84\xb9\x84\xbe\x84\xb4" },
		/* /CK3: ┌──┐ is 8 bytes, gives 6; │ gives "|" */
		{ 3, 0, 0, 0, "\x86\xae\x86\xa2\x86\xa2\x86\xb2", "+----+" },
		{ 3, 0, 0, 0, "\x86\xa4x\x86\xa5", "|x|" },
		/* /CK other values leave the range */
		{ 4, 0, 0, 0, "\x86\xa2", "\x86\xa2" },
		{ 255, 0, 0, 0, "\x86\xa2", "\x86\xa2" },
		/* /CK does not touch JIS ruled lines */
		{ 1, 0, 0, 0, "\x84\x9f", "\x84\x9f" },
		/* /CJ1 */
		{ 0, 1, 0, 0, "\x84\x9e", "\x84\x9e" },
		{ 0, 1, 0, 0, "\x84\x9f\x84\xaa\x84\xa0\x84\xab", "\x81\x5c\x81\x5c\x81\x62\x81\x62" },
		{ 0, 1, 0, 0, "\x84\xa1\x84\xbe", "\x81\x7b\x81\x7b" },
		{ 0, 1, 0, 0, "\x84\xbf", "\x84\xbf" },
		/* /CJ2: to the NEC ruled lines */
		{ 0, 2, 0, 0, "\x84\x9f\x84\xa0\x84\xb4\x84\xbe", "\x86\xa2\x86\xa4\x86\xed\x86\xe4" },
		/* /CJ3 */
		{ 0, 3, 0, 0, "\x84\xa0\x84\x9f\x84\xa9", "|--+" },
		{ 0, 4, 0, 0, "\x84\xa0", "\x84\xa0" },
		{ 0, 1, 0, 0, "\x86\xa2", "\x86\xa2" },
		/* /CH1 */
		{ 0, 0, 1, 0, "\x86\x42\x86\x43\x86\x44\x86\x45\x86\x46", "\x86\x42--||" },
		{ 0, 0, 1, 0, "\x86\x47\x86\x49\x86\x4b\x86\x4d\x86\x4f", "-|-|+" },
		{ 0, 0, 1, 0, "\x86\x7e\x86\x7f\x86\x80\x86\x8f\x86\x90", "+ ++\x86\x90" },
		/* /CA1, and any other non-zero value */
		{ 0, 0, 0, 1, "\x85\x3f\x85\x40\x85\x60\x85\x7e", "\x85\x3f!A_" },
		{ 0, 0, 0, 1, "\x85\x7f\x85\x80\x85\x9e\x85\x9f", " `~\xa1" },
		{ 0, 0, 0, 1, "\x85\xb1\x85\xdd\x85\xde", "\xb3\xdf\x85\xde" },
		{ 0, 0, 0, 7, "\x85\x60", "A" },
		/* each option only its own range */
		{ 0, 0, 1, 0, "\x85\x60\x86\xa2", "\x85\x60\x86\xa2" },
		{ 0, 0, 0, 1, "\x86\x43", "\x86\x43" },
		/* text around, pairing by lead byte, a lead before "\n" or the end */
		{ 3, 3, 1, 1, "漢字\x86\xa2"
			      "abc\x85\x60",
		    "漢字--abcA" },
		{ 1, 0, 0, 0, "\x88\x86\xa2", "\x88\x86\xa2" },
		{ 1, 0, 1, 1, "ab\x86\n", "ab\x86\n" },
		{ 1, 0, 1, 1, "ab\x86", "ab\x86" },
		{ 1, 0, 1, 1, "", "" },
	};
	for (const code_case &c : cases) {
		set_codes(c);
		EXPECT_EQ(run_on(convert_codes, c.in), c.out)
		    << "ck " << +c.ck << " cj " << +c.cj << " ch " << +c.ch
		    << " ca " << +c.ca << " in " << testing::PrintToString(c.in);
	}
}

/* The NEC ruled lines with the JIS ruled line each stands for. */
struct nec_range {
	unsigned lo, hi, jis;
};

const nec_range nec_ranges[] = {
	{ 0x86A2, 0x86A2, 0x849F },
	{ 0x86A6, 0x86A6, 0x849F },
	{ 0x86AA, 0x86AA, 0x849F },
	{ 0x86A3, 0x86A3, 0x84AA },
	{ 0x86A7, 0x86A7, 0x84AA },
	{ 0x86AB, 0x86AB, 0x84AA },
	{ 0x86A4, 0x86A4, 0x84A0 },
	{ 0x86A8, 0x86A8, 0x84A0 },
	{ 0x86AC, 0x86AC, 0x84A0 },
	{ 0x86A5, 0x86A5, 0x84AB },
	{ 0x86A9, 0x86A9, 0x84AB },
	{ 0x86AD, 0x86AD, 0x84AB },
	{ 0x86AE, 0x86B0, 0x84A1 },
	{ 0x86B1, 0x86B1, 0x84AC },
	{ 0x86B2, 0x86B4, 0x84A2 },
	{ 0x86B5, 0x86B5, 0x84AD },
	{ 0x86B6, 0x86B8, 0x84A4 },
	{ 0x86B9, 0x86B9, 0x84AF },
	{ 0x86BA, 0x86BC, 0x84A3 },
	{ 0x86BD, 0x86BD, 0x84AE },
	{ 0x86BE, 0x86BE, 0x84A5 },
	{ 0x86C0, 0x86C1, 0x84A5 },
	{ 0x86C3, 0x86C4, 0x84A5 },
	{ 0x86BF, 0x86BF, 0x84BA },
	{ 0x86C2, 0x86C2, 0x84B5 },
	{ 0x86C5, 0x86C5, 0x84B0 },
	{ 0x86C6, 0x86C6, 0x84A7 },
	{ 0x86C8, 0x86C9, 0x84A7 },
	{ 0x86CB, 0x86CC, 0x84A7 },
	{ 0x86C7, 0x86C7, 0x84BC },
	{ 0x86CA, 0x86CA, 0x84B7 },
	{ 0x86CD, 0x86CD, 0x84B2 },
	{ 0x86CE, 0x86D0, 0x84A6 },
	{ 0x86D3, 0x86D4, 0x84A6 },
	{ 0x86D1, 0x86D1, 0x84B6 },
	{ 0x86D2, 0x86D2, 0x84BB },
	{ 0x86D5, 0x86D5, 0x84B1 },
	{ 0x86D6, 0x86D8, 0x84A8 },
	{ 0x86DB, 0x86DC, 0x84A8 },
	{ 0x86D9, 0x86D9, 0x84B8 },
	{ 0x86DA, 0x86DA, 0x84BD },
	{ 0x86DD, 0x86DD, 0x84B3 },
	{ 0x86DE, 0x86E0, 0x84A9 },
	{ 0x86E2, 0x86E3, 0x84A9 },
	{ 0x86E5, 0x86EC, 0x84A9 },
	{ 0x86E1, 0x86E1, 0x84B9 },
	{ 0x86E4, 0x86E4, 0x84BE },
	{ 0x86ED, 0x86ED, 0x84B4 },
};

/* The three shapes of a JIS ruled line for the values 1 and 3. */
std::string shape(unsigned jis, int rule)
{
	bool h = jis == 0x849F || jis == 0x84AA, v = jis == 0x84A0 || jis == 0x84AB;
	if (rule == 1)
		return code(h ? 0x815C : v ? 0x8162
					   : 0x817B);
	return h ? "--" : v ? "|"
			    : "+";
}

TEST_F(convert, every_nec_ruled_line)
{
	int seen = 0;
	for (const nec_range &r : nec_ranges)
		for (unsigned c = r.lo; c <= r.hi; c++, seen++) {
			for (int rule = 1; rule <= 3; rule++) {
				option_set.nec_rule = (u8)rule;
				std::string want = rule == 2 ? code(r.jis) : shape(r.jis, rule);
				EXPECT_EQ(run_on(convert_codes, "a" + code(c) + "\n"), "a" + want + "\n")
				    << std::hex << c << " rule " << rule;
			}
		}
	EXPECT_EQ(seen, 0x86ED - 0x86A2 + 1);
}

TEST_F(convert, every_jis_ruled_line)
{
	for (unsigned c = 0x849F; c <= 0x84BE; c++) {
		option_set.jis_rule = 1;
		EXPECT_EQ(run_on(convert_codes, code(c)), shape(c, 1)) << std::hex << c;
		option_set.jis_rule = 3;
		EXPECT_EQ(run_on(convert_codes, code(c)), shape(c, 3)) << std::hex << c;
		/* /CJ2 then /CK2 comes back to the same JIS ruled line */
		option_set.jis_rule = 2;
		std::string nec = run_on(convert_codes, code(c));
		ASSERT_EQ(nec.size(), 2u);
		EXPECT_EQ((u8)nec[0], 0x86);
		option_set.jis_rule = 0;
		option_set.nec_rule = 2;
		EXPECT_EQ(run_on(convert_codes, nec), code(c)) << std::hex << c;
		option_set.nec_rule = 0;
	}
}

/* /CJ2 gives one particular NEC code for each JIS ruled line. */
TEST_F(convert, jis_to_nec_targets)
{
	static const unsigned nec[32] = {
		0x86A2, 0x86A4, 0x86AE, 0x86B2, 0x86BA, 0x86B6, 0x86BE, 0x86CE, /* 0x849F-0x84A6 */
		0x86C6, 0x86D6, 0x86DE, 0x86A3, 0x86A5, 0x86B1, 0x86B5, 0x86BD, /* 0x84A7-0x84AE */
		0x86B9, 0x86C5, 0x86D5, 0x86CD, 0x86DD, 0x86ED, 0x86C2, 0x86D1, /* 0x84AF-0x84B6 */
		0x86CA, 0x86D9, 0x86E1, 0x86BF, 0x86D2, 0x86C7, 0x86DA, 0x86E4, /* 0x84B7-0x84BE */
	};
	std::string in, out;
	for (unsigned c = 0x849F; c <= 0x84BE; c++) {
		in += code(c);
		out += code(nec[c - 0x849F]);
	}
	option_set.jis_rule = 2;
	EXPECT_EQ(run_on(convert_codes, in + "\n"), out + "\n");
}

TEST_F(convert, every_half_width_code)
{
	option_set.nec_half_rule = 1;
	for (unsigned c = 0x8643; c <= 0x868F; c++) {
		unsigned lo = c & 0xff;
		char want = lo == 0x7F ? ' ' : lo >= 0x4F	   ? '+'
					   : ((lo - 0x43) / 2) % 2 ? '|'
								   : '-';
		EXPECT_EQ(run_on(convert_codes, code(c)), std::string(1, want)) << std::hex << c;
	}
	option_set.nec_half_rule = 0;
	option_set.nec_half_char = 1;
	for (unsigned c = 0x8540; c <= 0x85DD; c++) {
		unsigned lo = c & 0xff;
		unsigned want = lo < 0x7F ? lo - 0x40 + 0x21 : lo == 0x7F ? 0x20
							   : lo <= 0x9E	  ? lo - 0x80 + 0x60
									  : lo - 0x9F + 0xA1;
		EXPECT_EQ(run_on(convert_codes, code(c)), std::string(1, (char)want)) << std::hex << c;
	}
}

struct tab_case {
	u8 tab, sw;
	std::string in, out;
};

TEST_F(convert, tab_expansion)
{
	static const tab_case cases[] = {
		{ 0, 0, "a\tb\n", "a\tb\n" },
		{ 8, 0, "ab\tc\n", "ab      c\n" },
		{ 8, 0, "12345678\tx", "12345678        x" },
		{ 8, 0, "\tx", "        x" },
		{ 8, 0, "1234567\t\tx", "1234567         x" },
		{ 4, 0, "a\tbc\td", "a   bc  d" },
		{ 3, 0, "abcd\t", "abcd  " },
		{ 8, 0, "no tabs\n", "no tabs\n" },
		{ 8, 0, "ab\t\n", "ab      \n" },
		/* a double-byte character takes two columns, half-width kana one */
		{ 8, 0, "漢\tx", "漢      x" },
		{ 8, 0, "\xb1\xb2\t", "\xb1\xb2      " },
		/* NEC half-width codes take one column, two with /SW32 */
		{ 8, 0, "\x85\x60\tx", "\x85\x60       x" },
		{ 8, SW_HALF2, "\x85\x60\tx", "\x85\x60      x" },
		{ 8, 0, "\x85\x3f\t", "\x85\x3f      " },
		{ 8, 0, "\x85\x40\t", "\x85\x40       " },
		{ 8, 0, "\x86\x9e\t", "\x86\x9e       " },
		{ 8, 0, "\x86\x9f\t", "\x86\x9f      " },
		{ 8, SW_HALF2 | SW_NOHARM, "\x86\x43\x86\x43\t", "\x86\x43\x86\x43    " },
		/* a tab right after a lead byte is that character's second byte */
		{ 8, 0, "a\x88\tb", "a\x88\tb" },
		/* a lone lead byte at the end is one byte of one column */
		{ 8, 0, "\t\x88", "        \x88" },
	};
	for (const tab_case &c : cases) {
		option_set.tab_size = c.tab;
		option_set.sw_bits = c.sw;
		EXPECT_EQ(run_on(expand_tabs, c.in), c.out)
		    << "/T" << +c.tab << " in " << testing::PrintToString(c.in);
	}
}

TEST_F(convert, tab_expansion_fills_the_line_buffer_exactly)
{
	option_set.tab_size = 8;
	std::string in = std::string(1008, 'a') + "\t" + std::string(7, 'b');
	std::string out = run_on(expand_tabs, in);
	EXPECT_EQ(out, std::string(1008, 'a') + std::string(8, ' ') + std::string(7, 'b'));
	EXPECT_EQ(out.size(), 1023u);
}

TEST_F(convert, tab_expansion_past_the_line_buffer_is_fatal)
{
	option_set.tab_size = 8;
	std::string in = std::string(1008, 'a') + "\t" + std::string(8, 'b');
	EXPECT_EXIT(run_on(expand_tabs, in), testing::ExitedWithCode(2), msg_re(M_LONGLINE));
	option_set.tab_size = 255;
	EXPECT_EXIT(run_on(expand_tabs, "\t\t\t\t\t\n"), testing::ExitedWithCode(2), msg_re(M_LONGLINE));
}

struct text_case {
	std::string in, out;
};

void check_all(void (*fn)(char *), const char *name, const std::vector<text_case> &cases)
{
	for (const text_case &c : cases)
		EXPECT_EQ(run_on(fn, c.in), c.out) << name << " " << testing::PrintToString(c.in);
}

TEST_F(convert, trailing_blanks)
{
	const std::vector<text_case> cases = {
		{ "", "" },
		{ "   ", "" },
		{ "\x81\x40 \x81\x40\t\n", "" },
		{ "abc \t\r\f\v\n", "abc" },
		{ "abc\x81\x40\x81\x40", "abc" },
		{ "漢字\x81\x40  ", "漢字" },
		{ "  \x81\x40 abc", "  \x81\x40 abc" },
		/* 0x81 0x81 is a character, the 0x40 after it a letter "@" */
		{ "\x81\x81\x40 ", "\x81\x81\x40" },
		/* a lead byte takes the newline as its second byte */
		{ "a\x82\n", "a\x82\n" },
		/* a lone lead byte at the end goes alone */
		{ "a \x82", "a " },
		{ "\x82", "" },
		{ "a\x01", "a\x01" },
	};
	check_all(trim_right, "trim_right", cases);
}

TEST_F(convert, pairs_of_spaces)
{
	const std::vector<text_case> to_wide = {
		{ "", "" },
		{ "a  b", "a\x81\x40"
			  "b" },
		{ "   ", "\x81\x40 " },
		{ "    ", "\x81\x40\x81\x40" },
		{ " a b ", " a b " },
		{ "漢  字", "漢\x81\x40字" },
	};
	check_all(spaces_to_wide, "spaces_to_wide", to_wide);
	const std::vector<text_case> to_spaces = {
		{ "", "" },
		{ "\x81\x40"
		  "a",
		    "  a" },
		{ "漢\x81\x40字\x81\x40", "漢  字  " },
		/* ａ (0x82 0x81) then "@": no full-width space there */
		{ "\x82\x81\x40", "\x82\x81\x40" },
		{ "a\x81", "a\x81" },
	};
	check_all(wide_to_spaces, "wide_to_spaces", to_spaces);
	const std::vector<text_case> lead_wide = {
		{ "", "" },
		{ "    漢", "\x81\x40\x81\x40漢" },
		{ "   漢", "\x81\x40 漢" },
		{ " 漢", " 漢" },
		{ "漢   a", "漢\x81\x40 a" },
		{ "漢  ", "漢\x81\x40" },
		{ "漢 a  b", "漢 a  b" },
		{ "abc  def", "abc  def" },
		{ "   a", "   a" },
		{ "     ", "     " },
		{ "a  漢    字", "a  漢\x81\x40\x81\x40字" },
		{ "漢  \x82", "漢\x81\x40\x82" },
	};
	check_all(lead_spaces_to_wide, "lead_spaces_to_wide", lead_wide);
}

} // namespace
