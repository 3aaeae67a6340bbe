/*
 * scan_test.cpp - the reader's walk that finds a line's end and notes
 * what the line holds: on a file of random lines of the bytes every
 * class test decides on, the record of each line it reads is the one
 * line_scan_n makes of the same bytes, and the walk by thirty-two bytes
 * gives every line, record and fallback that the walk by sixteen gives.
 * A line whose record says it holds no gaiji gets no gaiji report.
 */
#include <gtest/gtest.h>

#include <string.h>

#include <string>
#include <vector>

#include "console/console.h"
#include "settings/settings.h"
#include "tests/testutil.h"
#include "text/text.h"

namespace {

/*
 * Lines of up to 150 bytes of the bytes the class tests look at, most
 * ending in CR LF, some in a bare LF or holding a lone CR; more than one
 * read block in all, and a 0x1A at the very end.
 */
std::string random_lines(unsigned seed)
{
	static const char bytes[] = { ' ', ' ', '\x81', '\x40', '\t', 'a', 'A', '\x88', '\x9F',
		'\xE0', '\x1B', '\x19', '\x01', '\0', '$', '\x83', '\x84', '\x85', '\x86', '\x87',
		'\xEA', '\xEB', '\xEC', '\xED', '\xEE', '\x7F', '\x80', '\xFF', '\x10', '\x1F', '\x20',
		'\r' };
	std::string s;
	while (s.size() < (200u << 10)) {
		seed = seed * 1103515245 + 12345;
		int n = (seed >> 16) % 151;
		for (int i = 0; i < n; i++) {
			seed = seed * 1103515245 + 12345;
			unsigned k = (seed >> 16) % (sizeof bytes * 4);
			s += k < sizeof bytes ? bytes[k] : (char)('a' + k % 26);
		}
		seed = seed * 1103515245 + 12345;
		s += (seed >> 16) % 10 ? "\r\n" : "\n";
	}
	return s + "tail\x1A";
}

/* The record's fields as text. */
std::string rec_text(const line_rec &r)
{
	return std::to_string(r.len) + " " + std::to_string(r.bits) + " " + std::to_string(r.kind) +
	       " " + std::to_string(r.width) + " " + std::to_string(r.first) + std::to_string(r.last);
}

/*
 * Every line of the file at path as the refill takes it, with the walk
 * by wide: what line_read gave (or, where it gave nothing, what
 * hreadline and line_scan_n give), one line of text each.  *walked
 * counts the lines line_read took.
 */
std::string read_all(const std::string &path, int wide, int *walked)
{
	std::string out;
	hfile *f = hopen_path(path.c_str(), "r");
	char buf[LINESZ];

	EXPECT_TRUE(f != 0);
	if (!f)
		return out;
	wide_scan = wide;
	*walked = 0;
	for (;;) {
		line_rec r;
		int end = 0, n = line_read(f, buf, &r);
		if (n > 0) {
			++*walked;
			/* the record of the bytes before the line's end, as line_scan_n makes it */
			line_rec s;
			line_scan_n(buf, (size_t)n - 1, &s);
			EXPECT_EQ(rec_text(r), rec_text(s)) << out.size();
			out += "walk ";
		} else {
			n = hreadline(f, buf, LINESZ, &end);
			if (n <= 0)
				break;
			line_scan_n(buf, (size_t)n - (buf[n - 1] == '\n'), &r);
			out += "read ";
		}
		out += rec_text(r) + " " + std::string(buf, (size_t)n) + "\n";
	}
	hclose(f);
	wide_scan = -1;
	return out;
}

TEST(scan, walks_agree_with_the_scan_and_each_other)
{
	std::string dir = make_tmpdir(), path = dir + "/IN.TXT";
	for (unsigned seed = 1; seed <= 3; seed++) {
		write_file(path, random_lines(seed));
		int walked16 = 0, walked32 = 0;
		std::string by16 = read_all(path, 0, &walked16);
		/* most lines are taken by the walk, a few by hreadline */
		EXPECT_GT(walked16, 1000) << seed;
		EXPECT_NE(by16.find("read "), std::string::npos) << seed;
#if defined(__x86_64__)
		if (!__builtin_cpu_supports("avx2"))
			continue;
#else
		continue;
#endif
		std::string by32 = read_all(path, 1, &walked32);
		EXPECT_GT(walked32, 1000) << seed;
		/* the lines and records are the same; only who read a line may differ */
		std::string a = by16, b = by32;
		for (std::string *t : { &a, &b })
			for (size_t p = 0; (p = t->find("read ", p)) != std::string::npos;)
				t->replace(p, 5, "walk ");
		EXPECT_EQ(a, b) << seed;
	}
}

/*
 * Lines of gaiji bytes, their neighbours and bytes that are no second
 * byte, in every place of the blocks: where the record's LR_GAIJI is
 * clear, the control check finds no gaiji, and where the check finds
 * one, the bit is set.
 */
/*
 * line_scan by thirty-two bytes a look gives the records the walk by
 * sixteen gives, on the texts of the random lines (up to a NUL), each
 * in a buffer of its own size, so that a look past its end is caught.
 */
TEST(scan, line_scan_walks_agree)
{
#if defined(__x86_64__)
	if (!__builtin_cpu_supports("avx2"))
		GTEST_SKIP() << "no AVX2";
#else
	GTEST_SKIP() << "no AVX2";
#endif
	std::string text = random_lines(4);
	/* and pairs of bytes that the tests see side by side across the end of a block */
	static const char *const pairs[] = { "  ", "\x81\x40", "\xeb\x9f", "\xeb\x40" };
	for (size_t len = 48; len <= 100; len += 13)
		for (size_t at : { 30, 31, 32, 62, 63, 64 })
			for (const char *p : pairs)
				if (at + 2 <= len)
					text += std::string(at, 'a') + p + std::string(len - at - 2, 'b') + "\n";
	size_t at = 0, lines = 0;
	while (at < text.size()) {
		size_t nl = text.find('\n', at);
		if (nl == std::string::npos)
			nl = text.size();
		std::vector<char> b(text.begin() + (long)at, text.begin() + (long)nl);
		b.push_back(0);
		line_rec r[2];
		for (int wide = 0; wide < 2; wide++) {
			wide_scan = wide;
			line_scan(b.data(), &r[wide]);
		}
		wide_scan = -1;
		ASSERT_EQ(rec_text(r[1]), rec_text(r[0])) << testing::PrintToString(std::string(b.data()));
		at = nl + 1;
		lines++;
	}
	EXPECT_GT(lines, 1000u);
}

TEST(scan, gaiji_bit_is_sure_when_clear)
{
	static const char bytes[] = { '\xEB', '\xEC', '\xED', '\xEA', '\x9E', '\x9F', '\xA0',
		'\xFC', '\xFD', '\x40', '\x3F', '\x82', 'a', ' ', '\x01' };
	unsigned seed = 5, clear = 0, found = 0;
	u8 sw = option_set.sw_bits;

	option_set.sw_bits &= (u8)~SW_NOGAIJI;
	for (int k = 0; k < 40000; k++) {
		char buf[LINESZ] = {};
		seed = seed * 1103515245 + 12345;
		int n = (seed >> 16) % 70;
		for (int i = 0; i < n; i++) {
			seed = seed * 1103515245 + 12345;
			buf[i] = bytes[(seed >> 16) % sizeof bytes];
		}
		line_rec r;
		line_scan(buf, &r);
		int gaiji = (control_check(buf) & LF_GAIJI) != 0;
		if (!(r.bits & LR_GAIJI)) {
			clear++;
			EXPECT_FALSE(gaiji) << testing::PrintToString(std::string(buf, (size_t)n));
		}
		found += gaiji;
	}
	option_set.sw_bits = sw;
	/* both kinds of line came up often */
	EXPECT_GT(clear, 2000u);
	EXPECT_GT(found, 2000u);
}

} // namespace
