/*
 * help_test.cpp - the help text, brief and full, on standard error with
 * exit status 0 (also for a run without arguments or without an input
 * file), and the settings listing on standard output: the defaults,
 * values without a name, the switch line, the signature file, the /D+
 * definitions and the counter block of /W2.  --help is /HELP; --version
 * prints its two lines alone.
 */
#include <gtest/gtest.h>

#include <string.h>
#include <sys/stat.h>

#include <string>

#include "settings/settings.h"
#include "tests/testutil.h"

/* the notes that close both helps, before the file names */
static const std::string help_notes =
    "\t/Wn  埋め込みオプション. n=0:使わない,n=1:使う,n=2:使う(ｶｳﾝﾀ使用)\n"
    "\t/H   簡単なHelpを表示する\n"
    "\t/HELP詳しいHelpを表示する\n"
    "    ※n:数値を指定，f:ファイル名を指定\n"
    "    ※各optionは環境変数\"MOXEL\"でも設定できます.\n"
    "    ※optionのデフォルトは次の通りです\n"
    "\t/A/T8/L1/LT0/N0/K0/CK0/CJ0/CH0/CA0/RP0/S0/DV0/AD1/O0/E0/R15/W0\n";

static const std::string brief_help = crlf(std::string(
					       "MOXEL Version 1.5 by KESTRA\n"
					       "usage : moxel [option] <in_file> [out_file]\n"
					       "option: /A   アーティクルモード\n"
					       "\t/B   ＢＢＳモード\n"
					       "\t/M   メールモード\n"
					       "\t/Tn  タブをn桁に展開する. n=0:展開しない\n"
					       "\t/Ln  行連結モード. n=0:行連結しない,n=1:通常行連結,n=2:危険な行連結\n"
					       "\t/Nn  ファイルの種類. n=0:通常ファイル,n=1:PC-AUTO,n=2:WAPVAN用ファイル\n"
					       "\t/Kn  機種依存文字チェック n=0:しない,n=1:する\n"
					       "\t/S+f 署名ファイル名指定. /S0:署名ファイルを使わない.\n"
					       "\t/DVn 出力ファイル分割. n=0:分割しない,n=1:ISHC形式,n=2:PC-AUTO形式\n"
					       "\t/ADn ファイルの末尾の\"..\". n=0:付加しない,n=1:付加する\n") +
					   help_notes +
					   "in_file :入力ファイル名（キャラクタデバイスは指定できません）\n"
					   "out_file:出力ファイル名（省略時は標準出力に出力）\n");

static const std::string full_help = crlf(std::string(
					      "MOXEL Version 1.5 by KESTRA\n"
					      "usage : moxel [@<res_file>] [option] <in_file> [out_file]\n"
					      "option: /A   アーティクルモード\n"
					      "\t/B   ＢＢＳモード\n"
					      "\t/M   メールモード\n"
					      "\t/Tn  タブをn桁に展開する. n=0:展開しない\n"
					      "\t/Ln  行連結モード. n=0:行連結しない,n=1:通常行連結,n=2:危険な行連結\n"
					      "\t/LTn 行連結の行数制限. n=0:３行まで,n=1:２行までに制限\n"
					      "\t/Nn  ファイルの種類. n=0:通常ファイル,n=1:PC-AUTO,n=2:WAPVAN用ファイル\n"
					      "\t/Kn  機種依存文字チェック n=0:しない,n=1:する\n"
					      "\t/CKn NEC罫線     n=0:変換しない,n=1:全角記号,n=2:JIS罫線に変換\n"
					      "\t/CJn JIS罫線     n=0:変換しない,n=1:全角記号,n=2:NEC罫線に変換\n"
					      "\t/CHn NEC半角罫線 n=0:変換しない,n=1:半角記号に変換\n"
					      "\t/CAn NEC半角漢字 n=0:変換しない,n=1:半角文字に変換\n"
					      "\t/RPn マクロ置換機能. n=0:使わない,n=1:使う(署名),n=2:使う(署名+ﾀｲﾄﾙ)\n"
					      "\t/D+d 内部環境変数の定義. d:<env_name>=<value>\n"
					      "\t/NPn マクロ置換 $np$ の初期値を設定する.\n"
					      "\t/NDn マクロ置換 $nd$ の初期値を設定する.\n"
					      "\t/NMn マクロ置換 $nm$ の初期値を設定する.\n"
					      "\t/NYn マクロ置換 $ny$ の初期値を設定する.\n"
					      "\t/S+f 署名ファイル名指定. /S0:署名ファイルを使わない.\n"
					      "\t/DVn 出力ファイル分割. n=0:分割しない,n=1:ISHC形式,n=2:PC-AUTO形式\n"
					      "\t/ADn ファイルの末尾の\"..\". n=0:付加しない,n=1:付加する\n"
					      "\t/On  既存ファイルへの出力確認. n=0:する,n=1:しない,n=2:自動検索\n"
					      "\t/En  エラーメッセージ表示先変更. n=0:標準エラー出力,n=1:標準出力\n"
					      "\t/Rn  行連結禁止制限桁数の設定\n") +
					  help_notes +
					  "res_file:レスポンスファイル名\n"
					  "in_file :入力ファイル名（キャラクタデバイスは指定できません）\n"
					  "out_file:出力ファイル名（省略時は標準出力に出力）\n");

