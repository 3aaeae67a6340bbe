/*
 * title_test.cpp - the title line: a title alone or cut at 60 (mail 40)
 * columns with its rest as the first body line, the signature title
 * appended or kept at its column (/SW1), the fixed position that cannot
 * be kept, the fatal cases, and trial compositions that leave the input
 * as they found it.
 */
#include <vector>

#include "tests/join/capture.h"

// Runs read_title() and emit_title() on article and signature texts held in temporary files, then
// compares the title written, the messages and the body lines left over. A test sets its options
// and the streams in_stream and sig_stream first, then calls make_title(). rest() has to come
// after that, because it reads the input to its end. Table tests call TearDown() and SetUp() by
// hand, so that no row inherits the streams of the row before.
class title : public captured {
protected:
	FILE *in_fp = 0, *sig_fp = 0;

	void SetUp() override
	{
		captured::SetUp();
		snprintf(in_path, sizeof in_path, "A.TXT");
		snprintf(option_set.signature_file, sizeof option_set.signature_file,
		    "SIG.TXT");
		cur_file_name = in_path;
		cur_line_no = 0;
		sig_stream = 0;
		sig_title[0] = 0;
		ib_reset();
	}

	void TearDown() override
	{
		// Tests that open no input, or whose streams are opened only in a death-test child, leave
		// nothing to close here. The wrapper goes before the FILE under it.
		if (in_stream) {
			hclose(in_stream);
			fclose(in_fp);
		}
		if (sig_stream) {
			hclose(sig_stream);
			fclose(sig_fp);
		}
		// SetUp() does not clear in_stream, so a pointer left here would be closed a second time
		// by the next TearDown().
		in_stream = sig_stream = 0;
		captured::TearDown();
	}

	static hfile *text_stream(FILE *&fp, const std::string &text)
	{
		// The rewind makes reading start at the first byte just written. fp goes back to the
		// caller because TearDown() closes it separately from the wrapper.
		fp = tmpfile();
		fwrite(text.data(), 1, text.size(), fp);
		rewind(fp);
		return hwrap(fp, 1);
	}

	void input(const std::string &text) { in_stream = text_stream(in_fp, text); }
	void signature(const std::string &text) { sig_stream = text_stream(sig_fp, text); }

	/* read_title and emit_title, as one pass over the article does */
	void make_title(void)
	{
		read_title();
		emit_title();
	}

	/* the body lines still in the input */
	std::vector<std::string> rest(void)
	{
		std::vector<std::string> v;
		char buf[LINESZ];

		// The read that reports IB_END adds no line, so an input with no body left gives an empty
		// vector.
		while (!(ibgets(in_stream, buf, 80) & IB_END))
			v.push_back(buf);
		return v;
	}

	typedef std::vector<std::string> lines;
};

// 65 different one-column characters: an index is also a column, and a cut at the wrong place
// shows in the text itself.
static const std::string T65 = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ!@#";
static const std::string wide_msg = std::string("A.TXT(1) : error : ") + M_TITLEWIDE + "\n";
static const std::string pos_msg = std::string("A.TXT(1) : error : ") + M_SIGPOS + "\n";

TEST_F(title, alone)
{
	input(T65.substr(0, 30) + "\nbody\n");
	make_title();
	EXPECT_EQ(out(), T65.substr(0, 30) + "\n");
	EXPECT_EQ(msgs(), "");
	EXPECT_EQ(rest(), lines({ "body" }));
	// Checked after rest() has read on: reading the body must not move the title's line number.
	EXPECT_EQ(title_line_no, 1);
}

TEST_F(title, alone_cut_at_the_width)
{
	input("\n" + T65 + "\nbody\n");
	cur_line_no = 1; /* an empty line was skipped */
	make_title();
	EXPECT_EQ(out(), T65.substr(0, 60) + "\n");
	EXPECT_EQ(msgs(), std::string("A.TXT(2) : error : ") + M_TITLEWIDE + "\n");
	EXPECT_EQ(rest(), lines({ T65.substr(60), "body" }));
}

TEST_F(title, mail_width)
{
	option_set.post_mode = 2;
	// 45 columns against 40: the last five characters become a body line ahead of "body".
	input(T65.substr(0, 45) + "\nbody\n");
	make_title();
	EXPECT_EQ(out(), T65.substr(0, 40) + "\n");
	EXPECT_EQ(msgs(), wide_msg);
	EXPECT_EQ(rest(), lines({ T65.substr(40, 5), "body" }));
}

TEST_F(title, blank_title_takes_the_next_line)
{
	input("   \nsecond\nbody\n");
	make_title();
	EXPECT_EQ(out(), "second\n");
	EXPECT_EQ(rest(), lines({ "body" }));
}

