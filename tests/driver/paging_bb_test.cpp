/*
 * paging_bb_test.cpp - whole runs around page files and their limits: a
 * page file refused in the middle of an article or of a file of articles,
 * or refused as the input itself, the body limit of each kind of post
 * with and without a signature and splitting, the end marker of every /AD value on page files (also on a
 * page that holds only the title), page numbers running on over plain
 * files and over ".." articles with /O2, the signature note before every
 * file, output on a device written without joining and without page
 * files, split articles
 * written one after another on standard output, and folded paragraphs
 * kept whole at a page's end.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <set>
#include <string>
#include <vector>

#include "tests/dirlist.h"
#include "tests/driver/console_text.h"
#include "tests/testutil.h"

/* n short body lines L001.., each a physical line of its own */
static std::string body(int from, int to)
{
	std::string s;
	char b[16];
	for (int i = from; i <= to; i++) {
		snprintf(b, sizeof b, "L%03d\n", i);
		s += b;
	}
	return s;
}

static std::string err_line(const std::string &name, int line,
    const std::string &msg)
{
	return "\033[36;7m" + name + "(" + std::to_string(line) +
	       ") : error : " + msg + "\033[0m\r\n";
}

static std::string sig_note(const std::string &name)
{
	return hl("*** 署名ファイル ") + hl(name) + hl(" を使用します ***\r\n");
}

/*
 * /O0 and no terminal: a page file that already exists stops the run at
 * the page break, under the input's name and the line read last; the
 * pages before it are complete, the old file stays.
 */
TEST(paging_bb, existing_later_page_stops_the_run)
{
	std::string d = make_tmpdir(), in = "T\n" + body(1, 150);
	write_file(d + "/A.TXT", in);
	write_file(d + "/OUT2", "old\r\n");
	run_result r = run_detached({ "/B", "/DV1", "A.TXT", "OUT.TXT" }, d);
	EXPECT_EQ(r.status, 2);
	EXPECT_EQ(r.out, "");
	EXPECT_EQ(r.err, announce("A.TXT", "OUT1") + announce("A.TXT", "OUT2") +
			     q_exists + fatal_line("A.TXT", 101, "処理を中止します."));
	EXPECT_EQ(files_in(d), (files_map{ { "A.TXT", in },
				   { "OUT1", crlf("T\n" + body(1, 100) + "..\n") },
				   { "OUT2", "old\r\n" } }));

	/* the second article of a ".." file finds its first page taken */
	d = make_tmpdir();
	in = "..\nT1\na\n..\nT2\nb\n..\n";
	write_file(d + "/M.TXT", in);
	write_file(d + "/P2", "old\r\n");
	r = run_detached({ "/DV1", "M.TXT", "P" }, d);
	EXPECT_EQ(r.status, 2);
	EXPECT_EQ(r.err, announce("M.TXT", "P1") + summary(1) +
			     announce("M.TXT", "P2") + q_exists +
			     fatal_line("M.TXT", 4, "処理を中止します."));
	EXPECT_EQ(files_in(d), (files_map{ { "M.TXT", in },
				   { "P1", "T1\r\na\r\n..\r\n" }, { "P2", "old\r\n" } }));

	/* a later page file that would be the input itself */
	d = make_tmpdir();
	in = "T\n" + body(1, 150);
	write_file(d + "/OUT2", in);
	r = run_detached({ "/B", "/DV1", "/O1", "OUT2", "OUT.TXT" }, d);
	EXPECT_EQ(r.status, 2);
	EXPECT_EQ(r.err, announce("OUT2", "OUT1") + announce("OUT2", "OUT2") +
			     fatal_line("OUT2", 101, "入力ファイルと出力ファイルが同じです."));
	EXPECT_EQ(files_in(d), (files_map{ { "OUT2", in },
				   { "OUT1", crlf("T\n" + body(1, 100) + "..\n") } }));
}

