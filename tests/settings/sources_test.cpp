/*
 * sources_test.cpp - the option sources: the MOXEL variable, response
 * files (options, names, the ignored third name, blank and unended
 * lines), the /D+ definitions (replaced in place, exported, and at once
 * when they come from a per-file variable), the pattern variables
 * MOXELF0..9 with MOXELO0..9 for one file only, and the name patterns.
 */
#include <gtest/gtest.h>

#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "settings/settings.h"
#include "tests/driver/console_text.h"
#include "tests/testutil.h"

/* =====================================================================
 * Name patterns
 */

TEST(patterns, match_name_cases)
{
	static const struct {
		const char *name, *pat;
		bool hit;
	} cases[] = {
		/* no "." in the pattern: every extension */
		{ "README.TXT", "README", true },
		{ "README.DOC", "README", true },
		{ "README", "README", true },
		{ "READ.TXT", "README", false },
		/* a leading ".": every base */
		{ "MEMO.TXT", ".TXT", true },
		{ "A.TXT", ".TXT", true },
		{ "A.DOC", ".TXT", false },
		{ "README", ".TXT", false },
		{ "ANY.THING", "*", true },
		{ "X", "*", true },
		{ "README", "*.*", true },
		{ "README.TXT", "*.*", true },
		{ "AB.TXT", "AB.TXT", true },
		{ "ABC.TXT", "AB.TXT", false },
		{ "ABC.TXT", "ABC.T", false },
		{ "ABC.T", "ABC.TXT", false },
		{ "README", "README.", true },
		{ "README.TXT", "README.", false },
		{ "ART1.DOC", "ART*.DOC", true },
		{ "ART.DOC", "ART*.DOC", true },
		{ "AR.DOC", "ART*.DOC", false },
		{ "ART1.TXT", "ART*.DOC", false },
		{ "README.TXT", "?EA*", true },
		/* "?" where the name's part has ended matches that empty place */
		{ "README", "README??", true },
		{ "README.TXT", "README??.TXT", true },
		{ "AB.TXT", "AB?.TXT", true },
		{ "ABC.TXT", "AB?.TXT", true },
		{ "ABCD.TXT", "AB?.TXT", false },
		{ "AB.TXT", "AB?C.TXT", false },
		{ "AB.TX", "AB.TX?", true },
		{ "AB.T", "AB.T??", true },
		{ "AB.TXT", "AB.T?", false },
		{ "AB", "AB.???", true },
		/* the whole pattern counts, however long */
		{ "CHAPTER_ONE.TXT", "CHAPTER_ONE.TXT", true },
		{ "CHAPTER_TWO.TXT", "CHAPTER_ONE.TXT", false },
		{ "ABCDEFGH.TXT", "ABCDEFGHIJ.TXT", false },
		{ "NOTE.TEXT", "*.TEXT", true },
		{ "NOTE.TEX", "*.TEXT", false },
		{ "A.B.C", "*.B.C", true },
		{ "記事.TXT", "記事.*", true },
		{ "記録.TXT", "記事.*", false },
	};
	for (const auto &c : cases)
		EXPECT_EQ(match_name(c.name, c.pat) != 0, c.hit)
		    << c.name << " " << c.pat;
}

static void clear_pattern_vars(void)
{
	for (int d = 0; d < 10; d++) {
		unsetenv(("MOXELF" + std::to_string(d)).c_str());
		unsetenv(("MOXELO" + std::to_string(d)).c_str());
	}
}

