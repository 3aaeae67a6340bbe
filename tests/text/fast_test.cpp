/*
 * fast_test.cpp - the fast paths of the line pipeline change no byte:
 * generated clean and dirty articles, and a file of many articles, run
 * through the whole program once with the fast paths and once with every
 * line taking every step, give the same output files, console texts and
 * exit status under each of a set of options.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "bench/gen/textgen.h"
#include "console/console.h"
#include "driver/driver.h"
#include "settings/settings.h"
#include "tests/dirlist.h"
#include "tests/testutil.h"
#include "text/text.h"

namespace {

struct outcome {
	int status;
	std::string files, out, err; /* every file of the directory, stdout, stderr */
};

/*
 * The program run in a child of this process in dir, with the fast paths
 * on or off and the clock fixed; what it left behind.
 */
outcome run_in(const std::string &dir, int fast, std::vector<std::string> args)
{
	pid_t pid = fork();
	if (pid == 0) {
		if (chdir(dir.c_str()) != 0)
			_exit(126);
		int o = open("stdout", O_WRONLY | O_CREAT | O_TRUNC, 0644);
		int e = open("stderr", O_WRONLY | O_CREAT | O_TRUNC, 0644);
		dup2(o, 1);
		dup2(e, 2);
		unsetenv("MOXEL");
		static const htime t = { 1994, 3, 7, 1, 9, 5, 3 };
		hset_clock(&t);
		fast_paths = fast;
		args.insert(args.begin(), MOXEL_BIN);
		std::vector<char *> av;
		for (auto &a : args)
			av.push_back((char *)a.c_str());
		av.push_back(0);
		exit(moxel_main((int)args.size(), av.data()));
	}
	int st = 0;
	waitpid(pid, &st, 0);
	outcome r;
	r.status = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
	r.out = read_file(dir + "/stdout");
	r.err = read_file(dir + "/stderr");
	for (const std::string &n : entries(dir))
		if (n != "stdout" && n != "stderr")
			r.files += n + ":\n" + read_file(dir + "/" + n) + "\n";
	return r;
}

/*
 * Lines made of the bytes the fast paths decide on: blanks, both bytes of
 * the full-width space, lead bytes that are also trail bytes, a control
 * byte, a letter and "!"; up to 47 bytes, so that the searches by
 * sixteen bytes end in a short rest after one, two or no full look.
 */
std::string odd_line(unsigned &seed)
{
	static const char bytes[] = { ' ', ' ', '\x81', '\x40', '\t', 'a', '\x88',
		'\x9F', '\xE0', '\x1B', '!', '\xB1' };
	std::string s;
	seed = seed * 1103515245 + 12345;
	int n = (seed >> 16) % 48;
	for (int i = 0; i < n; i++) {
		seed = seed * 1103515245 + 12345;
		s += bytes[(seed >> 16) % sizeof bytes];
	}
	return s;
}

/* One routine on a copy of line with the fast paths on or off. */
template <class F>
std::string with(int fast, const std::string &line, F f)
{
	char buf[LINESZ] = {};
	memcpy(buf, line.data(), line.size());
	fast_paths = fast;
	std::string r = f(buf);
	fast_paths = 1;
	return r + "|" + buf;
}

/* The tabs of the line at b expanded to multiples of 8, then of 3. */
std::string tabs_8_3(char *b)
{
	unsigned ts = option_set.tab_size;
	option_set.tab_size = 8;
	expand_tabs(b);
	option_set.tab_size = 3;
	expand_tabs(b);
	option_set.tab_size = ts;
	return std::string();
}