/* The body limit of each kind of post, counted with the signature. */
TEST(paging_bb, body_limit_of_each_post_kind)
{
	const std::string over200 = "本文の行数が 200行を越えています.";
	const std::string over100 = "本文の行数が 100行を越えています.";
	static const struct {
		const char *mode, *split;
		int lines;
		bool sig;
		int err_at; /* line of the error, 0 none */
		bool bbs;
	} cases[] = {
		{ "/A", "/DV0", 200, false, 0, false },
		{ "/A", "/DV0", 200, true, 201, false },
		{ "/A", "/DV0", 199, true, 0, false },
		{ "/B", "/DV0", 100, false, 0, true },
		{ "/B", "/DV0", 101, false, 102, true },
		{ "/B", "/DV0", 99, true, 0, true },
		{ "/B", "/DV0", 100, true, 101, true },
		{ "/M", "/DV0", 300, true, 0, false },
	};
	for (const auto &c : cases) {
		std::string d = make_tmpdir(), tag = std::string(c.mode) + " " +
						     std::to_string(c.lines) + (c.sig ? " sig" : "");
		write_file(d + "/A.TXT", "T\n" + body(1, c.lines));
		write_file(d + "/S.SIG", "\nbye\n");
		std::vector<std::string> args = { c.mode, c.split };
		if (c.sig)
			args.push_back("/S+S.SIG");
		args.push_back("A.TXT");
		run_result r = run_moxel(args, d);
		int n = c.lines + (c.sig ? 1 : 0);
		EXPECT_EQ(r.status, c.err_at ? 1 : 0) << tag;
		EXPECT_EQ(r.out, crlf("T\n" + body(1, c.lines) +
				      (c.sig ? "bye\n" : "") + "..\n"))
		    << tag;
		EXPECT_EQ(r.err, (c.sig ? sig_note("S.SIG") : "") +
				     announce("A.TXT") + (c.err_at ? err_line("A.TXT", c.err_at, c.bbs ? over100 : over200) + dv1_hint(c.bbs ? 100 : 200) : "") +
				     summary(n, c.err_at ? 1 : 0))
		    << tag;
	}
}

/*
 * The limit error names the line that ended the article: in a ".." file
 * that is the ".." line; with /E1 it follows the output on standard
 * output; with splitting there is none.
 */
TEST(paging_bb, body_limit_error_place_and_stream)
{
	std::string d = make_tmpdir();
	write_file(d + "/M.TXT", "..\nT1\n" + body(1, 101) + "..\nT2\nb\n..\n");
	run_result r = run_moxel({ "/B", "M.TXT" }, d);
	EXPECT_EQ(r.status, 1);
	EXPECT_EQ(r.out, crlf("..\nT1\n" + body(1, 101) + "..\nT2\nb\n..\n"));
	EXPECT_EQ(r.err, announce("M.TXT") +
			     err_line("M.TXT", 104, "本文の行数が 100行を越えています.") +
			     dv1_hint(100) + summary(101, 1) + summary(1));

	write_file(d + "/A.TXT", "T\n" + body(1, 101));
	r = run_moxel({ "/B", "/E1", "A.TXT" }, d);
	EXPECT_EQ(r.status, 1);
	EXPECT_EQ(r.out, crlf("T\n" + body(1, 101) + "..\n"
						     "A.TXT(102) : error : 本文の行数が 100行を越えています.\n") +
			     dv1_hint(100));
	EXPECT_EQ(r.err, announce("A.TXT") + summary(101, 1));

	r = run_moxel({ "/B", "/DV1", "A.TXT" }, d);
	EXPECT_EQ(r.status, 0);
	EXPECT_EQ(r.out, crlf("T\n" + body(1, 100) + "..\nT\nL101\n..\n"));
	EXPECT_EQ(r.err, announce("A.TXT") + announce("A.TXT") + summary(101));
}

/*
 * The end marker of each /AD value closes every page file; a page that
 * holds only the title (100 lines, no counting passes) gets it too, and
 * with counting passes no such page is opened.
 */
