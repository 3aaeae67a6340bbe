/*
 * fold_prose_test.cpp - --fold on real novels whose paragraphs are one
 * line each: the run ends with the design's own warnings only (no
 * forced break), every character of the input is in the output in its
 * order, every display line is at most 80 columns, none starts with a
 * character that may not start a line nor ends with one that may not end
 * one, and no doubled dash or leader is parted; in page files, a page
 * starts inside a paragraph only when it began before the last 20 lines
 * of the page before; the same text in UTF-8 read
 * with --utf8 gives the same bytes.  The novel of the fixtures always;
 * every text of the realdata folder (MOXEL_REALDATA at configure time,
 * by default shared/realdata beside the source tree when it is there).
 */
#include <gtest/gtest.h>

#include <dirent.h>

#include <string>
#include <vector>

#include "tests/testutil.h"
#include "tests/text/text_test.h"
#include "text/text.h"

namespace {

/* The characters of a Shift-JIS text without blanks, line ends and 0xA0. */
std::string visible(const std::string &s)
{
	std::string r;
	for (size_t i = 0; i < s.size(); i++) {
		unsigned char c = (unsigned char)s[i];
		if (is_lead(c) && i + 1 < s.size()) {
			if (!(c == 0x81 && (unsigned char)s[i + 1] == 0x40))
				r += s.substr(i, 2);
			i++;
		} else if (c != ' ' && c != '\r' && c != '\n' && c != 0xA0)
			r += (char)c;
	}
	return r;
}

std::vector<std::string> lines_of(const std::string &s)
{
	std::vector<std::string> v;
	size_t at = 0, nl;
	while ((nl = s.find("\r\n", at)) != std::string::npos) {
		v.push_back(s.substr(at, nl - at));
		at = nl + 2;
	}
	return v;
}

/* Whether the character at i of s is one of the characters of set. */
bool char_in(const std::string &s, size_t i, const std::string &set)
{
	size_t n = is_lead((unsigned char)s[i]) && i + 1 < s.size() ? 2 : 1;
	for (size_t k = 0; k < set.size(); k += is_lead((unsigned char)set[k]) ? 2 : 1)
		if (!set.compare(k, is_lead((unsigned char)set[k]) ? 2 : 1, s, i, n))
			return true;
	return false;
}

/* Whether the line starts with a character that may not start a line. */
bool bad_start(const std::string &line)
{
	static const std::string no_start =
	    "、。，．・：；？！゛゜ヽヾゝゞ々ー〜‐）］｝」』】〕〉》’”〟"
	    "ぁぃぅぇぉっゃゅょゎァィゥェォッャュョヮヵヶ"
	    "｡｣､･ｰｧｨｩｪｫｬｭｮｯﾞﾟ)]},.:;?!";
	return !line.empty() && char_in(line, 0, no_start);
}

/* The offset of the last character of a non-empty line. */
size_t last_char(const std::string &line)
{
	size_t i = 0, last = 0;
	while (i < line.size()) {
		last = i;
		i += is_lead((unsigned char)line[i]) && i + 1 < line.size() ? 2 : 1;
	}
	return last;
}

/* Whether the line ends with a character that may not end a line. */
bool bad_end(const std::string &line)
{
	return !line.empty() && char_in(line, last_char(line), "（［｛「『【〔〈《‘“〝｢([{");
}

/*
 * Whether a doubled dash or leader is parted between the line and the
 * next: the same one ends the first, an odd number of them in a row,
 * and starts the second.
 */
bool split_pair(const std::string &line, const std::string &next)
{
	if (line.size() < 2 || next.size() < 2)
		return false;
	std::string c = next.substr(0, 2);
	if (c != "―" && c != "…" && c != "‥")
		return false;
	size_t run = 0, at = line.size();
	while (at >= 2 && line.compare(at - 2, 2, c) == 0 && last_char(line.substr(0, at)) == at - 2) {
		run++;
		at -= 2;
	}
	return run % 2 == 1;
}

/* Whether a line of text (lines ended by CR LF) begins with start, blanks aside. */
bool starts_a_line(const std::string &text, std::string start)
{
	auto unindent = [](std::string l) {
		size_t i = 0;
		while (i < l.size() && (l[i] == ' ' || !l.compare(i, 2, "\x81\x40")))
			i += l[i] == ' ' ? 1 : 2;
		return l.substr(i);
	};
	start = unindent(start);
	for (const std::string &l : lines_of(text))
		if (!unindent(l).compare(0, start.size(), start))
			return true;
	return false;
}

/*
 * The text in page files of 200 body lines (d holds it as IN.TXT;
 * lines are the display lines of the unsplit run): together the pages
 * hold those lines; none holds more than 200 nor, but the last, fewer
 * than 180, since only a paragraph that starts in a page's last 20
 * lines moves; a page that begins inside a paragraph follows a page
 * where it began earlier than that.
 */
void check_pages(const std::string &text, const std::string &d,
    const std::vector<std::string> &lines)
{
	run_result r = run_moxel({ "--fold", "/L0", "/DV1", "IN.TXT", "P" }, d);
	EXPECT_TRUE(r.status == 0 || r.status == 1);
	std::vector<std::string> all, prev;
	int n = 1;
	for (;; n++) {
		std::string page = read_file(d + "/P" + std::to_string(n));
		if (page.empty())
			break;
		std::vector<std::string> l = lines_of(page);
		ASSERT_GE(l.size(), 3u);
		EXPECT_EQ(l.back(), "..");
		std::vector<std::string> body(l.begin() + 1, l.end() - 1);
		EXPECT_LE(body.size(), 200u) << n;
		if (n > 1 && !starts_a_line(text, body[0])) {
			size_t j = prev.size();
			while (j > 0 && !starts_a_line(text, prev[j - 1]))
				j--;
			EXPECT_LE(j, prev.size() - 20) << "page " << n << ": " << body[0];
		}
		if (n > 1) {
			EXPECT_GE(prev.size(), 180u) << n;
		}
		all.insert(all.end(), body.begin(), body.end());
		prev = body;
	}
	EXPECT_GT(n, 2);
	EXPECT_EQ(all, lines);
}

void check_prose(const std::string &path)
{
	SCOPED_TRACE(path);
	std::string text = read_file(path), d = make_tmpdir();
	write_file(d + "/IN.TXT", text);
	write_file(d + "/U8.TXT", to_utf8(text));
	const std::string forced_msg = std::string(" : error : ") + flag_texts[0];

	run_result joined = run_moxel({ "--fold", "IN.TXT" }, d);
	run_result apart = run_moxel({ "--fold", "/L0", "IN.TXT" }, d);
	run_result utf8 = run_moxel({ "--utf8", "--fold", "U8.TXT" }, d);
	for (const run_result *r : { &joined, &apart }) {
		EXPECT_TRUE(r->status == 0 || r->status == 1);
		EXPECT_EQ(r->err.find(forced_msg), std::string::npos);
		std::vector<std::string> l = lines_of(r->out);
		ASSERT_GT(l.size(), 1u);
		EXPECT_EQ(l.back(), "..");
		std::string body = r->out.substr(0, r->out.size() - 4);
		EXPECT_EQ(visible(body), visible(text));
	}
	std::vector<std::string> shown = lines_of(apart.out);
	shown.pop_back(); /* the ".." line */
	check_pages(text, d, std::vector<std::string>(shown.begin() + 1, shown.end()));
	for (size_t i = 0; i < shown.size(); i++) {
		const std::string &l = shown[i];
		EXPECT_LE(disp_width(l.c_str()), 80) << l;
		EXPECT_FALSE(bad_start(l)) << l;
		if (i + 1 < shown.size()) {
			EXPECT_FALSE(bad_end(l)) << l;
			EXPECT_FALSE(split_pair(l, shown[i + 1])) << l << "|" << shown[i + 1];
		}
	}
	EXPECT_EQ(utf8.status, joined.status);
	EXPECT_EQ(utf8.out, joined.out);
}

TEST(fold_prose, novel_of_the_fixtures)
{
	check_prose(std::string(MOXEL_SRC) + "/tests/text/data/YABU.TXT");
}

TEST(fold_prose, every_text_of_the_realdata_folder)
{
	std::string dir = MOXEL_REALDATA;
	if (dir.empty())
		GTEST_SKIP() << "no realdata folder beside the source: configure with -DMOXEL_REALDATA=folder";
	DIR *dp = opendir(dir.c_str());
	ASSERT_TRUE(dp) << dir;
	while (dirent *e = readdir(dp)) {
		std::string n = e->d_name;
		if (n.size() > 4 && n.compare(n.size() - 4, 4, ".txt") == 0)
			check_prose(dir + "/" + n);
	}
	closedir(dp);
}

}
