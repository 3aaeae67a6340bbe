/*
 * cli_test.cpp - a command line that Unix habits cannot hurt: "-o" alone
 * refused before anything is touched, "--" ending the options, several
 * inputs into a directory as cp takes them, every unknown --word refused
 * by name, each refused option named with the place it came from,
 * --signature=PATH, and an output directory that is not there.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/driver/console_text.h"
#include "tests/testutil.h"

static const std::string bad = "無効なオプションがあります.";
static const std::string dash_o = "-o は /O1 の意味で, 既存の出力ファイルに確認なしで"
				  "上書きします. 出力ファイルは2番目のファイル名で指定して下さい.";
static const std::string art = "T\r\nb\r\n..\r\n";

/*
 * "-o" or "-O" as an argument of its own stops the run before anything
 * is read or written, wherever it stands before a "--".
 */
TEST(cli, dash_o_alone_is_refused)
{
	std::string d = make_tmpdir();
	write_file(d + "/in.txt", "T\nb\n");
	write_file(d + "/out.txt", "mine\n");
	const files_map before = files_in(d);
	const struct {
		std::vector<std::string> args;
		std::string word;
	} cases[] = {
		{ { "-o", "out.txt", "in.txt" }, "-o" },
		{ { "-O", "out.txt", "in.txt" }, "-O" },
		{ { "in.txt", "out.txt", "-o" }, "-o" },
		{ { "@none.rsp", "-o", "in.txt" }, "-o" }, /* not read first */
	};
	for (const auto &c : cases) {
		run_result r = run_moxel(c.args, d);
		EXPECT_EQ(r.status, 2) << c.args[0];
		EXPECT_EQ(r.err, fatal_line("NULL", 0, dash_o) + option_from(c.word))
		    << c.args[0];
		EXPECT_EQ(files_in(d), before) << c.args[0];
	}
}

/* The design's forms of /O keep their meaning, and so does -o elsewhere. */
TEST(cli, o_forms_keep_their_meaning)
{
	std::string d = make_tmpdir();
	write_file(d + "/in.txt", "T\nb\n");
	write_file(d + "/O.RSP", "-o\n");
	const struct {
		std::vector<std::string> args, env;
	} cases[] = {
		{ { "/O", "in.txt", "out.txt" }, {} },
		{ { "/o", "in.txt", "out.txt" }, {} },
		{ { "-O1", "in.txt", "out.txt" }, {} },
		{ { "in.txt", "out.txt" }, { "MOXEL=-o" } },
		{ { "@O.RSP", "in.txt", "out.txt" }, {} },
		{ { "in.txt", "out.txt" }, { "MOXELF0=IN.TXT", "MOXELO0=-o" } },
	};
	for (const auto &c : cases) {
		write_file(d + "/out.txt", "old\n");
		run_result r = run_detached(c.args, d, c.env);
		EXPECT_EQ(r.status, 0) << c.args[0];
		EXPECT_EQ(r.err, announce("in.txt", "out.txt") + summary(1)) << c.args[0];
		EXPECT_EQ(read_file(d + "/out.txt"), art) << c.args[0];
	}
	/* -o0 asks, and with no terminal keeps the file, saying so */
	write_file(d + "/out.txt", "old\n");
	run_result r = run_detached({ "-o0", "in.txt", "out.txt" }, d);
	EXPECT_EQ(r.status, 1);
	EXPECT_EQ(r.err, announce("in.txt", "out.txt") + q_exists + kept("out.txt") +
			     summary(1));
	EXPECT_EQ(read_file(d + "/out.txt"), "old\n");
}

/* "--" ends the options: every later argument is a name. */
TEST(cli, double_dash_ends_the_options)
{
	std::string d = make_tmpdir();
	write_file(d + "/-notes.txt", "T\nb\n");
	write_file(d + "/@list", "T\nc\n");
	run_result r = run_moxel({ "/B", "--", "-notes.txt", "-o" }, d);
	EXPECT_EQ(r.status, 0) << r.err;
	EXPECT_EQ(r.err, announce("-notes.txt", "-o") + summary(1));
	EXPECT_EQ(read_file(d + "/-o"), art);

	r = run_moxel({ "--", "@list", "--check" }, d);
	EXPECT_EQ(r.status, 0) << r.err;
	EXPECT_EQ(read_file(d + "/--check"), "T\r\nc\r\n..\r\n");
}

/*
 * Three names or more with a directory last: every name before it is an
 * in_file (with moxel's own wildcards), each written into the directory.
 * Without a directory last the third name is refused, and an in_file
 * that matches nothing stops the run before anything is written.
 */
