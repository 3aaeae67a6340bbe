/*
 * page_test.cpp - --preview=PATH through the whole program: one page of
 * UTF-8 that needs nothing outside it, a section for every output in
 * the order written (page files too), each physical line cut into the
 * rows it fills with row and line numbers, the title marked, warnings
 * on their rows and listed with links; with --check and with standard
 * output as well.  The layout in a browser: browser_test.cpp.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/dirlist.h"
#include "tests/driver/console_text.h"
#include "tests/testutil.h"

/* The number of times s holds what. */
static size_t count(const std::string &s, const std::string &what)
{
	size_t n = 0;
	for (size_t p = s.find(what); p != std::string::npos; p = s.find(what, p + 1))
		n++;
	return n;
}

/* The headings of the page's sections, in order. */
static std::vector<std::string> headings(const std::string &page)
{
	std::vector<std::string> h;
	for (size_t p = page.find("<h2>"); p != std::string::npos; p = page.find("<h2>", p + 1))
		h.push_back(page.substr(p + 4, page.find("</h2>", p) - p - 4));
	return h;
}

/* Standalone: UTF-8 (checked by iconv's strict reading), nothing fetched, no script. */
static void standalone(const std::string &page)
{
	for (const char *no : { "http:", "https:", "src=", "<script", "url(", "@import",
		 "<link", "file:" })
		EXPECT_EQ(page.find(no), std::string::npos) << no;
	EXPECT_NE(page.find("<meta charset=\"utf-8\">"), std::string::npos);
	std::string d = make_tmpdir();
	write_file(d + "/p", page);
	EXPECT_EQ(system(("iconv -f UTF-8 -t UTF-8 " + d + "/p >/dev/null").c_str()), 0);
}

/*
 * Rows, numbers, title and warnings: three lines joined into one
 * physical line fill three rows, the gaiji and the forced break are
 * marked on their rows and listed with a link to them.
 */
TEST(preview_page, rows_title_and_warnings)
{
	std::string d = make_tmpdir();
	write_file(d + "/IN.TXT", "題名\n" + std::string(44, 'a') + "\n" +
				      std::string(28, 'b') + "\n" + std::string(29, 'c') + "\n"
											   "\xEB\x9F\n" +
				      std::string(85, 'x') + "\x82\xA0\n");
	run_result r = run_moxel({ "--preview=p.html", "IN.TXT", "OUT.TXT" }, d);
	EXPECT_EQ(r.status, 1) << r.err;
	std::string page = read_file(d + "/p.html");
	standalone(page);
	EXPECT_EQ(headings(page), std::vector<std::string>{ "OUT.TXT" });
	/* title, the joined three, the gaiji, the long line in two, ".." */
	EXPECT_NE(page.find("6 physical lines, 8 screen rows (each row: its number, then its "
			    "physical line's); Total Lines: Title + 6, "
			    "Total Error(s): 2, Status: (~_~;"),
	    std::string::npos)
	    << page.substr(0, 3000);
	EXPECT_NE(page.find("<div class=\"row title\" id=\"f1r1\"><span class=\"rn\">1</span>"
			    "<span class=\"ln\">1</span>"),
	    std::string::npos);
	for (const char *row : { "<div class=\"row\" id=\"f1r2\"><span class=\"rn\">2</span>"
				 "<span class=\"ln\">2</span>",
		 "<div class=\"row\" id=\"f1r3\"><span class=\"rn\">3"
		 "</span><span class=\"ln\"></span>",
		 "<div class=\"row\" id=\"f1r4\"><span "
		 "class=\"rn\">4</span><span class=\"ln\"></span>" })
		EXPECT_NE(page.find(row), std::string::npos) << row;
	EXPECT_NE(page.find("<div class=\"row warn\" id=\"f1r5\"><span class=\"rn\">5</span>"
			    "<span class=\"ln\">3</span>"),
	    std::string::npos);
	EXPECT_NE(page.find("<div class=\"row warn\" id=\"f1r6\"><span class=\"rn\">6</span>"
			    "<span class=\"ln\">4</span>"),
	    std::string::npos);
	EXPECT_EQ(count(page, "class=\"row warn\""), 2u);
	EXPECT_EQ(count(page, "class=\"c w ng\""), 1u); /* the gaiji, marked in place */
	/* the messages in UTF-8, on the mark and in the list */
	std::string gaiji = "\xE5\xA4\x96\xE5\xAD\x97\xE3\x81\x8C\xE3\x81\x82\xE3\x82\x8A"
			    "\xE3\x81\xBE\xE3\x81\x99."; /* 外字があります. */
	EXPECT_NE(page.find("<a class=\"mk\" href=\"#f1m0\" title=\"" + gaiji + "\">!</a>"),
	    std::string::npos);
	EXPECT_NE(page.find("<li id=\"f1m0\"><a href=\"#f1r5\">row 5</a>: IN.TXT(5) : " +
			    gaiji + "</li>"),
	    std::string::npos);
	EXPECT_NE(page.find("<li id=\"f1m1\"><a href=\"#f1r6\">row 6</a>: IN.TXT(6) : "),
	    std::string::npos);
}