TEST(patterns, pattern_list_match_elements)
{
	static const struct {
		const char *list, *name;
		bool hit;
	} cases[] = {
		{ "*.TXT;C:\\WORK\\ART*.DOC", "MEMO.TXT", true },
		{ "*.TXT;C:\\WORK\\ART*.DOC", "ART1.DOC", true },
		{ "*.TXT;C:\\WORK\\ART*.DOC", "NOTE.DOC", false },
		{ ";;NOTE.DOC;", "NOTE.DOC", true },
		{ "", "NOTE.DOC", false },
		{ ";;", "NOTE.DOC", false },
		/* an element ending in a separator is an empty pattern */
		{ "C:\\WORK\\;/home/", "NOTE.DOC", false },
		{ "/home/me/art?.doc", "ART1.DOC", true },
		{ "memo.txt", "MEMO.TXT", true },
		{ "ａｒｔ.txt", "ＡＲＴ.TXT", true },
		{ "VERYLONGPATTERN.TEXT", "VERYLONGPATTERN.TEXT", true },
		{ "VERYLONGPATTERN.TEXT", "VERYLONG.TEX", false },
		/* the second byte 5Ch of 表 is no separator */
		{ "\x95\x5c.TXT", "A.TXT", false },
		{ "\x95\x5c.TXT", "\x95\x5c.TXT", true },
		{ "X\\\x95\x5c*.TXT", "\x95\x5c"
				      "1.TXT",
		    true },
		{ "\x95\x5c\\A.TXT", "A.TXT", true },
	};
	clear_pattern_vars();
	EXPECT_FALSE(pattern_list_match("NOTE.DOC", "MOXELF0"));
	for (const auto &c : cases) {
		setenv("MOXELF0", c.list, 1);
		EXPECT_EQ(pattern_list_match(c.name, "MOXELF0") != 0, c.hit)
		    << c.list << " " << c.name;
	}
	clear_pattern_vars();
}

/* Every matching digit applies, in order; the name is compared upper-cased. */
TEST(patterns, pattern_options_digits_in_order)
{
	clear_pattern_vars();
	set_defaults();
	setenv("MOXELF0", "*.TXT", 1);
	setenv("MOXELO0", "/T4", 1);
	setenv("MOXELF3", "MEMO.*", 1);
	setenv("MOXELO3", "/T2", 1);
	setenv("MOXELF5", "*.DOC", 1);
	setenv("MOXELO5", "/T6 /B", 1);
	setenv("MOXELF7", "*", 1);  /* no options of its own */
	setenv("MOXELO8", "/M", 1); /* no pattern */
	char name[] = "memo.txt";
	pattern_options(name);
	EXPECT_STREQ(name, "memo.txt");
	EXPECT_EQ(option_set.tab_size, 2);
	EXPECT_EQ(option_set.post_mode, 0);

	set_defaults();
	char doc[] = "Memo.Doc";
	pattern_options(doc);
	EXPECT_STREQ(doc, "Memo.Doc");
	EXPECT_EQ(option_set.tab_size, 6);
	EXPECT_EQ(option_set.post_mode, 1);
	EXPECT_EQ(body_limit, 100);
	clear_pattern_vars();
	set_defaults();
}

/* =====================================================================
 * Definitions
 */

static std::vector<std::string> defs(void)
{
	std::vector<std::string> v;
	for (def_node *d = definitions; d; d = d->next)
		v.push_back(d->text);
	return v;
}

static void drop_defs(void)
{
	drop_definitions();
}

TEST(definitions, replaced_in_place_appended_or_ignored)
{
	drop_defs();
	for (const char *t : { "A=1", "B=2", "A=3", "a=4", "NONAME", "", "C=",
		 "AB=5", "=X", "=Y", "B=x=y" })
		define_var(t);
	EXPECT_EQ(defs(), (std::vector<std::string>{ "A=3", "B=x=y", "a=4", "C=",
			      "AB=5", "=Y" }));

	/* from the parser: the rest of the text is the definition */
	drop_defs();
	set_defaults();
	EXPECT_TRUE(parse_options("/D+NAME=a b /A"));
	EXPECT_TRUE(parse_options("/dNAME2=1"));
	EXPECT_TRUE(parse_options("/D+NAME=c"));
	EXPECT_EQ(defs(), (std::vector<std::string>{ "NAME=c", "NAME2=1" }));
	drop_defs();
}

/* =====================================================================
 * The program with its option sources
 */

static const std::string art = "T\nb\n";
static const std::string marked = "T\r\nb\r\n..\r\n", bare = "T\r\nb\r\n";

