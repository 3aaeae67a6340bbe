/*
 * spine_test.cpp - the program from start to exit: one plain article,
 * an invalid option, the exit status of a warning, input of several
 * ".."-separated articles, a wildcard over several files with the
 * settings restored for each, inputs that cannot be read twice, page
 * files numbered on over the run, the page breaks of exactly two full
 * pages, error lines sent to standard output, warnings kept for the
 * final pass, surplus names, names with a final dot and overlong
 * out_files, and title macros on every page.
 */
#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "tests/driver/console_text.h"
#include "tests/testutil.h"

TEST(spine, plain_article_to_a_file)
{
	std::string d = make_tmpdir();
	write_file(d + "/ART.TXT", "A title\r\nfirst line\r\n\r\nlast line\r\n");
	run_result r = run_moxel({ "ART.TXT", "OUT.TXT" }, d);
	EXPECT_EQ(r.status, 0);
	EXPECT_EQ(read_file(d + "/OUT.TXT"),
	    "A title\r\nfirst line\r\n\r\nlast line\r\n..\r\n");
	EXPECT_EQ(r.err, announce("ART.TXT", "OUT.TXT") + summary(3, 0));
	EXPECT_EQ(r.out, "");
	EXPECT_EQ(read_file(d + "/ART.TXT"),
	    "A title\r\nfirst line\r\n\r\nlast line\r\n");
}

TEST(spine, invalid_option_is_fatal)
{
	run_result r = run_moxel({ "/X" });
	EXPECT_EQ(r.status, 2);
	EXPECT_EQ(r.err, fatal_line("NULL", 0, "無効なオプションがあります.") +
			     option_from("/X"));
	EXPECT_EQ(r.out, "");
}

TEST(spine, a_warning_gives_status_1)
{
	std::string d = make_tmpdir(), text = "T\n", want = "T\r\n";
	for (int i = 1; i <= 201; i++) {
		text += "x\n";
		want += "x\r\n";
	}
	write_file(d + "/A.TXT", text);
	run_result r = run_moxel({ "/L0", "A.TXT" }, d);
	EXPECT_EQ(r.status, 1);
	EXPECT_EQ(r.out, want + "..\r\n");
	EXPECT_EQ(r.err, announce("A.TXT") +
			     "\033[36;7mA.TXT(202) : error : 本文の行数が 200行を越えています.\033[0m\r\n" +
			     dv1_hint() + summary(201, 1));

	/* mail has no limit; splitting takes the long body apart instead */
	r = run_moxel({ "/L0", "/M", "A.TXT" }, d);
	EXPECT_EQ(r.status, 0);
	EXPECT_EQ(r.err, announce("A.TXT") + summary(201, 0));
}

TEST(spine, several_articles_after_a_leading_dotdot)
{
	std::string d = make_tmpdir();
	write_file(d + "/M.TXT", "..\nT1\nb1\n..\nT2\nlong " + std::string(80, 'y') +
				     "\n..\n");
	for (const char *ad : { "/AD0", "/AD1", "/AD2" }) {
		run_result r = run_moxel({ ad, "/L0", "M.TXT" }, d);
		EXPECT_EQ(r.status, 1) << ad;
		EXPECT_EQ(r.out, "..\r\nT1\r\nb1\r\n..\r\nT2\r\nlong " +
				     std::string(75, 'y') + "\r\nyyyyy\r\n..\r\n")
		    << ad;
		EXPECT_EQ(r.err, announce("M.TXT") + summary(1, 0) +
				     "\033[36;7mM.TXT(6) : error : 桁数が多すぎます. 強制改行しました.\033[0m\r\n" +
				     summary(2, 1))
		    << ad;
	}
}

/* one empty line after the last ".." is one more article, and empty */
TEST(spine, empty_article_after_the_last_dotdot)
{
	std::string d = make_tmpdir();
	write_file(d + "/E.TXT", "..\nT1\nb1\n..\n\n");
	run_result r = run_moxel({ "E.TXT" }, d);
	EXPECT_EQ(r.status, 2);
	EXPECT_EQ(r.out, "..\r\nT1\r\nb1\r\n..\r\n\r\n");
	EXPECT_EQ(r.err, announce("E.TXT") + summary(1, 0) +
			     fatal_line("E.TXT", 5, "入力ファイルが空です."));
}

