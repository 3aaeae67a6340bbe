/*
 * linux_args_test.cpp - the command line as a Linux shell hands it over:
 * long, dotted and UTF-8 file names written whole and shown whole by the
 * file-name macros (a UTF-8 name in its Shift-JIS form), paths beginning with "/" told from options, and a
 * bare "-" as standard input (copied for the counting passes, named "-"
 * in messages) and as standard output.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>
#include <vector>

#include "tests/driver/console_text.h"
#include "tests/testutil.h"

/* お知らせ.txt as a UTF-8 system writes it */
static const std::string notice_utf8 =
    "\xe3\x81\x8a\xe7\x9f\xa5\xe3\x82\x89\xe3\x81\x9b";

static const std::string macros = "T\n$if$|$ib$|$ie$\n$of$|$ob$|$oe$\n$op$\n";

/*
 * Every input of a wildcard into a directory: each output takes the whole
 * name of its input, joined to the directory with "/", and the macros
 * show the whole pieces.
 */
TEST(linux_args, whole_names_written_and_shown)
{
	std::string d = make_tmpdir();
	mkdir((d + "/D").c_str(), 0755);
	const std::vector<std::string> names = { "a.b.c.txt", "meeting_notice.txt",
		notice_utf8 + ".txt" };
	for (const auto &n : names)
		write_file(d + "/" + n, macros);
	run_result r = run_moxel({ "/L0", "/RP3", "*.txt", "D" }, d);
	EXPECT_EQ(r.status, 0) << r.err;
	std::string err;
	files_map want;
	for (const auto &n : names) {
		/* in the article a UTF-8 name is Shift-JIS, as all its text */
		std::string a = n == names[2] ? "お知らせ.txt" : n;
		std::string base = a.substr(0, a.size() - 4);
		err += announce(n, "D/" + n) + hl(" PASS 1 ") + "    3\033[5D" +
		       hl(" PASS 2 ") + "    3\033[5D" + hl("\r\n") + summary(3);
		want[n] = macros;
		want["D/" + n] = "T\r\n" + a + "|" + base + "|.txt\r\n" + a + "|" +
				 base + "|.txt\r\nD/" + a + "\r\n..\r\n";
	}
	EXPECT_EQ(r.err, err);
	EXPECT_EQ(files_in(d), want);

	/* a long out_file is written as it is named */
	r = run_moxel({ "/L0", "a.b.c.txt", "very_long_output_name.txt" }, d);
	EXPECT_EQ(r.status, 0) << r.err;
	EXPECT_EQ(read_file(d + "/very_long_output_name.txt"), crlf(macros + "..\n"));
}

/*
 * An out_file whose name or extension is longer than a host name can be
 * is refused before anything is written, not cut into another name (nor
 * inside a UTF-8 character).
 */
TEST(linux_args, overlong_name_pieces_are_refused)
{
	std::string d = make_tmpdir();
	write_file(d + "/A.TXT", "T\nb\n");
	std::string a3; /* あ in UTF-8 */
	for (int i = 0; i < 86; i++)
		a3 += "\xe3\x81\x82";
	for (const std::string &out : { std::string(300, 'b'), "x" + a3,
		 "x." + std::string(260, 'e') }) {
		run_result r = run_moxel({ "/L0", "A.TXT", out }, d);
		EXPECT_EQ(r.status, 2) << out.size();
		EXPECT_EQ(r.err, fatal_line("A.TXT", 0, "出力ファイルをオープンできません."))
		    << out.size();
		EXPECT_EQ(files_in(d), (files_map{ { "A.TXT", "T\nb\n" } })) << out.size();
	}
}

/*
 * An argument beginning with "/" is a path when it names something that
 * is there, when what stands before its last "/" is a directory, or when
 * it lies under a directory of the root; all else is options.
 */
TEST(linux_args, slash_paths_and_options)
{
	std::string d = make_tmpdir(), out = make_tmpdir();
	write_file(d + "/crlf.txt", "T\r\nb\r\n");
	const std::string art = "T\r\nb\r\n..\r\n";

	/* "/RP3" an option, an existing directory and a new file paths */
	run_result r = run_moxel({ "/RP3", "/B", d + "/crlf.txt", out }, d);
	EXPECT_EQ(r.status, 0) << r.err;
	EXPECT_EQ(r.err, announce(d + "/crlf.txt", out + "/crlf.txt") + hl(" PASS 1 ") +
			     "    1\033[5D" + hl(" PASS 2 ") + "    1\033[5D" + hl("\r\n") + summary(1));
	r = run_moxel({ "crlf.txt", out + "/x.txt" }, d);
	EXPECT_EQ(r.status, 0) << r.err;
	EXPECT_EQ(files_in(out), (files_map{ { "crlf.txt", art }, { "x.txt", art } }));

	/* under a directory of the root, a path whose directory is not there */
	r = run_moxel({ "crlf.txt", out + "/none/x.txt" }, d);
	EXPECT_EQ(r.status, 2);
	EXPECT_EQ(
	    r.err, fatal_line("crlf.txt", 0,
		       "出力先のディレクトリ " + out + "/none がありません."));
}

/*
 * "-" as in_file reads standard input, whole, so the counting passes can
 * read it again; messages name it "-".  "-" as out_file is standard
 * output, on the command line and in a response file.
 */
TEST(linux_args, dash_is_standard_input_and_output)
{
	std::string d = make_tmpdir();
	const std::string in = "$tp$ pages\r\nb\001\r\n";
	run_result r = run_moxel({ "/RP3", "-", "OUT.TXT" }, d, {}, in);
	EXPECT_EQ(r.status, 1);
	EXPECT_EQ(r.out, "");
	EXPECT_EQ(r.err, announce("-", "OUT.TXT") + hl(" PASS 1 ") + "    1\033[5D" +
			     hl(" PASS 2 ") + "    1\033[5D" + hl("\r\n") +
			     "\033[36;7m-(2) : error : 制御コードがあります. スペースに変換しました.\033[0m\r\n" +
			     summary(1, 1));
	EXPECT_EQ(read_file(d + "/OUT.TXT"), "1 pages\r\nb\r\n..\r\n");

	for (const std::vector<std::string> &args : std::vector<std::vector<std::string>>{
		 { "-", "-" }, { "@R.RSP" } }) {
		write_file(d + "/R.RSP", "-\n-\n");
		r = run_moxel(args, d, {}, "T\nb\n");
		EXPECT_EQ(r.status, 0) << args[0];
		EXPECT_EQ(r.out, "T\r\nb\r\n..\r\n") << args[0];
		EXPECT_EQ(r.err, announce("-") + summary(1)) << args[0];
	}
	EXPECT_EQ(files_in(d), (files_map{ { "OUT.TXT", "1 pages\r\nb\r\n..\r\n" },
				   { "R.RSP", "-\n-\n" } }));
}
