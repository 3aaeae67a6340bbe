/*
 * expand_test.cpp - macro expansion of one line: every macro with its
 * default format and with a format of the user's, the syntax of what is
 * and is not a macro, nested arguments, $ev$, the lines of encoded data
 * left alone in the body, formats that do not fit their value, and the
 * two fatal errors (undefined name, line buffer overflow).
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
#include "tests/macro/macro_test.h"
#include "text/text.h"

using testing::ExitedWithCode;
using testing::HasSubstr;

/* A fixed state: Monday 7 March 1994, 9:05:03, article 7, page 2 of 3. */
class expand : public testing::Test {
protected:
	// open_memstream keeps this pointer and mlen up to date, but they are valid only after a flush
	// or close of mfp.
	char *mbuf = 0;
	size_t mlen = 0;
	FILE *mfp = 0;
	hfile *m = 0;

	void SetUp() override
	{
		set_defaults();
		fixed_stamp();
		// The counters and page figures differ from each other, so a macro that reads the wrong
		// one gives a wrong number.
		run_stamp.day_count = 12;
		run_stamp.month_count = 34;
		run_stamp.year_count = 567;
		article_no = 7;
		page_no = 2;
		page_lines = 200;
		total_lines = 450;
		total_pages = 3;
		strcpy(in_path, "C:\\DOC\\ARTICLE.TXT");
		strcpy(out_path, "D:OUT\\PAGE1.LOG");
		// Section 3 is the body, where lines of encoded data are left alone.
		cur_section = 3;
		emit_enabled = 1;
		error_count = 0;
		cur_file_name = "ART.TXT";
		cur_line_no = 4;
		mfp = open_memstream(&mbuf, &mlen);
		m = hwrap(mfp, 1);
		msg_stream = m;
		option_set.msg_to_stdout = 1;
	}
	void TearDown() override
	{
		// The global goes back to herr first, so that it never points to the wrapper closed below.
		msg_stream = herr;
		cur_file_name = 0;
		cur_line_no = 0;
		hclose(m);
		fclose(mfp);
		// The memory stream writes to this buffer until fclose, and the caller of open_memstream
		// has to free it, so this comes last.
		free(mbuf);
	}
	std::string msg()
	{
		// The flush brings mbuf and mlen up to date; without it the length could be that of an
		// earlier state.
		fflush(mfp);
		return std::string(mbuf, mlen);
	}
};

/* The line expanded in a buffer of its own size. */
static std::string ex(const std::string &line)
{
	char buf[LINESZ];
	// A line too long for the buffer is a mistake in the test itself. snprintf would cut it
	// without notice and the test would then check some other input.
	if (line.size() >= LINESZ)
		abort();
	snprintf(buf, sizeof buf, "%s", line.c_str());
	expand_macros(buf);
	return buf;
}

struct mcase {
	const char *in, *out;
};