/*
 * The page is one for the whole run: --preview among a file's own
 * options (MOXELO0..9) neither moves it nor makes one, and a run that
 * processes no input makes none.
 */
TEST(preview_page, one_page_for_the_run)
{
	std::string d = make_tmpdir();
	write_file(d + "/A.TXT", "A\na\n");
	std::vector<std::string> env = { "MOXELF0=A.TXT", "MOXELO0=--preview=q.html" };
	run_result r = run_moxel({ "--preview=p.html", "A.TXT", "OUT.TXT" }, d, env);
	EXPECT_EQ(r.status, 0) << r.err;
	EXPECT_EQ(headings(read_file(d + "/p.html")), std::vector<std::string>{ "OUT.TXT" });
	r = run_moxel({ "A.TXT", "OUT2.TXT" }, d, env);
	EXPECT_EQ(r.status, 0) << r.err;
	EXPECT_EQ(entries(d), (std::set<std::string>{ "A.TXT", "OUT.TXT", "OUT2.TXT", "p.html" }));
	for (const char *req : { "/H", "/HELP", "--help", "--version", "/WP" }) {
		r = run_moxel({ "--preview=q.html", req }, d);
		EXPECT_EQ(r.status, 0) << req << r.err;
	}
	EXPECT_EQ(entries(d), (std::set<std::string>{ "A.TXT", "OUT.TXT", "OUT2.TXT", "p.html" }));
}

/* A title with a warning is marked both ways: the warning's mark, and "title" beside it. */
TEST(preview_page, title_with_a_warning)
{
	std::string d = make_tmpdir();
	write_file(d + "/IN.TXT", "T\xEB\x9F\nbody\n");
	run_result r = run_moxel({ "--preview=p.html", "IN.TXT", "OUT.TXT" }, d);
	EXPECT_EQ(r.status, 1) << r.err;
	std::string page = read_file(d + "/p.html");
	EXPECT_NE(page.find("<div class=\"row title warn\" id=\"f1r1\">"), std::string::npos);
	EXPECT_NE(page.find("\">!</a><span class=\"ms\">title: \xE5\xA4\x96\xE5\xAD\x97"
			    "\xE3\x81\x8C\xE3\x81\x82\xE3\x82\x8A\xE3\x81\xBE\xE3\x81\x99. </span>"),
	    std::string::npos)
	    << page;
}

