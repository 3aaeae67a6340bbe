/*
 * refill_bb_test.cpp - whole lines through the program with joining off,
 * one display line per physical line: tabs beside double-byte and NEC
 * half-width codes, trailing full-width spaces, lines of 80 and 81 bytes
 * after code conversion (the space conversions of the refill), ".." lines,
 * CR, 0x1A and NUL inside lines, lone lead bytes, and the breaking of
 * mixed lines at 80 host columns.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/testutil.h"
#include "tests/text/text_test.h"

namespace {

const std::string W = "\x81\x40"; /* full-width space */
// Must be the two Shift-JIS bytes 0x8A 0xBF, because the byte and column counts below take it as
// two, and one case writes those bytes out with a CR between them.
const std::string K = "漢";

struct run_case {
	const char *what;
	std::vector<std::string> opts;
	std::string body;	 /* input after the title line "T" */
	std::string out;	 /* body output, "\n" for each line end */
	std::vector<int> forced; /* line numbers of forced breaks */
	// Counts display lines, not physical ones: a line cut once adds two, and the empty line left
	// by a lone lead byte adds one.
	int lines;		 /* body lines counted */
};

// Runs each case in a directory of its own and compares exit status, article and the whole message
// text, so an unexpected warning fails a case as surely as a wrong byte.
void check_runs(const std::vector<run_case> &cases)
{
	for (const run_case &c : cases) {
		std::string d = make_tmpdir();
		write_file(d + "/ART.TXT", "T\r\n" + c.body);
		std::vector<std::string> args = c.opts;
		args.insert(args.begin(), "/L0");
		args.push_back("ART.TXT");
		run_result r = run_moxel(args, d);
		std::string warn;
		for (int no : c.forced)
			warn += forced("ART.TXT", no);
		int errors = (int)c.forced.size();
		// A forced break is a warning only: the article is still written in full, but the status
		// turns from 0 to 1.
		EXPECT_EQ(r.status, errors ? 1 : 0) << c.what;
		// The closing ".." is added here for every case, whether or not the body has one, so a
		// case's expected output must leave it out.
		EXPECT_EQ(r.out, "T\r\n" + crlf(c.out) + "..\r\n") << c.what;
		EXPECT_EQ(r.err, console("ART.TXT", "", warn, c.lines, errors)) << c.what;
	}
}

// A tab fills to the next stop in host columns, and the blanks are then paired into full-width
// spaces beside double-byte text. After one kanji (2 columns) a tab of 8 gives 6 blanks, so three
// full-width spaces; after a one-column NEC code it gives 7, so three and a single blank left
// over. Expansion comes before the code conversion and the pairing after it, which is why /CA1
// leaves plain blanks beside the letters it makes.
TEST(refill_bb, tabs_beside_double_byte_and_half_width_codes)
{
	const std::vector<run_case> cases = {
		{ "tab after kanji", {}, K + "\tx\r\n", K + W + W + W + "x\n", {}, 1 },
		{ "tab before kanji", {}, "ab\t" + K + "\r\n", "ab      " + K + "\n", {}, 1 },
		{ "tab after text and kanji", {}, "abcdefg" + K + "\tX\r\n",
		    "abcdefg" + K + W + W + W + " X\n", {}, 1 },
		{ "NEC half-width code is one column", {}, "\x85\x60\tX\r\n",
		    "\x85\x60" + W + W + W + " X\n", {}, 1 },
		{ "two columns with sw 32", { "/SW32" }, "\x85\x60\tX\r\n",
		    "\x85\x60" + W + W + W + "X\n", {}, 1 },
		{ "converted after the tab", { "/CA1" }, "\x85\x60\x85\x61\tX\r\n",
		    "AB      X\n", {}, 1 },
		{ "leading tab before a half-width code", {}, "\t\x85\x60\r\n",
		    W + W + W + W + "\x85\x60\n", {}, 1 },
		{ "spaces normalised after conversion", { "/CA1" }, "\t\x85\x60\r\n",
		    "        A\n", {}, 1 },
		/* the one-column range ends at 0x869E and starts at 0x8540 */
		{ "range ends", {},
		    "\x86\x9e\tX\r\n\x86\x9f\tX\r\n\x85\x40\tX\r\n\x85\x3f\tX\r\n",
		    "\x86\x9e" + W + W + W + " X\n\x86\x9f" + W + W + W + "X\n"
									  "\x85\x40" +
			W + W + W + " X\n\x85\x3f" + W + W + W + "X\n",
		    {}, 4 },
		{ "tab of 2", { "/T2" }, K + "\tX\r\n", K + W + "X\n", {}, 1 },
		{ "tab of 3", { "/T3" }, K + "\tX\r\n", K + " X\n", {}, 1 },
		{ "half-width ruled line", { "/CH1" }, "\x86\x43\tX\r\n", "-       X\n", {}, 1 },
		{ "full-width ruled line", { "/CK3" }, "\x86\xa2\tX\r\n", "--      X\n", {}, 1 },
		{ "leading spaces", {}, "  " + W + K + "\r\n " + K + "\r\n   " + K + "\r\n",
		    W + W + K + "\n " + K + "\n" + W + " " + K + "\n", {}, 3 },
	};
	check_runs(cases);
}

