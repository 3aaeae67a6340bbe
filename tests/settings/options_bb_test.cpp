/*
 * options_bb_test.cpp - option texts read the way a user may write them:
 * second letters met after a value, the largest 16-bit numbers,
 * numbers after separators, /S names ending at "/", help letters after a
 * value; the whole listing after every source has spoken (option area,
 * MOXEL, a response file, the arguments, /D+ from each); per-file options
 * with their mode's page size and signature, for that file only.
 */
#include <gtest/gtest.h>

#include <string.h>
#include <sys/stat.h>

#include <functional>
#include <string>
#include <vector>

#include "settings/settings.h"
#include "tests/driver/console_text.h"
#include "tests/testutil.h"

/* the run values back at their start, the record at its defaults */
static void clean(void)
{
	set_defaults();
	body_limit = 200;
	help_level = 0;
	embed_request = list_request = 0;
	article_no = pending_nd = pending_nm = pending_ny = 0;
}

/* Each text against the defaults: only the changes named are made. */
TEST(option_text_bb, late_letters_limits_and_separators)
{
	typedef std::function<void(void)> change;
	const struct {
		const char *text;
		change apply;
	} cases[] = {
		/* the largest values that fit 16 bits */
		{ "/NP65534", [] { article_no = 65535; } },
		{ "/ND65535", [] {} },
		/* the second letter is looked for after the value */
		{ "/C+K1", [] { option_set.nec_rule = 1; } },
		{ "/c7j3", [] { option_set.jis_rule = 3; } },
		{ "/S0W5", [] { option_set.sw_bits = 5; } },
		{ "/S+w9", [] { option_set.sw_bits = 9; } },
		{ "/R3P2", [] { option_set.macro_scope = 2; } },
		{ "/L5T1", [] { option_set.join_lines = 2; } },
		{ "/D9V2", [] { option_set.split_mode = 2; } },
		{ "/A+D0", [] { option_set.end_marker = 0; } },
		{ "/N5P", [] { article_no = 2; } },
		{ "/n-d7", [] { pending_nd = 8; } },
		{ "/W3P", [] { list_request = 1; } },
		{ "/H5ELP", [] { help_level = 2; } },
		{ "/h-elp", [] { help_level = 2; } },
		/* "HEL" is /H, then /E1 and /L1 */
		{ "/HEL", [] { help_level = 1; option_set.msg_to_stdout = 1; } },
		{ "/HELPT4", [] { help_level = 2; option_set.tab_size = 4; } },
		/* a number after a separator is read and dropped */
		{ "/T4 5", [] { option_set.tab_size = 4; } },
		{ "/T4-5", [] { option_set.tab_size = 4; } },
		{ "/T4/5", [] { option_set.tab_size = 4; } },
		{ "/T4\t65535b", [] { option_set.tab_size = 4;
		    option_set.post_mode = 1; body_limit = 100; } },
		/* signature names */
		{ "/S5X.SIG", [] { strcpy(option_set.signature_file, "X.SIG"); } },
		{ "/S+/B", [] { option_set.post_mode = 1; body_limit = 100; } },
		{ "/S+ /B", [] { option_set.post_mode = 1; body_limit = 100; } },
		{ "/S+\x8f\x90\x96\xbc.SIG/M", [] {
		    strcpy(option_set.signature_file, "\x8f\x90\x96\xbc.SIG");
		    option_set.post_mode = 2; body_limit = 0; } },
		{ "/S+A\x7f"
		  "B",
		    [] { strcpy(option_set.signature_file, "A\x7f"
							   "B"); } },
		{ "/S+SIG/S", [] {} },
	};
	for (const auto &c : cases) {
		clean();
		c.apply();
		option_rec want = option_set;
		u16 want_limit = body_limit, want_np = article_no;
		u16 want_nd = pending_nd;
		u8 want_help = help_level;
		int want_list = list_request;

		clean();
		EXPECT_TRUE(parse_options(c.text)) << c.text;
		EXPECT_EQ(memcmp(&option_set, &want, sizeof want), 0) << c.text;
		EXPECT_EQ(body_limit, want_limit) << c.text;
		EXPECT_EQ(help_level, want_help) << c.text;
		EXPECT_EQ(list_request, want_list) << c.text;
		EXPECT_EQ(embed_request, 0) << c.text;
		EXPECT_EQ(article_no, want_np) << c.text;
		EXPECT_EQ(pending_nd, want_nd) << c.text;
	}
	clean();
}

/* Letters that follow a help word are options of their own. */
TEST(option_text_bb, refusals_after_late_letters)
{
	const std::string bad = "無効なオプションがあります.";
	const std::string num = "オプションの数値指定が正しくありません.";
	const struct {
		const char *text;
		const std::string &msg;
	} cases[] = {
		{ "/HELP5", bad }, /* "5" is a letter here */
		{ "/HEL/P", bad },
		{ "/HELPELP", bad },
		{ "/T65616", num }, /* more than 16 bits */
		{ "/R65536", num },
		{ "/LT65538", num },
		{ "/S+W256", num },
		/* the blank takes "-" as its value, so "5" is a letter */
		{ "/T4 -5", bad },
	};
	for (const auto &c : cases) {
		run_result r = run_moxel({ c.text, "/WP" });
		EXPECT_EQ(r.status, 2) << c.text;
		EXPECT_EQ(r.err, "\033[33;7mNULL(0) : fatal error : " + c.msg +
				     "\033[0m\r\n" + option_from(c.text))
		    << c.text;
		EXPECT_EQ(r.out, "") << c.text;
	}
}