/* Two warnings of one line: the mark names both, and both stand beside the row. */
TEST(preview_page, two_warnings_on_a_row)
{
	std::string d = make_tmpdir();
	write_file(d + "/IN.TXT", "T\n\xEB\x9F \x87\x40\n"); /* no UTF-8 */
	run_result r = run_moxel({ "--preview=p.html", "/K1", "IN.TXT", "OUT.TXT" }, d);
	EXPECT_EQ(r.status, 1) << r.err;
	std::string page = read_file(d + "/p.html");
	std::string gaiji = "\xE5\xA4\x96\xE5\xAD\x97\xE3\x81\x8C\xE3\x81\x82"
			    "\xE3\x82\x8A\xE3\x81\xBE\xE3\x81\x99.", /* 外字があります. */
	    machdep = "\xE6\xA9\x9F\xE7\xA8\xAE\xE4\xBE\x9D\xE5\xAD\x98\xE6\x96"
		      "\x87\xE5\xAD\x97\xE3\x81\x8C\xE3\x81\x82\xE3\x82\x8A\xE3\x81"
		      "\xBE\xE3\x81\x99."; /* 機種依存文字があります. */
	EXPECT_NE(page.find("<a class=\"mk\" href=\"#f1m0\" title=\"" + gaiji + " / " +
			    machdep + "\">!</a><span class=\"ms\">" + gaiji + " " +
			    machdep + " </span>"),
	    std::string::npos);
	EXPECT_EQ(count(page, "class=\"mk\""), 1u);
	EXPECT_EQ(count(page, "<a href=\"#f1r2\">row 2</a>"), 2u);
}

/*
 * NEC half-width characters and ruled lines that /CA0 and /CH0 keep are
 * two bytes the host counts as two columns but one cell on the screen:
 * each is drawn in one cell, and the row goes on after it.
 */
TEST(preview_page, nec_half_width_codes_take_one_cell)
{
	std::string d = make_tmpdir();
	write_file(d + "/N.TXT", "T\n\x85\x60\x86\x43\x86\x9E"
				 "a\x82\xA0\n");
	run_result r = run_moxel({ "--preview=p.html", "N.TXT", "N.UP" }, d);
	EXPECT_EQ(r.status, 0) << r.err;
	std::string page = read_file(d + "/p.html"), row = "<div class=\"row\" id=\"f1r2\">";
	size_t at = page.find(row);
	ASSERT_NE(at, std::string::npos);
	auto cell = [&](int left, const std::string &cls, const std::string &c) {
		return "<span class=\"c" + cls + "\" style=\"left:" + std::to_string(left) + "px\"" +
		       (cls == " ng" ? " title=\"machine-dependent\"" : "") + ">" + c + "</span>";
	};
	EXPECT_EQ(page.substr(at, page.find("\n", at) - at),
	    row + "<span class=\"rn\">2</span><span class=\"ln\">2</span><span class=\"g\">" +
		cell(0, " ng", "A") + cell(10, " ng", "-") + cell(20, " ng", "\xEF\xBF\xBD") +
		cell(30, "", "a") + cell(40, " w", "\xE3\x81\x82") + "</span></div>");
}

/*
 * Nothing of the input becomes markup: its text, the names of the input
 * and of the output, and a warning's line in the list are escaped where
 * HTML would read them.
 */
