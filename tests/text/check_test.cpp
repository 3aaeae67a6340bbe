/*
 * check_test.cpp - the line checks: control bytes turned into blanks,
 * gaiji and machine-dependent characters reported, every harmful line
 * start neutralised by its mark or by a replaced first character, the
 * trailing "!" of a mixed line guarded or moved to a line of its own,
 * and the space normalisation of mixed lines.
 */
#include <gtest/gtest.h>

#include <string.h>

#include <string>

#include "console/console.h"
#include "settings/settings.h"
#include "text/text.h"

static std::string rep(const std::string &s, int n)
{
	std::string r;

	while (n-- > 0)
		r += s;
	return r;
}

struct check_case {
	std::string in;
	std::string out;
	u16 flags;
};

/* Run fn on a copy of every case's input and compare line and flags. */
static void run_cases(u16 (*fn)(char *), const check_case *c, size_t n)
{
	for (size_t i = 0; i < n; i++) {
		char buf[LINESZ];
		snprintf(buf, sizeof buf, "%s", c[i].in.c_str());
		EXPECT_EQ(fn(buf), c[i].flags) << "case " << i;
		EXPECT_EQ(std::string(buf), c[i].out) << "case " << i;
	}
}

class check : public testing::Test {
protected:
	void SetUp() override
	{
		set_defaults();
		ib_reset();
	}
};

TEST_F(check, harmful_starts_get_a_mark)
{
	static const check_case cases[] = {
		{ "VANPCNEC02 abc", ">VANPCNEC02 abc", LF_HARMFUL },
		{ "VANPCNEC02", ">VANPCNEC02", LF_HARMFUL },
		{ "VANPCNEC02\tx", ">VANPCNEC02\tx", LF_HARMFUL },
		{ "VANPCNEC02x", "VANPCNEC02x", 0 },
		{ "VANPCNEC0", "VANPCNEC0", 0 },
		{ "\\CON", ">\\CON", LF_HARMFUL },
		{ "\\DIS 3", ">\\DIS 3", LF_HARMFUL },
		{ "\\CONX", "\\CONX", 0 },
		{ "\\dis", "\\dis", 0 },
		{ "CON", "CON", 0 },
		{ "★タイトル：春", "＞★タイトル：春", LF_HARMFUL },
		{ "★内容", "＞★内容", LF_HARMFUL },
		{ "★題名", "★題名", 0 },
		{ "番号またはコマンド？", "＞番号またはコマンド？", LF_HARMFUL },
		{ "番号または", "番号または", 0 },
		{ "#1", ">#1", LF_HARMFUL },
		{ "#9 abc", ">#9 abc", LF_HARMFUL },
		{ "#a", "#a", 0 },
		{ " #1", " #1", 0 },
		{ "", "", 0 },
	};
	run_cases(harmful_check, cases, sizeof cases / sizeof cases[0]);
}

TEST_F(check, harmful_starts_too_wide_for_the_mark)
{
	std::string star = "★タイトル";
	static const check_case cases[] = {
		{ "#1" + rep("x", 76), ">#1" + rep("x", 76), LF_HARMFUL },
		{ "#1" + rep("x", 77), "*1" + rep("x", 77), LF_HARMFUL },
		{ "#1" + rep("x", 78), "*1" + rep("x", 78), LF_HARMFUL },
		{ star + rep("あ", 34), "＞" + star + rep("あ", 34), LF_HARMFUL },
		{ star + rep("あ", 33) + "a", "☆タイトル" + rep("あ", 33) + "a", LF_HARMFUL },
		{ star + rep("あ", 35), "☆タイトル" + rep("あ", 35), LF_HARMFUL },
	};
	run_cases(harmful_check, cases, sizeof cases / sizeof cases[0]);
}

TEST_F(check, no_harmful_check_with_sw2)
{
	static const check_case cases[] = {
		{ "VANPCNEC02", "VANPCNEC02", 0 },
		{ "\\CON", "\\CON", 0 },
		{ "★内容", "★内容", 0 },
		{ "番号またはコマンド", "番号またはコマンド", 0 },
		{ "#1", "#1", 0 },
	};
	option_set.sw_bits = SW_NOHARM;
	run_cases(check_line, cases, sizeof cases / sizeof cases[0]);
}

