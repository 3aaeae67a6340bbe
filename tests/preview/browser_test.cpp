/*
 * browser_test.cpp - the preview page in a real browser: headless
 * Chromium loads the page of the examples, and a script added to a copy
 * of it reads the rendered layout back: every row's grid is 80 cells
 * wide in pixels, every character in its own cells inside it, each
 * warning's mark on the row its list entry links to, no element or
 * handler made of markup in the input or its names, and not one cell
 * moved when the page is drawn in another font at another size.
 * Skipped when no chromium is found on PATH.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <string>
#include <vector>

#include "tests/testutil.h"

/* chromium on PATH, or "" */
static std::string find_chromium(void)
{
	const char *path = getenv("PATH");
	std::string p = path ? path : "";
	for (const char *name : { "chromium", "chromium-browser" })
		for (size_t b = 0; b <= p.size();) {
			size_t e = p.find(':', b);
			if (e == std::string::npos)
				e = p.size();
			std::string f = p.substr(b, e - b) + "/" + name;
			if (e > b && access(f.c_str(), X_OK) == 0)
				return f;
			b = e + 1;
		}
	return "";
}

/*
 * The measuring script: its findings in <pre id="measured">, a line
 * "bad ..." for every fault, "marks" with the row number of each
 * warning's mark, and "cells" with the place of every cell in its grid.
 */
static const char measure[] = R"(<script>
(function () {
	var bad = [], cells = [], marks = [], last = null;
	document.querySelectorAll('.row').forEach(function (r) {
		var g = r.querySelector('.g').getBoundingClientRect();
		var rb = r.getBoundingClientRect();
		if (Math.abs(g.width - 800) > 0.01 || Math.abs(g.height - 22) > 0.01)
			bad.push('grid ' + r.id + ' ' + g.width + 'x' + g.height);
		if (last && last.parentNode === r.parentNode &&
		    Math.abs(rb.top - last.getBoundingClientRect().bottom) > 0.01)
			bad.push('rows ' + r.id);
		last = r;
		r.querySelectorAll('.c').forEach(function (c) {
			var b = c.getBoundingClientRect();
			var w = c.classList.contains('w') ? 20 : 10;
			if (Math.abs(b.width - w) > 0.01 || Math.abs(b.height - 22) > 0.01)
				bad.push('cell ' + r.id + ' ' + b.width + 'x' + b.height);
			if (b.left < g.left - 0.01 || b.right > g.right + 0.01 ||
			    b.top < g.top - 0.01 || b.bottom > g.bottom + 0.01)
				bad.push('outside ' + r.id);
			cells.push(r.id + '@' + (b.left - g.left) + ',' + (b.top - rb.top) +
			    ',' + b.width);
		});
	});
	document.querySelectorAll('.warns a').forEach(function (a) {
		var row = document.getElementById(a.getAttribute('href').slice(1));
		var mk = row && row.querySelector('.mk');
		if (!mk) {
			bad.push('no mark ' + a.getAttribute('href'));
			return;
		}
		var m = mk.getBoundingClientRect(), rb = row.getBoundingClientRect();
		if (m.top < rb.top - 0.01 || m.bottom > rb.bottom + 0.01)
			bad.push('mark off its row ' + row.id);
		marks.push(row.id);
	});
	/* nothing of the input became an element or a handler: the one script is this */
	if (document.scripts.length != 1)
		bad.push('scripts ' + document.scripts.length);
	document.querySelectorAll('*').forEach(function (e) {
		for (var i = 0; i < e.attributes.length; i++)
			if (/^on/i.test(e.attributes[i].name))
				bad.push('handler ' + e.tagName);
		if (!/^(HTML|HEAD|META|TITLE|STYLE|SCRIPT|BODY|H1|H2|P|DIV|SPAN|A|OL|LI)$/.test(e.tagName))
			bad.push('element ' + e.tagName);
	});
	var p = document.createElement('pre');
	p.id = 'measured';
	p.textContent = 'bad ' + bad.join(';') + '\nmarks ' + marks.join(',') +
	    '\ncells ' + cells.join(' ') + '\n';
	document.body.appendChild(p);
})();
</script>
)";