/* Option area, then MOXEL, then the arguments with the response file in its
 * place; each later source wins, /D+ names are replaced where they stand. */
TEST(option_text_bb, listing_after_every_source)
{
	std::string d = make_tmpdir();
	std::string exe = d + "/moxel";
	write_file(exe, read_file(MOXEL_BIN));
	chmod(exe.c_str(), 0755);
	run_result r = run_moxel({ "/T4", "/N2", "/D+A=area", "/D+B=area",
				     "/W1" },
	    d, {}, "", exe);
	ASSERT_EQ(r.status, 0) << r.err;

	write_file(d + "/RES", crlf("/T6\n  -b /sw9\n/D+C=resp \x81\x40\t\n"
				    "/S+署名.SIG\n"));
	r = run_moxel({ "@RES",
			  "/t2l2Lt101r3p2o1c+k1cJ2ch1ca1rp3dv1e1ad2",
			  "/S5X.SIG/m", "/D+B=cmd", "/WP", "ART.TXT" },
	    d,
	    { "MOXEL=/t5k1 /D+A=moxel" }, "", exe);
	EXPECT_EQ(r.status, 0);
	EXPECT_EQ(r.err, "\033[37;7m埋めこみオプションを読み込みました.\r\n"
			 "\033[0m");
	EXPECT_EQ(r.out, crlf(
			     "■■■ 現在のオプション指定一覧 ■■■\n"
			     "ＴＡＢサイズ\t/T\t2\n"
			     "処理モード\t/A,M,B\tメール\n"
			     "行連結モード\t/L\t危険な行連結\n"
			     "最大行連結行数\t/LT\t???\n"
			     "行連結制限桁数\t/R\t15\n"
			     "ﾌｧｲﾙの存在確認\t/O\tしない\n"
			     "ﾏｸﾛﾌｧｲﾙ処理\t/N\tＷＡＰＶＡＮ用ファイル\n"
			     "ＮＥＣ罫線\t/CK\t全角記号に変換\n"
			     "ＪＩＳ罫線\t/CJ\tＮＥＣ罫線に変換\n"
			     "ＮＥＣ半角罫線\t/CH\t半角記号に変換\n"
			     "ＮＥＣ半角漢字\t/CA\t半角に変換\n"
			     "機種依存文字\t/K\t検査する\n"
			     "マクロ置換\t/RP\t署名ファイル＋タイトル＋本文\n"
			     "ファイル分割\t/DV\tＩＳＨＣ形式で分割\n"
			     "エラー表示先\t/E\t標準出力\n"
			     "｢..｣追加\t/AD\tする(改行はしない)\n"
			     "埋め込みｵﾌﾟｼｮﾝ\t/W\t使用する\n"
			     "SW Option\t/SW\t9\n"
			     "署名ファイル\t/S+\t使用する(X.SIG)\n"
			     "\t\t/D+\tA=moxel\n"
			     "\t\t/D+\tB=cmd\n"
			     "\t\t/D+\tC=resp\n"));
}

/* 250 body lines that are never joined */
static std::string long_article(void)
{
	std::string s = "T\n";
	for (int i = 0; i < 250; i++)
		s += "line " + std::to_string(i) +
		     " that is long enough never to be joined to the next\n";
	return s;
}

/* A per-file /M or /A takes its page size along, and the next file is back
 * at the mode of the command line with its own page size. */
TEST(option_text_bb, per_file_mode_brings_its_page_size)
{
	static const struct {
		const char *mode, *file_opt, *want;
	} cases[] = {
		{ "/A", "/M", "A1 B2 B3 " }, /* mail: one page; article: two */
		{ "/M", "/A", "A1 A2 B3 " },
		{ "/B", "/A", "A1 A2 B3 B4 B5 " },
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.file_opt);
		std::string d = make_tmpdir();
		write_file(d + "/A.TXT", long_article());
		write_file(d + "/B.TXT", long_article());
		mkdir((d + "/o").c_str(), 0755);
		run_result r = run_moxel({ c.mode, "/DV1", "?.TXT", "o/*.*" }, d,
		    { "MOXELF0=a.txt", std::string("MOXELO0=") + c.file_opt });
		EXPECT_EQ(r.status, 0) << r.err;
		std::string got;
		for (const char *n : { "A1", "A2", "A3", "B1", "B2", "B3", "B4",
			 "B5" }) {
			struct stat st;
			if (stat((d + "/o/" + n).c_str(), &st) == 0)
				got += std::string(n) + " ";
		}
		EXPECT_EQ(got, c.want);
	}
}

/* A signature named by a per-file variable serves that file only. */
TEST(option_text_bb, per_file_signature)
{
	std::string d = make_tmpdir();
	write_file(d + "/A.TXT", "T\nbody\n");
	write_file(d + "/B.TXT", "T\nbody\n");
	write_file(d + "/SIG.TXT", "\nsig line\n");
	run_result r = run_moxel({ "?.TXT" }, d,
	    { "MOXELF0=B.*", "MOXELO0=/S+SIG.TXT" });
	EXPECT_EQ(r.status, 0) << r.err;
	EXPECT_EQ(r.out, crlf("T\nbody\n..\nT\nbody\nsig line\n..\n"));

	r = run_moxel({ "/S+SIG.TXT", "?.TXT" }, d,
	    { "MOXELF0=A.*", "MOXELO0=/S0" });
	EXPECT_EQ(r.status, 0) << r.err;
	EXPECT_EQ(r.out, crlf("T\nbody\n..\nT\nbody\nsig line\n..\n"));
}