/* --help: the full help and a line for each long option, on standard output */
static const std::string long_help = full_help + crlf(std::string(
						     "long option:\n"
						     "\t--utf8            入力・署名・レスポンスファイルをUTF-8として読む\n"
						     "\t--sjis            どのファイルもShift-JISとして読む(UTF-8と見ない)\n"
						     "\t--fold            長い行を80桁以内に折り返して読む(行の長さの制限なし)\n"
						     "\t--signature=PATH  署名ファイルのパス. \"/\"を含むパスも指定できる\n"
						     "\t--check           何も書き込まずに処理し, 結果と終了コードだけを得る\n"
						     "\t--output-utf8     出力ファイル(標準出力)をUTF-8で書く\n"
						     "\t--preview=PATH    出力をPC-98の80桁画面のとおりHTMLで見せるページを作る\n"
						     "\t--help            このHelpを標準出力に表示する\n"
						     "\t--version         バージョンを表示する\n"));

TEST(help, brief_and_full)
{
	static const struct {
		std::vector<std::string> args;
		std::vector<std::string> env;
		const std::string *want;
		bool out; /* on standard output */
	} cases[] = {
		{ {}, {}, &brief_help, false },		     /* no argument at all */
		{ { "/A", "/T4" }, {}, &brief_help, false }, /* options, no in_file */
		{ { "/H" }, {}, &brief_help, false },
		{ { "-?" }, {}, &brief_help, false },
		{ { "/HELP" }, {}, &full_help, false },
		{ { "/help", "ART.TXT" }, {}, &full_help, false }, /* help wins over the file */
		{ { "/HELP", "/H" }, {}, &brief_help, false },	   /* the last one given */
		{ {}, { "MOXEL=/HELP" }, &full_help, false },
		{ { "/E1", "/H" }, {}, &brief_help, false }, /* /E acts per file only */
		{ { "--help" }, {}, &long_help, true },
		{ { "/H", "--help", "ART.TXT" }, {}, &long_help, true },
		{ { "--help", "/H" }, {}, &brief_help, false },
		{ { "--help", "/E1" }, {}, &long_help, true },
		{ {}, { "MOXEL=/T4 --help" }, &long_help, true },
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(testing::PrintToString(c.args));
		std::string d = make_tmpdir();
		write_file(d + "/ART.TXT", "Title\n");
		run_result r = run_moxel(c.args, d, c.env);
		EXPECT_EQ(r.status, 0);
		EXPECT_EQ(r.err, c.out ? "" : *c.want);
		EXPECT_EQ(r.out, c.out ? *c.want : "");
	}
}

