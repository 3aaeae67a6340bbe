/*
 * options_test.cpp - the settings record's byte layout and defaults, the
 * number rule, every option of the option table with its range, and the
 * two fatal messages (with the signature name limit).
 */
#include <gtest/gtest.h>

#include <string.h>

#include <functional>
#include <string>

#include "settings/settings.h"
#include "tests/driver/console_text.h"
#include "tests/testutil.h"

// Puts every value that parse_options may write back to a known start, so no table case sees what
// the one before it left. set_defaults covers the option record, run_stamp and body_limit; the
// help level, the two requests and the four numbers are separate variables and have to be cleared
// here.
static void fresh(void)
{
	set_defaults();
	help_level = 0;
	embed_request = list_request = 0;
	article_no = pending_nd = pending_nm = pending_ny = 0;
}

// Checks both records as raw bytes, so a field that is moved, widened or inserted fails here even
// when all code using the field names still compiles.
TEST(record, byte_positions_of_every_field)
{
	option_rec o;
	memset(&o, 0, sizeof o);
	u8 *b = (u8 *)&o;
	u8 *fields[] = { &o.tab_size, &o.post_mode, &o.join_mode, &o.join_lines,
		&o.join_min, &o.overwrite, &o.file_kind, &o.nec_rule, &o.jis_rule,
		&o.nec_half_rule, &o.nec_half_char, &o.machdep_check,
		&o.macro_scope, &o.split_mode, &o.msg_to_stdout, &o.end_marker,
		&o.embed_mode, &o.sw_bits };
	// The array lists the one-byte fields in record order, so each one's distance from the start
	// must equal its index: tab_size at 0, sw_bits at 17.
	for (int i = 0; i < 18; i++)
		EXPECT_EQ(fields[i] - b, i);
	// The name starts right after the 18 single bytes and fills the rest: 146 - 18 = 128 bytes,
	// which is 127 characters and the closing NUL.
	EXPECT_EQ((u8 *)o.signature_file - b, 18);
	EXPECT_EQ(sizeof o, 146u);

	stamp_rec s;
	memset(&s, 0, sizeof s);
	s.last_hour = 1;
	s.last_minute = 2;
	s.last_second = 3;
	s.last_day = 4;
	s.last_month = 5;
	s.last_wday = 6;
	// Both halves of each 16-bit value differ, so byte order shows too: 0x07C6 is expected as C6
	// then 07, low byte first.
	s.last_year = 0x07C6;
	s.day_count = 0x0102;
	s.month_count = 0x0304;
	s.year_count = 0x0506;
	const u8 want[14] = { 1, 2, 3, 4, 5, 6, 0xC6, 0x07, 0x02, 0x01,
		0x04, 0x03, 0x06, 0x05 };
	EXPECT_EQ(memcmp(&s, want, 14), 0);
}

TEST(record, defaults)
{
	fresh();
	// Dirties one field of each record first; otherwise the test would pass even if set_defaults
	// left old values alone.
	option_set.sw_bits = 9;
	run_stamp.day_count = 4;
	set_defaults();
	// Indexed like the field list of the layout test: tab_size 8, join_mode 1, join_lines 3,
	// join_min 15, end_marker 1, the rest 0.
	const u8 want[18] = { 8, 0, 1, 3, 15, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1,
		0, 0 };
	EXPECT_EQ(memcmp(&option_set, want, 18), 0);
	EXPECT_STREQ(option_set.signature_file, "");
	stamp_rec zero;
	memset(&zero, 0, sizeof zero);
	EXPECT_EQ(memcmp(&run_stamp, &zero, sizeof zero), 0);
	EXPECT_EQ(body_limit, 200);
}

TEST(parse_number, rules)
{
	const struct {
		const char *text;
		u16 value;
		// Characters the number takes up. A sign counts as one and gives 1 or 0, a missing number
		// gives 1 and uses nothing, and leading zeros are used up without counting as overflow.
		int used;
	} cases[] = {
		{ "+x", 1, 1 },
		{ "-x", 0, 1 },
		{ "x", 1, 0 },
		{ "", 1, 0 },
		{ "42x", 42, 2 },
		{ "007", 7, 3 },
		{ "65535", 65535, 5 },
		{ "0000065535", 65535, 10 },
	};
	for (const auto &c : cases) {
		// parse_number moves the pointer it is given, so it gets a copy and c.text stays as the
		// start to measure from.
		const char *p = c.text;
		EXPECT_EQ(parse_number(&p), c.value) << c.text;
		EXPECT_EQ(p - c.text, c.used) << c.text;
	}
}