TEST(paging_bb, end_marker_on_page_files)
{
	static const struct {
		const char *ad, *end;
	} marks[] = {
		{ "/AD0", "" },
		{ "/AD1", "..\r\n" },
		{ "/AD2", ".." },
	};
	for (const auto &m : marks) {
		std::string d = make_tmpdir(), in = "T\n" + body(1, 150);
		write_file(d + "/A.TXT", in);
		run_result r = run_moxel({ "/B", "/DV2", m.ad, "A.TXT", "P.X" }, d);
		EXPECT_EQ(r.status, 0) << m.ad;
		EXPECT_EQ(files_in(d), (files_map{ { "A.TXT", in },
					   { "P1.X", crlf("T\n" + body(1, 100)) + m.end },
					   { "P2.X", crlf("T\n" + body(101, 150)) + m.end } }))
		    << m.ad;

		d = make_tmpdir();
		in = "T\n" + body(1, 100);
		write_file(d + "/A.TXT", in);
		r = run_moxel({ "/B", "/DV1", "/RP0", m.ad, "A.TXT", "P.X" }, d);
		EXPECT_EQ(r.status, 0) << m.ad;
		EXPECT_EQ(r.err, announce("A.TXT", "P1") + announce("A.TXT", "P2") +
				     summary(100))
		    << m.ad;
		EXPECT_EQ(files_in(d), (files_map{ { "A.TXT", in },
					   { "P1", crlf("T\n" + body(1, 100)) + m.end },
					   { "P2", "T\r\n" + std::string(m.end) } }))
		    << m.ad;

		d = make_tmpdir();
		write_file(d + "/A.TXT", in);
		r = run_moxel({ "/B", "/DV1", "/RP1", m.ad, "A.TXT", "P.X" }, d);
		EXPECT_EQ(r.status, 0) << m.ad;
		EXPECT_EQ(files_in(d), (files_map{ { "A.TXT", in },
					   { "P1", crlf("T\n" + body(1, 100)) + m.end } }))
		    << m.ad;
	}
}

/*
 * Unsplit: /AD0 and /AD2 on a plain file, and a ".." line inside a plain
 * file ends its only article there.
 */
TEST(paging_bb, end_marker_of_a_plain_file)
{
	std::string d = make_tmpdir();
	write_file(d + "/A.TXT", "T\na\n..\nnot read\n");
	run_result r = run_moxel({ "/AD0", "A.TXT" }, d);
	EXPECT_EQ(r.status, 0);
	EXPECT_EQ(r.out, "T\r\na\r\n");
	EXPECT_EQ(r.err, announce("A.TXT") + summary(1));
	r = run_moxel({ "/AD2", "A.TXT" }, d);
	EXPECT_EQ(r.out, "T\r\na\r\n..");
	r = run_moxel({ "/AD2", "A.TXT", "O.TXT" }, d);
	EXPECT_EQ(read_file(d + "/O.TXT"), "T\r\na\r\n..");
}

/*
 * Page numbers run on over plain files, with the signature note before
 * each file and the signature on every article; the signature's last
 * line filling a page without counting passes opens one more page.
 */
TEST(paging_bb, page_numbers_run_on_over_plain_files)
{
	std::string d = make_tmpdir();
	std::string a = "TA\n" + body(1, 150), b = "TB\nb\n",
		    c = "TC\n" + body(1, 99);
	write_file(d + "/A.TXT", a);
	write_file(d + "/B.TXT", b);
	write_file(d + "/C.TXT", c);
	write_file(d + "/S.SIG", "  Me\nbye\n");
	run_result r = run_moxel({ "/B", "/DV2", "/S+S.SIG", "?.TXT", "P.X" }, d);
	EXPECT_EQ(r.status, 0);
	EXPECT_EQ(r.out, "");
	EXPECT_EQ(r.err, sig_note("S.SIG") + announce("A.TXT", "P1.X") +
			     announce("A.TXT", "P2.X") + summary(151) +
			     sig_note("S.SIG") + announce("B.TXT", "P3.X") + summary(2) +
			     sig_note("S.SIG") + announce("C.TXT", "P4.X") +
			     announce("C.TXT", "P5.X") + summary(100));
	EXPECT_EQ(files_in(d), (files_map{ { "A.TXT", a }, { "B.TXT", b },
				   { "C.TXT", c }, { "S.SIG", "  Me\nbye\n" },
				   { "P1.X", crlf("TA  Me\n" + body(1, 100) + "..\n") },
				   { "P2.X", crlf("TA  Me\n" + body(101, 150) + "bye\n..\n") },
				   { "P3.X", crlf("TB  Me\nb\nbye\n..\n") },
				   { "P4.X", crlf("TC  Me\n" + body(1, 99) + "bye\n..\n") },
				   { "P5.X", "TC  Me\r\n..\r\n" } }));
}

/*
 * /O2 over the articles of a ".." file: each article's first page looks
 * for a free number, and the next file continues behind it.
 */
