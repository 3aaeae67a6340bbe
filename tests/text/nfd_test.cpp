/*
 * nfd_test.cpp - decomposed (NFD) UTF-8, as macOS writes names and some
 * tools write text: a kana and the combining voiced or semi-voiced
 * sound mark after it (U+3099, U+309A) come out as the precomposed
 * kana, in the text (across the blocks it is converted in too), in
 * file names and in environment values, whole runs giving what the
 * composed text gives.  A mark with nothing to compose with, or whose
 * kana with it has no Shift-JIS form, stays 〓 with a warning.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/driver/console_text.h"
#include "tests/testutil.h"

namespace {

/* Every kana with a mark, decomposed and composed. */
const std::string nfd = u8"か\u3099き\u3099く\u3099け\u3099こ\u3099さ\u3099し\u3099す\u3099"
			u8"せ\u3099そ\u3099た\u3099ち\u3099つ\u3099て\u3099と\u3099は\u3099"
			u8"は\u309Aひ\u3099ひ\u309Aふ\u3099ふ\u309Aへ\u3099へ\u309Aほ\u3099"
			u8"ほ\u309Aゝ\u3099カ\u3099チ\u3099ツ\u3099ト\u3099ハ\u309Aホ\u3099"
			u8"ホ\u309Aウ\u3099ヽ\u3099",
		  nfc = u8"がぎぐげござじずぜぞだぢづでどばぱびぴぶぷべぺぼぽゞガヂヅドパボポヴヾ";

/* The run's output and messages, the names of the two files made alike. */
run_result run_on(const std::string &name, const std::string &text,
    const std::vector<std::string> &args, const std::vector<std::string> &env = {})
{
	std::string d = make_tmpdir();
	write_file(d + "/" + name, text);
	std::vector<std::string> a = args;
	a.push_back(name);
	return run_moxel(a, d, env);
}

/* A title and ASCII lines, n bytes in all, for a kana at a block's end. */
std::string filler(size_t n)
{
	std::string s = "T\n";
	while (s.size() + 80 <= n)
		s += std::string(79, 'a') + "\n";
	return s + std::string(n - s.size() - 1, 'b') + "\n";
}

TEST(nfd, kana_and_marks_compose_as_the_composed_text_reads)
{
	const size_t blk = 64 * 1024;
	struct {
		const char *what;
		std::string nfd, nfc;
	} cases[] = {
		{ "every kana", u8"題\n" + nfd + "\n", u8"題\n" + nfc + "\n" },
		{ "title and a short line", u8"か\u3099\nほ\u309A\n", u8"が\nぽ\n" },
		/* the first block ends after the kana, in the mark, before the mark's last byte */
		{ "mark begins a block", filler(blk - 3) + u8"か\u3099\n", filler(blk - 3) + u8"が\n" },
		{ "mark cut by a block", filler(blk - 4) + u8"か\u3099\n", filler(blk - 4) + u8"が\n" },
		{ "mark ends a block", filler(blk - 6) + u8"か\u3099\n", filler(blk - 6) + u8"が\n" },
	};
	for (auto &c : cases) {
		run_result a = run_on("A.TXT", c.nfd, { "/M" }), b = run_on("A.TXT", c.nfc, { "/M" });
		EXPECT_EQ(a.status, 0) << c.what << a.err;
		EXPECT_EQ(a.out, b.out) << c.what;
		EXPECT_EQ(a.err, b.err) << c.what;
	}
}

/* A name and an environment value written decomposed, put into the article. */
TEST(nfd, names_and_values_compose)
{
	run_result a = run_on(u8"ホ\u309Aスト.txt", "t\n$if$ $ev(V)$\n", { "/RP3" },
		       { u8"V=ホ\u3099タン" }),
		   b = run_on(u8"ポスト.txt", "t\n$if$ $ev(V)$\n", { "/RP3" }, { u8"V=ボタン" });
	EXPECT_EQ(a.status, 0) << a.err;
	EXPECT_EQ(a.out, "t\r\nポスト.txt ボタン\r\n..\r\n");
	EXPECT_EQ(a.out, b.out);
}

/*
 * A mark after no kana, a second mark, and a kana whose composed form
 * Shift-JIS lacks (ゔ, ヷ) keep the mark as 〓, warned about once a line.
 */
TEST(nfd, marks_that_compose_with_nothing_stay)
{
	run_result r = run_on("A.TXT", u8"題\nあ\u3099 \u309A\nか\u3099\u3099\nう\u3099ワ\u3099\n", {});
	EXPECT_EQ(r.status, 1);
	EXPECT_EQ(r.out, "題\r\nあ〓 〓\r\nが〓\r\nう〓ワ〓\r\n..\r\n");
	std::string warns;
	for (int line : { 2, 3, 4 })
		warns += "\033[36;7mA.TXT(" + std::to_string(line) +
			 ") : error : シフトJISにない文字があります. 〓に変換しました.\033[0m\r\n";
	EXPECT_EQ(r.err, hl("*** ") + hl("A.TXT") +
			     hl(" は UTF-8 です. Shift-JIS に変換して読み込みます ***\r\n") +
			     announce("A.TXT") + warns + summary(3, 3));
}

} // namespace
