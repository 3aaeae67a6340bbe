/*
 * join_bb_test.cpp - the fill arithmetic at every boundary (kind of the
 * physical line against the line's own, /SW128, odd and even room, the
 * next line's first byte), the join decision of each /L mode, the
 * forced-break bit at 80 bytes, the split of two and three held lines
 * that are short in bytes, and one whole run under /L2 /SW128 /LT1 /R25.
 */
#include "tests/join/capture.h"
#include "tests/testutil.h"

typedef captured join_bb;

static const std::string FW = "\x81\x40"; /* full-width space */
static const char *FORCED = "桁数が多すぎます. 強制改行しました.";

static std::string A(int n)
{
	return rep("a", n);
}
static std::string J(int n)
{
	return rep("あ", n);
}
static std::string B(int n)
{
	return rep(" ", n);
}
static std::string W(int n)
{
	return rep(FW, n);
}

/*
 * The 80-column piece "   " + J(36) + "x" of a long line after its
 * check: the blanks become a full-width space and a blank, 82 columns.
 */
static const std::string WIDE = FW + " " + J(36) + "x";

/* Place held lines 0..n-1 directly in the queue. */
static void hold(const std::vector<std::string> &v)
{
	held_count = 0;
	for (auto &s : v) {
		hold_text(held_count, s.c_str());
		held_flags[held_count] = 0;
		held_line_no[held_count] = 1;
		held_file[held_count] = "A.TXT";
		held_count++;
	}
}

/* fill_space(last held line, next byte) on the lines before it */
TEST_F(join_bb, fill_space_table)
{
	struct {
		const char *what;
		std::vector<std::string> held; /* the last is filled */
		int sw, next, ok;
		std::string want;
	} cases[] = {
		/* ASCII physical line, line of its own kind */
		{ "79 ascii", { A(79) }, 0, 'x', 1, A(79) + B(1) },
		{ "ends double n=3", { A(1) + J(37) }, 0, 'x', 1,
		    A(1) + J(37) + B(1) },
		{ "ends double n=2", { A(2) + J(37) }, 0, 'x', 0,
		    A(2) + J(37) },
		{ "ends double n=73", { A(3) + J(1) }, 0, 'x', 1,
		    A(3) + J(1) + B(71) },
		/* double-byte physical line, line of its own kind */
		{ "dd 80", { J(40) }, 0, 'x', 1, J(40) },
		{ "dd odd 5 next single", { "あa" + J(34) }, 0, 'x', 0,
		    "あa" + J(34) },
		{ "dd odd 5 next lead", { "あa" + J(34) }, 0, 0x82, 1,
		    "あa" + J(34) + B(1) },
		{ "dd odd 3", { "あa" + J(35) }, 0, 0x82, 0, "あa" + J(35) },
		{ "dd odd 1", { "あa" + J(36) }, 0, 0x82, 0, "あa" + J(36) },
		{ "ds even 74", { "あ" + A(2) }, 0, 'x', 1,
		    "あ" + A(2) + W(36) },
		{ "ds even 0", { "あ" + A(76) }, 0, 0x82, 0, "あ" + A(76) },
		{ "ds odd 75", { "あ" + A(1) }, 0, 'x', 1,
		    "あ" + A(1) + B(1) + W(36) },
		/* a refusal after a single-byte end trims the line */
		{ "ds blanks even", { "あ" + A(72) + B(2) }, 0, 'x', 0,
		    "あ" + A(72) },
		{ "ds blanks odd", { "あ" + A(71) + B(2) }, 0, 'x', 0,
		    "あ" + A(71) },
		/* line of the other kind: filled to 78 of its own */
		{ "dd after ascii", { A(20), J(10) }, 0, 'x', 1,
		    J(10) + B(56) },
		{ "ds after ascii", { A(20), "あ" + A(2) }, 0, 'x', 1,
		    "あ" + A(2) + B(72) },
		{ "dd 78 after ascii", { A(20), J(39) }, 0, 'x', 0, J(39) },
		{ "dd 80 after ascii", { A(20), J(40) }, 0, 'x', 0, J(40) },
		{ "ss even after dd", { J(10), A(20) }, 0, 'x', 1,
		    A(20) + W(28) },
		{ "ss odd after dd", { J(10), A(21) }, 0, 'x', 1,
		    A(21) + B(1) + W(27) },
		{ "sd after dd", { J(10), "a" + J(5) }, 0, 'x', 1,
		    "a" + J(5) + B(1) + W(30) },
		{ "ss 78 after dd", { J(10), A(78) }, 0, 0x82, 0, A(78) },
		/* the third line is measured against the first */
		{ "third like first", { A(20), J(10), A(20) }, 0, 'x', 1,
		    A(20) + B(60) },
		{ "third like second", { A(20), J(10), J(10) }, 0, 'x', 1,
		    J(10) + B(56) },
		/* /SW128: each line filled with its own kind, to 80 */
		{ "own dd after ascii", { A(20), J(10) }, 0x80, 'x', 1,
		    J(10) + W(30) },
		{ "own ss after dd", { J(10), A(20) }, 0x80, 'x', 1,
		    A(20) + B(60) },
		{ "own dd 80 after ascii", { A(20), J(40) }, 0x80, 'x', 1,
		    J(40) },
		/* past the boundary (82 columns): left as it is */
		{ "wide alone", { WIDE }, 0, 0x82, 0, WIDE },
		{ "wide after ascii", { A(20), WIDE }, 0, 0x82, 0, WIDE },
		{ "own wide after ascii", { A(20), WIDE }, 0x80, 0x82, 0, WIDE },
	};
	for (auto &c : cases) {
		option_set.sw_bits = c.sw;
		hold(c.held);
		int i = held_count - 1;
		EXPECT_EQ(fill_space(i, c.next), c.ok) << c.what;
		EXPECT_EQ(std::string(held_text[i]), c.want) << c.what;
		bool other = char_kind((u8)c.held[0][0]) !=
			     char_kind((u8)c.held[i][0]);
		if (c.ok && c.sw == 0 && i > 0 && other) {
			EXPECT_EQ(disp_width(held_text[i]), 78) << c.what;
		}
	}
}