/* Each text against the defaults: what it changes, all else unchanged. */
TEST(parse_options, option_table)
{
	typedef std::function<void(void)> change;
	const struct {
		const char *text;
		// Makes the expected changes directly on the globals, without the parser. An empty one
		// means the text must leave everything at the defaults.
		change apply;
	} cases[] = {
		{ "/A/T4", [] { option_set.tab_size = 4; } },
		{ "-a -t4", [] { option_set.tab_size = 4; } },
		{ "/a t4", [] { option_set.tab_size = 4; } },
		{ "  \t/B", [] { option_set.post_mode = 1; body_limit = 100; } },
		{ "/B 7", [] { option_set.post_mode = 1; body_limit = 100; } },
		{ "/M", [] { option_set.post_mode = 2; body_limit = 0; } },
		{ "/M/A5", [] {} },
		{ "/T", [] {} },
		{ "/T1", [] {} },
		{ "/T0", [] { option_set.tab_size = 0; } },
		{ "/T79", [] { option_set.tab_size = 79; } },
		{ "/L", [] {} },
		{ "/L-", [] { option_set.join_mode = 0; } },
		{ "/L2", [] { option_set.join_mode = 2; } },
		{ "/LT", [] { option_set.join_lines = 2; } },
		{ "/LT1", [] { option_set.join_lines = 2; } },
		{ "/LT0", [] {} },
		{ "/LT101", [] { option_set.join_lines = 1; } },
		{ "/lt102", [] { option_set.join_lines = 2; } },
		{ "/LT103", [] { option_set.join_lines = 3; } },
		{ "/R1", [] { option_set.join_min = 1; } },
		{ "/R79", [] { option_set.join_min = 79; } },
		{ "/O2", [] { option_set.overwrite = 2; } },
		{ "/N", [] { option_set.file_kind = 1; } },
		{ "/N3", [] { option_set.file_kind = 3; } },
		{ "/CK3/CJ2/CH1/CA1", [] { option_set.nec_rule = 3;
		    option_set.jis_rule = 2; option_set.nec_half_rule = 1;
		    option_set.nec_half_char = 1; } },
		{ "/K1", [] { option_set.machdep_check = 1; } },
		{ "/RP3", [] { option_set.macro_scope = 3; } },
		{ "/DV2", [] { option_set.split_mode = 2; } },
		{ "/E1", [] { option_set.msg_to_stdout = 1; } },
		{ "/AD0", [] { option_set.end_marker = 0; } },
		{ "/AD2", [] { option_set.end_marker = 2; } },
		{ "/A5D2", [] { option_set.end_marker = 2; } },
		{ "/W", [] { option_set.embed_mode = 1; embed_request = 1; } },
		{ "/W0", [] { embed_request = 1; } },
		{ "/W2", [] { option_set.embed_mode = 2; embed_request = 1; } },
		{ "/WP", [] { list_request = 1; } },
		{ "/WP9", [] { list_request = 1; } },
		{ "/SW255", [] { option_set.sw_bits = 255; } },
		{ "/SW0", [] {} },
		{ "/S+C:\\SIG.TXT", [] { strcpy(option_set.signature_file, "C:\\SIG.TXT"); } },
		{ "/S+SIG.TXT/B", [] { strcpy(option_set.signature_file, "SIG.TXT");
		    // The "/" ends the name and starts the next option, so both the name and the /B
		    // settings are expected.
		    option_set.post_mode = 1; body_limit = 100; } },
		{ "/S+SIG.TXT /S0", [] {} },
		{ "/s+A\tB", [] { strcpy(option_set.signature_file, "A");
		    // A tab ends the name as well, and the B after it is read as an option without a "/"
		    // of its own.
		    option_set.post_mode = 1; body_limit = 100; } },
		{ "/S+A-B.TXT", [] { strcpy(option_set.signature_file, "A-B.TXT"); } },
		{ "/S", [] {} },
		{ "/H", [] { help_level = 1; } },
		{ "/?", [] { help_level = 1; } },
		{ "/HELP", [] { help_level = 2; } },
		{ "/help/H", [] { help_level = 1; } },
		{ "/NP0", [] { article_no = 1; } },
		{ "/NP65535", [] { article_no = 0; } },
		{ "/ND0", [] { pending_nd = 1; } },
		{ "/NM5/NY7", [] { pending_nm = 6; pending_ny = 8; } },
		{ "/", [] {} },
		{ "--", [] {} },
		{ "/\n-/", [] {} },
	};
	// Each case runs twice from the same start: once through apply to record the wanted state,
	// once through parse_options to compare. For "/LT101" the first pass turns join_lines from 3
	// into 1, and the second must arrive at the same record.
	for (const auto &c : cases) {
		fresh();
		c.apply();
		option_rec want = option_set;
		u16 want_limit = body_limit, want_np = article_no;
		// These numbers are kept one higher than written: "/ND0" gives 1 and "/NM5" gives 6, which
		// keeps 0 for an option that was not given.
		u16 want_nd = pending_nd, want_nm = pending_nm, want_ny = pending_ny;
		u8 want_help = help_level;
		// embed_request is compared apart from embed_mode because "/W0" leaves the mode at its
		// default 0 and only the request shows that it was given.
		int want_embed = embed_request, want_list = list_request;

		fresh();
		EXPECT_TRUE(parse_options(c.text)) << c.text;
		// Compares all 146 bytes, including those behind the name's NUL. After "/S+SIG.TXT /S0"
		// the whole name array must therefore match the defaults again, not just read as an empty
		// string.
		EXPECT_EQ(memcmp(&option_set, &want, sizeof want), 0) << c.text;
		EXPECT_EQ(body_limit, want_limit) << c.text;
		EXPECT_EQ(help_level, want_help) << c.text;
		EXPECT_EQ(embed_request, want_embed) << c.text;
		EXPECT_EQ(list_request, want_list) << c.text;
		EXPECT_EQ(article_no, want_np) << c.text;
		EXPECT_EQ(pending_nd, want_nd) << c.text;
		EXPECT_EQ(pending_nm, want_nm) << c.text;
		EXPECT_EQ(pending_ny, want_ny) << c.text;
	}
}