TEST_F(expand, every_macro_with_default_and_user_format)
{
	// $d$ and $t$ have a fixed form and ignore a format; the others put one value through it. $dY$
	// is the year less 1988, so 1994 gives 6, and the radix cases are 34 = 42 octal and 567 = 237
	// hexadecimal.
	static const mcase cases[] = {
		{ "$d$", "1994-03-07 (月)" },
		{ "$d(%s%d)$", "1994-03-07 (月)" },
		{ "$t$", "9:05:03" },
		{ "$t(%02u)$", "9:05:03" },
		{ "$dy$", "94" },
		{ "$dy(%3u)$", " 94" },
		{ "$dY$", "6" },
		{ "$dY(H%02u)$", "H06" },
		{ "$dm$", "3" },
		{ "$dm(%02u)$", "03" },
		{ "$dd$", "7" },
		{ "$dd(%02u)$", "07" },
		{ "$dw$", "月" },
		{ "$dw(<%s>)$", "<月>" },
		{ "$th$", "9" },
		{ "$th(%02u)$", "09" },
		{ "$tH$", "9" },
		{ "$tH(%2u)$", " 9" },
		{ "$tm$", "05" },
		{ "$tm(%u)$", "5" },
		{ "$ts$", "03" },
		{ "$ts(%u)$", "3" },
		{ "$tz$", "午前" },
		{ "$tz([%s])$", "[午前]" },
		{ "$ez$", "a" },
		{ "$ez(%sm)$", "am" },
		{ "$eZ$", "A" },
		{ "$eZ(%sM)$", "AM" },
		{ "$ew$", "Mon" },
		{ "$ew(%.2s)$", "Mo" },
		{ "$eW$", "Monday" },
		{ "$eW(%-8s|)$", "Monday  |" },
		{ "$em$", "Mar" },
		{ "$em(%5s)$", "  Mar" },
		{ "$eM$", "March" },
		{ "$eM(%.3s.)$", "Mar." },
		{ "$np$", "7" },
		{ "$np(%03u)$", "007" },
		{ "$nd$", "12" },
		{ "$nd(%x)$", "c" },
		{ "$nm$", "34" },
		{ "$nm(%o)$", "42" },
		{ "$ny$", "567" },
		{ "$ny(%#X)$", "0X237" },
		{ "$p$", "2" },
		{ "$p(-%u-)$", "-2-" },
		{ "$l$", "200" },
		{ "$l(%5u)$", "  200" },
		{ "$tl$", "450" },
		{ "$tl(%-5u|)$", "450  |" },
		{ "$tp$", "3" },
		{ "$tp(%u pages)$", "3 pages" },
		{ "$ip$", "C:\\DOC\\ARTICLE.TXT" },
		{ "$ip(%.6s)$", "C:\\DOC" },
		{ "$id$", "C:" },
		{ "$id([%s])$", "[C:]" },
		{ "$if$", "ARTICLE.TXT" },
		{ "$if(%12s)$", " ARTICLE.TXT" },
		{ "$ib$", "ARTICLE" },
		{ "$ib(%-8s)$", "ARTICLE " },
		{ "$ie$", ".TXT" },
		{ "$ie(%.2s)$", ".T" },
		{ "$op$", "D:OUT\\PAGE1.LOG" },
		{ "$op(<%s>)$", "<D:OUT\\PAGE1.LOG>" },
		{ "$od$", "D:" },
		{ "$od(%3s)$", " D:" },
		{ "$of$", "PAGE1.LOG" },
		{ "$of(%s!)$", "PAGE1.LOG!" },
		{ "$ob$", "PAGE1" },
		{ "$ob(%-6s|)$", "PAGE1 |" },
		{ "$oe$", ".LOG" },
		{ "$oe(%5s)$", " .LOG" },
		{ "$$", "$" },
	};
	for (const mcase &c : cases)
		EXPECT_EQ(ex(c.in), c.out) << c.in;
}

TEST_F(expand, clock_dependent_values)
{
	struct tcase {
		u16 year;
		u8 month, day, wday, hour;
		const char *in, *out;
	};
	// $tH$ is the hour modulo 12, so 12 gives 0 and 23 gives 11, and the afternoon names begin at
	// 12. Month 0 and weekday 9 have no name and must give empty text, not an entry outside the
	// name tables.
	static const tcase cases[] = {
		{ 1994, 3, 7, 1, 12, "$tH$ $tz$ $ez$ $eZ$ $th$", "0 午後 p P 12" },
		{ 1994, 3, 7, 1, 0, "$tH$ $tz$ $ez$ $eZ$ $th$", "0 午前 a A 0" },
		{ 1994, 3, 7, 1, 23, "$tH$ $tz$", "11 午後" },
		{ 1994, 3, 7, 1, 11, "$tH$ $tz$", "11 午前" },
		{ 2005, 5, 1, 0, 9, "$dy$ $dY$ $em$ $eM$ $ew$ $eW$ $dw$",
		    "05 17 May May Sun Sunday 日" },
		{ 2000, 12, 31, 6, 9, "$dy$ $d$ $em$ $eM$ $eW$",
		    "00 2000-12-31 (土) Dec December Saturday" },
		{ 1989, 1, 1, 0, 9, "$dY$ $eM$", "1 January" },
		{ 1994, 0, 0, 9, 9, "[$em$][$eM$][$ew$][$dw$] $d$",
		    "[][][][] 1994-00-00 ()" },
	};
	for (const tcase &c : cases) {
		run_stamp.last_year = c.year;
		run_stamp.last_month = c.month;
		run_stamp.last_day = c.day;
		run_stamp.last_wday = c.wday;
		run_stamp.last_hour = c.hour;
		EXPECT_EQ(ex(c.in), c.out) << c.in;
	}
}