TEST(fast_paths, line_routines_agree_on_odd_lines)
{
	unsigned seed = 7;
	for (int k = 0; k < 20000; k++) {
		std::string line = odd_line(seed);
		auto trim = [](char *b) { trim_right(b); return std::string(); };
		auto kind = [](char *b) { return std::to_string(line_kind(b)); };
		auto check = [](char *b) {
			/* room in front of the cursor for a "!" pushed back */
			memset(inbuf, 'x', 64);
			inbuf[64] = 0;
			ib_cursor = 64;
			u16 f = check_line(b);
			return std::to_string(f) + "|" + std::string(inbuf + ib_cursor);
		};
		auto width = [](char *b) {
			return std::to_string(disp_width(b)) + " " + std::to_string(last_char_kind(b));
		};
		auto wide = [](char *b) { wide_to_spaces(b); return std::string(); };
		auto lead = [](char *b) { lead_spaces_to_wide(b); return std::string(); };
		auto pairs = [](char *b) { spaces_to_wide(b); return std::string(); };
		std::string l = testing::PrintToString(line);
		EXPECT_EQ(with(1, line, trim), with(0, line, trim)) << l;
		EXPECT_EQ(with(1, line, kind), with(0, line, kind)) << l;
		EXPECT_EQ(with(1, line, width), with(0, line, width)) << l;
		EXPECT_EQ(with(1, line, tabs_8_3), with(0, line, tabs_8_3)) << l;
		EXPECT_EQ(with(1, line, wide), with(0, line, wide)) << l;
		EXPECT_EQ(with(1, line, lead), with(0, line, lead)) << l;
		EXPECT_EQ(with(1, line, pairs), with(0, line, pairs)) << l;
		EXPECT_EQ(with(1, line, check), with(0, line, check)) << l;
		for (int n : { 1, 2, 3, 4, 7, 12, 80 }) {
			/* the line in the buffer, cut to n columns, and what is left */
			auto cut = [n](char *b) {
				snprintf(inbuf, LINESZ, "%s\nrest\n", b);
				ib_cursor = 0;
				int r = ibgets(hin, b, n);
				return std::to_string(r) + "|" + std::string(inbuf + ib_cursor);
			};
			EXPECT_EQ(with(1, line, cut), with(0, line, cut)) << l << " in " << n;
		}
	}
	ib_reset();
}

/*
 * Tabs among NEC half-width codes (one column for two bytes), the bytes
 * of those codes that are none (a second byte out of their range, a
 * lead byte's second byte) and other double-byte characters: the tabs
 * come out at the same columns both ways, with /SW32 and without.
 */
TEST(fast_paths, tabs_agree_around_half_width_codes)
{
	static const char bytes[] = { '\t', '\t', '\x85', '\x86', '\x40', '\x9E', '\x9F', '\x3F',
		'\x88', '\x82', 'a', ' ' };
	unsigned seed = 9;
	u8 sw = option_set.sw_bits;
	for (int k = 0; k < 20000; k++) {
		std::string line;
		seed = seed * 1103515245 + 12345;
		int n = (seed >> 16) % 40;
		for (int i = 0; i < n; i++) {
			seed = seed * 1103515245 + 12345;
			line += bytes[(seed >> 16) % sizeof bytes];
		}
		option_set.sw_bits = (u8)(k & 1 ? sw | SW_HALF2 : sw & ~SW_HALF2);
		EXPECT_EQ(with(1, line, tabs_8_3), with(0, line, tabs_8_3)) << testing::PrintToString(line);
	}
	option_set.sw_bits = sw;
}

/*
 * A file of odd lines, some of them starting like a host command, so
 * that a line of lone lead bytes, blanks and full-width spaces meets
 * every step of a whole run, the harmful check's ">" among them.
 */
std::string odd_text(unsigned seed)
{
	static const char *const starts[] = { "", "", "", "#1", "★内容", "VANPCNEC02 " };
	/* line ends as DOS and others write them, and a NUL that ends a line's text */
	static const char *const ends[] = { "\r\n", "\r\n", "\r\n", "\n", "\r\r\n", "\rx\r\n" };
	std::string t;
	for (int k = 0; k < 3000; k++) {
		seed = seed * 1103515245 + 12345;
		std::string line = starts[(seed >> 16) % 6] + odd_line(seed);
		if (k % 97 == 5)
			line.insert(line.size() / 2, 1, '\0');
		t += line + ends[(seed >> 8) % 6];
	}
	return t + "tail\x1a after the end\r\n";
}

