/*
 * join_test.cpp - the join queue: which display lines share a physical
 * line under /L, /LT, /R and /SW128, the exact fill that pads them to the
 * 80-column boundary, the split of lines too short in bytes, the end
 * marker, and warnings printed under each line's own file and line.
 */
#include "tests/join/capture.h"

// Feeds display lines to the queue with put, forces out what is still held with drain, and
// compares the bytes written and the messages captured. The queue, its options and the current
// file and line are globals, so a test sets them before the put they should affect, and the loops
// that run the queue call TearDown and SetUp between cases to start afresh. The later tests call
// flush_joined, fill_space, match_indent and move_held directly, some after writing the held
// entries themselves. Expected widths count 1 column for an ASCII character, 2 for a double-byte
// one and 2 more at each change between the kinds.
typedef captured join;

static const std::string A44 = rep("A", 44), B28 = rep("B", 28),
			 C29 = rep("C", 29), A20 = rep("A", 20), B20 = rep("B", 20);

TEST_F(join, three_ascii_lines_make_one_physical_line)
{
	put(A44);
	put(B28);
	put(C29);
	drain();
	// Only the first two lines are padded, 44 + 36 and 28 + 52 columns; the last gets no fill, so
	// the sum is 80 + 80 + 29 = 189 bytes.
	std::string line = A44 + rep(" ", 36) + B28 + rep(" ", 52) + C29;
	EXPECT_EQ(line.size(), 189u);
	EXPECT_EQ(out(), line + "\n");
	EXPECT_EQ(msgs(), "");
}

TEST_F(join, a_fourth_line_starts_the_next_physical_line)
{
	put(A44);
	put(B28);
	put(C29);
	put(A20);
	// The fourth put finds three lines held and writes them out before it stores its own line, so
	// output is there before drain.
	EXPECT_EQ(out(), A44 + rep(" ", 36) + B28 + rep(" ", 52) + C29 + "\n");
	drain();
	EXPECT_EQ(out(), A44 + rep(" ", 36) + B28 + rep(" ", 52) + C29 + "\n" +
			     A20 + "\n");
}

TEST_F(join, double_byte_lines_are_padded_with_full_width_spaces)
{
	put(rep("あ", 18));
	put(rep("い", 13));
	drain();
	// The fill takes the kind of the line: 18 characters are 36 columns, and 22 full-width spaces
	// add the missing 44.
	EXPECT_EQ(out(), rep("あ", 18) + rep("　", 22) + rep("い", 13) + "\n");
}

/* Mode 1 keeps these pairs apart: each line is a physical line. */
TEST_F(join, normal_joining_refuses)
{
	struct {
		std::string held, next;
	} cases[] = {
		{ A20, "漢字abc" },	/* mixed new line */
		{ "漢字" + A20, B20 },	/* mixed held line */
		{ A20, "" },		/* empty line */
		{ rep("A", 14), B20 },	/* held line shorter than /R */
		{ A20, rep("あ", 10) }, /* single after double ... */
		{ rep("あ", 10), A20 }, /* ... and the other way */
	};
	for (auto &c : cases) {
		// The fixture is set up once per test, so each pair needs its own reset or output of the
		// pair before would still be in the capture.
		TearDown();
		SetUp();
		put(c.held);
		put(c.next);
		drain();
		EXPECT_EQ(out(), c.held + "\n" + c.next + "\n") << c.held;
	}
}

TEST_F(join, join_min_is_a_byte_count)
{
	option_set.join_min = 30;
	put(rep("あ", 15)); /* 30 bytes: the next one joins */
	put(rep("い", 14)); /* 28 bytes: the next one stays apart */
	put(rep("え", 5));
	drain();
	EXPECT_EQ(out(), rep("あ", 15) + rep("　", 25) + rep("い", 14) + "\n" +
			     rep("え", 5) + "\n");
}