/* Numbers are 16-bit; a signed conversion shows the top half as negative. */
TEST_F(expand, numbers_are_16_bit)
{
	// As signed 16-bit values 65535 is -1 and 32768 is -32768. An int handed to the format
	// unchanged would print them as positive.
	page_lines = 65535;
	total_lines = 32768;
	article_no = 65;
	EXPECT_EQ(ex("$l$ $l(%d)$ $l(%i)$ $tl(%d)$ $l(%x)$"),
	    "65535 -1 -1 -32768 ffff");
	EXPECT_EQ(ex("$np(%c)$ $np(%+d)$ $np(% d)$ $np(%5.3d)$ $np(%-05d|)$"),
	    "A +65  65   065 65   |");
	// Doubled percent signs may stand beside the one conversion and come out as single ones.
	EXPECT_EQ(ex("$np(100%% of %u%%)$"), "100% of 65%");
}

/* A character conversion of 0 would end the line there: only its padding is written. */
TEST_F(expand, character_zero_keeps_the_rest_of_the_line)
{
	// The value 0 through %c would put a terminator into the line. It acts like an empty string
	// instead: a width of 3 gives three blanks and the text behind it survives.
	total_pages = 0;
	EXPECT_EQ(ex("[$tp(%c)$][$tp(%-3c)$][$tp(%3c|)$] rest\n"),
	    "[][   ][   |] rest\n");
	run_stamp.last_hour = 12;
	EXPECT_EQ(ex("T$tH(%c)$X rest"), "TX rest");
}

TEST_F(expand, what_is_and_is_not_a_macro)
{
	// A name has one or two letters. In "$npq$p$" the first dollar is therefore plain text, and
	// the scan goes on to find $p$ behind it; in "$p$p$" the second dollar closes the first macro
	// and cannot open another. Arguments other than those of $ev$ are not expanded, so "$p$"
	// inside a format stays.
	static const mcase cases[] = {
		{ "a$$b", "a$b" },
		{ "$$np$", "$np$" },
		{ "$$$$", "$$" },
		{ "$1$ $9np$", "$1$ $9np$" },
		{ "$ np$ $\tp$", "$ np$ $\tp$" },
		{ "$漢$ $p漢$", "$漢$ $p漢$" },
		{ "$abc$", "$abc$" },
		{ "$npq$p$", "$npq2" },
		{ "$p$p$", "2p$" },
		{ "$d$x$", "1994-03-07 (月)x$" },
		{ "$np(%u$", "$np(%u$" },
		{ "$np((%u)$", "$np((%u)$" },
		{ "$np(%u)x$", "$np(%u)x$" },
		{ "$np(%u) $", "$np(%u) $" },
		{ "$np", "$np" },
		{ "$", "$" },
		{ "$p", "$p" },
		{ "end $", "end $" },
		{ "$np((%u))$", "(7)" },
		{ "$np(a(b)c%u)$", "a(b)c7" },
		{ "$np(%u$$)$", "7$$" },
		{ "$np($p$%u)$", "$p$7" },
		{ "$np()$", "" },
		{ "$np(plain)$", "plain" },
		{ "price $$5, $np$ items\n", "price $5, 7 items\n" },
	};
	for (const mcase &c : cases)
		EXPECT_EQ(ex(c.in), c.out) << c.in;
}

TEST(macro_length, of_each_form)
{
	// The length covers both dollar signs and the argument, 0 means no macro starts here. A
	// closing parenthesis ends the argument only when the parentheses balance, and a dollar must
	// follow it directly: "$ev(A$np$(B))$" counts 14, while "$np(%u))$" gives 0.
	static const struct {
		const char *text;
		int len;
	} cases[] = {
		{ "$$", 2 },
		{ "$$np$", 2 },
		{ "$p$", 3 },
		{ "$np$x", 4 },
		{ "$np(%u)$", 8 },
		{ "$ev(A$np$(B))$C", 14 },
		{ "$abc$", 0 },
		{ "$1$", 0 },
		{ "$ p$", 0 },
		{ "$np(%u", 0 },
		{ "$np(%u)", 0 },
		{ "$np(%u))$", 0 },
		{ "$np", 0 },
		{ "$", 0 },
	};
	for (const auto &c : cases)
		EXPECT_EQ(macro_length(c.text), c.len) << c.text;
}

