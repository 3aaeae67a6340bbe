/*
 * pages_bb_test.cpp - page and line values on every page of split
 * articles at and around the page limits (article, BBS and mail), the
 * output-name macros of later pages in the counting passes and in the
 * final pass, a cut title's rest on every page, and the whole console
 * text of a split run with its pass notes and progress counts.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/driver/console_text.h"
#include "tests/testutil.h"

/* "line i $p$ $l$ $tl$ $tp$" for i = 1..n, the body read through the macros */
static std::string macro_body(int n)
{
	std::string s;
	for (int i = 1; i <= n; i++)
		s += "line " + std::to_string(i) + " $p$ $l$ $tl$ $tp$\n";
	return s;
}

/* The page files of an article of n lines under a limit: page values shown. */
static files_map pages_of(int n, int limit, const std::string &input)
{
	files_map want = { { "A.TXT", input } };
	int pages = (n + limit - 1) / limit;
	if (pages == 0)
		pages = 1;
	for (int k = 1; k <= pages; k++) {
		int first = (k - 1) * limit + 1;
		int last = k * limit < n ? k * limit : n;
		int l = last - first + 1;
		std::string tail = " " + std::to_string(l) + " " +
				   std::to_string(n) + " " + std::to_string(pages) + "\n";
		std::string f = "T " + std::to_string(k) + tail;
		for (int i = first; i <= last; i++)
			f += "line " + std::to_string(i) + " " +
			     std::to_string(k) + tail;
		want["O" + std::to_string(k)] = crlf(f + "..\n");
	}
	return want;
}

TEST(pages_bb, values_on_every_page_around_the_limits)
{
	static const struct {
		const char *mode;
		int limit;
		int lines[6];
	} cases[] = {
		{ "/A", 200, { 1, 199, 200, 201, 400, 401 } },
		{ "/B", 100, { 1, 99, 100, 101, 200, 201 } },
	};
	for (const auto &c : cases)
		for (int n : c.lines) {
			std::string d = make_tmpdir();
			std::string in = "T $p$ $l$ $tl$ $tp$\n" + macro_body(n);
			write_file(d + "/A.TXT", in);
			run_result r = run_moxel({ c.mode, "/RP3", "/L0", "/DV1",
						     "A.TXT", "O.TXT" },
			    d);
			EXPECT_EQ(r.status, 0) << c.mode << n << r.err;
			EXPECT_EQ(files_in(d), pages_of(n, c.limit, in))
			    << c.mode << " " << n;
		}
}

/* Mail has no page limit: one page, $l$ 65535, one page in all. */
TEST(pages_bb, mail_is_one_page_without_limit)
{
	std::string d = make_tmpdir();
	std::string in = "T $p$ $l$ $tl$ $tp$\n" + macro_body(401);
	write_file(d + "/A.TXT", in);
	run_result r = run_moxel({ "/M", "/RP3", "/L0", "/DV1", "A.TXT",
				     "O.TXT" },
	    d);
	EXPECT_EQ(r.status, 0) << r.err;
	std::string f = "T 1 65535 401 1\n";
	for (int i = 1; i <= 401; i++)
		f += "line " + std::to_string(i) + " 1 65535 401 1\n";
	EXPECT_EQ(files_in(d), files_map({ { "A.TXT", in },
				   { "O1", crlf(f + "..\n") } }));
}

/*
 * Only the signature is expanded: its title part on every page and its
 * lines after a page break show that page, and the passes still count.
 */
TEST(pages_bb, signature_only_scope_on_split_pages)
{
	std::string d = make_tmpdir(), body;
	for (int i = 1; i <= 99; i++)
		body += "b$p$\n";
	write_file(d + "/A.TXT", "T $p$\n" + body);
	write_file(d + "/SIG.TXT", " [$p$/$tp$ $l$ $tl$]\ns$p$ $l$\ns$p$ $l$\n");
	run_result r = run_moxel({ "/B", "/RP1", "/L0", "/DV1", "/SSIG.TXT",
				     "A.TXT", "O.TXT" },
	    d);
	EXPECT_EQ(r.status, 0) << r.err;
	std::string p1 = "T $p$ [1/2 100 101]\n", p2 = "T $p$ [2/2 1 101]\n";
	for (int i = 1; i <= 99; i++)
		p1 += "b$p$\n";
	p1 += "s1 100\n..\n";
	p2 += "s2 1\n..\n";
	EXPECT_EQ(read_file(d + "/O1"), crlf(p1));
	EXPECT_EQ(read_file(d + "/O2"), crlf(p2));
	EXPECT_EQ(r.err.find("PASS 3"), std::string::npos);
	EXPECT_NE(r.err.find(hl(" PASS 2 ")), std::string::npos);
}

/*
 * With /DV1 and no out_file the pages follow one another on standard
 * output, and the composed name is the bare page number.
 */
TEST(pages_bb, output_names_without_out_file_are_page_numbers)
{
	std::string d = make_tmpdir(), body;
	for (int i = 1; i <= 101; i++)
		body += "x\n";
	write_file(d + "/A.TXT", "T [$op$][$of$][$ob$][$oe$]\n" + body);
	run_result r = run_moxel({ "/B", "/RP2", "/L0", "/DV1", "A.TXT" }, d);
	EXPECT_EQ(r.status, 0) << r.err;
	std::string want = "T [1][1][1][]\n" + body.substr(0, 200) + "..\n"
								     "T [2][2][2][]\nx\n..\n";
	EXPECT_EQ(r.out, crlf(want));
}

/*
 * The counting passes open no page file: the title of page 10 shows the
 * name opened last (O1) there, which fits in 60 columns, while the final
 * pass shows O10, one column too many, so its title is cut and the rest
 * becomes one more line than the passes counted.
 */