TEST_F(join, two_lines_at_most)
{
	// The option counts display lines per physical line, so the third put starts a new one
	// although the held line is long enough to join.
	option_set.join_lines = 2; /* /LT1 */
	put(A20);
	put(B20);
	put(A20);
	drain();
	EXPECT_EQ(out(), A20 + rep(" ", 60) + B20 + "\n" + A20 + "\n");
}

TEST_F(join, one_line_each_written_when_the_next_arrives)
{
	option_set.join_lines = 1; /* /LT101 */
	put(A20);
	// Even with nothing to join, a line is held until the next put or a drain.
	EXPECT_EQ(out(), "");
	put(B20);
	EXPECT_EQ(out(), A20 + "\n");
	drain();
	EXPECT_EQ(out(), A20 + "\n" + B20 + "\n");
}

TEST_F(join, join_lines_out_of_range_never_holds_more_than_three)
{
	// 0, 4 and 255 lie outside 1 to 3. The held entries have indexes 0 to 2, so a larger limit
	// taken as it stands would run past them.
	for (int n : { 0, 4, 255 }) {
		TearDown();
		SetUp();
		option_set.join_lines = (u8)n;
		for (int i = 0; i < 5; i++) {
			put(A20);
			EXPECT_LE(held_count, 3);
		}
		drain();
		EXPECT_FALSE(out().empty()) << n;
	}
}

TEST_F(join, joining_off)
{
	option_set.join_mode = 0;
	put(A20);
	put(B20);
	drain();
	EXPECT_EQ(out(), A20 + "\n" + B20 + "\n");
}

TEST_F(join, risky_joining_fills_with_the_kind_of_the_physical_line)
{
	option_set.join_mode = 2;
	put(A20);
	put(rep("あ", 10));
	put(B20);
	// A20 takes 80 columns with its blanks. The middle line may then use only 78, because the
	// change from ASCII to double-byte in front of it costs the other 2.
	drain();
	/* the double-byte line is filled with blanks to 78 of its own columns */
	std::string l2 = rep("あ", 10) + rep(" ", 56);
	EXPECT_EQ(disp_width(l2.c_str()), 78);
	EXPECT_EQ(out(), A20 + rep(" ", 60) + l2 + B20 + "\n");
}

TEST_F(join, risky_joining_by_kind)
{
	option_set.join_mode = 2;
	// With this switch the first kind of a line decides whether it joins. The second line can be
	// brought to the ASCII kind by rewriting its indent, the third has no indent and stays apart.
	option_set.sw_bits = SW_JOINKIND;
	/* a full-width indent before ASCII text becomes two blanks */
	put(A20);
	put("　" + B20);
	/* a line of another first kind without an indent to rewrite */
	put(rep("あ", 10));
	drain();
	EXPECT_EQ(out(), A20 + rep(" ", 60) + "  " + B20 + "\n" +
			     rep("あ", 10) + "\n");
}

TEST_F(join, risky_joining_by_kind_fills_with_the_lines_own_kind)
{
	option_set.join_mode = 2;
	option_set.sw_bits = SW_JOINKIND;
	// The line takes 20 + 2 + 3 = 25 columns. One blank makes 26, the change back to double-byte
	// makes 28, and 26 full-width spaces fill the other 52.
	put(rep("あ", 10) + "abc");
	put(rep("い", 10));
	drain();
	/* 25 columns, then a blank and 26 full-width spaces */
	EXPECT_EQ(out(), rep("あ", 10) + "abc " + rep("　", 26) +
			     rep("い", 10) + "\n");
}

TEST_F(join, forced_break_at_80_is_not_reported_when_joined)
{
	cur_line_no = 5;
	// The held line already ends at column 80, so the next follows with no fill between them and
	// the forced break does not show in the output; its warning is dropped.
	put(rep("A", 80), LF_FORCED);
	put(A20);
	drain();
	EXPECT_EQ(out(), rep("A", 100) + "\n");
	EXPECT_EQ(msgs(), "");
}