TEST_F(expand, environment_values)
{
	setenv("MOXT_A", "alpha", 1);
	setenv("MOXT_7", "seven", 1);
	// The value looks like macros itself. It has to appear unchanged, since what a macro yields is
	// not scanned again.
	setenv("MOXT_M", "$np$ $$", 1);
	setenv("MOXT_E", "", 1);
	setenv("MOXT_IN", "MOXT_A", 1);
	setenv("MOXT_(1)", "paren", 1);
	unsetenv("MOXT_NONE");
	// The argument is expanded before the lookup: with article 7, MOXT_$np$ becomes MOXT_7. In the
	// last case the name becomes MOXT_(seven), which is not set and gives nothing.
	static const mcase cases[] = {
		{ "[$ev(MOXT_A)$]", "[alpha]" },
		{ "[$ev(MOXT_$np$)$]", "[seven]" },
		{ "[$ev(MOXT_$np(%u)$)$]", "[seven]" },
		{ "[$ev(MOXT_M)$]", "[$np$ $$]" },
		{ "[$ev(MOXT_E)$]", "[]" },
		{ "[$ev$]", "[]" },
		{ "[$ev(MOXT_NONE)$]", "[]" },
		{ "[$ev(moxt_a)$]", "[]" },
		{ "[$ev(MOXT_)$]", "[]" },
		{ "[$ev($ev(MOXT_IN)$)$]", "[alpha]" },
		{ "[$ev(MOXT_(1))$]", "[paren]" },
		{ "[$ev(MOXT_($ev(MOXT_7)$))$]", "[]" },
	};
	for (const mcase &c : cases)
		EXPECT_EQ(ex(c.in), c.out) << c.in;
	// Without SW_ENVWARN a missing variable is silently empty.
	EXPECT_EQ(msg(), "");
	EXPECT_EQ(error_count, 0);
}

/* Arguments nested as deep as a line allows are expanded from the inside out. */
TEST_F(expand, deeply_nested_arguments)
{
	std::string open, close;
	// Each level adds 4 bytes in front and 2 behind, so 160 levels take 960 bytes and still fit in
	// the line with the name.
	for (int i = 0; i < 160; i++) {
		open += "$ev(";
		close += ")$";
	}
	EXPECT_EQ(ex("<" + open + "MOXT_NONE" + close + ">"), "<>");
	// The variable holds its own name, so each level looks it up and passes the same name
	// outwards. Losing or repeating a level's text would change the result.
	setenv("MOXT_CHAIN", "MOXT_CHAIN", 1);
	EXPECT_EQ(ex(open + "MOXT_CHAIN" + close), "MOXT_CHAIN");
}

TEST_F(expand, undefined_variable_reported_with_sw4)
{
	unsetenv("MOXT_NONE");
	unsetenv("MOXT_N7");
	option_set.sw_bits = SW_ENVWARN;
	// The report shows the name after expansion, MOXT_N7. $ev$ without an argument has no name to
	// report, so the count is 1 and not 2.
	EXPECT_EQ(ex("[$ev$][$ev(MOXT_N$np$)$]"), "[][]");
	EXPECT_EQ(msg(), "ART.TXT(4) : error : 指定された環境変数 MOXT_N7 は未定義です.\r\n");
	EXPECT_EQ(error_count, 1);
	// With output disabled the value is still empty but nothing is reported or counted, so two
	// passes over a text do not report a variable twice.
	emit_enabled = 0;
	EXPECT_EQ(ex("[$ev(MOXT_NONE)$]"), "[]");
	EXPECT_EQ(error_count, 1);
	EXPECT_EQ(msg(), "ART.TXT(4) : error : 指定された環境変数 MOXT_N7 は未定義です.\r\n");
}

/* A line of 78 or 79 bytes without blanks: "x" repeated, a macro inside. */
static std::string ish(size_t n, const std::string &mid = "$np$$$")
{
	// n must be at least the length of mid, because the unsigned difference would wrap. The
	// default mid has 6 bytes and expands to "7$", so an expanded line shows n - 6 letters after
	// that.
	return mid + std::string(n - mid.size(), 'x');
}

