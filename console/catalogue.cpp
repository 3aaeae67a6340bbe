/*
 * catalogue.cpp - every text the program prints as a message, a note or
 * a question, in one place.  The sources are UTF-8; the compiler writes
 * the strings out as Shift-JIS.
 */
#include "console/console.h"

// The M_ texts carry no newline because message_line ends the line itself, after the colour reset
// if there is one. It copies the text as it stands, so a number or character conversion must be
// filled in before the text is passed on.
const char M_NOMEM[] = "メモリが足りません.";
const char M_NOINPUT[] = "処理ファイルが見つかりません.";
const char M_SIGOPEN[] = "署名ファイルをオープンできません.";
const char M_DV2STAR[] = "/DV2指定時, out_fileのベース名にワイルドカード｢*｣は使えません.";
const char M_INOPEN[] = "入力ファイルをオープンできません.";
const char M_OUTERR[] = "出力でエラーが発生しました.";
const char M_CHARDEV[] = "キャラクタデバイスからの入力はできません.";
// run_article fills in body_limit with snprintf, in a buffer of 128 bytes that a longer wording
// must still fit as Shift-JIS. With a limit of 100 and no page splitting, 101 body lines bring
// this message and 100 do not.
const char M_BODYLIM[] = "本文の行数が %d行を越えています.";
const char M_SAMEFILE[] = "入力ファイルと出力ファイルが同じです.";
const char M_ABORT[] = "処理を中止します.";
const char M_OUTOPEN[] = "出力ファイルをオープンできません.";
const char M_SIGWIDE[] = "署名ファイルのタイトルの桁数が多すぎます.";
const char M_TITLEWIDE[] = "タイトルの桁数が多すぎます. 強制改行しました.";
const char M_SIGPOS[] = "署名を定位置に付加できません.";
const char M_SIGEMPTY[] = "署名ファイルが空です.";
const char M_INEMPTY[] = "入力ファイルが空です.";
const char M_SIGLONG[] = "署名ファイル名が長すぎます.";
const char M_BADOPT[] = "無効なオプションがあります.";
const char M_BADNUM[] = "オプションの数値指定が正しくありません.";
const char M_ENVERR[] = "環境変数操作でエラーが発生しました.";
const char M_RESOPEN[] = "レスポンスファイルをオープンできません.";
const char M_NOEXE[] = "MOXEL.EXE本体が見つかりません.";
const char M_EMBEDFAIL[] = "埋めこみオプションの書き込みに失敗しました.";
const char M_COUNTFAIL[] = "カウンタ値の書き込みに失敗しました.";
const char M_DELFAIL[] = "埋めこみオプションの削除に失敗しました.";
const char M_READERR[] = "ファイルの読み込みエラーです.";
const char M_NOTEMP[] = "一時ファイルを作れません. TMPDIR の場所を確かめて下さい.";
const char M_LONGLINE[] = "1024ﾊﾞｲﾄ以上の行は扱えません.";
const char M_UNGETC[] = "internal error in ibungetc.";
const char M_UNGETC2[] = "internal error in ibungetc2.";
const char M_INBUFOVF[] = "internal error : inbuf overflow";
const char M_NOSLASH[] = "マクロ用ファイルに「//」の行がありません.";
const char M_WAPVAN[] = "ＷＡＰＶＡＮ用ファイルの書式が正しくありません.";
const char M_WRITEERR[] = "出力エラー.";
const char M_MACROVF[] = "マクロ置換で行バッファがあふれました.";
const char M_UNDEFMAC[] = "未定義のマクロ %c%c があります.";
// Given to fatal_name, the text is split where strstr finds "%s" and the name is written there by
// hputname. The two characters must stay together: a width or precision between them would hide
// the place and the name would be left out.
const char M_UNDEFENV[] = "指定された環境変数 %s は未定義です.";
const char M_UNSETTLED[] = "マクロ置換が確定しません. 記述を変更して下さい.";
const char M_BADUTF8[] = "UTF-8として正しくないバイトがあります.";
const char M_NOSJIS[] = "シフトJISにない文字があります. 〓に変換しました.";
const char M_NOCONV[] = "UTF-8を変換できません.";
const char M_MANYNAMES[] = "ファイル名が多すぎます. ワイルドカードはMOXELが展開するよう引用符で囲んで下さい.";
const char M_NOLONG[] = "無効なオプション %s があります.";
const char M_DASHO[] = "-o は /O1 の意味で, 既存の出力ファイルに確認なしで上書きします. 出力ファイルは2番目のファイル名で指定して下さい.";
const char M_NOOUTDIR[] = "出力先のディレクトリ %s がありません.";
const char M_PVSTDOUT[] = "記事を標準出力に出すので, プレビューは標準出力に出せません. --preview=PATH にファイル名を指定して下さい.";
const char M_PVMSGOUT[] = "エラーを標準出力に出すので(/E1), プレビューは標準出力に出せません. --preview=PATH にファイル名を指定して下さい.";
// Unlike the M_ texts, the hints end in their own newline, since fatal_piece and report_hint write
// them unchanged.
const char H_SIGPATH[] = "※\"/\"を含む署名ファイルのパスは --signature=PATH で指定できます.\n";
const char H_FOLD[] = "※--fold を付けると長さに制限なく行を読み込みます(80桁以内に折り返します).\n";
const char H_DV1[] = "※/DV1 を付けると本文を %d行ずつのページファイルに分けて出力します.\n";