TEST(spine, wildcard_runs_each_file_with_restored_settings)
{
	std::string d = make_tmpdir();
	/* the first file's ".." turns the end marker on for that file only */
	write_file(d + "/A1.TXT", "..\nT1\nb1\n");
	write_file(d + "/A2.TXT", "T2\n" + std::string(81, 'z') + "\n");
	write_file(d + "/A3.TXT", "T3\nb3\n");
	write_file(d + "/B.TXT", "not matched\n");
	run_result r = run_moxel({ "/AD0", "/L0", "a?.txt" }, d);
	EXPECT_EQ(r.status, 1);
	EXPECT_EQ(r.out, "..\r\nT1\r\nb1\r\n..\r\n"
			 "T2\r\n" +
			     std::string(80, 'z') + "\r\nz\r\n"
						    "T3\r\nb3\r\n");
	EXPECT_EQ(r.err, announce("A1.TXT") + summary(1, 0) + announce("A2.TXT") +
			     "\033[36;7mA2.TXT(2) : error : 桁数が多すぎます. 強制改行しました.\033[0m\r\n" +
			     summary(2, 1) + announce("A3.TXT") + summary(1, 0));
}

TEST(spine, no_match_and_missing_input)
{
	std::string d = make_tmpdir();
	run_result r = run_moxel({ "*.NONE" }, d);
	EXPECT_EQ(r.status, 2);
	EXPECT_EQ(r.err, fatal_line("*.NONE", 0, "処理ファイルが見つかりません."));
}

/* Devices, FIFOs and pipes are found by name and refused before reading. */
TEST(spine, inputs_that_cannot_be_read_twice)
{
	const std::string msg = "キャラクタデバイスからの入力はできません.";
	std::string d = make_tmpdir();
	ASSERT_EQ(mkfifo((d + "/FIFO").c_str(), 0600), 0);
	write_file(d + "/OUT.TXT", "keep me\r\n");

	run_result r = run_moxel({ "/dev/null", "OUT.TXT" }, d);
	EXPECT_EQ(r.status, 2);
	EXPECT_EQ(r.err, fatal_line("/dev/null", 0, msg));

	r = run_moxel({ "FIFO", "OUT.TXT" }, d);
	EXPECT_EQ(r.status, 2);
	EXPECT_EQ(r.err, fatal_line("FIFO", 0, msg));
	EXPECT_EQ(read_file(d + "/OUT.TXT"), "keep me\r\n");

	std::string cmd = "cd " + d +
			  " && printf 'T\\nb\\n' | " MOXEL_BIN
			  " /dev/stdin OUT.TXT >so 2>se";
	int st = system(cmd.c_str());
	EXPECT_EQ(WEXITSTATUS(st), 2);
	EXPECT_EQ(read_file(d + "/se"), fatal_line("/dev/stdin", 0, msg));
	EXPECT_EQ(read_file(d + "/so"), "");
	EXPECT_EQ(read_file(d + "/OUT.TXT"), "keep me\r\n");

	/* the terminal, where the run has one */
	if (access("/dev/tty", R_OK) == 0) {
		r = run_moxel({ "/dev/tty" }, d);
		if (r.err.find("オープン") == std::string::npos) {
			EXPECT_EQ(r.status, 2);
			EXPECT_EQ(r.err, fatal_line("/dev/tty", 0, msg));
		}
	}
}

TEST(spine, no_input_name_prints_the_brief_help)
{
	run_result none = run_moxel({});
	run_result opts = run_moxel({ "/A", "/T4" });
	EXPECT_EQ(none.status, 0);
	EXPECT_EQ(opts.status, 0);
	EXPECT_EQ(none.err, opts.err);
	EXPECT_EQ(none.err.rfind("MOXEL Version 1.5 by KESTRA\r\n", 0), 0u);
	EXPECT_EQ(none.out, "");
}

/* The date counters and the article number run on over the articles. */
TEST(spine, counters_of_each_article_run)
{
	std::string d = make_tmpdir();
	write_file(d + "/M.TXT", "..\nT1\n$nd$ $nm$ $ny$ $np$\n..\nT2\n"
				 "$nd$ $nm$ $ny$ $np$\n");
	run_result r = run_moxel({ "/RP3", "/ND5", "/NM0", "/NP0", "M.TXT" }, d);
	EXPECT_EQ(r.status, 0);
	/* nothing stored: the year count starts from 0 like the others */
	EXPECT_EQ(r.out, "..\r\nT1\r\n5 0 1 2\r\n..\r\nT2\r\n6 1 2 3\r\n..\r\n");
}