TEST(preview_page, the_input_never_becomes_markup)
{
	std::string d = make_tmpdir();
	mkdir((d + "/X").c_str(), 0755);
	write_file(d + "/X/a&b<\"'>.TXT", "T\n<&\"'>\n\xEB\x9F</script>\n");
	run_result r = run_moxel({ "--preview=p.html", "X/a&b<\"'>.TXT", "X/j:<b>.UP" }, d);
	EXPECT_EQ(r.status, 1) << r.err;
	std::string page = read_file(d + "/p.html");
	standalone(page);
	EXPECT_EQ(headings(page), std::vector<std::string>{ "X/j:&lt;b&gt;.UP" });
	auto line = [&](const std::string &start) {
		size_t at = page.find(start);
		return at == std::string::npos ? "" : page.substr(at, page.find("\n", at) - at);
	};
	auto cell = [&](int left, const std::string &c) {
		return "<span class=\"c\" style=\"left:" + std::to_string(left) + "px\">" + c + "</span>";
	};
	EXPECT_EQ(line("<div class=\"row\" id=\"f1r2\">"),
	    "<div class=\"row\" id=\"f1r2\"><span class=\"rn\">2</span><span class=\"ln\">2</span>"
	    "<span class=\"g\">" +
		cell(0, "&lt;") + cell(10, "&amp;") + cell(20, "&quot;") + cell(30, "'") +
		cell(40, "&gt;") + "</span></div>");
	const std::string gaiji = to_utf8("外字があります.");
	std::string script = "<span class=\"c w ng\" style=\"left:0px\" title=\"gaiji\">\xEF\xBF\xBD</span>";
	const char *text[] = { "&lt;", "/", "s", "c", "r", "i", "p", "t", "&gt;" };
	for (int i = 0; i < 9; i++)
		script += cell(20 + 10 * i, text[i]);
	EXPECT_EQ(line("<div class=\"row warn\" id=\"f1r3\">"),
	    "<div class=\"row warn\" id=\"f1r3\"><span class=\"rn\">3</span><span class=\"ln\">3</span>"
	    "<span class=\"g\">" +
		script +
		"</span><a class=\"mk\" href=\"#f1m0\" title=\"" + gaiji + "\">!</a>"
									   "<span class=\"ms\">" +
		gaiji + " </span></div>");
	EXPECT_EQ(line("<li id=\"f1m0\">"), "<li id=\"f1m0\"><a href=\"#f1r3\">row 3</a>: "
					    "X/a&amp;b&lt;&quot;'&gt;.TXT(3) : " +
						gaiji + "</li>");
}

/*
 * What has no character to show: a control byte the output keeps (a tab
 * under /T0, 7Fh), a byte that is none (80h, FDh) and a code without
 * one stand as U+FFFD in the cells the host counts them in; a lead byte
 * before a byte that cannot end a character is U+FFFD, and that byte is
 * shown in the second of their two cells.
 */
TEST(preview_page, bytes_without_a_character)
{
	std::string d = make_tmpdir();
	write_file(d + "/B.TXT", "T\n\tx\x7F\x80\xFD\xF0\x40y\x81<\n");
	run_result r = run_moxel({ "/T0", "--preview=p.html", "B.TXT", "B.UP" }, d);
	EXPECT_EQ(r.status, 0) << r.err;
	EXPECT_EQ(read_file(d + "/B.UP"), "T\r\n\tx\x7F\x80\xFD\xF0\x40y\x81<\r\n..\r\n");
	std::string page = read_file(d + "/p.html"), row = "<div class=\"row\" id=\"f1r2\">";
	size_t at = page.find(row);
	ASSERT_NE(at, std::string::npos);
	auto cell = [&](int left, const std::string &cls, const std::string &c) {
		return "<span class=\"c" + cls + "\" style=\"left:" + std::to_string(left) + "px\">" + c +
		       "</span>";
	};
	const std::string none = "\xEF\xBF\xBD";
	EXPECT_EQ(page.substr(at, page.find("\n", at) - at),
	    row + "<span class=\"rn\">2</span><span class=\"ln\">2</span><span class=\"g\">" +
		cell(0, "", none) + cell(10, "", "x") + cell(20, "", none) + cell(30, "", none) +
		cell(40, "", none) + cell(50, " w", none) + cell(70, "", "y") + cell(80, "", none) +
		cell(90, "", "&lt;") + "</span></div>");
}

/*
 * Every output of the run in order, the page files of one article too;
 * with --check nothing else is written; to standard output the section
 * is named so.
 */