TEST_F(join, forced_break_is_reported_when_not_joined)
{
	option_set.join_mode = 0; /* /L0 */
	cur_line_no = 5;
	put(rep("A", 80), LF_FORCED);
	put(A20);
	drain();
	EXPECT_EQ(out(), rep("A", 80) + "\n" + A20 + "\n");
	EXPECT_EQ(msgs(), err("A.TXT", 5, flag_texts[0]));
	EXPECT_EQ(error_count, 1);
}

TEST_F(join, forced_break_short_of_80_keeps_its_warning)
{
	/* 30 kanji and 16 letters fill 78 columns in 76 bytes */
	option_set.join_mode = 2;
	std::string held = rep("あ", 30) + rep("b", 16);
	EXPECT_EQ(disp_width(held.c_str()), 78);
	put(held, LF_FORCED);
	// The next line starts with a double-byte character, and that change of kind uses up the last
	// 2 columns. The lines therefore join without fill, yet the warning stays because the held
	// line itself is only 78 columns wide.
	put(rep("い", 5));
	drain();
	EXPECT_EQ(out(), held + rep("い", 5) + "\n");
	EXPECT_EQ(msgs(), err("A.TXT", 1, flag_texts[0]));
}

TEST_F(join, lines_short_in_bytes_are_split)
{
	option_set.join_mode = 2;
	// Each of the 21 changes of kind adds 2 columns to the 33 bytes, which gives 75. The line is
	// nearly full in columns but short in bytes, and that is what makes the queue split.
	std::string mix = rep("aあ", 11); /* 75 columns in 33 bytes */
	put(mix);
	put(B20);
	drain();
	EXPECT_EQ(out(), mix + "\n" + B20 + "\n");
}

TEST_F(join, split_of_lines_of_different_first_kinds)
{
	option_set.join_mode = 2;
	std::string mix = rep("あa", 11);
	put(mix);
	put(B20);
	// The result is the number of lines still held. The two lines start with different kinds, so
	// one call writes both, each as its own physical line.
	EXPECT_EQ(flush_joined(), 0);
	EXPECT_EQ(out(), mix + "\n" + B20 + "\n");
}

TEST_F(join, split_of_three_keeps_the_first_two_together)
{
	option_set.join_mode = 2;
	std::string mix = rep("aあ", 11);
	put(rep("A", 50));
	put(mix);
	put(B20);
	// The first two lines go out joined and B20 moves up as the only held line, hence 1; the
	// second call writes it and empties the queue.
	EXPECT_EQ(flush_joined(), 1);
	EXPECT_EQ(flush_joined(), 0);
	EXPECT_EQ(out(), rep("A", 50) + rep(" ", 30) + mix + "\n" + B20 + "\n");
}

TEST_F(join, split_of_three_one_by_one)
{
	option_set.join_mode = 2;
	std::string mix = rep("aあ", 11);
	put(mix);
	put(mix);
	put(B20);
	// Both held lines before B20 are short in bytes, so each call writes one line and leaves the
	// rest: 2, then 1, then 0.
	EXPECT_EQ(flush_joined(), 2);
	EXPECT_EQ(flush_joined(), 1);
	EXPECT_EQ(flush_joined(), 0);
	EXPECT_EQ(out(), mix + "\n" + mix + "\n" + B20 + "\n");
}

TEST_F(join, split_of_three_with_different_first_kinds)
{
	option_set.join_mode = 2;
	std::string mix = rep("あa", 11), mix2 = "a" + rep("あ", 10);
	put(mix);
	put(mix2);
	put(B20);
	// The first call writes two lines, since the second starts with a different kind from the
	// first, but on separate physical lines.
	EXPECT_EQ(flush_joined(), 1);
	EXPECT_EQ(flush_joined(), 0);
	EXPECT_EQ(out(), mix + "\n" + mix2 + "\n" + B20 + "\n");
}