/* A page break inside the signature: its later lines are still the signature's. */
TEST(spine, signature_lines_after_a_page_break_keep_their_macros)
{
	std::string d = make_tmpdir(), body = "T\n", want;
	for (int i = 0; i < 198; i++) {
		body += "x\n";
		want += "x\r\n";
	}
	write_file(d + "/A.TXT", body);
	write_file(d + "/SIG.TXT", "  SIG\ns$p$\ns$p$\ns$p$\ns$p$\n");
	run_result r = run_moxel({ "/RP1", "/DV1", "/S+SIG.TXT", "A.TXT" }, d);
	EXPECT_EQ(r.status, 0);
	EXPECT_EQ(r.out, "T  SIG\r\n" + want + "s1\r\ns1\r\n..\r\n"
					       "T  SIG\r\ns2\r\ns2\r\n..\r\n");
}

/* A wildcard out_file is a template even where a directory matches it. */
TEST(spine, wildcard_out_file_is_never_a_directory)
{
	std::string d = make_tmpdir();
	mkdir((d + "/a.out").c_str(), 0755);
	write_file(d + "/ART.TXT", "T\nb\n");
	run_result r = run_moxel({ "ART.TXT", "*.OUT" }, d);
	EXPECT_EQ(r.status, 0) << r.err;
	EXPECT_EQ(read_file(d + "/ART.OUT"), "T\r\nb\r\n..\r\n");
	/* and a directory named as such takes the outputs */
	r = run_moxel({ "ART.TXT", "a.out" }, d);
	EXPECT_EQ(r.status, 0) << r.err;
	EXPECT_EQ(read_file(d + "/a.out/ART.TXT"), "T\r\nb\r\n..\r\n");
}

/*
 * Page files are numbered on over every article and file of the run: the
 * file after a ".." input starts behind the last page of its last article
 * and so never writes over it.
 */
TEST(spine, page_numbers_run_on_after_a_file_of_articles)
{
	std::string d = make_tmpdir(), body, want;
	for (int i = 1; i <= 101; i++)
		body += "x" + std::to_string(i) + "\n";
	write_file(d + "/M.TXT", "..\nT1\n" + body + "..\nT2\nb2\n..\n");
	write_file(d + "/N.TXT", "N\nn1\n");
	run_result r = run_moxel({ "/B", "/O1", "/DV1", "/L0", "?.TXT", "O.*" }, d);
	EXPECT_EQ(r.status, 0);
	files_map want_files = {
		{ "M.TXT", "..\nT1\n" + body + "..\nT2\nb2\n..\n" },
		{ "N.TXT", "N\nn1\n" },
		{ "O1", crlf("T1\n" + body.substr(0, body.find("x101\n")) + "..\n") },
		{ "O2", crlf("T1\nx101\n..\n") },
		{ "O3", crlf("T2\nb2\n..\n") },
		{ "O4", crlf("N\nn1\n..\n") },
	};
	EXPECT_EQ(files_in(d), want_files);
	EXPECT_EQ(r.err, announce("M.TXT", "O1") + announce("M.TXT", "O2") +
			     summary(101) + announce("M.TXT", "O3") + summary(1) +
			     announce("N.TXT", "O4") + summary(1));
	EXPECT_EQ(r.out, "");
}

/*
 * 400 body lines split at 200: with the counting passes the second page
 * closes the article; without them no count of the lines left exists, so
 * a third page holds only the title and "..".
 */
TEST(spine, exactly_two_full_pages)
{
	std::string d = make_tmpdir(), body;
	for (int i = 1; i <= 400; i++)
		body += "x" + std::to_string(i) + "\n";
	write_file(d + "/A.TXT", "T\n" + body);
	size_t half = body.find("x201\n");
	files_map two = {
		{ "A.TXT", "T\n" + body },
		{ "O1", crlf("T\n" + body.substr(0, half) + "..\n") },
		{ "O2", crlf("T\n" + body.substr(half) + "..\n") },
	};
	files_map three = two;
	three["O3"] = crlf("T\n..\n");

	run_result r = run_moxel({ "/RP3", "/DV1", "/L0", "A.TXT", "O.X" }, d);
	EXPECT_EQ(r.status, 0);
	EXPECT_EQ(files_in(d), two);
	EXPECT_EQ(r.out, "");

	for (const char *f : { "O1", "O2" })
		unlink((d + "/" + f).c_str());
	r = run_moxel({ "/RP0", "/DV1", "/L0", "A.TXT", "O.X" }, d);
	EXPECT_EQ(r.status, 0);
	EXPECT_EQ(files_in(d), three);
	EXPECT_EQ(r.err, announce("A.TXT", "O1") + announce("A.TXT", "O2") +
			     announce("A.TXT", "O3") + summary(400));
}