TEST_F(check, control_bytes_become_blanks)
{
	static const check_case cases[] = {
		{ "a\x1b[1mb", "a [1mb", LF_CTRL },
		{ "\x01x\x1f", " x", LF_CTRL }, /* trimmed, still reported */
		{ "ab\x1b", "ab", LF_CTRL },
		{ "a\tb", "a\tb", 0 },
		{ "\x7f", "\x7f", 0 },
		/* a lead byte before a byte that is no second byte is alone */
		{ "\x88\x1b[2J", "\x88 [2J", LF_CTRL },
		{ "a\x88\x07\x88\x9f", "a\x88 \x88\x9f", LF_CTRL },
	};
	run_cases(check_line, cases, sizeof cases / sizeof cases[0]);
}

TEST_F(check, gaiji_and_machine_dependent_codes)
{
	struct {
		const char *code;
		u16 plain, nogaiji, machdep; /* default, /SW8, /K1 */
	} cases[] = {
		{ "\xeb\x9e", 0, 0, 0 },
		{ "\xeb\x9f", LF_GAIJI, 0, LF_GAIJI },
		{ "\xec\xfc", LF_GAIJI, 0, LF_GAIJI },
		{ "\xed\x3f", 0, 0, 0 }, /* 3Fh is no second byte */
		{ "\xed\x40", 0, 0, LF_MACHDEP },
		{ "\xee\xfc", 0, 0, LF_MACHDEP },
		{ "\xef\x40", 0, 0, 0 },
		{ "\x81\xb7", 0, 0, 0 },
		{ "\x81\xb8", 0, 0, LF_MACHDEP }, /* ∈ */
		{ "\x81\xfc", 0, 0, LF_MACHDEP },
		{ "\x84\x9e", 0, 0, 0 },
		{ "\x84\x9f", 0, 0, LF_MACHDEP }, /* ─ */
		{ "\x87\x40", 0, 0, LF_MACHDEP }, /* ① */
		{ "\x87\x9c", 0, 0, LF_MACHDEP },
		{ "\x87\x9d", 0, 0, 0 },
		{ "\xea\x9f", 0, 0, LF_MACHDEP }, /* 堯 */
		{ "\xea\xa2", 0, 0, LF_MACHDEP },
		{ "\xea\xa3", 0, 0, 0 },
	};
	for (auto &c : cases) {
		std::string line = std::string("漢字") + c.code + "です";
		char buf[LINESZ];
		u16 want[3] = { c.plain, c.nogaiji, c.machdep };
		for (int mode = 0; mode < 3; mode++) {
			set_defaults();
			option_set.sw_bits = mode == 1 ? SW_NOGAIJI : 0;
			option_set.machdep_check = mode == 2;
			snprintf(buf, sizeof buf, "%s", line.c_str());
			EXPECT_EQ(check_line(buf), want[mode])
			    << std::hex << (int)(u8)c.code[0] << (int)(u8)c.code[1]
			    << " mode " << mode;
			EXPECT_EQ(std::string(buf), line);
		}
	}
}

TEST_F(check, lone_lead_byte_at_the_end_is_no_character)
{
	char buf[LINESZ] = "abc\xec";

	EXPECT_EQ(control_check(buf), 0);
	EXPECT_STREQ(buf, "abc\xec");
}

/* With the line just consumed from inbuf and "next" still to be read. */
class bang : public check {
protected:
	FILE *fp = 0;
	hfile *f = 0;

	void SetUp() override
	{
		check::SetUp();
		fp = tmpfile();
		fputs("next\n", fp);
		rewind(fp);
		f = hwrap(fp, 1);
	}

	void TearDown() override
	{
		hclose(f);
		fclose(fp);
	}

	/* check_line on a line as if ibgets had just returned it */
	u16 check_read(char *buf, const std::string &line)
	{
		snprintf(inbuf, LINESZ, "%s\n", line.c_str());
		ib_cursor = (int)line.size() + 1;
		snprintf(buf, LINESZ, "%s", line.c_str());
		return check_line(buf);
	}