TEST(cli, several_inputs_into_a_directory)
{
	std::string d = make_tmpdir();
	mkdir((d + "/posts").c_str(), 0755);
	write_file(d + "/a.txt", "A\nb\n");
	write_file(d + "/b1.txt", "B1\nb\n");
	write_file(d + "/b2.txt", "B2\nb\n");
	run_result r = run_moxel({ "/B", "a.txt", "b*.txt", "posts/" }, d);
	EXPECT_EQ(r.status, 0) << r.err;
	EXPECT_EQ(r.err, announce("a.txt", "posts/a.txt") + summary(1) +
			     announce("b1.txt", "posts/b1.txt") + summary(1) +
			     announce("b2.txt", "posts/b2.txt") + summary(1));
	EXPECT_EQ(files_in(d + "/posts"), (files_map{ { "a.txt", "A\r\nb\r\n..\r\n" },
					      { "b1.txt", "B1\r\nb\r\n..\r\n" }, { "b2.txt", "B2\r\nb\r\n..\r\n" } }));

	/* a directory without its "/", the names in their order */
	mkdir((d + "/more").c_str(), 0755);
	r = run_moxel({ "b2.txt", "b1.txt", "a.txt", "more" }, d);
	EXPECT_EQ(r.status, 0) << r.err;
	EXPECT_EQ(r.err, announce("b2.txt", "more/b2.txt") + summary(1) +
			     announce("b1.txt", "more/b1.txt") + summary(1) +
			     announce("a.txt", "more/a.txt") + summary(1));
	EXPECT_EQ(files_in(d + "/more"), files_in(d + "/posts"));

	std::string e = make_tmpdir();
	mkdir((e + "/posts").c_str(), 0755);
	write_file(e + "/a.txt", "A\nb\n");
	r = run_moxel({ "a.txt", "none*.txt", "posts" }, e);
	EXPECT_EQ(r.status, 2);
	EXPECT_EQ(r.err, fatal_line("none*.txt", 0, "処理ファイルが見つかりません."));
	r = run_moxel({ "a.txt", "a.txt", "out.txt" }, e);
	EXPECT_EQ(r.status, 2);
	EXPECT_EQ(r.err, fatal_line("a.txt", 0, "ファイル名が多すぎます. ワイルドカードは"
						"MOXELが展開するよう引用符で囲んで下さい."));
	EXPECT_EQ(files_in(e), (files_map{ { "a.txt", "A\nb\n" } }));

	/*
	 * Names a response file gave are not command-line names: its
	 * out_file is never read as an input because a directory follows.
	 */
	write_file(e + "/b.txt", "B\nb\n");
	write_file(e + "/out.up", "mine\r\n");
	write_file(e + "/IO.RSP", "a.txt\nout.up\n");
	write_file(e + "/I.RSP", "a.txt\n");
	const files_map before = files_in(e);
	const std::string many = "ファイル名が多すぎます. "
				 "ワイルドカードはMOXELが展開するよう引用符で囲んで下さい.";
	const std::vector<std::string> mixed[] = {
		{ "@IO.RSP", "posts" },
		{ "@IO.RSP", "b.txt", "a.txt", "posts" },
		{ "@I.RSP", "b.txt", "posts" },
	};
	for (const auto &args : mixed) {
		r = run_moxel(args, e);
		EXPECT_EQ(r.status, 2) << args[0];
		EXPECT_EQ(r.err, fatal_line("a.txt", 0, many)) << args[0];
		EXPECT_EQ(files_in(e), before) << args[0];
		EXPECT_EQ(files_in(e + "/posts"), files_map{}) << args[0];
	}
}

/*
 * A --word that is no long option is refused by name before anything is
 * read or written, wherever it stands; so is "-V", as the letter it is.
 */
TEST(cli, unknown_long_words_are_refused)
{
	std::string d = make_tmpdir();
	write_file(d + "/in.txt", "T\nb\n");
	const files_map before = files_in(d);
	for (const std::string w : { "--checks", "--dry-run", "--debug", "--stdout",
		 "--utf-8", "--fold=80", "--helpme", "--signature" }) {
		for (const std::vector<std::string> &args : std::vector<std::vector<std::string>>{
			 { w, "in.txt", "out.txt" }, { "in.txt", "out.txt", w } }) {
			run_result r = run_moxel(args, d);
			EXPECT_EQ(r.status, 2) << w;
			EXPECT_EQ(r.err,
			    fatal_line("NULL", 0,
				"無効なオプション " + w + " があります.") +
				option_from(w))
			    << w;
			EXPECT_EQ(files_in(d), before) << w;
		}
	}
	run_result r = run_moxel({ "-V", "in.txt", "out.txt" }, d);
	EXPECT_EQ(r.status, 2);
	EXPECT_EQ(r.err, fatal_line("NULL", 0, bad) + option_from("-V"));
	EXPECT_EQ(files_in(d), before);
}

/*
 * Every refused option is named as written, with where it came from:
 * the command line, MOXEL, a response file and its line, or MOXELOn
 * and the file it was applied to.
 */