/* The listing with the defaults; each case changes some of its lines. */
static std::string listing(const std::string &lines)
{
	// Callers pass lines ending in a plain newline; the conversion happens here once, for the
	// heading and the rows together, so text that already has CR LF must not be passed in.
	return crlf("■■■ 現在のオプション指定一覧 ■■■\n" + lines);
}

static const std::string default_lines =
    "ＴＡＢサイズ\t/T\t8\n"
    "処理モード\t/A,M,B\tアーティクル\n"
    "行連結モード\t/L\t通常の行連結\n"
    "最大行連結行数\t/LT\t３行まで\n"
    "行連結制限桁数\t/R\t15\n"
    "ﾌｧｲﾙの存在確認\t/O\tする\n"
    "ﾏｸﾛﾌｧｲﾙ処理\t/N\t通常ファイル\n"
    "ＮＥＣ罫線\t/CK\t変換しない\n"
    "ＪＩＳ罫線\t/CJ\t変換しない\n"
    "ＮＥＣ半角罫線\t/CH\t変換しない\n"
    "ＮＥＣ半角漢字\t/CA\t変換しない\n"
    "機種依存文字\t/K\t検査しない\n"
    "マクロ置換\t/RP\tしない\n"
    "ファイル分割\t/DV\tしない\n"
    "エラー表示先\t/E\t標準エラー出力\n"
    "｢..｣追加\t/AD\tする\n"
    "埋め込みｵﾌﾟｼｮﾝ\t/W\t使用しない\n";

// Changes only the first match. A value such as 変換しない stands in four rows, so the search text
// usually carries the switch as well: "/CJ\t変換しない" reaches the second of them, where the bare
// value would change the /CK row.
static std::string replaced(std::string s, const std::string &from,
    const std::string &to)
{
	size_t at = s.find(from);
	EXPECT_NE(at, std::string::npos) << from;
	// A search text that is not found has already been recorded as a failure; the guard keeps
	// replace from throwing on npos, so the remaining cases still run.
	if (at != std::string::npos)
		s.replace(at, from.size(), to);
	return s;
}

TEST(settings_listing, defaults_and_options)
{
	static const std::string nosig = "署名ファイル\t/S+\t使用しない\n";
	static const struct {
		std::vector<std::string> args;
		std::string from, to; /* one line changed */
		std::string tail;
	} cases[] = {
		{ {}, "", "", nosig },
		{ { "/LT101" }, "/LT\t３行まで", "/LT\t???", nosig },
		{ { "/LT1" }, "/LT\t３行まで", "/LT\t２行まで", nosig },
		{ { "/SW0" }, "", "", nosig },
		{ { "/SW5" }, "", "", "SW Option\t/SW\t5\n" + nosig },
		{ { "/SW255" }, "", "", "SW Option\t/SW\t255\n" + nosig },
		{ { "/S+C:\\SIG.TXT" }, "", "",
		    "署名ファイル\t/S+\t使用する(C:\\SIG.TXT)\n" },
		{ { "/T0" }, "/T\t8", "/T\t0", nosig },
		{ { "/R79" }, "/R\t15", "/R\t79", nosig },
		{ { "/M" }, "アーティクル", "メール", nosig },
		{ { "/N3" }, "通常ファイル", "自動判別", nosig },
		{ { "/CK3" }, "/CK\t変換しない", "/CK\t半角記号に変換", nosig },
		{ { "/CJ2" }, "/CJ\t変換しない", "/CJ\tＮＥＣ罫線に変換", nosig },
		{ { "/RP3" }, "/RP\tしない", "/RP\t署名ファイル＋タイトル＋本文", nosig },
		{ { "/DV2" }, "/DV\tしない", "/DV\tＰＣ－ＡＵＴＯ形式で分割", nosig },
		{ { "/AD2" }, "/AD\tする", "/AD\tする(改行はしない)", nosig },
		{ { "/O2" }, "/O\tする", "/O\tしない(自動検索)", nosig },
		{ { "/D+A=1", "/D+B=x /y", "/D+A=2", "/D+a=3" }, "", "",
		    nosig + "\t\t/D+\tA=2\n\t\t/D+\tB=x /y\n\t\t/D+\ta=3\n" },
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(testing::PrintToString(c.args));
		std::vector<std::string> args = c.args;
		args.push_back("/WP");
		args.push_back("ART.TXT"); /* not processed */
		std::string d = make_tmpdir();
		run_result r = run_moxel(args, d);
		std::string lines = c.from.empty()
					? default_lines
					: replaced(default_lines, c.from, c.to);
		EXPECT_EQ(r.status, 0);
		EXPECT_EQ(r.out, listing(lines + c.tail));
		EXPECT_EQ(r.err, "");
	}
}

