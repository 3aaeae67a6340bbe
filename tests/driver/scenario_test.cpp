/*
 * scenario_test.cpp - whole runs as a user makes them, compared byte for
 * byte: a long Japanese prose article split into BBS page files with a
 * fixed-position signature title and a title cut on every page; several
 * inputs by wildcard with settings from MOXEL, a response file, per-file
 * pattern variables and /D+ definitions read back by $ev$; a ".." file
 * of several articles with and without page files; mail and macro-file
 * headers; existing outputs refused without a terminal, with /E1.
 */
#include <gtest/gtest.h>

#include <string>

#include "tests/driver/console_text.h"
#include "tests/testutil.h"

static std::string data(const std::string &name)
{
	return read_file(std::string(MOXEL_SRC) + "/tests/driver/data/" + name);
}

/*
 * 120 lines of prose, BBS mode (100 lines a page), page files, macros
 * everywhere.  The signature title stands at column 30, so the title is
 * cut there on every page and its rest opens every page; lines broken at
 * 80 columns that end a physical line are reported where they came from.
 */
TEST(scenario, prose_in_bbs_page_files_with_a_fixed_signature_title)
{
	std::string d = make_tmpdir();
	write_file(d + "/BYE.TXT", data("BYE.TXT"));
	write_file(d + "/BYE.SIG", data("BYE.SIG"));
	run_result r = run_moxel({ "/B", "/DV1", "/RP3", "/SBYE.SIG",
				     "BYE.TXT", "BYE.*" },
	    d);
	EXPECT_EQ(r.status, 1);
	EXPECT_EQ(r.out, "");
	EXPECT_EQ(r.err, data("BYE.ERR"));
	files_map want = { { "BYE.TXT", data("BYE.TXT") },
		{ "BYE.SIG", data("BYE.SIG") }, { "BYE1", data("BYE1") },
		{ "BYE2", data("BYE2") }, { "BYE3", data("BYE3") } };
	EXPECT_EQ(files_in(d), want);
}

/*
 * Three inputs by wildcard.  MOXEL gives /T4, the response file the
 * macros, a definition and the two names, the command line one more
 * definition; the pattern variables give each file its own tab width
 * and B?.DOC mail mode, for that file only.
 */
TEST(scenario, wildcard_inputs_with_every_source_of_options)
{
	std::string d = make_tmpdir();
	write_file(d + "/A1.TXT", crlf("一つ目\tの題 $ev(GREET)$\n"
				       "本文\tタブ $ev(WHO$np$)$ です。\n"));
	write_file(d + "/B2.DOC", crlf("二つ目の題は四十桁を越えるほど長い題名 $np$\n"
				       "\tインデント行 $ev(WHO$np$)$\n"));
	write_file(d + "/C3.TXT", crlf("三つ目\n\tおわり $ev(WHO$np$)$\n"));
	write_file(d + "/RESP", crlf("/RP3 /D+GREET=こんにちは\n"
				     "/D+WHO3=三番\n?\?.*\n*.OUT\n"));
	run_result r = run_moxel({ "@RESP", "/D+WHO2=二番" }, d,
	    { "MOXEL=/T4 /D+WHO1=一番", "MOXELF0=*.TXT", "MOXELO0=/T2",
		"MOXELF5=B?.DOC;X\\C3.TXT", "MOXELO5=/T0 /M" });
	EXPECT_EQ(r.status, 1);
	EXPECT_EQ(read_file(d + "/A1.OUT"), crlf("一つ目　の題 こんにちは\n"
						 "本文　タブ 一番 です。\n..\n"));
	EXPECT_EQ(read_file(d + "/B2.OUT"),
	    crlf("二つ目の題は四十桁を越えるほど長い題名\n"
		 " 2\n\tインデント行 二番\n..\n"));
	EXPECT_EQ(read_file(d + "/C3.OUT"),
	    crlf("三つ目\n\tおわり 三番\n..\n"));
	std::string pass = hl(" PASS 1 ") + "    2\033[5D" + hl(" PASS 2 ") +
			   "    2\033[5D" + hl("\r\n");
	std::string pass1 = hl(" PASS 1 ") + "    1\033[5D" + hl(" PASS 2 ") +
			    "    1\033[5D" + hl("\r\n");
	EXPECT_EQ(r.err, announce("A1.TXT", "A1.OUT") + pass1 + summary(1) +
			     announce("B2.DOC", "B2.OUT") + pass +
			     "\033[36;7mB2.DOC(1) : error : タイトルの桁数が多すぎます. "
			     "強制改行しました.\033[0m\r\n" +
			     summary(2, 1) +
			     announce("C3.TXT", "C3.OUT") + pass1 + summary(1));
}

/*
 * A file of three articles after a leading "..": once into one output
 * that keeps the ".." lines, once into page files numbered on from
 * article to article, with the marker written without a line end.
 */