	std::string next_line(void)
	{
		char buf[LINESZ];

		if (ibgets(f, buf, 80) & IB_END)
			return "<end>";
		return buf;
	}
};

TEST_F(bang, guarded_when_there_is_room)
{
	char buf[LINESZ];

	for (int n : { 46, 65 }) {
		std::string line = "漢字テスト" + rep("a", n) + "!!";
		ib_reset();
		EXPECT_EQ(check_read(buf, line), 0);
		EXPECT_EQ(std::string(buf), line + "\xa0");
		EXPECT_EQ(next_line(), "next");
		rewind(fp);
	}
}

TEST_F(bang, moved_when_the_line_is_full)
{
	char buf[LINESZ];
	std::string line = "漢字テスト" + rep("a", 66);

	EXPECT_EQ(check_read(buf, line + "!!"), LF_BANG);
	EXPECT_EQ(std::string(buf), line);
	EXPECT_EQ(next_line(), "!!");
	EXPECT_EQ(next_line(), "next");
	EXPECT_EQ(next_line(), "<end>");
}

TEST_F(bang, always_moved_with_sw16)
{
	char buf[LINESZ];

	option_set.sw_bits = SW_NOA0;
	EXPECT_EQ(check_read(buf, "漢字 ab!!!"), LF_BANG);
	EXPECT_EQ(std::string(buf), "漢字 ab");
	EXPECT_EQ(next_line(), "!!!");
	EXPECT_EQ(next_line(), "next");
}

TEST_F(bang, only_on_mixed_lines)
{
	static const check_case cases[] = {
		{ "abc!!", "abc!!", 0 },
		{ "漢字！", "漢字！", 0 },
		{ "漢字!a", "漢字!a", 0 },
		{ "漢字!", "漢字!\xa0", 0 },
	};
	run_cases(check_line, cases, sizeof cases / sizeof cases[0]);
}

/*
 * The record that goes on with a checked line: its length is the line's
 * as the check left it, and a kind or shape it claims is the line's.
 */
TEST_F(bang, record_follows_the_checked_line)
{
	static const char *const lines[] = {
		"plain ascii",
		"trailing blanks   ",
		"VANPCNEC02 abc",
		"\\CON",
		"ctrl\001byte  ", /* 0x01, then "byte" */
		"tab\there",
		"漢字だけ",
		"漢字　　",
		"漢字  ab  cd",
		"  漢字 ab",
		"漢字 ab!!",
		"漢字テストaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa!!",
		"\x81\x40\x81\x40\x61\x62", /* two full-width spaces, "ab" */
		"ab\x82",
	};
	for (int fast = 0; fast <= 1; fast++) {
		fast_paths = fast;
		for (const char *l : lines) {
			char buf[LINESZ];
			line_rec r;
			snprintf(inbuf, LINESZ, "%s\n", l);
			ib_cursor = (int)strlen(l) + 1;
			snprintf(buf, LINESZ, "%s", l);
			line_scan(buf, &r);
			check_rec(buf, &r);
			EXPECT_EQ(r.len, strlen(buf)) << l;
			if (r.kind >= 0) {
				EXPECT_EQ(r.kind, line_kind(buf)) << l;
			}
			if (r.width >= 0) {
				EXPECT_EQ(r.width, disp_width(buf)) << l;
				EXPECT_EQ(r.first, char_kind(buf[0])) << l;
				EXPECT_EQ(r.last, last_char_kind(buf)) << l;
			}
		}
	}
	fast_paths = 1;
}

TEST_F(check, spaces_of_mixed_lines)
{
	static const check_case cases[] = {
		{ "漢字  abc", "漢字　abc", 0 },     /* pair after kanji */
		{ "abc  漢字", "abc  漢字", 0 },     /* pair after ASCII */
		{ "漢  字", "漢　字", 0 },	     /* becomes double-byte only */
		{ "abc　def", "abc  def", 0 },	     /* becomes single-byte only */
		{ "　　abc漢字", "    abc漢字", 0 }, /* indent before ASCII */
		{ "　　漢字abc", "　　漢字abc", 0 }, /* indent before kanji */
		{ "漢字   x", "漢字　 x", 0 },
	};
	run_cases(check_line, cases, sizeof cases / sizeof cases[0]);
}
