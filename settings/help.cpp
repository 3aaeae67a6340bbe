/*
 * help.cpp - the texts that describe the program instead of running it:
 * the help, brief or full, the version, and the listing of every setting
 * as the option sources have left it, with the date counters.
 */
#include <stdio.h>

#include "console/console.h"
#include "settings/settings.h"

/* ---------------------------------------------------------------------
 * Help text.  Pieces of level 1 make the brief help; the full help adds
 * those of level 2 in their places.
 */
struct help_piece {
	int level;
	const char *text;
};

static const help_piece help_pieces[] = {
	{ 1, "MOXEL Version 1.5 by KESTRA\n"
	     "usage : moxel " },
	{ 2, "[@<res_file>] " },
	{ 1, "[option] <in_file> [out_file]\n"
	     "option: /A   アーティクルモード\n"
	     "\t/B   ＢＢＳモード\n"
	     "\t/M   メールモード\n"
	     "\t/Tn  タブをn桁に展開する. n=0:展開しない\n"
	     "\t/Ln  行連結モード. n=0:行連結しない,n=1:通常行連結,n=2:危険な行連結\n" },
	{ 2, "\t/LTn 行連結の行数制限. n=0:３行まで,n=1:２行までに制限\n" },
	{ 1, "\t/Nn  ファイルの種類. n=0:通常ファイル,n=1:PC-AUTO,n=2:WAPVAN用ファイル\n"
	     "\t/Kn  機種依存文字チェック n=0:しない,n=1:する\n" },
	{ 2, "\t/CKn NEC罫線     n=0:変換しない,n=1:全角記号,n=2:JIS罫線に変換\n"
	     "\t/CJn JIS罫線     n=0:変換しない,n=1:全角記号,n=2:NEC罫線に変換\n"
	     "\t/CHn NEC半角罫線 n=0:変換しない,n=1:半角記号に変換\n"
	     "\t/CAn NEC半角漢字 n=0:変換しない,n=1:半角文字に変換\n"
	     "\t/RPn マクロ置換機能. n=0:使わない,n=1:使う(署名),n=2:使う(署名+ﾀｲﾄﾙ)\n"
	     "\t/D+d 内部環境変数の定義. d:<env_name>=<value>\n" },
	{ 2, "\t/NPn マクロ置換 $np$ の初期値を設定する.\n"
	     "\t/NDn マクロ置換 $nd$ の初期値を設定する.\n"
	     "\t/NMn マクロ置換 $nm$ の初期値を設定する.\n"
	     "\t/NYn マクロ置換 $ny$ の初期値を設定する.\n" },
	{ 1, "\t/S+f 署名ファイル名指定. /S0:署名ファイルを使わない.\n"
	     "\t/DVn 出力ファイル分割. n=0:分割しない,n=1:ISHC形式,n=2:PC-AUTO形式\n"
	     "\t/ADn ファイルの末尾の\"..\". n=0:付加しない,n=1:付加する\n" },
	{ 2, "\t/On  既存ファイルへの出力確認. n=0:する,n=1:しない,n=2:自動検索\n"
	     "\t/En  エラーメッセージ表示先変更. n=0:標準エラー出力,n=1:標準出力\n"
	     "\t/Rn  行連結禁止制限桁数の設定\n" },
	{ 1, "\t/Wn  埋め込みオプション. n=0:使わない,n=1:使う,n=2:使う(ｶｳﾝﾀ使用)\n"
	     "\t/H   簡単なHelpを表示する\n"
	     "\t/HELP詳しいHelpを表示する\n"
	     "    ※n:数値を指定，f:ファイル名を指定\n"
	     "    ※各optionは環境変数\"MOXEL\"でも設定できます.\n"
	     "    ※optionのデフォルトは次の通りです\n"
	     "\t/A/T8/L1/LT0/N0/K0/CK0/CJ0/CH0/CA0/RP0/S0/DV0/AD1/O0/E0/R15/W0\n" },
	{ 2, "res_file:レスポンスファイル名\n" },
	{ 1, "in_file :入力ファイル名（キャラクタデバイスは指定できません）\n"
	     "out_file:出力ファイル名（省略時は標準出力に出力）\n" },
};