/* Whole outputs for pairs of lines in each mode. */
TEST_F(join_bb, join_decision_table)
{
	struct {
		const char *what;
		int mode, sw, min;
		std::string first, second, want;
	} cases[] = {
		{ "mode 1 at join_min", 1, 0, 15, A(15), A(5),
		    A(15) + B(65) + A(5) + "\n" },
		{ "mode 2 mixed", 2, 0, 15, A(20), "漢字abc",
		    A(20) + B(60) + "漢字abc\n" },
		{ "mode 2 dd after ascii", 2, 0, 15, A(20), J(30),
		    A(20) + B(60) + J(30) + "\n" },
		{ "mode 2 empty", 2, 0, 15, A(20), "", A(20) + "\n\n" },
		{ "mode 2 short held", 2, 0, 15, A(14), A(20),
		    A(14) + "\n" + A(20) + "\n" },
		{ "sw128 same kind", 2, 0x80, 15, "a" + rep("漢字", 4),
		    "b" + A(20),
		    "a" + rep("漢字", 4) + B(59) + "b" + A(20) + "\n" },
		{ "sw128 blank indent", 2, 0x80, 15, J(10), "  abc",
		    J(10) + W(30) + FW + "abc\n" },
		{ "sw128 indent too wide", 2, 0x80, 15, J(10), "  " + A(77),
		    J(10) + "\n" + "  " + A(77) + "\n" },
		/* rewritten, then the fill refuses: stays rewritten */
		{ "sw128 indent kept", 2, 0x80, 15, A(2) + J(37), FW + "abc",
		    A(2) + J(37) + "\n  abc\n" },
		{ "mode 3", 3, 0, 15, A(20), A(20),
		    A(20) + "\n" + A(20) + "\n" },
	};
	for (auto &c : cases) {
		TearDown();
		SetUp();
		option_set.join_mode = c.mode;
		option_set.sw_bits = c.sw;
		option_set.join_min = c.min;
		put(c.first);
		put(c.second);
		drain();
		EXPECT_EQ(out(), c.want) << c.what;
		EXPECT_EQ(msgs(), "") << c.what;
	}
}