TEST(moxel_var, options_from_the_environment)
{
	std::string d = make_tmpdir();
	write_file(d + "/A.TXT", art);
	static const struct {
		const char *value; /* 0: unset */
		const char *out;
	} cases[] = {
		{ 0, "T\r\nb\r\n..\r\n" },
		{ "", "T\r\nb\r\n..\r\n" },
		{ "A", "T\r\nb\r\n..\r\n" },
		{ "A /AD0", "T\r\nb\r\n..\r\n" },
		{ "/AD0", "T\r\nb\r\n" },
		{ "  -ad2", "T\r\nb\r\n.." },
		{ "/B/AD0", "T\r\nb\r\n" },
	};
	for (const auto &c : cases) {
		std::vector<std::string> env;
		if (c.value)
			env.push_back(std::string("MOXEL=") + c.value);
		run_result r = run_moxel({ "A.TXT" }, d, env);
		EXPECT_EQ(r.status, 0) << (c.value ? c.value : "unset");
		EXPECT_EQ(r.out, c.out) << (c.value ? c.value : "unset");
		EXPECT_EQ(r.err, announce("A.TXT") + summary(1));
	}
	/* the command line comes later and wins */
	run_result r = run_moxel({ "/AD1", "A.TXT" }, d, { "MOXEL=/AD0" });
	EXPECT_EQ(r.out, marked);
	/* a definition of MOXEL comes too late for it */
	r = run_moxel({ "/D+MOXEL=/AD0", "A.TXT" }, d);
	EXPECT_EQ(r.out, marked);
	r = run_moxel({ "A.TXT" }, d, { "MOXEL=/X" });
	EXPECT_EQ(r.status, 2);
	EXPECT_EQ(r.err, fatal_line("NULL", 0, "無効なオプションがあります.") +
			     option_from("/X", "環境変数 MOXEL"));
}

TEST(response_file, options_and_names)
{
	std::string d = make_tmpdir();
	write_file(d + "/ARTICLE.TXT", art);
	write_file(d + "/R.RSP",
	    "/A /T4\nARTICLE.TXT\nOUT.TXT\nFOURTH.TXT\n/AD2\n");
	run_result r = run_moxel({ "@R.RSP" }, d);
	EXPECT_EQ(r.status, 0);
	EXPECT_EQ(r.out, "");
	EXPECT_EQ(r.err, announce("ARTICLE.TXT", "OUT.TXT") + summary(1));
	EXPECT_EQ(files_in(d),
	    (files_map{ { "ARTICLE.TXT", art }, { "OUT.TXT", "T\r\nb\r\n.." },
		{ "R.RSP",
		    "/A /T4\nARTICLE.TXT\nOUT.TXT\nFOURTH.TXT\n/AD2\n" } }));

	/* the response file stands at its place among the arguments */
	write_file(d + "/AD0.RSP", "/AD0\n");
	r = run_moxel({ "/AD2", "@AD0.RSP", "ARTICLE.TXT" }, d);
	EXPECT_EQ(r.out, bare);
	r = run_moxel({ "@AD0.RSP", "/AD2", "ARTICLE.TXT" }, d);
	EXPECT_EQ(r.out, "T\r\nb\r\n..");
	/* names: the command line's first, then the file's; the rest ignored */
	write_file(d + "/N.RSP", "OUT2.TXT\nEXTRA.TXT\n");
	r = run_moxel({ "ARTICLE.TXT", "@N.RSP" }, d);
	EXPECT_EQ(r.err, announce("ARTICLE.TXT", "OUT2.TXT") + summary(1));
	EXPECT_EQ(read_file(d + "/OUT2.TXT"), marked);

	/* trailing blanks (full-width ones too) and CR LF line ends go */
	write_file(d + "/C.RSP", "/AD0 \r\nARTICLE.TXT \t　\r\n");
	r = run_moxel({ "@C.RSP" }, d);
	EXPECT_EQ(r.status, 0);
	EXPECT_EQ(r.out, bare);
	EXPECT_EQ(r.err, announce("ARTICLE.TXT") + summary(1));
}