/* A body line ".." is an ordinary line; only put_marker ends the text. */
TEST_F(join, dotdot_body_line_and_end_marker)
{
	static const char *tails[3] = { "", "..\n", ".." };
	for (int ad = 0; ad < 3; ad++) {
		TearDown();
		SetUp();
		option_set.end_marker = (u8)ad;
		put(A20);
		put("..");
		// B20 does not join the line before it because ".." has only 2 bytes, below the least
		// length for joining.
		put(B20);
		if (ad)
			put_marker();
		drain();
		EXPECT_EQ(out(), A20 + rep(" ", 60) + "..\n" + B20 + "\n" +
				     tails[ad])
		    << "/AD" << ad;
	}
}

TEST_F(join, end_marker_follows_the_held_lines)
{
	option_set.end_marker = 2;
	put(A20);
	put(B20);
	// No drain is needed: the marker flushes the queue first, otherwise it would come before text
	// that belongs above it.
	put_marker();
	EXPECT_EQ(out(), A20 + rep(" ", 60) + B20 + "\n..");
	EXPECT_EQ(held_count, 0);
}

TEST_F(join, warnings_name_the_lines_own_file_and_line)
{
	cur_file_name = "BODY.TXT";
	cur_line_no = 7;
	put(A20, LF_CTRL | LF_HARMFUL);
	cur_file_name = "SIG.TXT";
	cur_line_no = 1;
	// The file name and line number have changed by now, so the first line's warnings are right
	// only if its own values were kept with it in the queue.
	put(B20, LF_GAIJI);
	EXPECT_EQ(msgs(), "");
	drain();
	EXPECT_EQ(msgs(), err("BODY.TXT", 7, flag_texts[3]) +
			      err("BODY.TXT", 7, flag_texts[6]) + err("SIG.TXT", 1, flag_texts[2]));
	// Printing the warnings must leave the current position as it was, because reading goes on
	// from there.
	EXPECT_STREQ(cur_file_name, "SIG.TXT");
	EXPECT_EQ(cur_line_no, 1);
}

TEST_F(join, counting_pass_writes_nothing)
{
	// With output disabled neither put nor the marker keeps anything, so no line is left over for
	// the pass that writes.
	emit_enabled = 0;
	put(A20, LF_CTRL);
	put_marker();
	EXPECT_EQ(held_count, 0);
	EXPECT_EQ(flush_joined(), 0);
	emit_enabled = 1;
	EXPECT_EQ(out(), "");
	EXPECT_EQ(msgs(), "");
}

/* fill_space on held line 0 alone, with /SW128 so its own kind counts. */
TEST_F(join, fill_space_cases)
{
	struct {
		std::string line;
		int next;
		int ok;
		std::string filled;
	} cases[] = {
		{ rep("A", 80), 'x', 1, rep("A", 80) },
		{ rep("A", 70) + "あ", 'x', 1, rep("A", 70) + "あ    " },
		{ rep("A", 74) + "あ", 'x', 0, rep("A", 74) + "あ" },
		{ rep("あ", 39), 'x', 1, rep("あ", 39) + "　" },
		{ rep("あ", 37) + "AB", 'x', 0, rep("あ", 37) + "AB" },
		{ rep("あ", 37) + "AB", 0x82, 1, rep("あ", 37) + "AB" },
		{ rep("あ", 37) + "A", 'x', 0, rep("あ", 37) + "A" },
		{ rep("あ", 37) + "A", 0x82, 1, rep("あ", 37) + "A " },
		{ rep("あ", 38) + "A", 0x82, 0, rep("あ", 38) + "A" },
		{ "あAあ", 'x', 1, "あAあ " + rep("　", 33) },
	};
	option_set.sw_bits = SW_JOINKIND;
	for (auto &c : cases) {
		hold_text(0, c.line.c_str());
		held_count = 1;
		// A refusal must leave the text unchanged. For example 37 double-byte characters and "AB"
		// take 78 columns: a full-width space would need 4 more, so 'x' is refused, while 0x82 as
		// next byte starts a double-byte character whose change of kind fills the last 2.
		EXPECT_EQ(fill_space(0, c.next), c.ok) << c.line;
		EXPECT_EQ(held_text[0], c.filled) << c.line;
	}
}