/* the warnings of line_flags, by bit number; bit 1 has no text */
const char *const flag_texts[7] = {
	"桁数が多すぎます. 強制改行しました.",
	0,
	"外字があります.",
	"制御コードがあります. スペースに変換しました.",
	"機種依存文字があります.",
	"全角半角混在行の行末の\"!\"は欠けます.",
	"PC-VAN/ｵｰﾄﾊﾟｲﾛｯﾄに悪影響を与える文字列が存在します.",
};

// Notes around a name are kept in halves so that the name itself can go out through print_name.
// The newline in the closing half also makes print_note flush standard error.
const char N_SIG1[] = "*** 署名ファイル ";
const char N_SIG2[] = " を使用します ***\n";
const char N_PROC1[] = "=== 処理中 ";
const char N_ARROW[] = " → ";
const char N_PROC2[] = " ===\n";
const char N_LOADED[] = "埋めこみオプションを読み込みました.\n";
const char N_EMBEDDED[] = "現在の設定値を MOXEL.EXE に埋め込みました.\n";
const char N_COUNTERS[] = "現在のカウンタ値を MOXEL.EXE に書き込みました.\n";
const char N_DELETED[] = "埋め込みオプションを削除しました.\n";
const char N_WAITING[] = "MOXEL.EXE を他の moxel が書き込み中です. 終わるまで待ちます.\n";
// Without a newline, print_note does not flush after this text.
const char N_PASS[] = " PASS %d ";
const char N_UTF8A[] = "*** ";
const char N_UTF8B[] = " は UTF-8 です. Shift-JIS に変換して読み込みます ***\n";
const char Q_EXISTS[] = "出力ファイルが既に存在します．\n";
// The question ends without a newline, which leaves the cursor on its line.
const char Q_OVERWRITE[] = "書き換えてもよろしいですか？[y/n] :";
const char N_LONGOPTS[] = "long option:\n";
const char N_KEPT1[] = "*** 出力ファイル ";
const char N_KEPT2[] = " は書き換えませんでした ***\n";
// The pieces join into one line: option, the quoted word, then its source in parentheses, closed
// by N_OPTAT3 with the newline.
const char N_OPTAT1[] = "オプション \"";
const char N_OPTAT2[] = "\" (";
const char N_OPTAT3[] = ")\n";
const char N_FROMARGS[] = "コマンドライン";
const char N_FROMENV[] = "環境変数 MOXEL";
const char N_FROMRES[] = "レスポンスファイル ";
// The conversion takes an unsigned long, so a narrower count needs a cast.
const char N_FROMLINE[] = " の %lu行目";
const char N_FROMPAT[] = "環境変数 MOXELO%lu, 処理ファイル ";