TEST(response_file, unended_blank_and_odd_lines)
{
	std::string d = make_tmpdir();
	write_file(d + "/ARTICLE.TXT", art);

	/* a last line without a line end is not read */
	write_file(d + "/U.RSP", "/AD0\nARTICLE.TXT\n/AD2");
	run_result r = run_moxel({ "@U.RSP" }, d);
	EXPECT_EQ(r.status, 0);
	EXPECT_EQ(r.out, bare);
	write_file(d + "/V.RSP", "ARTICLE.TXT");
	r = run_moxel({ "@V.RSP" }, d);
	EXPECT_EQ(r.status, 0);
	EXPECT_EQ(r.out, "");
	EXPECT_EQ(r.err.rfind("MOXEL Version", 0), 0u) << r.err;

	/* a blank line is an empty name */
	write_file(d + "/B.RSP", "\nARTICLE.TXT\n");
	r = run_moxel({ "@B.RSP" }, d);
	EXPECT_EQ(r.status, 2);
	EXPECT_EQ(r.err, fatal_line("", 0, "処理ファイルが見つかりません."));

	/* "@" inside a response file is no response file */
	write_file(d + "/AT.RSP", "@AD0.RSP\n");
	write_file(d + "/AD0.RSP", "/AD0\n");
	r = run_moxel({ "@AT.RSP" }, d);
	EXPECT_EQ(r.status, 2);
	EXPECT_EQ(r.err, fatal_line("@AD0.RSP", 0, "処理ファイルが見つかりません."));

	/* a bad option after a name is reported under that name */
	write_file(d + "/X.RSP", "ARTICLE.TXT\n/X\n");
	r = run_moxel({ "@X.RSP" }, d);
	EXPECT_EQ(r.status, 2);
	EXPECT_EQ(r.err, fatal_line("ARTICLE.TXT", 0, "無効なオプションがあります.") +
			     option_from("/X", "レスポンスファイル X.RSP の 2行目"));

	r = run_moxel({ "@NONE.RSP" }, d);
	EXPECT_EQ(r.status, 2);
	EXPECT_EQ(r.err, fatal_line("NULL", 0,
			     "レスポンスファイルをオープンできません."));
	r = run_moxel({ "ARTICLE.TXT", "@" }, d);
	EXPECT_EQ(r.status, 2);
	EXPECT_EQ(r.err, fatal_line("ARTICLE.TXT", 0,
			     "レスポンスファイルをオープンできません."));
}

/* A line longer than the read buffer is read in pieces; 0x1A ends the file. */
TEST(response_file, long_lines_in_pieces_and_the_end_byte)
{
	std::string d = make_tmpdir();
	write_file(d + "/ARTICLE.TXT", art);

	/* 1023 bytes, name and blanks, then the option as a line of its own */
	std::string name = "ARTICLE.TXT" + std::string(1012, ' ');
	ASSERT_EQ(name.size(), 1023u);
	write_file(d + "/P.RSP", name + "/AD0\n");
	run_result r = run_moxel({ "@P.RSP" }, d);
	EXPECT_EQ(r.status, 0);
	EXPECT_EQ(r.out, bare);
	EXPECT_EQ(r.err, announce("ARTICLE.TXT") + summary(1));

	/* 1022 bytes and the line end fit: one name, and no such file */
	std::string whole = name.substr(0, 1018) + "/AD0";
	write_file(d + "/Q.RSP", whole + "\n");
	r = run_moxel({ "@Q.RSP" }, d);
	EXPECT_EQ(r.status, 2);
	EXPECT_EQ(r.err, fatal_line(whole, 0, "処理ファイルが見つかりません."));

	write_file(d + "/Z.RSP", "/AD0\nARTICLE.TXT\n\x1a/AD2\n");
	r = run_moxel({ "@Z.RSP" }, d);
	EXPECT_EQ(r.status, 0);
	EXPECT_EQ(r.out, bare);
}