TEST_F(title, appended_signature)
{
	// "  ABCDE" takes 7 columns, which leaves 60 - 7 = 53 for the title. A title of 53 just fits
	// without a message; one of 55 loses its last two characters to the body.
	struct {
		int title_len;
		std::string line, msgs;
		lines body;
	} cases[] = {
		{ 5, "01234  ABCDE", "", { "body" } },
		{ 53, T65.substr(0, 53) + "  ABCDE", "", { "body" } },
		{ 55, T65.substr(0, 53) + "  ABCDE", wide_msg, { T65.substr(53, 2), "body" } },
	};
	for (auto &c : cases) {
		// The framework has already run SetUp() once before the first row, and its own TearDown()
		// closes the streams of the last row.
		TearDown();
		SetUp();
		signature("  ABCDE\nsig body\n");
		input(T65.substr(0, c.title_len) + "\nbody\n");
		make_title();
		EXPECT_EQ(out(), c.line + "\n") << c.title_len;
		EXPECT_EQ(msgs(), c.msgs) << c.title_len;
		EXPECT_EQ(rest(), c.body) << c.title_len;
	}
}

TEST_F(title, appended_signature_in_mail)
{
	option_set.post_mode = 2;
	signature("  ABCDE\n");
	// In mail 40 - 7 = 33 columns are left, so two of the 35 characters go to the body.
	input(T65.substr(0, 35) + "\n");
	make_title();
	EXPECT_EQ(out(), T65.substr(0, 33) + "  ABCDE\n");
	EXPECT_EQ(msgs(), wide_msg);
	EXPECT_EQ(rest(), lines({ T65.substr(33, 2) }));
}

TEST_F(title, cut_counts_the_kind_changes)
{
	/* the blanks after kanji become a full-width space: 26 kanji, it
	 * and five letters take 61 columns in 59 bytes */
	signature("  ABCDE\n");
	// One kanji less brings the line from 61 to 59 columns, so 25 stay. A count of bytes alone,
	// 59, would have let all 26 through.
	input(rep("漢", 26) + "\n");
	make_title();
	EXPECT_EQ(out(), rep("漢", 25) + "　ABCDE\n");
	EXPECT_EQ(msgs(), wide_msg);
	EXPECT_EQ(rest(), lines({ "漢" }));
}

TEST_F(title, short_title_with_a_wide_signature_is_broken)
{
	/* no 10-byte part of the title fits before 55 columns of signature */
	std::string sig = "  " + rep("S", 53);
	signature(sig + "\n");
	input(T65.substr(0, 20) + "\n");
	make_title();
	// 20 + 55 = 75 columns are cut at 60 as one text, so the title stays complete and the last 15
	// "S" of the signature become the body line.
	std::string joined = T65.substr(0, 20) + sig;
	EXPECT_EQ(out(), joined.substr(0, 60) + "\n");
	EXPECT_EQ(msgs(), wide_msg);
	EXPECT_EQ(rest(), lines({ joined.substr(60) }));
}

TEST_F(title, fixed_position)
{
	// The 30 leading blanks are a position, not text to append: a title of 5 is padded with 25
	// blanks, and one of 40 is cut at 30. SW_SIGBLANK keeps one blank before the signature, so the
	// cut moves to 29 and 11 characters are left over.
	std::string sig = rep(" ", 30) + "ABCDE";
	struct {
		int title_len, sw;
		std::string line, msgs;
		lines body;
	} cases[] = {
		{ 5, 0, "01234" + rep(" ", 25) + "ABCDE", "", {} },
		{ 40, 0, T65.substr(0, 30) + "ABCDE", wide_msg, { T65.substr(30, 10) } },
		{ 40, SW_SIGBLANK, T65.substr(0, 29) + " ABCDE", wide_msg, { T65.substr(29, 11) } },
		{ 5, SW_SIGBLANK, "01234" + rep(" ", 25) + "ABCDE", "", {} },
	};
	for (auto &c : cases) {
		TearDown();
		SetUp();
		option_set.sw_bits = (u8)c.sw;
		signature(sig + "\n");
		input(T65.substr(0, c.title_len) + "\n");
		make_title();
		EXPECT_EQ(out(), c.line + "\n") << c.title_len << " " << c.sw;
		EXPECT_EQ(msgs(), c.msgs) << c.title_len << " " << c.sw;
		EXPECT_EQ(rest(), c.body) << c.title_len << " " << c.sw;
	}
}