enum { HELP_PIECES = sizeof help_pieces / sizeof help_pieces[0] };

/*
 * Every piece up to the level (1 brief, 2 full), on the message stream;
 * level 3, --help, is the full help and a line for each long option, on
 * standard output.
 */
void print_help(int level)
{
	hfile *f = level == 3 ? hout : msg_stream;

	for (int i = 0; i < HELP_PIECES; i++)
		if (help_pieces[i].level <= level)
			hputs(help_pieces[i].text, f);
	if (level < 3)
		return;
	hputs(N_LONGOPTS, f);
	for (int i = 0; i < long_option_count; i++) {
		char name[40];
		snprintf(name, sizeof name, "--%s", long_options[i].name);
		hprintf(f, "\t%-18s%s\n", name, long_options[i].help);
	}
}

/*
 * --version: the name, the version and what the program is for, on
 * standard output with plain line ends, as tools of this host print it.
 */
void print_version(void)
{
	static const char text[] = "moxel " MOXEL_VERSION "\n"
				   "Shift-JIS Japanese text made ready to post to PC-VAN "
				   "as articles, BBS messages and mail\n";

	hwrite(text, sizeof text - 1, hout);
}

/* ---------------------------------------------------------------------
 * Settings listing.  One entry for each of the bytes 0..16 of
 * option_set, in their order; a byte without names is shown as its
 * number, a value past the end of the names as "???".
 */
static const char *const n_post[] = {
	"アーティクル", "ＢＢＳ", "メール"
};
static const char *const n_join[] = {
	"行連結しない", "通常の行連結", "危険な行連結"
};
static const char *const n_lines[] = {
	"???", "???", "２行まで", "３行まで"
};
static const char *const n_over[] = {
	"する", "しない", "しない(自動検索)"
};
static const char *const n_kind[] = {
	"通常ファイル", "ＰＣ－ＡＵＴＯ用ファイル", "ＷＡＰＶＡＮ用ファイル", "自動判別"
};
static const char *const n_nec[] = {
	"変換しない", "全角記号に変換", "ＪＩＳ罫線に変換", "半角記号に変換"
};
static const char *const n_jis[] = {
	"変換しない", "全角記号に変換", "ＮＥＣ罫線に変換", "半角記号に変換"
};
static const char *const n_hrule[] = {
	"変換しない", "半角記号に変換"
};
static const char *const n_hchar[] = {
	"変換しない", "半角に変換"
};
static const char *const n_check[] = {
	"検査しない", "検査する"
};
static const char *const n_macro[] = {
	"しない", "署名ファイルのみ", "署名ファイル＋タイトル", "署名ファイル＋タイトル＋本文"
};
static const char *const n_split[] = {
	"しない", "ＩＳＨＣ形式で分割", "ＰＣ－ＡＵＴＯ形式で分割"
};
static const char *const n_msg[] = {
	"標準エラー出力", "標準出力"
};
static const char *const n_mark[] = {
	"しない", "する", "する(改行はしない)"
};
static const char *const n_embed[] = {
	"使用しない", "使用する", "使用する(処理回数カウンタ使用)"
};

struct list_entry {
	const char *label;
	const char *const *names; /* 0: the value as a number */
	int count;
};

#define NAMES(a) a, (int)(sizeof a / sizeof a[0])