TEST(paging_bb, free_numbers_over_articles)
{
	std::string d = make_tmpdir(), m = "..\nT1\na\n..\nT2\nb\n..\n";
	write_file(d + "/M.TXT", m);
	write_file(d + "/N.TXT", "TN\nn\n");
	write_file(d + "/P2", "old\r\n");
	run_result r = run_detached({ "/DV1", "/O2", "/AD0", "?.TXT", "P" }, d);
	EXPECT_EQ(r.status, 0);
	EXPECT_EQ(r.err, announce("M.TXT", "P1") + summary(1) +
			     announce("M.TXT", "P3") + summary(1) +
			     announce("N.TXT", "P4") + summary(1));
	EXPECT_EQ(files_in(d), (files_map{ { "M.TXT", m },
				   { "N.TXT", "TN\nn\n" }, { "P1", "T1\r\na\r\n" },
				   { "P2", "old\r\n" }, { "P3", "T2\r\nb\r\n" },
				   { "P4", "TN\r\nn\r\n" } }));
}

/*
 * An output on a device is written without joining: the forced break of
 * a 100-column line is then reported, while a file gets the two pieces
 * joined on one line and no warning.  NUL counts as an existing output.
 */
TEST(paging_bb, device_output_is_not_joined)
{
	std::string d = make_tmpdir(), x(100, 'x');
	write_file(d + "/L.TXT", "T\n" + x + "\n");
	const std::string forced = err_line("L.TXT", 2,
	    "桁数が多すぎます. 強制改行しました.");
	run_result r = run_detached({ "/O1", "L.TXT", "NUL" }, d);
	EXPECT_EQ(r.status, 1);
	EXPECT_EQ(r.err, announce("L.TXT", "NUL") + forced + summary(2, 1));
	r = run_detached({ "L.TXT", "NUL" }, d);
	EXPECT_EQ(r.status, 1);
	EXPECT_EQ(r.err, announce("L.TXT", "NUL") + q_exists + kept("NUL") + forced +
			     summary(2, 1));
	r = run_detached({ "L.TXT", "O.TXT" }, d);
	EXPECT_EQ(r.status, 0);
	EXPECT_EQ(r.err, announce("L.TXT", "O.TXT") + summary(2));
	EXPECT_EQ(files_in(d), (files_map{ { "L.TXT", "T\n" + x + "\n" },
				   { "O.TXT", "T\r\n" + x + "\r\n..\r\n" } }));
}

/*
 * Page files are never named after a device: under /DV1 the pages of an
 * output on NUL, on a link to the null device or on a FIFO follow one
 * another on it, each announced, as on standard output; no NUL1, DEV1,
 * FIFO1 is made.
 */
TEST(paging_bb, device_output_takes_no_page_files)
{
	std::string d = make_tmpdir(), in = "T\n" + body(1, 150);
	write_file(d + "/A.TXT", in);
	ASSERT_EQ(symlink("/dev/null", (d + "/DEV").c_str()), 0);
	ASSERT_EQ(mkfifo((d + "/FIFO").c_str(), 0600), 0);
	const std::set<std::string> names{ "A.TXT", "DEV", "FIFO" };
	for (const char *out : { "NUL", "DEV", "FIFO" }) {
		/* the reader is there first: the pages fit the pipe's buffer */
		int fd = open((d + "/FIFO").c_str(), O_RDONLY | O_NONBLOCK);
		ASSERT_GE(fd, 0);
		run_result r = run_detached({ "/B", "/DV1", "/O1", "A.TXT", out }, d);
		EXPECT_EQ(r.status, 0) << out;
		EXPECT_EQ(r.err, announce("A.TXT", out) + announce("A.TXT", out) + summary(150));
		EXPECT_EQ(entries(d), names) << out;
		std::string got;
		char buf[4096];
		ssize_t n;
		while ((n = read(fd, buf, sizeof buf)) > 0)
			got.append(buf, (size_t)n);
		close(fd);
		if (!strcmp(out, "FIFO")) {
			EXPECT_EQ(got, crlf("T\n" + body(1, 100) + "..\nT\n" + body(101, 150) + "..\n"));
		}
	}
}

/*
 * Split articles of a ".." file without out_file follow one another on
 * standard output, each announced; the signature note comes once per
 * file, before the refusal of "*" in a /DV2 name.
 */