/* A copy of the program of its own, for runs that write their option area. */
static std::string own_copy(const std::string &dir)
{
	// Runs with /W1 or /W2 write into the program file itself, so each caller works on a copy in
	// its own directory and the built program that the other tests start stays unchanged.
	std::string exe = dir + "/moxel";
	write_file(exe, read_file(MOXEL_BIN));
	// The copy is written as an ordinary data file and needs execute permission before it can be
	// run.
	chmod(exe.c_str(), 0755);
	return exe;
}

// /W1 and /B act in the same run that prints the listing, so both the embedding row and the mode
// row must already show the new values.
TEST(settings_listing, embedding_shows_what_was_stored)
{
	std::string d = make_tmpdir();
	run_result r = run_moxel({ "/W1", "/B", "/WP", "ART.TXT" }, d, {}, "",
	    own_copy(d));
	EXPECT_EQ(r.status, 0);
	std::string lines = replaced(default_lines, "/W\t使用しない",
	    "/W\t使用する");
	lines = replaced(lines, "アーティクル", "ＢＢＳ");
	EXPECT_EQ(r.out, listing(lines + "署名ファイル\t/S+\t使用しない\n"));
}

/*
 * --version wherever options are read, on standard output with plain
 * line ends; whatever else the run asks is left undone, the embedding
 * of /W1 included.
 */
TEST(version, printed_alone)
{
	static const std::string want = "moxel " MOXEL_VERSION "\n"
					"Shift-JIS Japanese text made ready to post to PC-VAN as articles, "
					"BBS messages and mail\n";
	static const struct {
		std::vector<std::string> args;
		std::vector<std::string> env;
	} cases[] = {
		{ { "--version" }, {} },
		{ { "--help", "--version", "/WP" }, {} },
		{ { "/W1", "--version", "ART.TXT" }, {} },
		{ {}, { "MOXEL=--version" } },
	};
	EXPECT_STREQ(MOXEL_VERSION, "1.6.0");
	for (const auto &c : cases) {
		SCOPED_TRACE(testing::PrintToString(c.args));
		std::string d = make_tmpdir();
		write_file(d + "/ART.TXT", "Title\n");
		std::string exe = own_copy(d), before = read_file(exe);
		run_result r = run_moxel(c.args, d, c.env, "", exe);
		EXPECT_EQ(r.status, 0);
		EXPECT_EQ(r.out, want);
		EXPECT_EQ(r.err, "");
		EXPECT_EQ(read_file(exe), before);
		EXPECT_EQ(read_file(d + "/ART.TXT"), "Title\n");
	}
}

TEST(settings_listing, counter_block_with_w2)
{
	std::string d = make_tmpdir();
	run_result r = run_moxel({ "/W2", "/WP" }, d, {}, "", own_copy(d));
	EXPECT_EQ(r.status, 0);
	std::string lines = replaced(default_lines, "/W\t使用しない",
	    "/W\t使用する(処理回数カウンタ使用)");
	EXPECT_EQ(r.out, listing(lines +
				 "署名ファイル\t/S+\t使用しない\n"
				 "■■■ 現在のカウンタ値一覧 ■■■\n"
				 "最後起動時刻\t0000-00-00 00:00:00\n"
				 "カウンタ $ny$\t0\n"
				 "\t $nm$\t0\n"
				 "\t $nd$\t0\n"));
}