TEST(pages_bb, output_name_of_a_later_page_in_the_counting_passes)
{
	std::string d = make_tmpdir(), body, want;
	std::string title = std::string(58, 't');
	for (int i = 1; i <= 904; i++)
		body += "x\n";
	body += "$tl$ $tp$ $l$\n";
	write_file(d + "/A.TXT", title + "$of$\n" + body);
	run_result r = run_moxel({ "/B", "/RP3", "/L0", "/DV1", "A.TXT",
				     "O.TXT" },
	    d);
	EXPECT_EQ(r.status, 1);
	for (int k = 1; k <= 9; k++)
		EXPECT_EQ(read_file(d + "/O" + std::to_string(k)),
		    crlf(title + "O" + std::to_string(k) + "\n" +
			 body.substr((k - 1) * 200, 200) + "..\n"))
		    << k;
	EXPECT_EQ(read_file(d + "/O10"), crlf(title + "O1\n0\n" +
					      body.substr(1800, 8) + "905 10 5\n..\n"));
	std::string tail = announce("A.TXT", "O9") + announce("A.TXT", "O10") +
			   "\033[36;7mA.TXT(1) : error : "
			   "タイトルの桁数が多すぎます. 強制改行しました.\033[0m\r\n" +
			   summary(906, 1);
	ASSERT_GE(r.err.size(), tail.size());
	EXPECT_EQ(r.err.substr(r.err.size() - tail.size()), tail);
}

/* A title cut on every page gives every page one more body line. */
TEST(pages_bb, cut_title_rest_counted_on_every_page)
{
	std::string d = make_tmpdir(), body;
	std::string title = std::string(60, 'a') + "$p$$tp$";
	for (int i = 1; i <= 150; i++)
		body += "x\n";
	body += "$tl$ $l$\n";
	write_file(d + "/A.TXT", title + "\n" + body);
	run_result r = run_moxel({ "/B", "/RP3", "/L0", "/DV1", "A.TXT",
				     "O.TXT" },
	    d);
	EXPECT_EQ(r.status, 1);
	/* 151 lines and two rests: 100 on page 1, 53 on page 2 */
	EXPECT_EQ(read_file(d + "/O1"), crlf(std::string(60, 'a') + "\n12\n" +
					     body.substr(0, 198) + "..\n"));
	EXPECT_EQ(read_file(d + "/O2"), crlf(std::string(60, 'a') + "\n22\n" +
					     body.substr(198, 2 * 51) + "153 53\n..\n"));
	std::string err = "\033[36;7mA.TXT(1) : error : "
			  "タイトルの桁数が多すぎます. 強制改行しました.\033[0m\r\n";
	EXPECT_EQ(r.err.substr(r.err.find(hl("\r\n")) + hl("\r\n").size()),
	    err + announce("A.TXT", "O2") + err + summary(153, 2));
}

/* The whole console text of a split run: passes, counts, page notes, box. */
TEST(pages_bb, console_text_of_a_split_run)
{
	std::string d = make_tmpdir(), body;
	for (int i = 1; i <= 100; i++)
		body += "x\n";
	body += "$tl$\n$tl$\n";
	write_file(d + "/A.TXT", "T\n" + body);
	run_result r = run_moxel({ "/B", "/RP3", "/L0", "/DV1", "A.TXT",
				     "O.TXT" },
	    d);
	EXPECT_EQ(r.status, 0);
	std::string counts;
	for (int i = 8; i <= 96; i += 8)
		counts += std::string(i < 10 ? "    " : "   ") +
			  std::to_string(i) + "\033[5D";
	counts += "  102\033[5D";
	EXPECT_EQ(r.err, announce("A.TXT", "O1") + hl(" PASS 1 ") + counts +
			     hl(" PASS 2 ") + counts + hl("\r\n") + announce("A.TXT", "O2") +
			     summary(102));
	EXPECT_EQ(read_file(d + "/O2"), crlf("T\n102\n102\n..\n"));
}

/*
 * Each article of a ".." file and each later input file has passes of
 * its own, with the output names of its own first page.
 */
TEST(pages_bb, passes_per_article_and_per_file)
{
	std::string d = make_tmpdir();
	write_file(d + "/A.TXT", "..\nT1 $of$ $tl$\na\nb\n..\nT2 $of$ $tl$\nc\n..\n");
	write_file(d + "/B.TXT", "T3 $of$ $tl$ $ev(Q$np$)$\n$ev(Q$np$)$\n");
	run_result r = run_moxel({ "/RP2", "/L0", "/DV1", "/D+Q3=three", "?.TXT",
				     "O.*" },
	    d);
	EXPECT_EQ(r.status, 0) << r.err;
	EXPECT_EQ(read_file(d + "/O1"), crlf("T1 O1 2\na\nb\n..\n"));
	EXPECT_EQ(read_file(d + "/O2"), crlf("T2 O2 1\nc\n..\n"));
	EXPECT_EQ(read_file(d + "/O3"), crlf("T3 O3 1 three\n$ev(Q$np$)$\n..\n"));
	std::string one = hl(" PASS 1 ") + "    1\033[5D" + hl(" PASS 2 ") +
			  "    1\033[5D" + hl("\r\n");
	EXPECT_EQ(r.err, announce("A.TXT", "O1") + hl(" PASS 1 ") +
			     "    2\033[5D" + hl(" PASS 2 ") + "    2\033[5D" + hl("\r\n") +
			     summary(2) + announce("A.TXT", "O2") + one + summary(1) +
			     announce("B.TXT", "O3") + one + summary(1));
}