/* What the script found in the page at path, drawn with the extra style. */
static std::string rendered(const std::string &chromium, const std::string &dir,
    const std::string &page, const std::string &style)
{
	std::string copy = dir + "/measure.html", html = read_file(page);
	size_t body = html.rfind("</body>");
	EXPECT_NE(body, std::string::npos);
	html.insert(body, "<style>" + style + "</style>\n" + measure);
	write_file(copy, html);
	std::vector<std::string> args = { "60", chromium, "--headless", "--disable-gpu",
		"--no-first-run", "--disable-background-networking",
		"--disable-component-update", "--disable-sync",
		"--user-data-dir=" + make_tmpdir() };
	if (geteuid() == 0)
		args.push_back("--no-sandbox");
	args.push_back("--dump-dom");
	args.push_back("file://" + copy);
	run_result r = run_moxel(args, dir, {}, "", "/usr/bin/timeout");
	EXPECT_EQ(r.status, 0) << r.err;
	size_t b = r.out.find("<pre id=\"measured\">"), e = r.out.find("</pre>", b);
	if (b == std::string::npos || e == std::string::npos) {
		ADD_FAILURE() << "no measurement: " << r.err;
		return "";
	}
	b += 19;
	return r.out.substr(b, e - b);
}

/* The text of the line that begins with key. */
static std::string field(const std::string &m, const std::string &key)
{
	size_t b = m.find(key + " ");
	if (b == std::string::npos)
		return "?";
	b += key.size() + 1;
	return m.substr(b, m.find('\n', b) - b);
}

TEST(preview_browser, layout_marks_and_fonts)
{
	std::string chromium = find_chromium();
	if (chromium.empty())
		GTEST_SKIP() << "no chromium on PATH";
	std::string d = make_tmpdir(), ex = std::string(MOXEL_SRC) + "/examples/";
	for (const char *f : { "BBSMSG.TXT", "SIGN.SIG", "SARUMEN.TXT" })
		write_file(d + "/" + f, read_file(ex + f));
	/* markup in the text and the names, a warning's text on its row among it */
	write_file(d + "/MARKUP.TXT", "<script>alert(1)</script>\n<b onclick=\"x()\">&amp;'\n"
				      "\xEB\x9F</script><script>alert(2)</script>\n");
	/* warnings of three kinds, one of them on a joined line's second row */
	write_file(d + "/WARN.TXT", "Title\n" + std::string(44, 'a') + "\n"
								       "\xEB\x9F gaiji\n\x87\x40 machdep\n" +
					std::string(100, 'x') + "!\n");
	struct {
		std::vector<std::string> args;
		std::string marks;
	} runs[] = {
		{ { "/B", "/S+SIGN.SIG", "BBSMSG.TXT", "OUT.UP" }, "" },
		{ { "/RP3", "/DV1", "SARUMEN.TXT", "P.*" }, "" },
		{ { "/K1", "/L0", "WARN.TXT", "W.UP" }, "f1r3,f1r4,f1r5" },
		{ { "MARKUP.TXT", "<img src=x onerror=alert(1)>.UP" }, "f1r3" },
	};
	for (const auto &run : runs) {
		std::vector<std::string> args = run.args;
		args.insert(args.begin(), "--preview=" + d + "/page.html");
		run_result r = run_moxel(args, d);
		ASSERT_LE(r.status, 1) << r.err;
		std::string a = rendered(chromium, d, d + "/page.html",
		    ".c,.rn,.ln,.ms{font-family:serif !important;font-size:19px !important}");
		std::string b = rendered(chromium, d, d + "/page.html",
		    ".c,.rn,.ln,.ms{font-family:monospace !important;font-size:12px !important}");
		std::string what = run.args.back();
		EXPECT_EQ(field(a, "bad"), "") << what;
		EXPECT_EQ(field(b, "bad"), "") << what;
		EXPECT_EQ(field(a, "marks"), run.marks) << what;
		EXPECT_EQ(field(b, "marks"), run.marks) << what;
		EXPECT_GT(field(a, "cells").size(), 1000u) << what;
		EXPECT_EQ(field(a, "cells"), field(b, "cells")) << what;
	}
}