TEST_F(title, fixed_position_of_full_width_blanks)
{
	/* each full-width space counts as two blanks */
	signature(rep("　", 15) + "ABCDE\n");
	// 15 full-width spaces make position 30, and the gap after the 5 columns of title is filled
	// with 25 ordinary blanks.
	input("01234\n");
	make_title();
	EXPECT_EQ(out(), "01234" + rep(" ", 25) + "ABCDE\n");
}

TEST_F(title, fixed_position_that_cannot_be_kept)
{
	// The positions leave 7, 9 (10 less the kept blank) and 7 columns for a title. The signature
	// then follows the title directly, or after one blank with SW_SIGBLANK. In the last row 58 + 5
	// = 63 columns, so "CDE" goes to the body, with the position message alone.
	struct {
		std::string sig;
		int title_len, sw;
		std::string line;
		lines body;
	} cases[] = {
		{ rep(" ", 7) + "ABCDE", 5, 0, "01234ABCDE", {} },
		{ rep(" ", 10) + "ABCDE", 5, SW_SIGBLANK, "01234 ABCDE", {} },
		{ rep(" ", 7) + "ABCDE", 58, 0, T65.substr(0, 58) + "AB", { "CDE" } },
	};
	for (auto &c : cases) {
		TearDown();
		SetUp();
		option_set.sw_bits = (u8)c.sw;
		signature(c.sig + "\n");
		input(T65.substr(0, c.title_len) + "\n");
		make_title();
		EXPECT_EQ(out(), c.line + "\n") << c.sig;
		EXPECT_EQ(msgs(), pos_msg) << c.sig;
		EXPECT_EQ(rest(), c.body) << c.sig;
	}
}

TEST_F(title, empty_first_signature_line_means_no_signature_title)
{
	// An empty first line is valid and gives no message, unlike a signature file with no lines,
	// which is fatal.
	signature("\nsig body\n");
	input(T65.substr(0, 30) + "\n");
	make_title();
	EXPECT_EQ(out(), T65.substr(0, 30) + "\n");
	EXPECT_EQ(msgs(), "");
}

TEST_F(title, signature_title_warnings_name_the_signature)
{
	// The literal is split because C, D and E are hex digits and would otherwise be read as part
	// of the \x1b escape.
	signature("  AB\x1b"
		  "CDE\n");
	input("01234\n");
	make_title();
	EXPECT_EQ(msgs(), err("SIG.TXT", 1, flag_texts[3]));
	EXPECT_EQ(out(), "01234  AB CDE\n");
	// The warning names the signature file, but later messages must name the article again, at its
	// own line.
	EXPECT_STREQ(cur_file_name, "A.TXT");
	EXPECT_EQ(cur_line_no, 1);
}

TEST_F(title, title_warnings_are_written_with_it)
{
	input("#1 news\n");
	make_title();
	EXPECT_EQ(out(), ">#1 news\n");
	EXPECT_EQ(msgs(), err("A.TXT", 1, flag_texts[6]));
}

TEST_F(title, fatal_cases)
{
	// EXPECT_EXIT runs its block in a child process, so the streams opened there never reach this
	// fixture. The signature is 30 + 31 = 61 columns, one more than the width.
	EXPECT_EXIT({
		signature(rep(" ", 30) + rep("S", 31) + "\n");
		input("title\n");
		make_title();
	},
	    testing::ExitedWithCode(2), "fatal error");
	EXPECT_EXIT({
		signature("");
		input("title\n");
		make_title();
	},
	    testing::ExitedWithCode(2), "SIG.TXT\\(0\\) : fatal error");
	EXPECT_EXIT({
		signature("..\nmore\n");
		input("title\n");
		make_title();
	},
	    testing::ExitedWithCode(2), "SIG.TXT\\(1\\) : fatal error");
	EXPECT_EXIT({
		input("");
		make_title();
	},
	    testing::ExitedWithCode(2), "A.TXT\\(0\\) : fatal error");
}

TEST_F(title, signature_title_of_exactly_the_width)
{
	// 30 + 30 = 60 columns is the widest signature title accepted.
	signature(rep(" ", 30) + rep("S", 30) + "\n");
	input("title\n");
	make_title();
	EXPECT_EQ(out(), "title" + rep(" ", 25) + rep("S", 30) + "\n");
}

