/*
 * same_file_test.cpp - the input is never its own output: refused under
 * every other name it has (another case, a link, a template), an
 * out_file that is a later input refused before anything is written,
 * no output over another input of the run, nor over the program's own
 * file.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <set>
#include <string>
#include <vector>

#include "tests/dirlist.h"
#include "tests/driver/console_text.h"
#include "tests/testutil.h"

/* =====================================================================
 * The input is never its own output
 */

/*
 * One out_file for several inputs that is itself a later input: refused
 * before the first input is written over it, whatever the overwrite mode;
 * page files and a first input that is the output keep their own rules.
 */
TEST(same_file, output_that_is_a_later_input_is_refused_first)
{
	const std::string a = "T\na\n", out = "old\r\n";
	const struct {
		std::vector<std::string> args;
	} cases[] = {
		{ { "/O1", "*.TXT", "OUT.TXT" } },
		{ { "/O0", "*.TXT", "OUT.TXT" } },
		{ { "/O1", "*.TXT", "./OUT.TXT" } },
		{ { "/O1", "*.txt", "out.txt" } },
	};
	for (const auto &c : cases) {
		std::string d = make_tmpdir();
		write_file(d + "/A.TXT", a);
		write_file(d + "/OUT.TXT", out);
		run_result r = run_detached(c.args, d);
		EXPECT_EQ(r.status, 2) << c.args[0] << c.args[2];
		EXPECT_EQ(r.err, fatal_line("OUT.TXT", 0, "入力ファイルと出力ファイルが同じです."))
		    << c.args[2];
		EXPECT_EQ(files_in(d), (files_map{ { "A.TXT", a }, { "OUT.TXT", out } }))
		    << c.args[2];
	}
}

TEST(same_file, input_under_every_other_name_is_refused)
{
	std::string d = make_tmpdir();
	const std::string text = "T\nb\n";
	write_file(d + "/README.TXT", text);
	mkdir((d + "/sub").c_str(), 0755);
	ASSERT_EQ(symlink("README.TXT", (d + "/LINK.TXT").c_str()), 0);
	ASSERT_EQ(symlink(d.c_str(), (d + "/sub/UP").c_str()), 0);
	ASSERT_EQ(link((d + "/README.TXT").c_str(), (d + "/HARD.TXT").c_str()), 0);
	const std::string abs = d + "/README.TXT";
	const struct {
		std::string out, shown;
	} aliases[] = {
		{ "README.TXT", "README.TXT" },
		{ "readme.txt", "readme.txt" },
		{ "Readme.Txt", "Readme.Txt" },
		{ "*.*", "README.TXT" },
		{ "*.TXT", "README.TXT" },
		{ "./README.TXT", "./README.TXT" },
		{ "sub/../README.TXT", "sub/../README.TXT" },
		{ ".\\sub\\..\\readme.txt", ".\\sub\\..\\readme.txt" },
		{ "sub/..", "sub/../README.TXT" },
		{ "C:README.TXT", "C:README.TXT" },
		{ abs, abs },
		{ "c:" + abs, "c:" + abs },
		{ "LINK.TXT", "LINK.TXT" },
		{ "link.txt", "link.txt" },
		{ "sub/UP/README.TXT", "sub/UP/README.TXT" },
		{ "sub/UP/", "sub/UP/README.TXT" },
		{ "HARD.TXT", "HARD.TXT" },
	};
	for (const auto &a : aliases) {
		for (const char *o : { "/O0", "/O1" }) {
			run_result r = run_detached({ o, "README.TXT", a.out }, d);
			EXPECT_EQ(r.status, 2) << a.out << " " << o;
			EXPECT_EQ(r.err, announce("README.TXT", a.shown) + fatal_line(
									       "README.TXT", 0, "入力ファイルと出力ファイルが同じです."))
			    << a.out << " " << o;
			EXPECT_EQ(read_file(d + "/README.TXT"), text) << a.out;
		}
	}
	/* an input found under a lower-case name is refused as well */
	std::string e = make_tmpdir();
	write_file(e + "/memo.txt", text);
	run_result r = run_detached({ "/O1", "memo.txt", "MEMO.TXT" }, e);
	EXPECT_EQ(r.status, 2);
	EXPECT_EQ(read_file(e + "/memo.txt"), text);
	EXPECT_EQ(files_in(e), (files_map{ { "memo.txt", text } }));
}

/*
 * No output is written over another input of the run, whatever its
 * turn, under /O1 too: a template that names a later input (x into
 * x.txt under "*.txt") is refused before anything is written; a page
 * file that is an input (b's first page c1 under /DV1 with "c") when
 * its name comes, before it is written.
 */
TEST(same_file, an_output_that_is_another_input_is_refused)
{
	const std::string same = "入力ファイルと出力ファイルが同じです.";
	std::string d = make_tmpdir();
	files_map before = { { "x", "T\nx\n" }, { "x.txt", "T\nx.txt\n" } };
	for (auto &f : before)
		write_file(d + "/" + f.first, f.second);
	run_result r = run_detached({ "/O1", "x*", "*.txt" }, d);
	EXPECT_EQ(r.status, 2);
	EXPECT_EQ(r.err, fatal_line("x", 0, same));
	EXPECT_EQ(files_in(d), before);

	std::string e = make_tmpdir();
	before = { { "b", "T\nb\n" }, { "c1", "T\nc1\n" } };
	for (auto &f : before)
		write_file(e + "/" + f.first, f.second);
	r = run_detached({ "/O1", "/DV1", "*", "c" }, e);
	EXPECT_EQ(r.status, 2);
	EXPECT_EQ(r.err, announce("b", "c1") + fatal_line("*", 0, same));
	EXPECT_EQ(files_in(e), before);
}

/*
 * Nor is the program's own file (its option area is read at every
 * start) an output, under any of its names: as written, in another
 * case, through a hard or a symbolic link; under /O1 too.
 */
TEST(same_file, the_program_itself_is_no_output)
{
	std::string d = make_tmpdir(), exe = d + "/moxel", prog = read_file(MOXEL_BIN);
	write_file(exe, prog);
	chmod(exe.c_str(), 0755);
	write_file(d + "/A.TXT", "T\nb\n");
	ASSERT_EQ(link(exe.c_str(), (d + "/HARD").c_str()), 0);
	ASSERT_EQ(symlink("moxel", (d + "/LINK").c_str()), 0);
	for (const char *out : { "moxel", "./moxel", "MOXEL", "HARD", "LINK" }) {
		run_result r = run_moxel({ "/O1", "A.TXT", out }, d, {}, "", exe);
		EXPECT_EQ(r.status, 2) << out;
		EXPECT_EQ(r.err, announce("A.TXT", out) + fatal_line("A.TXT", 0, "入力ファイルと出力ファイルが同じです."))
		    << out;
		EXPECT_EQ(read_file(exe), prog) << out;
	}
	EXPECT_EQ(entries(d), (std::set<std::string>{ "A.TXT", "HARD", "LINK", "moxel" }));
}