TEST(paging_bb, split_articles_on_standard_output)
{
	std::string d = make_tmpdir();
	write_file(d + "/M.TXT", "..\nT1\na\n..\nT2\nb\n..\n");
	write_file(d + "/S.SIG", "  Me\n");
	run_result r = run_moxel({ "/DV1", "/S+S.SIG", "M.TXT" }, d);
	EXPECT_EQ(r.status, 0);
	EXPECT_EQ(r.out, "T1  Me\r\na\r\n..\r\nT2  Me\r\nb\r\n..\r\n");
	EXPECT_EQ(r.err, sig_note("S.SIG") + announce("M.TXT") + summary(1) +
			     announce("M.TXT") + summary(1));

	r = run_moxel({ "/DV2", "/S+S.SIG", "M.TXT", "*.OUT" }, d);
	EXPECT_EQ(r.status, 2);
	EXPECT_EQ(r.out, "");
	EXPECT_EQ(r.err, sig_note("S.SIG") + fatal_line("M.TXT", 0,
						 "/DV2指定時, out_fileのベース名にワイルドカード｢*｣は使えません."));
}

/*
 * Page files with --fold: a folded paragraph that starts in a page's
 * last 20 lines and would run over the page's end goes whole to the
 * next page; one that starts earlier, or fits, is paged as without
 * --fold; a page never holds more lines than the limit.
 */
static const std::string K = "漢";

/* A paragraph of one line that folds into n display lines of 40 kanji. */
static std::string para(int n)
{
	std::string s;
	for (int i = 0; i < 40 * n; i++)
		s += K;
	return s + "\n";
}

/* The display lines of para(n). */
static std::string folded(int n)
{
	std::string row, s;
	for (int i = 0; i < 40; i++)
		row += K;
	for (int i = 0; i < n; i++)
		s += row + "\n";
	return s;
}

struct page_case {
	const char *what;
	std::string body;		/* after the title "T" */
	std::vector<std::string> pages; /* the bodies of OUT1, OUT2, ... */
};

/* Each body as a BBS message (100 lines a page) in page files, unjoined. */
static void check_pages(const std::vector<page_case> &cases)
{
	for (const page_case &c : cases) {
		std::string d = make_tmpdir();
		write_file(d + "/A.TXT", "T\n" + c.body);
		run_result r = run_moxel({ "--fold", "/B", "/L0", "/DV1", "A.TXT", "OUT.TXT" }, d);
		EXPECT_EQ(r.status, 0) << c.what << r.err;
		files_map want = { { "A.TXT", "T\n" + c.body } };
		for (size_t i = 0; i < c.pages.size(); i++)
			want["OUT" + std::to_string(i + 1)] = crlf("T\n" + c.pages[i] + "..\n");
		EXPECT_EQ(files_in(d), want) << c.what;
	}
}

TEST(paging_bb, folded_paragraphs_at_the_end_of_a_page)
{
	check_pages({
	    { "a paragraph that fits stays", body(1, 92) + para(5) + body(93, 94),
		{ body(1, 92) + folded(5) + body(93, 94) } },
	    { "one that would run over moves whole", body(1, 92) + para(5) + para(5) + body(93, 94),
		{ body(1, 92) + folded(5), folded(5) + body(93, 94) } },
	    { "one that starts on the last line moves", body(1, 99) + para(2) + body(100, 100),
		{ body(1, 99), folded(2) + body(100, 100) } },
	    { "one that ends on the last line stays", body(1, 95) + para(5) + body(96, 96),
		{ body(1, 95) + folded(5), body(96, 96) } },
	    { "one that starts 21 lines before the end is split", body(1, 79) + para(30),
		{ body(1, 79) + folded(21), folded(9) } },
	    { "one longer than a page moves, then is split",
		body(1, 90) + para(130) + body(91, 91),
		{ body(1, 90), folded(100), folded(30) + body(91, 91) } },
	    { "lines that were not folded are no paragraph", body(1, 150),
		{ body(1, 100), body(101, 150) } },
	});
}

/*
 * With the counting passes, the title of every page shows its number,
 * the number of pages and its own lines as the pages were made, and
 * the last page ends with one "..".
 */