// The trim has to take blanks, tabs and full-width spaces in whatever order they alternate. A line
// of nothing else becomes an empty line and is still counted.
TEST(refill_bb, trailing_full_width_spaces)
{
	const std::vector<run_case> cases = {
		{ "after kanji", {}, K + W + W + "\r\n", K + "\n", {}, 1 },
		{ "mixed with blanks and a tab", {}, "ab" + W + " \t" + W + "\r\n", "ab\n", {}, 1 },
		{ "blanks only", {}, W + "\t" + W + "\r\n", "\n", {}, 1 },
		{ "tab after a trailing full-width space", {}, K + W + "\t\r\n", K + "\n", {}, 1 },
	};
	check_runs(cases);
}

// Up to 80 bytes the spaces are converted before the line is cut; beyond that the cut sees them as
// they were typed and the pieces are converted afterwards. With 81 bytes, "a", a full-width space
// and 78 letters cost 1+2+2+2 columns before the 73 letters that reach 80, as each change between
// single- and double-byte text takes two. Five letters move on, though the mended first piece is
// only 76 bytes long.
TEST(refill_bb, space_conversions_only_up_to_eighty_bytes)
{
	std::string b77 = rep("b", 77);
	std::string k38 = rep(K, 38);
	// Two codes of two bytes that /CK3 turns into one byte each, so a line holding both gets two
	// bytes shorter.
	std::string bars = "\x86\xa4\x86\xa4";
	const std::vector<run_case> cases = {
		{ "80 bytes: full-width space in text", {}, "a" + W + b77 + "\r\n",
		    "a  " + b77 + "\n", {}, 1 },
		{ "81 bytes: broken, then mended", {}, "a" + W + b77 + "b\r\n",
		    "a  " + rep("b", 73) + "\nbbbbb\n", { 2 }, 2 },
		{ "80 bytes: space pair between kanji", {}, K + "  " + k38 + "\r\n",
		    K + W + k38 + "\n", {}, 1 },
		{ "81 bytes: space pair between kanji", {}, K + "  " + k38 + "a\r\n",
		    K + W + rep(K, 36) + "\n" + K + K + "a\n", { 2 }, 2 },
		{ "tabs: 80 bytes", {}, K + "\t" + rep("a", 72) + "\r\n",
		    K + W + W + W + rep("a", 70) + "\naa\n", { 2 }, 2 },
		{ "tabs: 81 bytes", {}, K + "\t" + rep("a", 73) + "\r\n",
		    K + W + W + W + rep("a", 70) + "\naaa\n", { 2 }, 2 },
		/* the length is taken after the code conversion */
		{ "/CK3 shrinks 82 to 80", { "/CK3" }, bars + W + rep("a", 76) + "\r\n",
		    "||  " + rep("a", 76) + "\n", {}, 1 },
		{ "/CK3 shrinks 83 to 81", { "/CK3" }, bars + W + rep("a", 77) + "\r\n",
		    "||  " + rep("a", 72) + "\naaaaa\n", { 2 }, 2 },
		{ "/CA1 shrinks to 80", { "/CA1" }, "a" + W + rep("\x85\x60", 77) + "\r\n",
		    "a  " + rep("A", 77) + "\n", {}, 1 },
		{ "/CA1 shrinks to 81", { "/CA1" }, "a" + W + rep("\x85\x60", 78) + "\r\n",
		    "a  " + rep("A", 73) + "\nAAAAA\n", { 2 }, 2 },
	};
	check_runs(cases);
}