TEST(cli, refused_options_name_their_source)
{
	std::string d = make_tmpdir();
	write_file(d + "/in.txt", "T\nb\n");
	write_file(d + "/R.RSP", "/B\nin.txt\n\n/T4  /X\n");
	write_file(d + "/L.RSP", "--checks\n");
	const std::string num = "オプションの数値指定が正しくありません.";
	const struct {
		std::vector<std::string> args, env;
		std::string err;
	} cases[] = {
		{ { "/B/T80", "in.txt" }, {},
		    fatal_line("NULL", 0, num) + option_from("/B/T80") },
		{ { "in.txt" }, { "MOXEL=/A --stdout" },
		    fatal_line("NULL", 0, "無効なオプション --stdout があります.") +
			option_from("/A --stdout", "環境変数 MOXEL") },
		{ { "@R.RSP" }, {},
		    fatal_line("in.txt", 0, bad) +
			option_from("/T4  /X", "レスポンスファイル R.RSP の 4行目") },
		{ { "@L.RSP", "in.txt" }, {},
		    fatal_line("NULL", 0, "無効なオプション --checks があります.") +
			option_from("--checks", "レスポンスファイル L.RSP の 1行目") },
		{ { "in.txt", "out.txt" }, { "MOXELF3=*.TXT", "MOXELO3=/R0" },
		    fatal_line("in.txt", 0, num) +
			option_from("/R0", "環境変数 MOXELO3, 処理ファイル in.txt") },
	};
	for (const auto &c : cases) {
		run_result r = run_moxel(c.args, d, c.env);
		EXPECT_EQ(r.status, 2) << c.args[0];
		EXPECT_EQ(r.err, c.err) << c.args[0];
	}
	EXPECT_EQ(access((d + "/out.txt").c_str(), F_OK), -1);
}

/*
 * --signature=PATH takes a whole Linux path; a /S+ name cut at a "/"
 * that leaves text failing as options says that it does.
 */
TEST(cli, signature_by_path)
{
	std::string d = make_tmpdir();
	mkdir((d + "/sig").c_str(), 0755);
	mkdir((d + "/drafts").c_str(), 0755);
	write_file(d + "/sig/my.sig", "\nbye\n");
	write_file(d + "/drafts/in.txt", "T\nb\n");
	run_result r = run_moxel({ "--signature=../sig/my.sig", "in.txt" }, d + "/drafts");
	EXPECT_EQ(r.status, 0) << r.err;
	EXPECT_EQ(r.out, "T\r\nb\r\nbye\r\n..\r\n");
	EXPECT_EQ(r.err, hl("*** 署名ファイル ") + hl("../sig/my.sig") +
			     hl(" を使用します ***\r\n") + announce("in.txt") + summary(2));

	r = run_moxel({ "in.txt", "--signature=" + d + "/sig/my.sig" }, d + "/drafts");
	EXPECT_EQ(r.status, 0) << r.err;
	EXPECT_EQ(r.out, "T\r\nb\r\nbye\r\n..\r\n");

	const std::string hint =
	    "※\"/\"を含む署名ファイルのパスは --signature=PATH で指定できます.\r\n";
	for (const std::string &s : std::vector<std::string>{ "/S+../sig/my.sig",
		 "/S+" + d + "/sig/my.sig" }) {
		r = run_moxel({ "in.txt", s }, d + "/drafts");
		EXPECT_EQ(r.status, 2) << s;
		EXPECT_EQ(r.err, fatal_line("in.txt", 0, bad) + option_from(s) + hint) << s;
		EXPECT_EQ(r.out, "") << s;
	}
	/* a path too long for the setting */
	r = run_moxel({ "--signature=" + std::string(128, 's'), "in.txt" }, d + "/drafts");
	EXPECT_EQ(r.status, 2);
	EXPECT_EQ(r.err, fatal_line("NULL", 0, "署名ファイル名が長すぎます.") +
			     option_from("--signature=" + std::string(128, 's')));
}

/* An output path whose directory is not there is refused, naming it. */
TEST(cli, output_directory_not_there)
{
	std::string d = make_tmpdir();
	write_file(d + "/in.txt", "T\nb\n");
	for (const std::string out : { "none/x.txt", "none/deeper/x.txt", "none/" }) {
		run_result r = run_moxel({ "in.txt", out }, d);
		EXPECT_EQ(r.status, 2) << out;
		std::string dir = out.substr(0, out.rfind('/'));
		EXPECT_EQ(r.err,
		    fatal_line("in.txt", 0,
			"出力先のディレクトリ " + dir + " がありません."))
		    << out;
	}
	run_result r = run_moxel({ "in.txt", d + "/none/x.txt" }, d);
	EXPECT_EQ(r.status, 2);
	EXPECT_EQ(
	    r.err, fatal_line("in.txt", 0,
		       "出力先のディレクトリ " + d + "/none がありません."));
	EXPECT_EQ(files_in(d), (files_map{ { "in.txt", "T\nb\n" } }));
}