TEST(parse_options, file_names_are_not_options)
{
	fresh();
	// Kept to show that a refused text changes nothing in the record, even " x/A", which has an
	// option letter further in.
	option_rec before = option_set;
	/* a bare "-" is standard input or output, "/tmp" a directory */
	for (const char *t : { "A", "ART.TXT", "", " x/A", "@res", "-", " -", "/tmp" })
		EXPECT_FALSE(parse_options(t)) << t;
	EXPECT_FALSE(parse_options(nullptr));
	EXPECT_EQ(memcmp(&option_set, &before, sizeof before), 0);
}

// Builds the coloured message line expected on the error output; the caller appends option_from
// for the text that was refused.
static std::string fatal(const char *msg)
{
	return std::string("\033[33;7mNULL(0) : fatal error : ") + msg +
	       "\033[0m\r\n";
}

/* Through the program: nothing after the bad option applies, status 2. */
TEST(parse_options, refusals)
{
	const std::string bad = "無効なオプションがあります.";
	const std::string num = "オプションの数値指定が正しくありません.";
	const std::string sig = "署名ファイル名が長すぎます.";
	const struct {
		// Owned strings, not pointers, because the last case builds its 128-character name at run
		// time and a pointer into that temporary would dangle.
		std::string text, msg;
	} cases[] = {
		{ "/X", bad },
		{ "/C", bad },
		{ "/CX1", bad },
		{ "/=", bad },
		{ "/1", bad },
		{ "/.5", bad },
		{ "/+", bad },
		{ "/\x88\x9f", bad },
		{ "/D+VAR=1", bad },
		{ "/T80", num },
		{ "/T65535", num },
		{ "/R0", num },
		{ "/R80", num },
		{ "/LT2", num },
		{ "/LT100", num },
		{ "/LT104", num },
		{ "/LT356", num },
		{ "/L3", num },
		{ "/E2", num },
		{ "/K2", num },
		{ "/N4", num },
		{ "/O3", num },
		{ "/RP4", num },
		{ "/DV3", num },
		{ "/AD3", num },
		{ "/W3", num },
		{ "/SW256", num },
		{ "/CA2", num },
		{ "/CH2", num },
		{ "/CJ4", num },
		{ "/CK4", num },
		{ "/D2", num },
		{ "/D0X=1", num },
		/* numbers that do not fit 16 bits */
		{ "/T65536", num },
		{ "/T65537", num },
		{ "/E65537", num },
		{ "/R65551", num },
		{ "/LT65536", num },
		{ "/LT65637", num },
		{ "/ND99999999999", num },
		{ "/S+" + std::string(128, 'a'), sig },
	};
	for (const auto &c : cases) {
		// "/HELP" comes second so that the empty output checked below proves the run ended at the
		// bad option. The large numbers would look valid if cut to 16 bits: 65537 becomes 1, 65551
		// becomes 15 and 65637 becomes 101, so the range has to be checked before narrowing.
		run_result r = run_moxel({ c.text, "/HELP" });
		EXPECT_EQ(r.status, 2) << c.text;
		EXPECT_EQ(r.err, fatal(c.msg.c_str()) + option_from(c.text)) << c.text;
		EXPECT_EQ(r.out, "") << c.text;
	}
	/* a name of 127 bytes is accepted */
	run_result r = run_moxel({ "/S+" + std::string(127, 'a'), "/H" });
	EXPECT_EQ(r.status, 0);
}
