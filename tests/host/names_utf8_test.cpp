/*
 * names_utf8_test.cpp - names kept in UTF-8 on disk: wildcards that take
 * whole characters ("?" one of them), the lookup without regard to case
 * that folds ASCII letters only, "\" as a separator beside them, the
 * MOXELF0-9 patterns, and a wildcard run end to end.  Shift-JIS names
 * keep their own rules beside them.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>

#include "host/host.h"
#include "settings/settings.h"
#include "tests/driver/console_text.h"
#include "tests/testutil.h"
#include "text/text.h"

namespace {

std::string found(const std::string &pat)
{
	hfind f;
	std::string s;
	if (hfind_first(pat.c_str(), HA_RDONLY | HA_HIDDEN | HA_SYSTEM | HA_ARCH, &f))
		return "-";
	do {
		s += f.name;
		s += " ";
	} while (!hfind_next(&f));
	hfind_close(&f);
	return s;
}

/* The folder of the names a Linux user has, UTF-8 and one Shift-JIS. */
std::string names_dir(void)
{
	std::string d = make_tmpdir();
	for (const char *n : { "memo.txt", u8"お知らせ.txt", u8"表示.txt",
		 u8"ｶﾅ.txt", u8"下書き.txt", u8"ぁa.TXT", u8"日本語", "\x95\x5c.TXT" })
		write_file(d + "/" + n, "x");
	mkdir((d + u8"/日本語.d").c_str(), 0755);
	write_file(d + u8"/日本語.d/下書き.txt", "x");
	write_file(d + u8"/日本語.d/memo.txt", "x");
	return d;
}

TEST(names_utf8, wildcards_take_whole_characters)
{
	std::string d = names_dir();
	const std::string sj = "memo.txt \x95\x5c.TXT ";
	const struct {
		std::string pat, want;
	} cases[] = {
		{ "/*.txt", sj + u8"ぁa.TXT お知らせ.txt 下書き.txt 表示.txt ｶﾅ.txt " },
		{ u8"/下*.txt", u8"下書き.txt " },
		{ u8"/*書*", u8"下書き.txt " },
		{ u8"/??.txt", "\x95\x5c.TXT " + std::string(u8"ぁa.TXT 表示.txt ｶﾅ.txt ") },
		{ u8"/???.txt", "\x95\x5c.TXT " + std::string(u8"ぁa.TXT 下書き.txt 表示.txt ｶﾅ.txt ") },
		{ u8"/?a.txt", u8"ぁa.TXT " },
		{ u8"/ぁ?.*", u8"ぁa.TXT " },
		{ u8"/お*せ.*", u8"お知らせ.txt " },
		{ u8"/*示.*", u8"表示.txt " },
		{ u8"/日本?.", u8"日本語 " },
		{ u8"/*語.*", u8"日本語 " },
		{ u8"/ｶ?.txt", u8"ｶﾅ.txt " },
		{ u8"/*き", "-" },
		{ u8"/日本語.d/*.txt", std::string("memo.txt ") + u8"下書き.txt " },
		{ u8"\\日本語.d\\下*", u8"下書き.txt " },
		/* a Shift-JIS pattern keeps its own rules */
		{ "/\x95\x5c.*", "\x95\x5c.TXT " },
	};
	for (const auto &c : cases)
		EXPECT_EQ(found(d + c.pat), c.want) << c.pat;
}

TEST(names_utf8, lookup_folds_ascii_letters_only)
{
	std::string d = names_dir();
	char out[PATHSZ];
	const struct {
		std::string dos, host;
	} cases[] = {
		{ u8"/ぁA.txt", u8"/ぁa.TXT" },
		{ u8"/お知らせ.TXT", u8"/お知らせ.txt" },
		{ u8"\\日本語.D\\下書き.TXT", u8"/日本語.d/下書き.txt" },
		{ u8"/日本語.D/MEMO.TXT", u8"/日本語.d/memo.txt" },
		/* full-width letters are characters, not letters with a case */
		{ u8"/ぃa.txt", u8"/ぃa.txt" },
		{ u8"/ＭＥＭＯ.txt", u8"/ＭＥＭＯ.txt" },
	};
	for (const auto &c : cases) {
		host_name((d + c.dos).c_str(), out);
		EXPECT_EQ(std::string(out), d + c.host) << c.dos;
	}
}