/* Per-file options last for their file; later digits override earlier. */
TEST(pattern_vars, options_for_one_file_only)
{
	std::string d = make_tmpdir();
	write_file(d + "/ART1.DOC", "T\n1\n");
	write_file(d + "/MEMO.TXT", "T\nm\n");
	write_file(d + "/NOTE.DOC", "T\nn\n");
	write_file(d + "/zz.txt", "T\nz\n");
	run_result r = run_moxel({ "*.*" }, d,
	    { "MOXELF0=*.TXT;C:\\WORK\\ART*.DOC", "MOXELO0=/AD0" });
	EXPECT_EQ(r.status, 0);
	EXPECT_EQ(r.out, "T\r\n1\r\nT\r\nm\r\nT\r\nn\r\n..\r\nT\r\nz\r\n");
	EXPECT_EQ(r.err, announce("ART1.DOC") + summary(1) +
			     announce("MEMO.TXT") + summary(1) + announce("NOTE.DOC") +
			     summary(1) + announce("zz.txt") + summary(1));

	/* several digits: each that matches applies, the later one last */
	r = run_moxel({ "*.*" }, d,
	    { "MOXELF2=*.TXT", "MOXELO2=/AD0", "MOXELF7=M*;N*", "MOXELO7=/AD2",
		"MOXELF9=*" });
	EXPECT_EQ(r.out, "T\r\n1\r\n..\r\nT\r\nm\r\n..T\r\nn\r\n..T\r\nz\r\n");

	r = run_moxel({ "*.*" }, d, { "MOXELF4=ART1.DOC", "MOXELO4=/X" });
	EXPECT_EQ(r.status, 2);
	EXPECT_EQ(r.err, fatal_line("*.*", 0, "無効なオプションがあります.") +
			     option_from("/X", "環境変数 MOXELO4, 処理ファイル ART1.DOC"));
}

TEST(pattern_vars, definitions_reach_the_environment)
{
	std::string d = make_tmpdir();
	write_file(d + "/A.TXT", art);
	write_file(d + "/B.DOC", art);

	/* exported before the files: a definition may be a pattern variable */
	run_result r = run_moxel({ "/D+MOXELF0=*.TXT", "/D+MOXELO0=/AD2",
				     "/D+MOXELO0=/AD0", "/D+NAME", "/D+=X", "*.*" },
	    d);
	EXPECT_EQ(r.status, 0);
	EXPECT_EQ(r.out, bare + marked);
	EXPECT_EQ(r.err, announce("A.TXT") + summary(1) + announce("B.DOC") +
			     summary(1));
	/* the environment's own value is replaced */
	r = run_moxel({ "/D+MOXELO0=/AD0", "*.*" }, d,
	    { "MOXELF0=B.DOC", "MOXELO0=/AD2" });
	EXPECT_EQ(r.out, marked + bare);

	/* one from a per-file variable is there at once, for later digits */
	r = run_moxel({ "*.*" }, d,
	    { "MOXELF0=A.TXT", "MOXELO0=/D+MOXELO5=/AD0", "MOXELF5=*" });
	EXPECT_EQ(r.status, 0);
	EXPECT_EQ(r.out, bare + bare);
	/* a variable that redefines itself: its old text was applied whole */
	r = run_moxel({ "*.*" }, d, { "MOXELF0=*", "MOXELO0=/D+MOXELO0=/AD0" });
	EXPECT_EQ(r.out, marked + bare);
}

/* Names that differ only in case are two files here: each is read once. */
TEST(pattern_vars, input_names_keep_their_case)
{
	std::string d = make_tmpdir();
	write_file(d + "/README.TXT", "T\nupper\n");
	write_file(d + "/readme.txt", "T\nlower\n");
	run_result r =
	    run_moxel({ "*.txt" }, d, { "MOXELF0=readme.txt", "MOXELO0=/AD0" });
	EXPECT_EQ(r.status, 0);
	EXPECT_EQ(r.out, "T\r\nupper\r\nT\r\nlower\r\n");
	EXPECT_EQ(r.err, announce("README.TXT") + summary(1) +
			     announce("readme.txt") + summary(1));
}
