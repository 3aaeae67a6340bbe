/*
 * console_test.cpp - the catalogue comes out as Shift-JIS bytes, and the
 * console primitives write exactly their formats: the coloured or plain
 * error line, silence during counting passes, the warnings of a line's
 * flags in bit order, notes, the progress counter and the summary box;
 * and all of them without colour when NO_COLOR is set and not empty.
 */
#include <gtest/gtest.h>

#include <stdio.h>
#include <stdlib.h>

#include <string>

#include "console/console.h"
#include "settings/settings.h"
#include "tests/testutil.h"

// Checks the message catalogue and the console output functions byte for byte. The fixture points
// the global streams herr and msg_stream at memory, sets the file name, line number and counters
// the functions read, and each fixture test compares what was written. Fatal errors end the
// process, so they are checked in a child process or a complete run of the program.
TEST(catalogue, texts_are_shift_jis_bytes)
{
	EXPECT_STREQ(M_NOMEM, "\x83\x81\x83\x82\x83\x8a\x82\xaa\x91\xab\x82\xe8"
			      "\x82\xdc\x82\xb9\x82\xf1\x2e");
	EXPECT_STREQ(M_LONGLINE, "\x31\x30\x32\x34\xca\xde\xb2\xc4\x88\xc8\x8f"
				 "\xe3\x82\xcc\x8d\x73\x82\xcd\x88\xb5\x82\xa6\x82\xdc\x82\xb9\x82"
				 "\xf1\x2e");
	EXPECT_STREQ(N_ARROW, "\x20\x81\xa8\x20");
	EXPECT_STREQ(M_DV2STAR, "\x2f\x44\x56\x32\x8e\x77\x92\xe8\x8e\x9e\x2c"
				"\x20\x6f\x75\x74\x5f\x66\x69\x6c\x65\x82\xcc\x83\x78\x81\x5b\x83"
				"\x58\x96\xbc\x82\xc9\x83\x8f\x83\x43\x83\x8b\x83\x68\x83\x4a\x81"
				"\x5b\x83\x68\xa2\x2a\xa3\x82\xcd\x8e\x67\x82\xa6\x82\xdc\x82\xb9"
				"\x82\xf1\x2e");
	EXPECT_STREQ(Q_EXISTS, "\x8f\x6f\x97\xcd\x83\x74\x83\x40\x83\x43\x83"
			       "\x8b\x82\xaa\x8a\xf9\x82\xc9\x91\xb6\x8d\xdd\x82\xb5\x82\xdc\x82"
			       "\xb7\x81\x44\x0a");
	EXPECT_STREQ(flag_texts[5], "全角半角混在行の行末の\"!\"は欠けます.");
	// Bit 1 has no message, which is why report_flags(0x02) further down counts nothing.
	EXPECT_EQ(flag_texts[1], nullptr);
}

/* Standard error and the message stream captured in memory. */
class console : public testing::Test {
protected:
	char *ebuf = 0, *mbuf = 0;
	size_t elen = 0, mlen = 0;
	FILE *efp = 0, *mfp = 0;
	hfile *saved_err = 0, *e = 0, *m = 0;

	void SetUp() override
	{
		// Clears msg_to_stdout, which some tests set to 1 and which would otherwise carry over
		// into the next.
		set_defaults();
		efp = open_memstream(&ebuf, &elen);
		mfp = open_memstream(&mbuf, &mlen);
		e = hwrap(efp, 1);
		m = hwrap(mfp, 1);
		saved_err = herr;
		herr = e;
		msg_stream = m;
		cur_file_name = "ART.TXT";
		cur_line_no = 12;
		error_count = 0;
		emit_enabled = 1;
	}
	void TearDown() override
	{
		// The globals leave the memory streams before those are closed, so nothing keeps a pointer
		// to a closed stream.
		herr = saved_err;
		msg_stream = herr;
		cur_file_name = 0;
		cur_line_no = 0;
		hclose(e);
		hclose(m);
		fclose(efp);
		fclose(mfp);
		// open_memstream leaves its buffer to the caller, and fclose may still update the pointer,
		// so the free comes last.
		free(ebuf);
		free(mbuf);
	}
	std::string err()
	{
		// ebuf and elen are only current after a flush. The text accumulates over the whole test,
		// since nothing empties the stream.
		fflush(efp);
		return std::string(ebuf, elen);
	}
	std::string msg()
	{
		fflush(mfp);
		return std::string(mbuf, mlen);
	}
};

TEST_F(console, error_line_coloured_or_plain)
{
	report_error("x");
	option_set.msg_to_stdout = 1;
	report_error("y");
	EXPECT_EQ(msg(), "\033[36;7mART.TXT(12) : error : x\033[0m\r\n"
			 "ART.TXT(12) : error : y\r\n");
	EXPECT_EQ(error_count, 2);
	EXPECT_EQ(err(), "");
}