/*
 * /E1 sends the error lines, plain, to standard output; notes and the
 * summary stay on standard error, and so does a fatal line, in colour.
 */
TEST(spine, error_lines_on_standard_output)
{
	std::string d = make_tmpdir(), zeros(80, '0');
	write_file(d + "/L.TXT", "T\n" + zeros + "0\n");
	run_result r = run_moxel({ "/E1", "/L0", "L.TXT" }, d);
	EXPECT_EQ(r.status, 1);
	EXPECT_EQ(r.out, "T\r\n"
			 "L.TXT(2) : error : 桁数が多すぎます. 強制改行しました.\r\n" +
			     zeros + "\r\n0\r\n..\r\n");
	EXPECT_EQ(r.err, announce("L.TXT") + summary(2, 1));

	r = run_moxel({ "/E1", "/S+NOSIG.TXT", "L.TXT" }, d);
	EXPECT_EQ(r.status, 2);
	EXPECT_EQ(r.out, "");
	EXPECT_EQ(r.err, hl("*** 署名ファイル ") + hl("NOSIG.TXT") +
			     hl(" を使用します ***\r\n") +
			     fatal_line("L.TXT", 0, "署名ファイルをオープンできません."));
}

/*
 * A third name on the command line is a wildcard the shell expanded:
 * refused before anything is read or written, whatever follows it; a
 * third name given by a response file is ignored.
 */
TEST(spine, a_third_name_is_refused_unless_a_response_file_gave_it)
{
	const std::string many = "ファイル名が多すぎます. "
				 "ワイルドカードはMOXELが展開するよう引用符で囲んで下さい.";
	const std::vector<std::string> lines[] = {
		{ "A.TXT", "O.TXT", "Z.TXT", "/L0", "Y.TXT" },
		{ "/O1", "A.TXT", "B.TXT", "O.TXT" },
		{ "/W1", "A.TXT", "B.TXT", "O.TXT" },
		{ "@N.RSP", "A.TXT", "B.TXT" },
		{ "A.TXT", "-", "B.TXT" },
	};
	for (const auto &args : lines) {
		std::string d = make_tmpdir();
		write_file(d + "/A.TXT", "T\nb\n");
		write_file(d + "/B.TXT", "T\nc\n");
		write_file(d + "/N.RSP", "A.TXT\n");
		run_result r = run_moxel(args, d);
		EXPECT_EQ(r.status, 2) << args[2];
		EXPECT_EQ(r.err,
		    fatal_line(args[0][0] == '@' || args[0][0] == '/' ? "A.TXT"
								      : args[0],
			0, many))
		    << args[2];
		EXPECT_EQ(r.out, "");
		EXPECT_EQ(files_in(d), files_map({ { "A.TXT", "T\nb\n" },
					   { "B.TXT", "T\nc\n" }, { "N.RSP", "A.TXT\n" } }));
	}

	std::string d = make_tmpdir();
	write_file(d + "/A.TXT", "T\nb\n");
	write_file(d + "/N.RSP", "A.TXT\nO.TXT\nZ.TXT\n");
	run_result r = run_moxel({ "@N.RSP" }, d);
	EXPECT_EQ(r.status, 0);
	EXPECT_EQ(files_in(d), files_map({ { "A.TXT", "T\nb\n" },
				   { "N.RSP", "A.TXT\nO.TXT\nZ.TXT\n" }, { "O.TXT", "T\r\nb\r\n..\r\n" } }));
	EXPECT_EQ(r.err, announce("A.TXT", "O.TXT") + summary(1));
}