// The test for ".." looks at the finished line: CR bytes dropped, codes converted and trailing
// blanks ignored, even a tab that /T0 leaves unexpanded. Blanks in front count as text, and so do
// NEC dots without /CA1.
TEST(refill_bb, dot_dot_lines)
{
	const std::vector<run_case> cases = {
		{ "trailing tab", {}, "x\r\n..\t\r\ny\r\n", "x\n", {}, 1 },
		{ "trailing full-width space", {}, "x\r\n.." + W + "\r\ny\r\n", "x\n", {}, 1 },
		{ "CR between the dots", {}, "x\r\n.\r.\r\ny\r\n", "x\n", {}, 1 },
		{ "0x1A after the dots", {}, "x\r\n..\x1a\r\ny\r\n", "x\n", {}, 1 },
		{ "tab kept by /T0", { "/T0" }, "x\r\n..\t\r\ny\r\n", "x\n", {}, 1 },
		{ "NEC half-width dots with /CA1", { "/CA1" },
		    "x\r\n\x85\x4d\x85\x4d\r\ny\r\n", "x\n", {}, 1 },
		{ "NEC half-width dots kept", {}, "\x85\x4d\x85\x4d\r\ny\r\n",
		    "\x85\x4d\x85\x4d\ny\n", {}, 2 },
		{ "not ends", {}, " ..\r\n．．\r\n...\r\n\t..\r\ny\r\n",
		    " ..\n．．\n...\n        ..\ny\n", {}, 5 },
		/* only a whole physical line ends the article */
		{ "rest of a broken line", {}, rep("a", 80) + "..\r\ny\r\n",
		    rep("a", 80) + "\n..\ny\n", { 2 }, 3 },
	};
	check_runs(cases);
}

TEST(refill_bb, cr_eof_and_nul_inside_lines)
{
	// The NUL cases give their length (17 and 9 bytes), since a string made from the bare literal
	// would end at the first NUL. The text after \x1a is a separate literal because "cd" would
	// otherwise be read as more hex digits.
	const std::vector<run_case> cases = {
		{ "0x1A ends the file", {}, "ab\x1a"
					    "cd\r\nmore\r\n",
		    "ab\n", {}, 1 },
		{ "0x1A line", {}, "x\r\n\x1a\r\nzz\r\n", "x\n", {}, 1 },
		{ "CR dropped", {}, "a\rb\r\n\x8a\r\xbf\r\nc \r\r\n\r\n",
		    "ab\n" + K + "\nc\n\n", {}, 4 },
		{ "NUL", {}, std::string("ab\0cd\r\n\0xyz\r\nef\r\n", 17),
		    "ab\n\nef\n", {}, 3 },
		{ "NUL after a lead byte", {}, std::string("a\x81\0b\r\nz\r\n", 9),
		    "a\nz\n", {}, 2 },
	};
	check_runs(cases);

	/* CR bytes do not count towards the 1022 bytes a line may hold */
	std::string d = make_tmpdir();
	write_file(d + "/ART.TXT", "T\r\n" + rep("a", 1022) + "\r\r\r\n");
	run_result r = run_moxel({ "/L0", "ART.TXT" }, d);
	EXPECT_EQ(r.status, 1);
	EXPECT_EQ(r.out, "T\r\n" + rep(rep("a", 80) + "\r\n", 12) + rep("a", 62) + "\r\n..\r\n");
	EXPECT_EQ(r.err, console("ART.TXT", "", rep(forced("ART.TXT", 2), 12), 13, 12));

	/* bytes after a NUL still count: the rest never becomes a line */
	write_file(d + "/ART.TXT", "T\r\nab" + std::string(1, '\0') + rep("c", 1030) + "\r\nz\r\n");
	r = run_moxel({ "/L0", "ART.TXT" }, d);
	// The line has 2 + 1 + 1030 bytes, over the limit although its text ends after "ab". Only the
	// title is out by then, and no closing ".." follows a fatal stop.
	EXPECT_EQ(r.status, 2);
	EXPECT_EQ(r.out, "T\r\n");
	EXPECT_EQ(
	    r.err, console("ART.TXT", "",
		       fatal("ART.TXT", 2, M_LONGLINE) + crlf(H_FOLD), -1, 0));

	/* a title ended by 0x1A leaves an empty body */
	write_file(d + "/ART.TXT", "T\x1a\r\nbody\r\n");
	r = run_moxel({ "/L0", "ART.TXT" }, d);
	EXPECT_EQ(r.status, 0);
	EXPECT_EQ(r.out, "T\r\n..\r\n");
	EXPECT_EQ(r.err, console("ART.TXT", "", "", 0, 0));
}