/* The forced-break bit goes when the joined line is 80 bytes. */
TEST_F(join_bb, forced_bit_and_byte_length)
{
	struct {
		const char *what;
		int mode;
		std::string first, second, want;
		bool warned;
	} cases[] = {
		{ "79 padded to 80", 1, A(79), A(5),
		    A(79) + B(1) + A(5) + "\n", false },
		{ "60 padded to 80", 1, A(60), A(5),
		    A(60) + B(20) + A(5) + "\n", false },
		{ "dd padded to 80", 1, J(39), J(5),
		    J(39) + W(1) + J(5) + "\n", false },
		{ "76 bytes at 80 wide", 2, "あ" + A(20), J(5),
		    "あ" + A(20) + W(27) + J(5) + "\n", true },
		{ "fill refused", 2, A(2) + J(37), A(5),
		    A(2) + J(37) + "\n" + A(5) + "\n", true },
		{ "not joined", 1, A(80), J(5),
		    A(80) + "\n" + J(5) + "\n", true },
	};
	for (auto &c : cases) {
		TearDown();
		SetUp();
		option_set.join_mode = c.mode;
		cur_line_no = 7;
		put(c.first, LF_FORCED | LF_GAIJI);
		cur_line_no = 8;
		put(c.second);
		drain();
		EXPECT_EQ(out(), c.want) << c.what;
		std::string m = c.warned ? err("A.TXT", 7, FORCED) : "";
		m += err("A.TXT", 7, "外字があります.");
		EXPECT_EQ(msgs(), m) << c.what;
	}
}

/*
 * Lines rich in kind changes: "aあ" x 10 is 30 bytes and 68 wide, filled
 * with 10 blanks to 40 bytes.
 */
static const std::string MIX = rep("aあ", 10), MIXF = MIX + B(10);

TEST_F(join_bb, two_held_split_at_80_bytes)
{
	option_set.join_mode = 2;
	put(MIX);
	put(A(40)); /* 80 bytes in all: split */
	drain();
	EXPECT_EQ(out(), MIX + "\n" + A(40) + "\n");

	TearDown();
	SetUp();
	option_set.join_mode = 2;
	put(MIX);
	put(A(41)); /* 81 bytes: one line */
	drain();
	EXPECT_EQ(out(), MIXF + A(41) + "\n");
}

/* Same first kind: only the first goes, the second may still join. */
TEST_F(join_bb, two_held_split_keeps_the_second_of_the_same_kind)
{
	option_set.join_mode = 2;
	option_set.join_lines = 2;
	put(MIX);
	put(A(20));
	put(A(30));
	drain();
	EXPECT_EQ(out(), MIX + "\n" + A(20) + B(60) + A(30) + "\n");
}

/* Line 1 without its fill and line 0: over 80 bytes they stay together. */
TEST_F(join_bb, three_held_split_at_the_first_two_lines_80_bytes)
{
	option_set.join_mode = 2;
	put(MIX);
	put(A(40)); /* 40 + 40 = 80: line 0 goes alone */
	put(A(20));
	drain();
	EXPECT_EQ(out(), MIX + "\n" + A(40) + B(40) + A(20) + "\n");

	TearDown();
	SetUp();
	option_set.join_mode = 2;
	put(MIX);
	put(A(41)); /* 81: lines 0 and 1 go together */
	put(A(20));
	drain();
	EXPECT_EQ(out(), MIXF + A(41) + "\n" + A(20) + "\n");
}