TEST(preview_page, every_output_check_and_stdout)
{
	std::string d = make_tmpdir();
	write_file(d + "/S.TXT", read_file(std::string(MOXEL_SRC) + "/examples/SARUMEN.TXT"));
	write_file(d + "/A.TXT", "A\na\n");
	run_result r = run_moxel({ "--preview=p.html", "/RP3", "/DV1", "S.TXT", "P.*" }, d);
	EXPECT_EQ(r.status, 0) << r.err;
	EXPECT_EQ(headings(read_file(d + "/p.html")), (std::vector<std::string>{ "P1", "P2" }));
	std::string written = read_file(d + "/p.html");

	std::string c = make_tmpdir();
	write_file(c + "/S.TXT", read_file(d + "/S.TXT"));
	r = run_moxel({ "--check", "--preview=p.html", "/RP3", "/DV1", "S.TXT", "P.*" }, c);
	EXPECT_EQ(r.status, 0) << r.err;
	/* what the run would write, said to be so */
	std::string checked = read_file(c + "/p.html"), note = "Not written (--check): what "
							       "the run would write. ";
	EXPECT_EQ(count(checked, note), 2u);
	for (size_t p; (p = checked.find(note)) != std::string::npos;)
		checked.erase(p, note.size());
	EXPECT_EQ(checked, written);
	EXPECT_EQ(files_in(c).size(), 2u);

	r = run_moxel({ "--preview=p.html", "A.TXT" }, d);
	EXPECT_EQ(r.out, "A\r\na\r\n..\r\n");
	EXPECT_EQ(headings(read_file(d + "/p.html")),
	    std::vector<std::string>{ "standard output" });

	/* two inputs: the warning about the first's length is listed under it, with no row */
	std::string big = "B\n";
	for (int i = 0; i < 101; i++)
		big += "line\n";
	std::string e = make_tmpdir();
	write_file(e + "/A.TXT", "A\na\n");
	write_file(e + "/B.TXT", big);
	r = run_moxel({ "--preview=p.html", "/B", "/L0", "*.TXT" }, e);
	EXPECT_EQ(r.status, 1) << r.err;
	std::string page = read_file(e + "/p.html");
	EXPECT_EQ(headings(page), (std::vector<std::string>{ "standard output",
				      "standard output" }));
	size_t second = page.find("<h2>", page.find("<h2>") + 1);
	size_t limit = page.find("<li id=\"f2m0\">B.TXT(102) : ");
	EXPECT_NE(limit, std::string::npos);
	EXPECT_GT(limit, second);
	EXPECT_EQ(count(page, "<li "), 1u);
}

/*
 * The page never takes the place of a file the run reads or writes, and
 * a page that cannot be written stops the run before anything is.
 */
TEST(preview_page, never_over_an_input_or_output)
{
	std::string d = make_tmpdir();
	write_file(d + "/A.TXT", "A\na\n");
	for (const char *path : { "A.TXT", "OUT.TXT", "nodir/p.html" }) {
		run_result r = run_moxel({ std::string("--preview=") + path, "A.TXT", "OUT.TXT" }, d);
		EXPECT_EQ(r.status, 2) << path;
		EXPECT_NE(
		    r.err.find(path[0] == 'n'
				   ? "出力先のディレクトリ nodir がありません."
				   : "入力ファイルと出力ファイルが同じです."),
		    std::string::npos)
		    << path;
		EXPECT_EQ(files_in(d), (files_map{ { "A.TXT", "A\na\n" } })) << path;
	}
}

/*
 * An output or an input the run comes to later is refused at the start,
 * as the first is: a page file after the first, the output of a later
 * input (its name in another case), a later input; and a page in a
 * directory that is not there, or with a name longer than the system
 * takes, is refused as the out_file's is.
 */