/* A line's warning is neither printed nor counted in the counting passes. */
TEST(spine, counting_passes_keep_warnings_for_the_final_pass)
{
	std::string d = make_tmpdir(), zeros(80, '0');
	write_file(d + "/L.TXT", "T\n" + zeros + "0\n");
	run_result r = run_moxel({ "/RP3", "/L0", "L.TXT" }, d);
	EXPECT_EQ(r.status, 1);
	EXPECT_EQ(r.out, "T\r\n" + zeros + "\r\n0\r\n..\r\n");
	EXPECT_EQ(r.err, announce("L.TXT") +
			     hl(" PASS 1 ") + "    2\033[5D" + hl(" PASS 2 ") + "    2\033[5D" +
			     hl("\r\n") +
			     "\033[36;7mL.TXT(2) : error : 桁数が多すぎます. 強制改行しました.\033[0m\r\n" +
			     summary(2, 1));
}

/* An article of a title alone, split, still ends with "..", passes or not. */
TEST(spine, split_title_alone_is_ended)
{
	std::string d = make_tmpdir();
	write_file(d + "/E.TXT", "T\n");
	for (const char *rp : { "/RP3", "/RP0" }) {
		run_result r = run_moxel({ rp, "/DV1", "E.TXT", "O.X" }, d);
		EXPECT_EQ(r.status, 0) << rp;
		EXPECT_EQ(files_in(d), files_map({ { "E.TXT", "T\n" },
					   { "O1", "T\r\n..\r\n" } }))
		    << rp;
		unlink((d + "/O1").c_str());
	}
}

/* An input without extension and "*.*" name the input itself, as on DOS. */
TEST(spine, names_with_a_final_dot_and_overlong_out_files)
{
	std::string d = make_tmpdir();
	write_file(d + "/NOTES", "T\nb\n");
	run_result r = run_moxel({ "NOTES", "*.*" }, d);
	EXPECT_EQ(r.status, 2);
	EXPECT_EQ(r.err, announce("NOTES", "NOTES.") + fatal_line("NOTES", 0,
							   "入力ファイルと出力ファイルが同じです."));
	mkdir((d + "/D").c_str(), 0755);
	r = run_moxel({ "NOTES", "D" }, d);
	EXPECT_EQ(r.status, 0);
	EXPECT_EQ(read_file(d + "/D/NOTES"), "T\r\nb\r\n..\r\n");
	EXPECT_EQ(read_file(d + "/NOTES"), "T\nb\n");

	r = run_moxel({ "NOTES", std::string(5000, 'x') + "/OUT.TXT" }, d);
	EXPECT_EQ(r.status, 2);
	EXPECT_EQ(r.err, fatal_line("NOTES", 0, "出力ファイルをオープンできません."));
}

/* A title shaped like a line of encoded data is expanded on every page. */
TEST(spine, title_macros_on_every_page)
{
	std::string d = make_tmpdir(), body = "M$np$" + std::string(73, 'x') + "\n";
	std::string page = "M1" + std::string(58, 'x') + "\r\n" +
			   std::string(15, 'x') + "\r\n";
	for (int i = 0; i < 199; i++)
		body += "b\n";
	write_file(d + "/A.TXT", body);
	run_result r = run_moxel({ "/RP2", "/DV1", "/L0", "A.TXT" }, d);
	std::string want = page;
	for (int i = 0; i < 199; i++)
		want += "b\r\n";
	EXPECT_EQ(r.out, want + "..\r\n" + page + "..\r\n");
	EXPECT_EQ(r.status, 1);
}

/* Standard output sent into an input of the run is refused, not read back. */
TEST(spine, input_that_is_standard_output)
{
	std::string d = make_tmpdir();
	write_file(d + "/A.TXT", "T\nb\n");
	std::string cmd = "cd " + d + " && " MOXEL_BIN " '*.*' >>A.TXT 2>se";
	int st = system(cmd.c_str());
	EXPECT_EQ(WEXITSTATUS(st), 2);
	EXPECT_EQ(read_file(d + "/se"), fatal_line("*.*", 0,
					    "入力ファイルと出力ファイルが同じです."));
	EXPECT_EQ(read_file(d + "/A.TXT"), "T\nb\n");

	cmd = "cd " + d + " && " MOXEL_BIN " A.TXT OUT.TXT 2>>A.TXT";
	st = system(cmd.c_str());
	EXPECT_EQ(WEXITSTATUS(st), 2);
	EXPECT_EQ(read_file(d + "/A.TXT"), "T\nb\n" + fatal_line("A.TXT", 0,
							  "入力ファイルと出力ファイルが同じです."));
}