/* The listing printed in this process, standard output caught in a file. */
static std::string listing_here(void)
{
	std::string d = make_tmpdir();
	// print_settings writes to the global hout, so the old handle is kept and put back before the
	// file is closed; otherwise hout would be left pointing to a closed handle. The file is read
	// only after closing, when its contents are complete.
	hfile *keep = hout, *f = hopen((d + "/LIST").c_str(), "w");
	hout = f;
	print_settings();
	hout = keep;
	hclose(f);
	return read_file(d + "/LIST");
}

/* The value names that the option runs above do not show. */
TEST(settings_listing, remaining_value_names)
{
	static const struct {
		int byte, value;
		const char *from, *to;
	} cases[] = {
		{ 2, 0, "/L\t通常の行連結", "/L\t行連結しない" },
		{ 2, 2, "/L\t通常の行連結", "/L\t危険な行連結" },
		{ 5, 1, "/O\tする", "/O\tしない" },
		{ 6, 1, "/N\t通常ファイル", "/N\tＰＣ－ＡＵＴＯ用ファイル" },
		{ 6, 2, "/N\t通常ファイル", "/N\tＷＡＰＶＡＮ用ファイル" },
		{ 7, 1, "/CK\t変換しない", "/CK\t全角記号に変換" },
		{ 7, 2, "/CK\t変換しない", "/CK\tＪＩＳ罫線に変換" },
		{ 8, 1, "/CJ\t変換しない", "/CJ\t全角記号に変換" },
		{ 8, 3, "/CJ\t変換しない", "/CJ\t半角記号に変換" },
		{ 9, 1, "/CH\t変換しない", "/CH\t半角記号に変換" },
		{ 9, 2, "/CH\t変換しない", "/CH\t???" },
		{ 10, 1, "/CA\t変換しない", "/CA\t半角に変換" },
		{ 11, 1, "/K\t検査しない", "/K\t検査する" },
		{ 12, 1, "/RP\tしない", "/RP\t署名ファイルのみ" },
		{ 12, 2, "/RP\tしない", "/RP\t署名ファイル＋タイトル" },
		{ 13, 1, "/DV\tしない", "/DV\tＩＳＨＣ形式で分割" },
		{ 14, 1, "/E\t標準エラー出力", "/E\t標準出力" },
		{ 15, 0, "/AD\tする", "/AD\tしない" },
		{ 15, 3, "/AD\tする", "/AD\t???" },
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.to);
		set_defaults();
		((u8 *)&option_set)[c.byte] = (u8)c.value;
		std::string got = listing_here();
		set_defaults();
		EXPECT_EQ(got, listing(replaced(default_lines, c.from, c.to) +
				       "署名ファイル\t/S+\t使用しない\n"));
	}
}

TEST(settings_listing, definitions_stamp_and_odd_values)
{
	def_node b = { (char *)"EMPTY=", 0 };
	def_node a = { (char *)"NAME=a b /A", &b };

	set_defaults();
	definitions = &a;
	option_set.embed_mode = 2;
	option_set.join_lines = 0;
	option_set.file_kind = 4; /* past the end of the names */
	option_set.tab_size = 255;
	strcpy(option_set.signature_file, "SIG");
	run_stamp = { 7, 5, 9, 3, 12, 2, 1996, 4, 40, 400 };
	std::string got = listing_here();
	definitions = 0;
	set_defaults();

	std::string lines = default_lines;
	lines = replaced(lines, "/T\t8", "/T\t255");
	lines = replaced(lines, "/LT\t３行まで", "/LT\t???");
	lines = replaced(lines, "/N\t通常ファイル", "/N\t???");
	lines = replaced(lines, "/W\t使用しない", "/W\t使用する(処理回数カウンタ使用)");
	EXPECT_EQ(got, listing(lines +
			       "署名ファイル\t/S+\t使用する(SIG)\n"
			       "\t\t/D+\tNAME=a b /A\n"
			       "\t\t/D+\tEMPTY=\n"
			       "■■■ 現在のカウンタ値一覧 ■■■\n"
			       "最後起動時刻\t1996-12-03 07:05:09\n"
			       "カウンタ $ny$\t400\n"
			       "\t $nm$\t40\n"
			       "\t $nd$\t4\n"));
}