TEST_F(join, fill_space_refuses_when_the_kind_costs_too_much)
{
	hold_text(0, A20.c_str());
	hold_text(1, rep("あ", 40).c_str());
	held_count = 2;
	EXPECT_EQ(fill_space(1, 'x'), 0);
	EXPECT_EQ(held_text[1], rep("あ", 40));
}

TEST_F(join, match_indent_cases)
{
	struct {
		std::string text;
		int kind, ok;
		std::string after;
	} cases[] = {
		{ "　abc", 2, 1, "  abc" },
		{ "　" + rep("あ", 38), 2, 1, "  " + rep("あ", 38) },
		{ "　" + rep("あ", 39), 2, 0, "　" + rep("あ", 39) },
		{ "　" + rep("a", 76), 2, 1, "  " + rep("a", 76) },
		{ "  あいう", 1, 1, "　あいう" },
		{ "  " + rep("a", 76), 1, 1, "　" + rep("a", 76) },
		{ "  " + rep("a", 77), 1, 0, "  " + rep("a", 77) },
		{ "abc", 2, 0, "abc" },
		{ "　abc", 1, 0, "　abc" },
		{ "  abc", 2, 0, "  abc" },
		{ " abc", 1, 0, " abc" },
		/* the width limit only counts where the kind would change */
		{ "  " + rep("あ", 38), 1, 1, "　" + rep("あ", 38) },
		{ "　a" + rep("あ", 36), 2, 1, "  a" + rep("あ", 36) },
		{ "　あ" + rep("a", 72), 2, 1, "  あ" + rep("a", 72) },
		{ "　あ" + rep("a", 73), 2, 0, "　あ" + rep("a", 73) },
	};
	for (auto &c : cases) {
		char buf[LINESZ];
		snprintf(buf, sizeof buf, "%s", c.text.c_str());
		// Kind 2 asks for two blanks, kind 1 for a full-width space. Both take 2 bytes, so the
		// rewrite is done in place, but the changes of kind differ: before 38 double-byte
		// characters two blanks give 2 + 2 + 76 = 80 and pass, before 39 they give 82 and are
		// refused.
		EXPECT_EQ(match_indent(buf, c.kind), c.ok) << c.text;
		EXPECT_EQ(std::string(buf), c.after) << c.text;
	}
}

TEST_F(join, move_held_copies_the_whole_entry)
{
	snprintf(held_text[2], HELDSZ, "xyz");
	held_flags[2] = LF_BANG;
	held_line_no[2] = 42;
	held_file[2] = "S.TXT";
	// The target index comes first, then the source.
	move_held(0, 2);
	EXPECT_STREQ(held_text[0], "xyz");
	EXPECT_EQ(held_flags[0], LF_BANG);
	EXPECT_EQ(held_line_no[0], 42);
	EXPECT_STREQ(held_file[0], "S.TXT");
}

TEST_F(join, write_error_is_fatal)
{
	// The wrapper is closed before the FILE it wraps, then both are replaced by a stream on
	// /dev/full, where writes fail for lack of space.
	hclose(out_stream);
	fclose(out_fp);
	out_fp = fopen("/dev/full", "w");
	ASSERT_TRUE(out_fp);
	// Without a stdio buffer the failure shows at the write itself and not at some later flush.
	setvbuf(out_fp, 0, _IONBF, 0);
	out_stream = hwrap(out_fp, 0);
	// This only stores the line; the write happens in drain, inside the child process that
	// EXPECT_EXIT starts.
	put(A20);
	EXPECT_EXIT(drain(), testing::ExitedWithCode(2), "fatal error");
}