TEST(preview_page, a_later_output_or_input_is_refused_first)
{
	const std::string same = "入力ファイルと出力ファイルが同じです.";
	struct {
		std::vector<std::string> args;
		std::string err;
	} cases[] = {
		{ { "--preview=P2", "/RP3", "/DV1", "S.TXT", "P.*" }, fatal_line("S.TXT", 0, same) },
		{ { "--preview=o/b.up", "?.TXT", "o/*.UP" }, fatal_line("B.TXT", 0, same) },
		{ { "--preview=b.txt", "A.TXT", "B.TXT", "o" }, fatal_line("B.TXT", 0, same) },
		{ { "--preview=nodir/p.html", "A.TXT", "OUT.TXT" },
		    fatal_line("A.TXT", 0, "出力先のディレクトリ nodir がありません.") },
		{ { "--preview=" + std::string(256, 'p'), "A.TXT", "OUT.TXT" },
		    fatal_line("A.TXT", 0, "出力ファイルをオープンできません.") },
	};
	files_map before = { { "A.TXT", "A\na\n" }, { "B.TXT", "B\nb\n" },
		{ "S.TXT", read_file(std::string(MOXEL_SRC) + "/examples/SARUMEN.TXT") } };
	for (auto &c : cases) {
		std::string d = make_tmpdir();
		for (auto &f : before)
			write_file(d + "/" + f.first, f.second);
		mkdir((d + "/o").c_str(), 0755);
		run_result r = run_moxel(c.args, d);
		EXPECT_EQ(r.status, 2) << c.args[0];
		EXPECT_EQ(r.err, c.err) << c.args[0];
		EXPECT_EQ(r.out, "") << c.args[0];
		EXPECT_EQ(files_in(d), before) << c.args[0];
	}
}

/*
 * A link names the file it leads to, or the one it will make when that
 * is not there yet: a page through a link to a later page file (an old
 * one too) or to the out_file, or an out_file through a link to the
 * page, is refused at the start, with nothing written, not when the
 * run comes to it after the outputs before.
 */
TEST(preview_page, a_link_is_the_file_it_leads_to)
{
	const std::string same = "入力ファイルと出力ファイルが同じです.";
	struct {
		const char *link, *to, *old;
		std::vector<std::string> args;
		std::string err;
	} cases[] = {
		{ "p.html", "P2", 0, { "--preview=p.html", "/DV1", "S.TXT", "P.*" }, fatal_line("S.TXT", 0, same) },
		{ "p.html", "P2", "P2", { "--preview=p.html", "/O1", "/DV1", "S.TXT", "P.*" }, fatal_line("S.TXT", 0, same) },
		{ "p.html", "o/OUT.UP", 0, { "--preview=p.html", "A.TXT", "o/OUT.UP" },
		    fatal_line("A.TXT", 0, same) },
		{ "OUT.UP", "p.html", 0, { "--preview=P.HTML", "A.TXT", "OUT.UP" },
		    fatal_line("A.TXT", 0, same) },
	};
	for (auto &c : cases) {
		std::string d = make_tmpdir();
		write_file(d + "/A.TXT", "A\na\n");
		write_file(d + "/S.TXT", read_file(std::string(MOXEL_SRC) + "/examples/SARUMEN.TXT"));
		mkdir((d + "/o").c_str(), 0755);
		if (c.old)
			write_file(d + "/" + c.old, "old\n");
		ASSERT_EQ(symlink(c.to, (d + "/" + c.link).c_str()), 0);
		std::set<std::string> before = entries(d);
		run_result r = run_moxel(c.args, d);
		EXPECT_EQ(r.status, 2) << c.link;
		EXPECT_EQ(r.err, c.err) << c.link;
		EXPECT_EQ(r.out, "") << c.link;
		EXPECT_EQ(entries(d), before) << c.link;
		EXPECT_EQ(entries(d + "/o"), std::set<std::string>{}) << c.link;
		if (c.old) {
			EXPECT_EQ(read_file(d + "/" + c.old), "old\n");
		}
	}
}

/*
 * "-" is standard output: the page goes there, byte for byte the page
 * a file gets, when the article does not; when the article goes there
 * too ("-" or another name of it) the run is refused before anything
 * is written; but for the null device, which takes both.
 */