const char SIG[] = "[$tl$]\r\n-- \r\n$tl$ lines, $tp$ pages\r\n";

/*
 * Generated text whose lines are joined into paragraphs of 1 to 60 of
 * them, some with blanks or tabs between, some with a run of blanks
 * longer than a line buffer: lines that --fold must fold, many far
 * longer than a line buffer.
 */
std::string paragraphs(size_t size, int dirty, unsigned seed)
{
	std::string t = gen_text(size, dirty, seed), out;
	size_t at = 0, k = 0;
	unsigned r = seed;
	while (at < t.size()) {
		size_t nl = t.find("\r\n", at);
		if (nl == std::string::npos)
			nl = t.size();
		out += t.substr(at, nl - at);
		at = nl + 2;
		r = r * 1103515245 + 12345;
		unsigned v = (r >> 16) % 64;
		if (v < 4 || ++k > 60) {
			out += "\r\n";
			k = 0;
		} else if (v < 8)
			out += " ";
		else if (v == 8)
			out += "\t";
		else if (v == 9)
			out += std::string(1500 + (r >> 8) % 900, ' ') + ((r >> 20) & 1 ? "" : "\x81\x40");
	}
	return out + "\r\n";
}

/*
 * The text run with the fast paths and without: the same files, texts and
 * status; with whole set, the run must also have written most of the text.
 */
void same_both_ways(const char *name, const std::string &text, const std::vector<std::string> &args,
    int whole = 1)
{
	std::string d[2];
	outcome r[2];
	for (int fast = 0; fast < 2; fast++) {
		d[fast] = make_tmpdir();
		write_file(d[fast] + "/IN.TXT", text);
		write_file(d[fast] + "/SIG.TXT", SIG);
		r[fast] = run_in(d[fast], fast, args);
	}
	std::string what = name;
	for (const auto &a : args)
		what += " " + a;
	EXPECT_EQ(r[1].status, r[0].status) << what;
	EXPECT_EQ(r[1].files, r[0].files) << what;
	EXPECT_EQ(r[1].out, r[0].out) << what;
	EXPECT_EQ(r[1].err, r[0].err) << what;
	/* the run got as far as writing its output */
	if (whole) {
		EXPECT_GT(r[0].files.size() + r[0].out.size(), text.size() / 2) << what;
	}
}

TEST(fast_paths, same_bytes_with_and_without)
{
	const struct {
		const char *what;
		std::string text;
	} inputs[] = {
		{ "clean", gen_text(96 << 10, 0, 11) },
		{ "dirty", gen_text(96 << 10, 1, 12) },
		{ "articles", "..\r\n" + gen_text(6 << 10, 0, 13) + "..\r\n" +
				  gen_text(6 << 10, 1, 14) + "..\r\n" + gen_text(6 << 10, 0, 15) },
		/* a body line that the counts change: every counting pass reads it */
		{ "macros", gen_text(24 << 10, 0, 16) + "$tl$ lines, $tp$ pages\r\n" +
				gen_text(24 << 10, 1, 17) },
		{ "odd lines", odd_text(18) },
	};
	const std::vector<std::vector<std::string>> option_sets = {
		{ "IN.TXT", "OUT.TXT" },
		{ "/M", "IN.TXT" },
		{ "/B", "/L2", "IN.TXT", "OUT.TXT" },
		{ "/L2", "/SW128", "/LT1", "IN.TXT", "OUT.TXT" },
		{ "/RP3", "/S+SIG.TXT", "/M", "IN.TXT", "OUT.TXT" },
		{ "/RP1", "/S+SIG.TXT", "/DV1", "IN.TXT", "OUT.TXT" },
		{ "/CK3", "/CJ3", "/CH1", "/CA1", "/K1", "IN.TXT", "OUT.TXT" },
		{ "/CK2", "/T4", "/SW32", "/SW2", "IN.TXT", "OUT.TXT" },
		{ "/T0", "/L0", "/E1", "/SW16", "IN.TXT", "OUT.TXT" },
		{ "--fold", "/RP3", "/S+SIG.TXT", "IN.TXT", "OUT.TXT" },
		/* three lines joined from the shortest, written straight or converted */
		{ "/L2", "/R1", "IN.TXT", "OUT.TXT" },
		{ "/L1", "/R1", "/SW128", "--output-utf8", "IN.TXT", "OUT.TXT" },
	};
	for (const auto &in : inputs)
		for (const auto &args : option_sets)
			same_both_ways(in.what, in.text, args);
}