TEST_F(console, counting_passes_are_silent_but_report_always_is_not)
{
	emit_enabled = 0;
	cur_file_name = 0;
	report_error("x");
	report_flags(0x7f);
	EXPECT_EQ(msg(), "");
	EXPECT_EQ(error_count, 0);
	report_always("z");
	EXPECT_EQ(msg(), "\033[36;7mNULL(12) : error : z\033[0m\r\n");
}

TEST_F(console, flags_in_bit_order)
{
	option_set.msg_to_stdout = 1;
	// 0x45 is bits 0, 2 and 6, so three lines come out, lowest bit first, and the count rises by
	// three.
	report_flags(0x45);
	EXPECT_EQ(msg(), "ART.TXT(12) : error : 桁数が多すぎます. 強制改行しました.\r\n"
			 "ART.TXT(12) : error : 外字があります.\r\n"
			 "ART.TXT(12) : error : PC-VAN/ｵｰﾄﾊﾟｲﾛｯﾄに悪影響を与える文字列が存在します.\r\n");
	EXPECT_EQ(error_count, 3);
	report_flags(0x02);
	EXPECT_EQ(error_count, 3);
}

TEST_F(console, notes_progress_and_summary)
{
	print_note("=== ");
	show_progress(16);
	// The number fills five columns and the cursor then moves back five, so 65535 overwrites 16 in
	// place.
	show_progress(65535);
	error_count = 0;
	print_summary(3);
	error_count = 7;
	print_summary(65535);
	EXPECT_EQ(err(), "\033[37;7m=== \033[0m"
			 "   16\033[5D65535\033[5D"
			 "----------------------------------\r\n"
			 "  Total Lines    : Title + 3\r\n"
			 "  Total Error(s) : 0\r\n"
			 "  Status         : (^_^)\\\r\n"
			 "----------------------------------\r\n"
			 "----------------------------------\r\n"
			 "  Total Lines    : Title + 65535\r\n"
			 "  Total Error(s) : 7\r\n"
			 "  Status         : (*_*)\r\n"
			 "----------------------------------\r\n");
}

TEST_F(console, fatal_error_goes_to_standard_error_and_exits_2)
{
	// The statement runs in a child process, whose real standard error is matched; herr therefore
	// goes back to saved_err there, and the parent's globals stay untouched.
	EXPECT_EXIT({
		herr = saved_err;
		cur_file_name = 0;
		cur_line_no = 0;
		fatal_error("boom");
	},
	    testing::ExitedWithCode(2), "\\[33;7mNULL\\(0\\) : fatal error : boom");
}

/*
 * NO_COLOR set and not empty drops the colours of the error line, the
 * notes and the fatal line; the progress counter keeps its cursor move.
 */
TEST_F(console, no_color_drops_the_colours)
{
	static const struct {
		const char *value; /* 0: unset */
		bool colour;
	} cases[] = { { 0, true }, { "", true }, { "1", false }, { "no", false } };
	for (const auto &c : cases) {
		SCOPED_TRACE(c.value ? c.value : "(unset)");
		if (c.value)
			setenv("NO_COLOR", c.value, 1);
		else
			unsetenv("NO_COLOR");
		// Must follow the change to NO_COLOR, so that the setting is in place when the console
		// starts.
		console_begin(); /* as a run begins */
		// Earlier cases' output is still in the streams; these lengths mark where this case
		// begins.
		size_t e0 = err().size(), m0 = msg().size();
		report_error("x");
		print_note("=== ");
		show_progress(16);
		std::string e = err().substr(e0), m = msg().substr(m0);
		unsetenv("NO_COLOR");
		EXPECT_EQ(
		    m, c.colour ? "\033[36;7mART.TXT(12) : error : x\033[0m\r\n"
				: "ART.TXT(12) : error : x\r\n");
		EXPECT_EQ(e, c.colour ? "\033[37;7m=== \033[0m   16\033[5D"
				      : "===    16\033[5D");

		std::vector<std::string> env;
		if (c.value)
			env.push_back(std::string("NO_COLOR=") + c.value);
		// The new directory holds no NONE.TXT, so the run ends in a fatal line, coloured or plain
		// by the environment passed to it.
		run_result r = run_moxel({ "NONE.TXT" }, make_tmpdir(), env);
		EXPECT_EQ(r.status, 2);
		EXPECT_EQ(r.err, std::string(c.colour ? "\033[33;7m" : "") +
				     "NONE.TXT(0) : fatal error : " + M_NOINPUT +
				     (c.colour ? "\033[0m\r\n" : "\r\n"));
	}
}