/* Rejected trials must not leave "!" lines behind in the input. */
TEST_F(title, trials_leave_the_input_as_found)
{
	option_set.sw_bits = SW_NOA0;
	signature("  Taro!!\n");
	// 26 kanji, the full-width space, "Taro" and 2 columns for the kind change make 52 + 2 + 4 + 2
	// = 60; 27 kanji would make 62. The longer parts rejected first also end in "!!", yet a single
	// "!!" line may remain, after the two kanji cut off.
	input(rep("漢", 28) + "\nbody\n");
	make_title();
	EXPECT_EQ(out(), rep("漢", 26) + "　Taro\n");
	EXPECT_EQ(msgs(), wide_msg + err("A.TXT", 1, flag_texts[5]));
	EXPECT_EQ(rest(), lines({ rep("漢", 2), "!!", "body" }));
}

/*
 * A part of the title wider than the title width is tried too: the line
 * check may trim its end (a signature title that expands to nothing) or
 * move a run of "!" out of it, and then it fits.
 */
TEST_F(title, parts_wider_than_the_width_are_tried)
{
	// First row: the part of 70 columns, "a" and blanks, is trimmed to 50, so only "x" is left;
	// stopping at parts of 60 would leave blanks before it. Second row: the 20 "!" of the title
	// and 2 of the signature move out together, and as no title text is cut there is no width
	// message.
	struct {
		std::string sig, title, line, msgs;
		lines body;
	} cases[] = {
		{ "$ev$", rep("a", 50) + rep(" ", 20) + "x", rep("a", 50),
		    wide_msg, { "x", "body" } },
		{ "!!", rep("漢", 29) + rep("!", 20), rep("漢", 29),
		    err("A.TXT", 1, flag_texts[5]), { rep("!", 22), "body" } },
	};
	for (auto &c : cases) {
		TearDown();
		SetUp();
		option_set.macro_scope = 1;
		signature(c.sig + "\n");
		input(c.title + "\nbody\n");
		make_title();
		EXPECT_EQ(out(), c.line + "\n") << c.sig;
		EXPECT_EQ(msgs(), c.msgs) << c.sig;
		EXPECT_EQ(rest(), c.body) << c.sig;
	}
}

TEST_F(title, trailing_bang_is_guarded)
{
	// Here the "!!" stays in the title with \xa0 after it; with SW_NOA0, as in
	// trials_leave_the_input_as_found, it moves to the body.
	signature("  Taro!!\n");
	input(rep("漢", 5) + "\nbody\n");
	make_title();
	EXPECT_EQ(out(), rep("漢", 5) + "　Taro!!\xa0\n");
	EXPECT_EQ(rest(), lines({ "body" }));
}

/* Every page break writes the same cut title with the same rest. */
TEST_F(title, again_on_the_next_page)
{
	signature("  ABCDE\n");
	input(T65.substr(0, 55) + "\nbody 1\nbody 2\n");
	make_title();
	char buf[LINESZ];
	ASSERT_EQ(ibgets(in_stream, buf, 80), 0);
	EXPECT_EQ(std::string(buf), T65.substr(53, 2));
	ASSERT_EQ(ibgets(in_stream, buf, 80), 0);
	EXPECT_EQ(std::string(buf), "body 1");
	// Only emit_title() runs again, since read_title() would take "body 2" as a title. The two
	// characters cut off return to the front of the input, ahead of the unread lines, and the
	// message is repeated.
	emit_title();
	EXPECT_EQ(out(), rep(T65.substr(0, 53) + "  ABCDE\n", 2));
	EXPECT_EQ(msgs(), wide_msg + wide_msg);
	EXPECT_EQ(rest(), lines({ T65.substr(53, 2), "body 2" }));
}

TEST_F(title, copy_whole_chars_never_splits_a_character)
{
	// n limits bytes, and the result points at the first source byte not copied. Characters have
	// to be followed from the start: in the row of \x81 bytes, the byte at the cut does not tell
	// whether it is a first or a second one.
	struct {
		std::string src;
		int n;
		std::string dst;
		size_t kept;
	} cases[] = {
		{ "abcdef", 3, "abc", 3 },
		{ "abc", 10, "abc", 3 },
		{ "漢字", 3, "漢", 2 },
		{ "漢字", 4, "漢字", 4 },
		{ "a漢", 2, "a", 1 },
		{ "\x81\x81\x81\x81", 3, "\x81\x81", 2 }, /* second byte in lead range */
		{ "ab\x82", 5, "ab", 2 },		  /* lone lead at the end */
		{ "abc", 0, "", 0 },
	};
	for (auto &c : cases) {
		char dst[LINESZ];
		const char *q = copy_whole_chars(dst, c.src.c_str(), c.n);
		EXPECT_EQ(std::string(dst), c.dst) << c.src << " " << c.n;
		EXPECT_EQ((size_t)(q - c.src.c_str()), c.kept) << c.src << " " << c.n;
	}
}