/* The same for --fold on lines that it folds, most of them longer than a line buffer. */
TEST(fast_paths, same_folds_with_and_without)
{
	const std::vector<std::vector<std::string>> option_sets = {
		{ "--fold", "IN.TXT", "OUT.TXT" },
		{ "--fold", "/B", "/L0", "/T4", "/DV1", "IN.TXT", "OUT.TXT" },
		{ "--fold", "/RP3", "/S+SIG.TXT", "/DV1", "IN.TXT", "OUT.TXT" },
	};
	std::string clean = paragraphs(96 << 10, 0, 21), dirty = paragraphs(96 << 10, 1, 22);
	/* tabs that fill a line buffer exactly up to a NUL byte, where the line ends */
	std::string nul = "title\r\n" + std::string(10, '\t') + std::string(943, 'x') +
			  std::string(1, '\0') + "tail\r\n" + paragraphs(4 << 10, 0, 23);
	/* wide lines that end in a lone lead byte, whose newline the refill takes as two */
	std::string lone = "title\r\n" + std::string(81, '\xf7') + "\r\nnext\r\n" +
			   std::string(99, '\x82') + "\r\n" + paragraphs(4 << 10, 1, 24);
	for (const auto &args : option_sets) {
		same_both_ways("clean paragraphs", clean, args);
		same_both_ways("dirty paragraphs", dirty, args);
		same_both_ways("tabs up to a NUL", nul, args);
		same_both_ways("a lone lead byte before the newline", lone, args);
		same_both_ways("a lone lead byte at the end", lone + std::string(13, '\t') + "\xeb", args);
	}
}

/*
 * Ordinary lines with tail at the byte offsets 4 Ki, 16 Ki and 64 Ki plus
 * off: the reader's blocks end just before, in or just after the tail.
 */
std::string at_block_ends(int off, const std::string &tail)
{
	std::string s = "title\r\n";
	for (size_t at : { 4096, 16384, 65536 }) {
		while (s.size() + 62 < at + off)
			s += std::string(60, 'a') + "\r\n";
		s += std::string(at + off - s.size(), 'p') + tail + "\r\nafter\r\n";
	}
	return s;
}

/*
 * A file of articles whose last ".." line starts at the byte offset
 * 64 Ki plus off, each with counted macros: every pass of an article goes
 * back to its start, in the reader's block before or after that end.
 */
std::string articles_at(int off)
{
	size_t end = 65536 + off;
	std::string s = "..\r\n";
	for (int k = 1; s.size() + 400 < end; k++) {
		s += "article " + std::to_string(k) + " $tl$/$tp$\r\n";
		for (int i = 0; i < 5; i++)
			s += "body line with $l$ lines of the page\r\n";
		s += "..\r\n";
	}
	while (s.size() + 64 < end)
		s += std::string(60, 'z') + "\r\n";
	s += std::string(end - s.size() - 2, 'w') + "\r\n";
	return s + "..\r\nlast $tl$\r\nbody $p$\r\n..\r\n";
}

/* A line of n host columns: single-byte, double-byte or both with the two changes of kind. */
std::string cols(int n, char kind)
{
	if (kind == 'a')
		return std::string(n, 'a');
	std::string wide;
	for (int i = 0; i < n / 2; i++)
		wide += "\x82\xa0";
	if (kind == 'k')
		return wide;
	int a = (n - 4) / 3;
	return std::string(a, 'x') + wide.substr(0, (n - 4 - 2 * a) / 2 * 2) +
	       std::string(n - 4 - a - (n - 4 - 2 * a) / 2 * 2, 'y');
}