TEST_F(expand, encoded_data_lines_kept_in_the_body)
{
	for (size_t n : { 78, 79 }) {
		std::string l = ish(n);
		ASSERT_EQ(l.size(), n);
		EXPECT_EQ(is_ish_line(l.c_str()), 1);
		// One newline at the end does not count towards the length.
		EXPECT_EQ(is_ish_line((l + "\n").c_str()), 1);
		cur_section = 3;
		EXPECT_EQ(ex(l + "\n"), l + "\n");
		// The test for encoded data applies in section 3 only. The same line in section 1 or 99 is
		// expanded.
		cur_section = 1;
		EXPECT_EQ(ex(l + "\n"), "7$" + std::string(n - 6, 'x') + "\n");
		cur_section = 99;
		EXPECT_EQ(ex(l), "7$" + std::string(n - 6, 'x'));
	}
	cur_section = 3;
	// The first three entries fail by length or by a second newline. The others are 79 bytes long
	// without their newline, so only the blank, tab, full-width space or leading double-byte
	// character can be the cause.
	static const std::string not_ish[] = {
		ish(77),
		ish(80),
		ish(79) + "\n\n",
		"$np$ " + std::string(74, 'x'),
		"$np$\t" + std::string(74, 'x'),
		"$np$\x81\x40" + std::string(73, 'x'),
		"\x82\xa0$np$" + std::string(73, 'x'),
	};
	for (const std::string &l : not_ish) {
		EXPECT_EQ(is_ish_line(l.c_str()), 0) << l;
		// Each line holds a macro, so it must change once it is no longer taken for encoded data.
		EXPECT_NE(ex(l), l) << l;
	}
	/* the pair 0x81 0x40 is sought byte by byte, across characters */
	std::string l = "$np$\x88\x81\x40" + std::string(72, 'x');
	EXPECT_EQ(is_ish_line(l.c_str()), 0);
	/* a lead byte anywhere but first does not matter */
	l = "x\x82\xa0$np$" + std::string(72, 'x');
	EXPECT_EQ(is_ish_line(l.c_str()), 1);
}

/* Formats that ask for something else than their one value are text. */
TEST_F(expand, formats_that_do_not_fit_are_literal)
{
	// Passing such a format on would make printf read arguments that are not there, read a number
	// as a pointer or write through one. One bad conversion makes the whole argument text, so
	// "%u%" keeps its %u too, and "%%" without a value stays double. For $ev$ the argument is a
	// name, not a format, and "%s" is simply not set.
	static const mcase cases[] = {
		{ "$np(%s)$", "%s" },
		{ "$np(%n)$", "%n" },
		{ "$np(%d%d)$", "%d%d" },
		{ "$np(%u %s)$", "%u %s" },
		{ "$np(%*d)$", "%*d" },
		{ "$np(%.*d)$", "%.*d" },
		{ "$np(%hd)$", "%hd" },
		{ "$np(%ld)$", "%ld" },
		{ "$np(%lld)$", "%lld" },
		{ "$np(%zu)$", "%zu" },
		{ "$np(%f)$", "%f" },
		{ "$np(%p)$", "%p" },
		{ "$np(%1$d)$", "%1$d" },
		{ "$np(%'d)$", "%'d" },
		{ "$np(%)$", "%" },
		{ "$np(%u%)$", "%u%" },
		{ "$np(%5%)$", "%5%" },
		{ "$np(%%)$", "%%" },
		{ "$ib(%d)$", "%d" },
		{ "$ib(%c)$", "%c" },
		{ "$ib(%s%s)$", "%s%s" },
		{ "$ib(%n)$", "%n" },
		{ "$ib(%ls)$", "%ls" },
		{ "$ib(%*s)$", "%*s" },
		{ "$ev(%s)$", "" },
	};
	for (const mcase &c : cases)
		EXPECT_EQ(ex(c.in), c.out) << c.in;
}

/* Widths and precisions far beyond the buffer are held, never passed on. */
TEST_F(expand, huge_widths_and_precisions)
{
	// A precision on a string only limits it, so a huge one, even one beyond the range of int,
	// changes nothing. On a number it adds zeros and can overflow the line.
	EXPECT_EQ(ex("$ib(%.99999s)$"), "ARTICLE");
	EXPECT_EQ(ex("$ib(%.99999999999999999999s)$"), "ARTICLE");
	EXPECT_EQ(ex("$np(%.0u)$"), "7");
	// Flags may repeat. The minus wins over the zero, so the padding is blanks on the right; in
	// the next line the precision switches the zero flag off.
	EXPECT_EQ(ex("[$np(%-#0+ #0-5x)$]"), "[0x7  ]");
	EXPECT_EQ(ex("[$ny(%#o)$][$np(%08.3d)$]"), "[01067][     007]");
	// 983 + 40 = 1023 bytes, the longest line that fits with its terminator.
	std::string pad(983, 'x');
	EXPECT_EQ(ex(pad + "$np(%40u)$"), pad + std::string(39, ' ') + "7");
	EXPECT_EQ(ex(pad + "$np(%.40u)$"), pad + std::string(39, '0') + "7");
}