static const list_entry list_entries[] = {
	{ "ＴＡＢサイズ\t/T", 0, 0 },		   /* 0 tab_size */
	{ "処理モード\t/A,M,B", NAMES(n_post) },   /* 1 post_mode */
	{ "行連結モード\t/L", NAMES(n_join) },	   /* 2 join_mode */
	{ "最大行連結行数\t/LT", NAMES(n_lines) }, /* 3 join_lines */
	{ "行連結制限桁数\t/R", 0, 0 },		   /* 4 join_min */
	{ "ﾌｧｲﾙの存在確認\t/O", NAMES(n_over) },   /* 5 overwrite */
	{ "ﾏｸﾛﾌｧｲﾙ処理\t/N", NAMES(n_kind) },	   /* 6 file_kind */
	{ "ＮＥＣ罫線\t/CK", NAMES(n_nec) },	   /* 7 nec_rule */
	{ "ＪＩＳ罫線\t/CJ", NAMES(n_jis) },	   /* 8 jis_rule */
	{ "ＮＥＣ半角罫線\t/CH", NAMES(n_hrule) }, /* 9 nec_half_rule */
	{ "ＮＥＣ半角漢字\t/CA", NAMES(n_hchar) }, /* 10 nec_half_char */
	{ "機種依存文字\t/K", NAMES(n_check) },	   /* 11 machdep_check */
	{ "マクロ置換\t/RP", NAMES(n_macro) },	   /* 12 macro_scope */
	{ "ファイル分割\t/DV", NAMES(n_split) },   /* 13 split_mode */
	{ "エラー表示先\t/E", NAMES(n_msg) },	   /* 14 msg_to_stdout */
	{ "｢..｣追加\t/AD", NAMES(n_mark) },	   /* 15 end_marker */
	{ "埋め込みｵﾌﾟｼｮﾝ\t/W", NAMES(n_embed) },  /* 16 embed_mode */
};

enum { LIST_ENTRIES = sizeof list_entries / sizeof list_entries[0] };

static_assert(LIST_ENTRIES == 17, "one entry for each of bytes 0..16");

/* The date counters and the time of the last article run. */
static void print_counters(void)
{
	const stamp_rec *s = &run_stamp;

	hputs("■■■ 現在のカウンタ値一覧 ■■■\n", hout);
	hprintf(hout, "最後起動時刻\t%04u-%02u-%02u %02u:%02u:%02u\n",
	    s->last_year, s->last_month, s->last_day,
	    s->last_hour, s->last_minute, s->last_second);
	hprintf(hout, "カウンタ $ny$\t%u\n", s->year_count);
	hprintf(hout, "\t $nm$\t%u\n", s->month_count);
	hprintf(hout, "\t $nd$\t%u\n", s->day_count);
}

/*
 * Every setting with its value on standard output, then the switch
 * bits, the signature file, the /D+ definitions and, when the counters
 * are kept, the counter block.
 */
void print_settings(void)
{
	const u8 *rec = (const u8 *)&option_set;

	hputs("■■■ 現在のオプション指定一覧 ■■■\n", hout);
	for (int i = 0; i < LIST_ENTRIES; i++) {
		const list_entry *e = &list_entries[i];
		hputs(e->label, hout);
		hputc('\t', hout);
		if (!e->names)
			hprintf(hout, "%u", rec[i]);
		else
			hputs(rec[i] < e->count ? e->names[rec[i]] : "???", hout);
		hputc('\n', hout);
	}
	if (option_set.sw_bits)
		hprintf(hout, "SW Option\t/SW\t%u\n", option_set.sw_bits);
	hputs("署名ファイル\t/S+\t", hout);
	if (option_set.signature_file[0]) {
		char name[sizeof option_set.signature_file];
		snprintf(name, sizeof name, "%.127s", option_set.signature_file);
		hputs("使用する(", hout);
		hputname(name, hout);
		hputs(")\n", hout);
	} else
		hputs("使用しない\n", hout);
	for (const def_node *d = definitions; d; d = d->next)
		hprintf(hout, "\t\t/D+\t%s\n", d->text);
	if (option_set.embed_mode >= 2)
		print_counters();
}