TEST(scenario, dotdot_file_of_articles_whole_and_in_page_files)
{
	std::string d = make_tmpdir();
	std::string in = crlf("..\n記事一の題 $np$\n一の本文 $p$/$tp$\n"
			      "二行目\n..\n\n記事二の題 $np$\n二の本文$$\n..\n記事三\n..\n");
	write_file(d + "/MULTI.TXT", in);
	run_result r = run_moxel({ "/RP3", "MULTI.TXT", "ALL.TXT" }, d);
	EXPECT_EQ(r.status, 0);
	EXPECT_EQ(read_file(d + "/ALL.TXT"), crlf("..\n記事一の題 1\n"
						  "一の本文 1/1\n二行目\n..\n\n記事二の題 2\n二の本文$\n..\n"
						  "記事三\n..\n"));
	std::string two = hl(" PASS 1 ") + "    2\033[5D" + hl(" PASS 2 ") +
			  "    2\033[5D" + hl("\r\n");
	std::string one = hl(" PASS 1 ") + "    1\033[5D" + hl(" PASS 2 ") +
			  "    1\033[5D" + hl("\r\n");
	std::string none = hl(" PASS 1 ") + "    0\033[5D" + hl("\r\n");
	EXPECT_EQ(r.err, announce("MULTI.TXT", "ALL.TXT") + two + summary(2) +
			     one + summary(1) + none + summary(0));

	r = run_moxel({ "/RP3", "/DV1", "/AD2", "MULTI.TXT", "P.*" }, d);
	EXPECT_EQ(r.status, 0);
	files_map want = { { "MULTI.TXT", in },
		{ "ALL.TXT", read_file(d + "/ALL.TXT") },
		{ "P1", crlf("記事一の題 1\n一の本文 1/1\n二行目\n") + ".." },
		{ "P2", crlf("\n記事二の題 2\n二の本文$\n") + ".." },
		{ "P3", crlf("記事三\n") + ".." } };
	EXPECT_EQ(files_in(d), want);
	EXPECT_EQ(r.err, announce("MULTI.TXT", "P1") + two + summary(2) +
			     announce("MULTI.TXT", "P2") + one + summary(1) +
			     announce("MULTI.TXT", "P3") + none + summary(0));
}

/*
 * A PC-AUTO macro file as a mail: its header and the empty line after it
 * go out unchanged, the title is cut to 40 columns with the signature
 * title after it, and the body and signature lines are joined.  A
 * WAPVAN file keeps its header and is not joined.
 */
TEST(scenario, mail_from_macro_files_with_headers)
{
	std::string d = make_tmpdir();
	write_file(d + "/PA.TXT", crlf("#PCAUTO macro\tline\nSEND  x  \n//\n\n"
				       "件名：メールの題名です長い長い長い題名ですね\n"
				       "本文の一行目です。\n本文の二行目です。\n"));
	write_file(d + "/S.SIG", crlf("  山田\n以上\n"));
	write_file(d + "/WV.TXT", crlf("AD\nF01234567890,PCVAN\nABCDEF text\n\n"
				       "ワップバンの題\n短い行です一番目の行ね\n短い行です二番目の行ね\n"));
	run_result r = run_moxel({ "/M", "/N3", "/SS.SIG", "PA.TXT",
				     "PA.OUT" },
	    d);
	EXPECT_EQ(r.status, 1);
	std::string fill(31 * 2, '\0');
	for (size_t i = 0; i < fill.size(); i += 2) {
		fill[i] = '\x81';
		fill[i + 1] = '\x40';
	}
	EXPECT_EQ(read_file(d + "/PA.OUT"), crlf("#PCAUTO macro\tline\n"
						 "SEND  x  \n//\n\n件名：メールの題名です長い長い長い　山田\n"
						 "題名ですね\n本文の一行目です。" +
						 fill + "本文の二行目です。" +
						 fill + "以上\n..\n"));
	EXPECT_EQ(r.err, hl("*** 署名ファイル ") + hl("S.SIG") +
			     hl(" を使用します ***\r\n") + announce("PA.TXT", "PA.OUT") +
			     "\033[36;7mPA.TXT(5) : error : タイトルの桁数が多すぎます. "
			     "強制改行しました.\033[0m\r\n" +
			     summary(4, 1));

	r = run_moxel({ "/N3", "WV.TXT", "WV.OUT" }, d);
	EXPECT_EQ(r.status, 0);
	EXPECT_EQ(read_file(d + "/WV.OUT"), crlf("AD\nF01234567890,PCVAN\n"
						 "ABCDEF text\n\nワップバンの題\n短い行です一番目の行ね\n"
						 "短い行です二番目の行ね\n..\n"));
}

/*
 * Two inputs into one existing output with /O0 and no terminal: each is
 * processed and reported (error lines on standard output with /E1) and
 * its output discarded; the old file stays, and each time a note says so.
 */
TEST(scenario, existing_output_refused_without_a_terminal)
{
	std::string d = make_tmpdir();
	write_file(d + "/OUT.TXT", "old\r\n");
	write_file(d + "/A.TXT", "T1\r\nbody\x1bx\r\n");
	write_file(d + "/B.TXT", "T2\r\nline\r\n");
	run_result r = run_detached({ "/E1", "?.TXT", "OUT.TXT" }, d);
	EXPECT_EQ(r.status, 1);
	EXPECT_EQ(read_file(d + "/OUT.TXT"), "old\r\n");
	EXPECT_EQ(r.out, q_exists + "A.TXT(2) : error : "
				    "制御コードがあります. スペースに変換しました.\r\n" +
			     q_exists);
	EXPECT_EQ(r.err, announce("A.TXT", "OUT.TXT") + kept("OUT.TXT") + summary(1, 1) +
			     announce("B.TXT", "OUT.TXT") + kept("OUT.TXT") + summary(1));
}