// The lead byte takes the newline as its second byte, so the line needs another newline and an
// empty line appears after it; the byte itself is not written. Without a newline to take, as at
// the end of the file, no empty line is added. Blanks before it stay because the pair now ends the
// line, and a tab after it is its second byte and is not expanded. In column 80 it would need two
// columns, so it moves on alone.
TEST(refill_bb, lone_lead_bytes)
{
	const std::vector<run_case> cases = {
		{ "after text", {}, "ab\x81\r\nz\r\n", "ab\n\nz\n", {}, 3 },
		{ "after kanji", {}, K + "\x81\r\n", K + "\n\n", {}, 2 },
		{ "alone", {}, "\x81\r\n", "\n\n", {}, 2 },
		{ "blanks before it stay", {}, "a\t\x81\r\n", "a       \n\n", {}, 2 },
		{ "at column 80", {}, rep("a", 79) + "\x81\r\n",
		    rep("a", 79) + "\n\n\n", { 2 }, 3 },
		{ "takes the tab after it", {}, "a\x81\tb\r\n", "a\x81\tb\n", {}, 1 },
		{ "last line without newline", {}, "ab\x81", "ab\n", {}, 1 },
	};
	check_runs(cases);
}

// A piece holds 80 columns, with two more charged for each change of kind: "a" and 38 kanji take
// 1+2+76 = 79, and another kanji would make 81. A full-width space is cut like any character.
// After 78 letters it starts the next piece, where it becomes two blanks before the letters; after
// 39 kanji it just fits and is then trimmed as a trailing blank.
TEST(refill_bb, mixed_lines_broken_at_eighty_columns)
{
	const std::vector<run_case> cases = {
		{ "78 + kanji", {}, rep("a", 78) + K + "\r\n", rep("a", 78) + "\n" + K + "\n", { 2 }, 2 },
		{ "39 kanji + letter", {}, rep(K, 39) + "a\r\n", rep(K, 39) + "\na\n", { 2 }, 2 },
		{ "38 kanji + 3 letters", {}, rep(K, 38) + "abc\r\n",
		    rep(K, 38) + "ab\nc\n", { 2 }, 2 },
		{ "letter + 39 kanji", {}, "a" + rep(K, 39) + "\r\n",
		    "a" + rep(K, 38) + "\n" + K + "\n", { 2 }, 2 },
		{ "letter + 38 kanji + letter", {}, "a" + rep(K, 38) + "b\r\n",
		    "a" + rep(K, 38) + "\nb\n", { 2 }, 2 },
		{ "2 letters + 38 kanji fit", {}, "ab" + rep(K, 38) + "\r\n",
		    "ab" + rep(K, 38) + "\n", {}, 1 },
		{ "kanji + 80 letters", {}, K + rep("a", 80) + "\r\n",
		    K + rep("a", 76) + "\naaaa\n", { 2 }, 2 },
		{ "full-width space moves on", {}, rep("a", 78) + W + rep("b", 10) + "\r\n",
		    rep("a", 78) + "\n  " + rep("b", 10) + "\n", { 2 }, 2 },
		{ "full-width space ends the piece", {}, rep(K, 39) + W + rep("a", 10) + "\r\n",
		    rep(K, 39) + "\n" + rep("a", 10) + "\n", { 2 }, 2 },
		{ "space pair starts the rest", {}, rep(K, 40) + "  " + K + "\r\n",
		    rep(K, 40) + "\n" + W + K + "\n", { 2 }, 2 },
	};
	check_runs(cases);
}

} // namespace