TEST(paging_bb, page_macros_count_the_moved_pages)
{
	std::string d = make_tmpdir();
	write_file(d + "/A.TXT", "T $p$/$tp$ $l$\n" + body(1, 92) + para(5) + para(10) +
				     body(93, 180) + para(4));
	run_result r = run_moxel({ "--fold", "/B", "/RP2", "/L0", "/DV1", "A.TXT", "OUT.TXT" }, d);
	EXPECT_EQ(r.status, 0) << r.err;
	files_map f = files_in(d);
	EXPECT_EQ(f["OUT1"], crlf("T 1/3 97\n" + body(1, 92) + folded(5) + "..\n"));
	EXPECT_EQ(f["OUT2"], crlf("T 2/3 98\n" + folded(10) + body(93, 180) + "..\n"));
	EXPECT_EQ(f["OUT3"], crlf("T 3/3 4\n" + folded(4) + "..\n"));
	EXPECT_EQ(f.size(), 4u);
}

/*
 * A paragraph that fills the page at the end goes on it before the next
 * line is read: that line, on the next page, has the next page's macros.
 */
TEST(paging_bb, the_line_after_a_paragraph_that_fills_a_page)
{
	std::string d = make_tmpdir();
	write_file(d + "/A.TXT", "T\n" + body(1, 98) + para(2) + "$p$ $l$\n");
	run_result r = run_moxel({ "--fold", "/B", "/RP3", "/L0", "/DV1", "A.TXT", "OUT.TXT" }, d);
	EXPECT_EQ(r.status, 0) << r.err;
	files_map f = files_in(d);
	EXPECT_EQ(f["OUT1"], crlf("T\n" + body(1, 98) + folded(2) + "..\n"));
	EXPECT_EQ(f["OUT2"], crlf("T\n2 1\n..\n"));
	EXPECT_EQ(f.size(), 3u);
}

/*
 * A title wider than a BBS title is cut on every page, and its rest opens
 * the page's body: on the page a paragraph moves to, that rest comes
 * first, then the paragraph.
 */
TEST(paging_bb, a_wide_titles_rest_comes_before_a_moved_paragraph)
{
	std::string d = make_tmpdir(), a60(60, 'A'), a20(20, 'A');
	write_file(d + "/A.TXT", std::string(100, 'A') + "\n" + body(1, 93) + para(10) + "Z\n");
	run_result r = run_moxel({ "--fold", "/B", "/L0", "/DV1", "A.TXT", "OUT.TXT" }, d);
	EXPECT_EQ(r.status, 1);
	files_map f = files_in(d);
	/* the title's first piece is cut at 60 columns; its second is a body line */
	EXPECT_EQ(f["OUT1"], crlf(a60 + "\n" + a20 + "\n" + a20 + "\n" + body(1, 93) + "..\n"));
	EXPECT_EQ(f["OUT2"], crlf(a60 + "\n" + a20 + "\n" + folded(10) + "Z\n..\n"));
	EXPECT_EQ(f.size(), 3u);
}

/*
 * A paragraph moved whole to the next page is read while the page
 * before is current, but its macros show the page it goes on, as a
 * paragraph that begins that page shows it: its number and its lines,
 * in the body and in the signature, after a paragraph held at the end
 * of the page before too.
 */
TEST(paging_bb, a_moved_paragraphs_macros_show_its_page)
{
	const std::string m = "$p$ $l$ ";
	struct {
		const char *what;
		std::string before, fill, body, sig; /* fill: the page before made full */
	} cases[] = {
		{ "body", body(1, 92) + para(5), body(93, 95), m + para(10) + body(96, 180) + para(4),
		    "S\n" },
		{ "after a held one", body(1, 85) + para(5), body(86, 95), m + para(12) + body(96, 99),
		    "S\n" },
		{ "signature", body(1, 92) + para(5), body(93, 95), "", "S\n" + m + para(10) + "end\n" },
	};
	for (auto &c : cases) {
		files_map pages[2];
		for (int full = 0; full < 2; full++) {
			std::string d = make_tmpdir();
			write_file(d + "/A.TXT", "T\n" + c.before + (full ? c.fill : "") + c.body);
			write_file(d + "/S.SIG", c.sig);
			run_result r = run_moxel({ "--fold", "/B", "/RP3", "/L0", "/DV1", "/S+S.SIG",
						     "A.TXT", "OUT.TXT" },
			    d);
			EXPECT_EQ(r.status, 0) << c.what << r.err;
			pages[full] = files_in(d);
			pages[full].erase("A.TXT");
			pages[full].erase("OUT1");
		}
		EXPECT_EQ(pages[0], pages[1]) << c.what;
		EXPECT_EQ(pages[0].size(), 2u) << c.what; /* the signature and OUT2 */
	}
}