/*
 * Texts made to sit on the decisions of the fast paths: a line's end at a
 * block's end, lone lead bytes, CR, NUL and 1Ah at and near it, lines of
 * 79 to 83 columns with "!" or a blank behind them, line starts that the
 * check looks at, blanks and full-width spaces in runs, control bytes;
 * articles that end where a block does.
 */
TEST(fast_paths, same_on_edge_cases)
{
	std::vector<std::pair<std::string, std::string>> texts;
	const std::string tails[] = { "\x88", "\x8a\xbf\x8e\x9a\x8a", "\r", std::string("\0x", 2),
		"\x81\x40\x81\x40  ", "\x8a\xbf!", "\x1a" };
	for (int off : { -2, -1, 0, 1 })
		for (const std::string &t : tails)
			texts.push_back({ "block ends at " + std::to_string(off), at_block_ends(off, t) });
	for (int off : { -2, -1, 0, 1 })
		texts.push_back({ "articles to " + std::to_string(off), articles_at(off) });
	std::string lines = "title\r\n";
	for (int n = 79; n <= 83; n++)
		for (char k : { 'a', 'k', 'm' })
			lines += cols(n, k) + "\r\n" + cols(n, k) + "!\r\n" + cols(n, k) + " \r\nshort\r\n";
	texts.push_back({ "lines of 79 to 83 columns", lines });
	std::string ctrl = "title\r\n";
	for (int c = 1; c < 32; c++)
		if (c != '\n' && c != '\r' && c != 0x1a)
			ctrl += "a" + std::string(1, (char)c) + "b\r\n";
	texts.push_back({ "control bytes", ctrl + "a\x7f"
						  "b\r\nabc\rdef\r\n\r\r\nx\ry\r\n" });
	texts.push_back({ "line starts",
	    "title\r\nV\r\nVX\r\n\\\r\n\\abc\r\n\x81\x9a\r\n\x81\x9a star\r\n\x94\xd4\x8d\x86\r\n"
	    "\x94\xd4\r\n#\r\n# x\r\n  V\r\n..\r\n.. \r\n...\r\n" });
	texts.push_back({ "blanks and full-width spaces",
	    "title\r\n\x81\x40\x81\x40lead\r\ntrail\x81\x40\x81\x40\r\nin\x81\x40 \x81\x40 \x81\x40"
	    "between\r\n\x81\x40\r\n\x81\x40 \x81\x40\r\na\x81\x40"
	    "b  \x81\x40  c\r\n" +
		std::string(40, ' ') + "\x81\x40x\r\n" + "a" + std::string(70, ' ') + "b\r\n" +
		std::string(200, ' ') + "\r\n\x8a\xbf" + std::string(50, ' ') + "\x8e\x9a\r\n \t \r\n" });
	texts.push_back({ "tabs and half-width codes",
	    "title\r\na\tb\t\tc\r\n\x8a\xbf\x8e\x9a\t\x82\xa9\t\tx\r\n" + std::string(75, 'x') +
		"\t\tafter\r\n" + std::string(12, '\t') + "far\r\n\x85\x40\x85\x41\t\x86\x9e\tx\r\n"
							  "\x86\xa2\x86\xa3!\r\n\xb1\xb2\t\xb3\r\n" });
	texts.push_back({ "marks at line ends",
	    "title\r\n\x8a\xbf\x8e\x9a"
	    "abc!\r\nabc\x8a\xbf!\r\n!\r\n\x8a\xbf!!\r\n\x8a\xbf! \r\nabc\x88\r\n\x88\r\n"
	    "\xf0\x40\x87\x40\xed\x40!\r\n" +
		std::string("ab\0cd\r\n", 7) + "end without a newline\x88" });
	/*
	 * lines about as wide as a display line, whose blanks the respacing
	 * makes narrower or wider: what a counting pass leaves as they stand
	 */
	std::string wide = "title\r\n";
	for (const char *lead : { " ", "  ", "   ", "a\x81\x40"
						    "b",
		 "\x81\x40 ", " \x81\x40", "\x8a\xbf  a", "\x8a\xbf   \x8a\xbf", "a  \x8a\xbf" })
		for (int k = 8; k <= 30; k += 2)
			for (int a = 0; a <= 24; a += 3) {
				std::string l = lead;
				for (int i = 0; i < k; i++)
					l += i % 4 != 3 ? "\x8a\xbf" : " a";
				wide += l + std::string((size_t)a, 'x') + "\r\n";
			}
	/* and a "!" that the check moves once what follows it is trimmed */
	for (const char *tail : { "!", "! ", "!\x81\x40", "!\x01", "!\t", "!\x88", "!x", "!\x81" })
		for (int k = 2; k <= 40; k += 19) {
			std::string l = "a";
			for (int i = 0; i < k; i++)
				l += "\x8a\xbf";
			wide += l + tail + "\r\n";
		}
	texts.push_back({ "lines about the width", wide + "$tl$ lines\r\n" });
	/* the lead bytes of user-defined codes at a character's start, after one, and as second bytes */
	texts.push_back({ "gaiji and what only looks like one",
	    "title\r\n\xeb\x9f\r\nab\xeb\x9e\xec\r\n\x8a\xec\x40\r\n\x8a\xeb\xa0x\r\n\xec\x40\xed\x3f\r\n"
	    "\xed\x40\xed\x3f\r\n\xeb\xfd\xeb\xfc\r\n\x81\xec\xec\xfc!\r\n\xec\r\nx\xec\x7f\xec\x80\r\n"
	    "\x87\x40\xeb\x9f\r\n\xec\x20\xec\x40\r\n" });
	const std::vector<std::vector<std::string>> option_sets = {
		{ "IN.TXT", "OUT.TXT" },
		{ "/M", "/K1", "IN.TXT" },
		{ "/B", "/RP3", "/S+SIG.TXT", "/DV1", "IN.TXT", "OUT.TXT" },
		{ "/L2", "/SW128", "/SW16", "/R1", "IN.TXT", "OUT.TXT" },
		{ "/CH1", "/CA1", "/T4", "/SW32", "/SW2", "IN.TXT", "OUT.TXT" },
		{ "--fold", "/LT1", "IN.TXT", "OUT.TXT" },
		{ "/RP3", "/M", "IN.TXT", "OUT.TXT" },
		{ "/RP3", "/SW16", "/S+SIG.TXT", "IN.TXT", "OUT.TXT" },
	};
	for (const auto &t : texts)
		for (const auto &args : option_sets)
			same_both_ways(t.first.c_str(), t.second, args, 0);
}