TEST_F(expand, fatal_overflow)
{
	// A width or number precision that cannot fit ends the run; it is not clipped, which would
	// change the text unnoticed. 1024 is the first width that fails even on an empty line.
	static const char *const over[] = {
		"$np(%99999d)$",
		"$np(%99999999999999999999d)$",
		"$np(%.99999u)$",
		"$ib(%99999s)$",
		"$np(%1024u)$",
	};
	for (const char *m : over)
		EXPECT_EXIT(ex(m), ExitedWithCode(2),
		    HasSubstr("fatal error : マクロ置換で行バッファがあふれました."))
		    << m;
	// One byte more than the case that fits: 984 + 40 = 1024 leaves no room for the terminator.
	EXPECT_EXIT(ex(std::string(984, 'x') + "$np(%40u)$"), ExitedWithCode(2),
	    HasSubstr("マクロ置換で行バッファがあふれました."));
	// The line goes in at 1023 bytes and fits; it is the 15 bytes of the date in place of 3 that
	// overflow.
	EXPECT_EXIT(ex(std::string(1020, 'x') + "$d$"), ExitedWithCode(2),
	    HasSubstr("マクロ置換で行バッファがあふれました."));
	EXPECT_EXIT(ex(std::string(1020, 'x') + "$t$"), ExitedWithCode(2),
	    HasSubstr("マクロ置換で行バッファがあふれました."));
	setenv("MOXT_LONG", std::string(2000, 'v').c_str(), 1);
	EXPECT_EXIT(ex("$ev(MOXT_LONG)$"), ExitedWithCode(2),
	    HasSubstr("マクロ置換で行バッファがあふれました."));
	memset(in_path, 'p', 4000);
	in_path[4000] = 0;
	EXPECT_EXIT(ex("$ip$"), ExitedWithCode(2),
	    HasSubstr("マクロ置換で行バッファがあふれました."));
	// The path is still 4000 bytes long, but the format cuts it to 5 first, so the check is on the
	// formatted text.
	EXPECT_EQ(ex("$ip(%.5s)$"), "ppppp");
}

TEST_F(expand, exact_fit_and_growth)
{
	std::string pad(1021, 'x');
	EXPECT_EQ(ex(pad + "$$"), pad + "$");
	// The date has 15 bytes, the weekday character counting 2: 1008 + 15 = 1023 just fits, and one
	// letter more is fatal.
	EXPECT_EQ(ex(std::string(1008, 'x') + "$d$"),
	    std::string(1008, 'x') + "1994-03-07 (月)");
	EXPECT_EXIT(ex(std::string(1009, 'x') + "$d$"), ExitedWithCode(2),
	    HasSubstr("マクロ置換で行バッファがあふれました."));
	// Each date is short, but 250 of them grow from 750 to 3750 bytes, so the room left must be
	// checked at each replacement.
	std::string many;
	for (int i = 0; i < 250; i++)
		many += "$d$";
	EXPECT_EXIT(ex(many), ExitedWithCode(2),
	    HasSubstr("マクロ置換で行バッファがあふれました."));
}

TEST_F(expand, undefined_name_is_fatal)
{
	EXPECT_EXIT(ex("ok $zz$"), ExitedWithCode(2),
	    HasSubstr("ART.TXT(4) : fatal error : 未定義のマクロ zz があります."));
	EXPECT_EXIT(ex("$q(%u)$"), ExitedWithCode(2),
	    HasSubstr("fatal error : 未定義のマクロ q があります."));
	EXPECT_EXIT(ex("$NP$"), ExitedWithCode(2),
	    HasSubstr("未定義のマクロ NP があります."));
	// The inner name is met while the argument is expanded, before any variable is looked up.
	EXPECT_EXIT(ex("$ev($zz$)$"), ExitedWithCode(2),
	    HasSubstr("未定義のマクロ zz があります."));
	// Unlike the warning for a variable, this error also ends a run while output is disabled.
	emit_enabled = 0;
	EXPECT_EXIT(ex("$Q$"), ExitedWithCode(2),
	    HasSubstr("未定義のマクロ Q があります."));
}