TEST(preview_page, dash_is_standard_output)
{
	std::string d = make_tmpdir(), e = make_tmpdir();
	for (const std::string &dir : { d, e })
		write_file(dir + "/A.TXT", "A\na\n");
	run_result r = run_moxel({ "--preview=p.html", "A.TXT", "OUT.TXT" }, e);
	EXPECT_EQ(r.status, 0) << r.err;
	std::string page = read_file(e + "/p.html");
	r = run_moxel({ "--preview=-", "A.TXT", "OUT.TXT" }, d);
	EXPECT_EQ(r.status, 0) << r.err;
	EXPECT_EQ(r.out, page);
	EXPECT_EQ(r.err, announce("A.TXT", "OUT.TXT") + summary(1));
	EXPECT_EQ(files_in(d), (files_map{ { "A.TXT", "A\na\n" }, { "OUT.TXT", "A\r\na\r\n..\r\n" } }));
	r = run_moxel({ "--check", "--preview=c.html", "A.TXT" }, e);
	EXPECT_EQ(r.status, 0) << r.err;
	r = run_moxel({ "--check", "--preview=-", "A.TXT" }, d);
	EXPECT_EQ(r.status, 0) << r.err;
	EXPECT_EQ(r.out, read_file(e + "/c.html"));

	for (const std::vector<std::string> &args :
	    { std::vector<std::string>{ "--preview=-", "A.TXT" }, { "--preview=-", "A.TXT", "-" },
		{ "--preview=/dev/stdout", "A.TXT" } }) {
		r = run_moxel(args, d);
		EXPECT_EQ(r.status, 2) << args[0];
		EXPECT_EQ(r.out, "") << args[0];
		EXPECT_EQ(r.err, fatal_line("A.TXT", 0, "記事を標準出力に出すので, プレビューは標準出力に出せません. --preview=PATH にファイル名を指定して下さい."))
		    << args[0];
		EXPECT_EQ(files_in(d).size(), 2u) << args[0];
	}
	/* the null device takes both, as it takes anything */
	for (const std::vector<std::string> &args :
	    { std::vector<std::string>{ "--preview=NUL", "/O1", "A.TXT", "/dev/null" },
		{ "--preview=/dev/null", "/O1", "A.TXT", "NUL" } }) {
		r = run_moxel(args, d);
		EXPECT_EQ(r.status, 0) << args[0];
		EXPECT_EQ(r.out, "") << args[0];
		EXPECT_EQ(r.err, announce("A.TXT", args[3]) + summary(1)) << args[0];
		EXPECT_EQ(files_in(d).size(), 2u) << args[0];
	}
}

/*
 * Nor the place of the other files the run reads: a response file, the
 * signature, or the program itself (its option area is read at every
 * start); each is refused before any output is written.
 */
TEST(preview_page, never_over_a_response_file_signature_or_the_program)
{
	std::string d = make_tmpdir(), exe = d + "/moxel", prog = read_file(MOXEL_BIN);
	write_file(exe, prog);
	chmod(exe.c_str(), 0755);
	files_map before = { { "A.TXT", "A\na\n" }, { "RES", "/B\n" }, { "S.SIG", "sig\nname\n" },
		{ "moxel", prog } };
	for (auto &f : before)
		if (f.first != "moxel")
			write_file(d + "/" + f.first, f.second);
	for (const std::string &path : { std::string("RES"), std::string("S.SIG"), exe }) {
		run_result r = run_moxel({ "--preview=" + path, "@RES", "/S+S.SIG", "A.TXT",
					     "OUT.TXT" },
		    d, {}, "", exe);
		EXPECT_EQ(r.status, 2) << path;
		EXPECT_NE(r.err.find("入力ファイルと出力ファイルが同じです."), std::string::npos)
		    << path << r.err;
		EXPECT_EQ(files_in(d), before) << path;
	}
}

/*
 * What an input's own options give is refused before anything is
 * written, as the same option on the command line is: a MOXELO0
 * signature that is the page, for the second input of a wildcard, a
 * page file of that input's own /DV1 that is the page, and messages on
 * standard output (/E1, on the command line or for a later
 * input only) while the page goes there too.
 */