/*
 * Lines too wide for a display line, cut where each of the bytes and
 * characters that the cut must weigh stands at every column of it: a
 * double-byte character, a lead byte alone, a tab, NEC ruled-line and
 * half-width codes, control bytes, blanks, a gaiji, a "!"; before
 * single-byte, double-byte and mixed text, and more than one cut a line.
 */
TEST(fast_paths, same_cuts_of_over_wide_lines)
{
	static const char *const at_cut[] = { "\x8a\xbf", "\x88", "\t", "\x84\xa0", "\x85\x40",
		"\x86\xa2", "\x01", "\x1b", "  ", "\x81\x40", "\xb1", "\xeb\x9f", "!", "\x87\x40" };
	std::string text = "title\r\n", more;
	for (int i = 0; i < 40; i++)
		more += i % 5 == 4 ? "\tx" : i % 3 ? "\x8e\x9a"
						   : "ab";
	for (const char *thing : at_cut)
		for (int k = 60; k <= 84; k++)
			for (char kind : { 'a', 'k', 'm' })
				text += cols(k, kind) + thing + (kind == 'k' ? "z" : "\x8a\xbf") + more +
					thing + "\r\n";
	const std::vector<std::vector<std::string>> option_sets = {
		{ "IN.TXT", "OUT.TXT" },
		{ "/M", "IN.TXT" },
		{ "/CK3", "/CH1", "/T4", "IN.TXT", "OUT.TXT" },
		{ "/RP3", "/S+SIG.TXT", "IN.TXT", "OUT.TXT" },
	};
	for (const auto &args : option_sets)
		same_both_ways("over-wide lines", text, args);
}
}