TEST(names_utf8, moxelf_patterns)
{
	const struct {
		const char *name, *list;
		bool hit;
	} cases[] = {
		{ u8"お知らせ.txt", u8"*.TXT", true },
		{ u8"お知らせ.txt", u8"お*.txt", true },
		{ u8"お知らせ.txt", u8"お???.txt", true },
		{ u8"お知らせ.txt", u8"お??.txt", false },
		{ u8"表示.txt", u8"??.TXT", true },
		{ u8"表示.txt", u8"?.TXT", false },
		{ u8"ぁa.txt", u8"?A.TXT", true },
		{ u8"下書き.txt", u8"メモ.*;日本語\\下*", true },
		{ u8"下書き.txt", u8"日本語\\上*", false },
		{ "memo.txt", u8"表示.txt;MEMO.*", true },
	};
	for (const auto &c : cases) {
		std::string def = std::string("MOXELF7=") + c.list;
		ASSERT_EQ(hputenv(def.c_str()), 0);
		std::string up = c.name;
		upcase_name(&up[0]);
		EXPECT_EQ(pattern_list_match(up.c_str(), "MOXELF7") != 0, c.hit)
		    << c.name << " " << c.list;
	}
}

TEST(names_utf8, a_wildcard_run_finds_every_utf8_name)
{
	std::string d = make_tmpdir();
	for (const char *n : { "memo.txt", u8"お知らせ.txt", u8"表示.txt", u8"ｶﾅ.txt",
		 u8"下書き.txt" })
		write_file(d + "/" + n, "T\r\nbody\r\n");
	mkdir((d + "/out").c_str(), 0755);
	run_result r = run_moxel({ "*.txt", "out" }, d);
	EXPECT_EQ(r.status, 0);
	EXPECT_EQ(files_in(d + "/out").size(), 5u);
	EXPECT_EQ(read_file(d + u8"/out/下書き.txt"), "T\r\nbody\r\n..\r\n");

	r = run_moxel({ "/O1", u8"*書*", "out" }, d,
	    { "MOXELF0=" + std::string(u8"下*"), "MOXELO0=/AD0" });
	EXPECT_EQ(r.status, 0);
	EXPECT_EQ(read_file(d + u8"/out/下書き.txt"), "T\r\nbody\r\n");
}

/*
 * A name that is neither UTF-8 nor Shift-JIS (Latin-1 café.txt, whose
 * 0xE9 is a Shift-JIS lead byte with a "." after it, which ends no
 * character) is matched byte by byte there, not skipped.
 */
TEST(names_utf8, a_lead_byte_that_ends_no_character)
{
	std::string d = make_tmpdir();
	for (const char *n : { "memo.txt", "caf\xE9.txt", "\x95\x5C.txt" })
		write_file(d + "/" + n, "T\r\nbody\r\n");
	const struct {
		const char *pat;
		size_t hits;
	} cases[] = { { "*.txt", 3 }, { "caf?.txt", 1 }, { "caf*", 1 }, { "????.txt", 3 },
		{ "\x95\x5C.*", 1 } };
	for (const auto &c : cases) {
		run_result r = run_moxel({ "--check", c.pat }, d);
		EXPECT_EQ(r.status, 0) << c.pat;
		size_t n = 0;
		for (size_t at = 0; (at = r.err.find("Total Lines", at)) != std::string::npos; at++)
			n++;
		EXPECT_EQ(n, c.hits) << c.pat;
	}
}

}