TEST(preview_page, an_inputs_own_options_are_refused_first)
{
	const std::string same = "入力ファイルと出力ファイルが同じです.",
			  e1 = "エラーを標準出力に出すので(/E1), プレビューは標準出力に出せません. "
			       "--preview=PATH にファイル名を指定して下さい.";
	const std::vector<std::string> late_sig = { "MOXELF0=B.TXT", "MOXELO0=/S+P.HTM" },
				       late_e1 = { "MOXELF0=B.TXT", "MOXELO0=/E1" },
				       late_dv = { "MOXELF0=B.TXT", "MOXELO0=/DV1" };
	struct {
		std::vector<std::string> args, env;
		std::string err;
	} cases[] = {
		{ { "--preview=P.HTM", "?.TXT", "o" }, late_sig, fatal_line("B.TXT", 0, same) },
		{ { "/E1", "--preview=-", "?.TXT", "o" }, {}, fatal_line("A.TXT", 0, e1) },
		{ { "--preview=/dev/stdout", "?.TXT", "o" }, late_e1, fatal_line("B.TXT", 0, e1) },
		{ { "--preview=o/B1", "?.TXT", "o" }, late_dv, fatal_line("B.TXT", 0, same) },
	};
	files_map before = { { "A.TXT", "A\na\n" }, { "B.TXT", "B\nb \001\n" },
		{ "P.HTM", "sig\nold page\n" } };
	for (auto &c : cases) {
		std::string d = make_tmpdir();
		for (auto &f : before)
			write_file(d + "/" + f.first, f.second);
		mkdir((d + "/o").c_str(), 0755);
		run_result r = run_moxel(c.args, d, c.env);
		EXPECT_EQ(r.status, 2) << c.args[0];
		EXPECT_EQ(r.err, c.err) << c.args[0];
		EXPECT_EQ(r.out, "") << c.args[0];
		EXPECT_EQ(files_in(d), before) << c.args[0];
	}
}

/*
 * The rows the page cuts are the host's: under normal joining every
 * display line the joiner pads begins a row of its own, on the examples
 * and on real prose.  Risky joining (/L2) may put a display line of 80
 * columns after one of the other kind, and the change's two columns
 * push its last character onto a row of its own: the page shows that
 * row as the screen does, its number marked.
 */
TEST(preview_page, display_lines_begin_rows)
{
	std::string d = make_tmpdir(), ex = std::string(MOXEL_SRC) + "/examples/";
	std::vector<std::string> texts;
	for (const char *f : { "ARTICLE.TXT", "BBSMSG.TXT", "DIGEST.TXT", "MAIL.TXT", "SARUMEN.TXT" }) {
		write_file(d + "/" + f, read_file(ex + f));
		texts.push_back(f);
	}
	std::string real = MOXEL_REALDATA, risky = "2262_txt_sarumen_kanjya_kyu.txt";
	if (!real.empty())
		for (const std::string &f : { risky, std::string("785_ruby_mon.txt"),
			 std::string("258_ruby_goodbye.txt") }) {
			write_file(d + "/" + f, read_file(real + "/" + f));
			texts.push_back(f);
		}
	for (const char *opt : { "/L1", "/L1/LT1", "/L2" })
		for (const std::string &t : texts) {
			run_result r = run_moxel({ "--check", "--fold", opt, "--preview=p.html",
						     t },
			    d);
			EXPECT_LE(r.status, 1) << t;
			std::string page = read_file(d + "/p.html");
			EXPECT_GT(count(page, "<div class=\"row"), 5u) << t;
			if (std::string(opt) == "/L2" && t == risky) {
				EXPECT_EQ(count(page, " cont\""), 3u);
				EXPECT_NE(page.find("3 rows continue a display line"), std::string::npos);
			} else if (std::string(opt) != "/L2") {
				EXPECT_EQ(count(page, " cont\""), 0u) << opt << " " << t;
			}
		}
}
