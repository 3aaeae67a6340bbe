/*
 * fold_test.cpp - --fold: where a line wider than 80 host columns is
 * broken (characters that may not start or end a line, ASCII words,
 * blanks and tabs, runs that cannot be placed, ".." left alone),
 * the pieces' line numbers and the title, and that lines which fit pass
 * exactly as without --fold, over every file of the suite's fixtures
 * and the prose of real novels.
 */
#include <gtest/gtest.h>

#include <dirent.h>

#include <string>
#include <vector>

#include "tests/testutil.h"
#include "tests/text/text_test.h"
#include "text/text.h"

namespace {

const std::string K = "漢";
const std::string W = "\x81\x40"; /* full-width space */

struct fold_case {
	const char *what;
	std::string line; /* one input line after the title "T" */
	std::string out;  /* its display lines, "\n" after each */
};

/*
 * Each line alone in an article, with joining off (and opt, when given):
 * no warning, ever.
 */
void check_folds(const std::vector<fold_case> &cases, const char *opt = nullptr)
{
	for (const fold_case &c : cases) {
		std::string d = make_tmpdir();
		write_file(d + "/ART.TXT", "T\r\n" + c.line + "\r\n");
		std::vector<std::string> args = { "--fold", "/L0", "ART.TXT" };
		if (opt)
			args.insert(args.begin() + 2, opt);
		run_result r = run_moxel(args, d);
		int lines = 0;
		for (char ch : c.out)
			lines += ch == '\n';
		EXPECT_EQ(r.status, 0) << c.what;
		EXPECT_EQ(r.out, "T\r\n" + crlf(c.out) + "..\r\n") << c.what;
		EXPECT_EQ(r.err, console("ART.TXT", "", "", lines, 0)) << c.what;
	}
}

TEST(fold, breaks_by_the_japanese_rules)
{
	const std::vector<fold_case> cases = {
		{ "80 columns pass", rep(K, 40), rep(K, 40) + "\n" },
		{ "81 columns break", rep(K, 41), rep(K, 40) + "\n" + K + "\n" },
		{ "full stop never starts a line", rep(K, 40) + "。" + K,
		    rep(K, 39) + "\n" + K + "。" + K + "\n" },
		{ "closing bracket and full stop move with a kanji",
		    rep(K, 39) + "」。" + rep(K, 5),
		    rep(K, 38) + "\n" + K + "」。" + rep(K, 5) + "\n" },
		{ "small kana", rep(K, 40) + "ッ" + K,
		    rep(K, 39) + "\n" + K + "ッ" + K + "\n" },
		{ "long vowel mark", rep(K, 40) + "ー",
		    rep(K, 39) + "\n" + K + "ー\n" },
		{ "half-width long vowel mark", rep("ｱ", 80) + "ｰｱ",
		    rep("ｱ", 79) + "\nｱｰｱ\n" },
		{ "ASCII closing parenthesis", rep(K, 39) + ")",
		    rep(K, 38) + "\n" + K + ")\n" },
		{ "opening bracket never ends a line", rep(K, 39) + "「" + rep(K, 3),
		    rep(K, 39) + "\n「" + rep(K, 3) + "\n" },
		{ "ASCII opening parenthesis", rep(K, 38) + "(" + K + K,
		    rep(K, 38) + "\n(" + K + K + "\n" },
		{ "a kind change costs two columns", "a" + rep(K, 39),
		    "a" + rep(K, 38) + "\n" + K + "\n" },
	};
	check_folds(cases);
}

/*
 * The marks that belong to the character before them, the dashes and
 * the quotes of vertical-style text, and the doubled dashes and leaders
 * that are set as one.
 */
TEST(fold, marks_dashes_and_pairs)
{
	const std::vector<fold_case> cases = {
		{ "half-width voiced mark", rep("ｱ", 80) + "ﾞｲｳ",
		    rep("ｱ", 79) + "\nｱﾞｲｳ\n" },
		{ "half-width semi-voiced mark", rep("ﾊ", 80) + "ﾟｲ",
		    rep("ﾊ", 79) + "\nﾊﾟｲ\n" },
		{ "wave dash never starts a line", rep(K, 40) + "〜" + K,
		    rep(K, 39) + "\n" + K + "〜" + K + "\n" },
		{ "hyphen never starts a line", rep(K, 40) + "‐" + K,
		    rep(K, 39) + "\n" + K + "‐" + K + "\n" },
		{ "closing double prime never starts a line", rep(K, 40) + "〟",
		    rep(K, 39) + "\n" + K + "〟\n" },
		{ "opening double prime never ends a line", rep(K, 39) + "〝" + K + K,
		    rep(K, 39) + "\n〝" + K + K + "\n" },
		{ "doubled dash kept together", rep(K, 39) + "――" + K,
		    rep(K, 39) + "\n――" + K + "\n" },
		{ "doubled leader kept together", rep(K, 39) + "……。",
		    rep(K, 39) + "\n……。\n" },
		{ "two-dot leader kept together", rep(K, 39) + "‥‥" + K,
		    rep(K, 39) + "\n‥‥" + K + "\n" },
		{ "two pairs part between them", rep(K, 38) + "――――" + K,
		    rep(K, 38) + "――\n――" + K + "\n" },
		{ "a single dash is no pair", rep(K, 39) + "―" + K + K,
		    rep(K, 39) + "―\n" + K + K + "\n" },
		{ "different leaders are no pair", rep(K, 39) + "…‥" + K,
		    rep(K, 39) + "…\n‥" + K + "\n" },
	};
	check_folds(cases);
}

/*
 * The rules see the characters the codes become: NEC's double-byte
 * half-width codes under /CA1, its ruled lines under /CK1.
 */
TEST(fold, converted_codes_keep_the_rules)
{
	const std::string nec_voiced = "\x85\xdc", nec_semi = "\x85\xdd";
	const std::string nec_open = "\x85\xa0", nec_rule = "\x86\xa2";
	check_folds({
			{ "NEC half-width voiced mark", rep("ｱ", 80) + nec_voiced + "ｲｳ",
			    rep("ｱ", 79) + "\nｱﾞｲｳ\n" },
			{ "NEC half-width semi-voiced mark", rep("ﾊ", 80) + nec_semi + "ｲ",
			    rep("ﾊ", 79) + "\nﾊﾟｲ\n" },
			{ "NEC half-width opening bracket", rep("ｱ", 79) + nec_open + "ｲｳ",
			    rep("ｱ", 79) + "\n｢ｲｳ\n" },
		    },
	    "/CA1");
	check_folds({
			{ "NEC ruled lines that become a doubled dash",
			    rep(K, 39) + nec_rule + nec_rule + K, rep(K, 39) + "\n――" + K + "\n" },
		    },
	    "/CK1");
}

TEST(fold, ascii_words_and_blanks)
{
	const std::vector<fold_case> cases = {
		{ "word at the limit goes to the next line",
		    "xy " + rep("abcdefg ", 11),
		    "xy " + rep("abcdefg ", 8) + "abcdefg\nabcdefg abcdefg\n" },
		{ "break at the last blank, the blank dropped", rep("abcd ", 20),
		    rep("abcd ", 15) + "abcd\n" + rep("abcd ", 3) + "abcd\n" },
		{ "word after kanji moves whole", K + rep("a", 78),
		    K + "\n" + rep("a", 78) + "\n" },
		{ "word wider than a line is cut at the limit", rep("a", 90),
		    rep("a", 80) + "\n" + rep("a", 10) + "\n" },
		{ "the same after kanji", K + K + rep("a", 90),
		    K + K + rep("a", 74) + "\n" + rep("a", 16) + "\n" },
		{ "full-width space at the break ends the line", rep(K, 40) + W + K,
		    rep(K, 40) + "\n" + K + "\n" },
		{ "indentation of the first line stays", W + rep(K, 45),
		    W + rep(K, 39) + "\n" + rep(K, 6) + "\n" },
		{ "tabs count from the start of the whole line",
		    "x" + rep(K, 40) + "\tyz\tw",
		    "x" + rep(K, 38) + "\n" + K + K + W + W + W + " yz      w\n" },
	};
	check_folds(cases);
}

TEST(fold, runs_that_cannot_be_placed)
{
	const std::vector<fold_case> cases = {
		{ "a line of full stops breaks at 80 columns", rep("。", 90),
		    rep("。", 40) + "\n" + rep("。", 40) + "\n" + rep("。", 10) + "\n" },
		{ "no piece is a \"..\" line", rep("。", 40) + "..",
		    rep("。", 39) + "\n。..\n" },
		{ "nor is the rest of a word", rep("a", 80) + "..",
		    rep("a", 79) + "\na..\n" },
		/* a piece of ".." would end the article: the next line would be lost */
		{ "nor the rest after blanks", rep("「", 40) + rep(" ", 10) + "..\r\nNEXT",
		    rep("「", 40) + "\n ..\nNEXT\n" },
		{ "more blanks at a break than a piece holds are dropped",
		    rep("a", 50) + rep(" ", 3000) + "b", rep("a", 50) + "\nb\n" },
		{ "and one stays before a last \"..\"",
		    rep("a", 50) + rep(" ", 1100) + "..\r\nNEXT",
		    rep("a", 49) + "\na\n ..\nNEXT\n" },
	};
	check_folds(cases);
}

/*
 * Warnings of a piece name the physical line it came from, and the
 * lines after it keep their numbers; a title wider than 80 columns is
 * folded first and then fitted as the title always is.
 */
TEST(fold, line_numbers_and_the_title)
{
	std::string d = make_tmpdir();
	write_file(d + "/ART.TXT", rep(K, 50) + "\r\n\x1b" + rep(K, 45) +
				       "\r\nx\x1b\r\n");
	run_result r = run_moxel({ "--fold", "/L0", "ART.TXT" }, d);
	auto err = [](int line, const char *text) {
		return "\033[36;7mART.TXT(" + std::to_string(line) + ") : error : " +
		       text + "\033[0m\r\n";
	};
	EXPECT_EQ(r.status, 1);
	EXPECT_EQ(r.out, rep(K, 30) + "\r\n" + rep(K, 10) + "\r\n" +
			     rep(K, 10) + "\r\n " + rep(K, 38) + "\r\n" +
			     rep(K, 7) + "\r\nx\r\n..\r\n");
	EXPECT_EQ(r.err, console("ART.TXT", "",
			     err(1, M_TITLEWIDE) + err(2, flag_texts[3]) +
				 err(3, flag_texts[3]),
			     5, 3));
}

/* Every line of the file that would not be broken at 80 columns. */
std::string fitting_lines(const std::string &text)
{
	std::string out;
	size_t at = 0;
	while (at < text.size()) {
		size_t nl = text.find('\n', at);
		std::string line = text.substr(at, nl == std::string::npos ? nl : nl - at + 1);
		at = nl == std::string::npos ? text.size() : nl + 1;
		std::string t = line;
		while (!t.empty() && (t.back() == '\n' || t.back() == '\r' || t.back() == ' '))
			t.pop_back();
		if (t.find('\t') == std::string::npos && disp_width(t.c_str()) <= 80)
			out += line;
	}
	return out;
}

/*
 * Every file of the suite's fixtures, with its lines wider than 80
 * columns left out: --fold changes no byte of the output nor of the
 * console, in articles and in BBS messages.
 */
TEST(fold, fixtures_that_fit_pass_unchanged)
{
	int files = 0;
	for (const char *sub : { "driver", "join", "text" }) {
		std::string dir = std::string(MOXEL_SRC) + "/tests/" + sub + "/data";
		DIR *dp = opendir(dir.c_str());
		ASSERT_TRUE(dp) << dir;
		while (dirent *e = readdir(dp)) {
			if (e->d_name[0] == '.')
				continue;
			std::string d = make_tmpdir();
			write_file(d + "/IN.TXT", fitting_lines(read_file(dir + "/" + e->d_name)));
			for (const char *mode : { "/A", "/B" }) {
				run_result plain = run_moxel({ mode, "IN.TXT" }, d);
				run_result fold = run_moxel({ "--fold", mode, "IN.TXT" }, d);
				EXPECT_EQ(fold.status, plain.status) << e->d_name;
				EXPECT_EQ(fold.out, plain.out) << e->d_name;
				EXPECT_EQ(fold.err, plain.err) << e->d_name;
			}
			files++;
		}
		closedir(dp);
	}
	EXPECT_GT(files, 0);
}

}