/*
 * UTF-8 texts, converted with the fast paths and without: the generated
 * text, every kind of character the conversion takes apart (a kana and
 * a sound mark, also cut by the end of a read block, private use,
 * beyond the BMP, the leads with tighter bounds, two-byte forms), and
 * bytes that are not UTF-8, under --utf8 and found alone.
 */
TEST(fast_paths, same_utf8_with_and_without)
{
	const std::string odd = "\xe3\x81\x8b\xe3\x82\x99\xe3\x81\xaf\xe3\x82\x9a\xe3\x81\x8b\xe3\x81\x8b"
				"\xe3\x82\xa6\xe3\x82\x99 \xee\x80\x80\xf0\x9f\x98\x80\xe0\xb8\x81\xed\x95\x9c"
				"\xc2\xa2\xce\xb1\xc2\xa0\xef\xbd\xb1\xef\xbd\x9e\xe3\x80\x9c\xe2\x80\x94\r\n"
				/* the same by twos of three bytes: a mark after either, the leads 0xE0 and 0xED */
				"\xe6\xbc\xa2\xe3\x81\x8b\xe3\x82\x99\xe6\xbc\xa2\xe6\xbc\xa2\xe3\x81\xaf\xe3\x82\x9a"
				"\xe6\xbc\xa2\xe0\xb8\x81\xe6\xbc\xa2\xed\x95\x9c\xe0\xb8\x81\xe6\xbc\xa2\xef\xbd\xb1"
				"\xe6\xbc\xa2\xee\x80\x80\xe6\xbc\xa2\xe6\xbc\xa2\xe6\xbc\xa2\xe3\x82\x9a\r\n";
	std::vector<std::pair<std::string, std::string>> texts = {
		{ "clean", to_utf8(gen_text(96 << 10, 0, 31)) },
		{ "odd characters", "title\r\n" + odd + to_utf8(gen_text(8 << 10, 0, 32)) + odd },
		{ "not UTF-8", "title\r\n" + odd + "\xe3\x81\r\n" + odd },
		{ "overlong after two", "title\r\n" + odd + "\xe6\xbc\xa2\xe6\xbc\xa2\xe0\x82\xa2\xe6\xbc\xa2\r\n" + odd },
		{ "overlong alone", "title\r\n" + odd + "\xe6\xbc\xa2\xe6\xbc\xa2\xe0\x82\xa2"
							"abc\r\n" +
					odd },
		{ "surrogate after two", "title\r\n" + odd + "\xe6\xbc\xa2\xe6\xbc\xa2\xed\xa0\x80\xe6\xbc\xa2\r\n" + odd },
		{ "second byte out of range", "title\r\n" + odd + "\xe6\xbc\xa2\xe6\xbc\xc2\xe6\xbc\xa2\r\n" + odd },
		{ "cut at the end", "title\r\n" + odd + "\xe3\x81\x8b\xe3\x82" },
	};
	for (int off = -7; off <= 1; off++) {
		std::string s = "title\r\n";
		size_t end = (size_t)(65536 + off);
		while (s.size() + 62 < end)
			s += std::string(60, 'a') + "\r\n";
		s += std::string(end - s.size(), 'p') + odd + to_utf8(gen_text(2 << 10, 0, 33));
		texts.push_back({ "block end at " + std::to_string(off), s });
	}
	const std::vector<std::vector<std::string>> option_sets = {
		{ "--utf8", "IN.TXT", "OUT.TXT" },
		{ "IN.TXT", "OUT.TXT" },
		{ "/RP3", "/S+SIG.TXT", "--utf8", "IN.TXT", "OUT.TXT" },
	};
	for (const auto &t : texts)
		for (const auto &args : option_sets)
			same_both_ways(t.first.c_str(), t.second, args, 0);
}