/* A split that leaves two held lets the next line join them as third. */
TEST_F(join_bb, split_of_three_leaves_room_for_the_next_line)
{
	std::string mix2 = rep("bあ", 10);

	option_set.join_mode = 2;
	put(MIX);
	put(mix2);
	put(A(20));
	put(A(50));
	EXPECT_EQ(out(), MIX + "\n");
	drain();
	EXPECT_EQ(out(), MIX + "\n" + mix2 + B(10) + A(20) + B(60) + A(50) +
			     "\n");
}

/* Three held lines of 160 bytes split, of 161 go out as one. */
TEST_F(join_bb, three_held_split_at_160_bytes)
{
	option_set.join_mode = 2;
	put(MIX);
	put(A(41));
	put(A(40)); /* 40 + 80 + 40 */
	drain();
	EXPECT_EQ(out(), MIXF + A(41) + "\n" + A(40) + "\n");

	TearDown();
	SetUp();
	option_set.join_mode = 2;
	put(MIX);
	put(A(41));
	put(A(41)); /* 161 */
	drain();
	EXPECT_EQ(out(), MIXF + A(41) + B(39) + A(41) + "\n");
}

/*
 * A whole run with /L2 /SW128 /LT1 /R25: a blank indent read as a
 * full-width one becomes two blanks again to join an ASCII line, at most
 * two lines share a physical line, and the first piece of a long line
 * that ends a physical line keeps its warning.
 */
TEST(join_bb_run, risky_joining_by_kind_two_lines)
{
	std::string d = make_tmpdir();
	write_file(d + "/A.TXT", crlf("Title\n" + A(24) + "\n" + A(25) +
				      "\n  abc\n" + A(30) + "\n" + rep("x", 100) + "\n"));
	run_result r = run_moxel({ "/E1", "/L2", "/SW128", "/LT1", "/R25",
				     "A.TXT", "OUT.TXT" },
	    d);
	EXPECT_EQ(r.status, 1);
	EXPECT_EQ(r.out, std::string("A.TXT(6) : error : ") + FORCED + "\r\n");
	EXPECT_EQ(read_file(d + "/OUT.TXT"), crlf("Title\n" + A(24) + "\n" +
						  A(25) + B(57) + "abc\n" + A(30) + B(50) + rep("x", 80) + "\n" +
						  rep("x", 20) + "\n..\n"));
}

/*
 * The piece of a long line that starts with three blanks (or a control
 * byte and two blanks) before a double-byte character leaves the check
 * 82 columns wide.  Under /L2 it cannot be padded: it is written as it
 * is, and the next line starts a new physical line.
 */
TEST(join_bb_run, a_piece_widened_past_80_columns_ends_its_physical_line)
{
	const std::string cut = "   " + J(36) + "x"; /* 80 columns */
	const std::string ctrl = std::string("\x1b  ") + J(36) + "x";
	const std::string forced = std::string("A.TXT(2) : error : ") + FORCED +
				   "\r\n";
	const std::string control = "A.TXT(2) : error : "
				    "制御コードがあります. スペースに変換しました.\r\n";
	const struct {
		const char *what;
		std::string line, out, msgs;
	} cases[] = {
		{ "first of its physical line", cut + "rest of it",
		    WIDE + "\nrest of it\n", forced },
		{ "after an 80-column piece", A(80) + cut + "rest",
		    A(80) + WIDE + "\nrest\n", forced },
		{ "control byte among the blanks", ctrl + "rest of it",
		    WIDE + "\nrest of it\n", forced + control },
	};
	for (auto &c : cases) {
		std::string d = make_tmpdir();
		write_file(d + "/A.TXT", crlf("Title\n" + c.line + "\n"));
		run_result r = run_moxel({ "/E1", "/L2", "A.TXT", "OUT.TXT" }, d);
		EXPECT_EQ(r.status, 1) << c.what;
		EXPECT_EQ(r.out, c.msgs) << c.what;
		EXPECT_EQ(read_file(d + "/OUT.TXT"), crlf("Title\n" + c.out +
							  "..\n"))
		    << c.what;
	}
}
