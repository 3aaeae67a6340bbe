/*
 * paths_test.cpp - the driver's paths: splitting and joining them, the
 * wildcard fill of a template from an input's name (long host names
 * too), and the signature and response files found beside the program.
 */
#include <gtest/gtest.h>

#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

#include <string>

#include "driver/driver.h"
#include "tests/driver/console_text.h"
#include "tests/testutil.h"

/* =====================================================================
 * Paths
 */

TEST(paths, split_path_pieces)
{
	static const struct {
		const char *path, *drv, *dir, *name, *ext;
	} cases[] = {
		{ "C:\\DIR\\SUB\\FILE.TXT", "C:", "\\DIR\\SUB\\", "FILE", ".TXT" },
		{ "  a/b/readme.txt", "", "a/b/", "readme", ".txt" },
		{ "README", "", "", "README", "" },
		{ ".TXT", "", "", "", ".TXT" },
		{ "A.B.C", "", "", "A.B", ".C" },
		{ "LONGERNAME.TEXT", "", "", "LONGERNAME", ".TEXT" },
		{ "D\\*.*", "", "D\\", "*", ".*" },
		{ "C:", "C:", "", "", "" },
		{ "C:OUT", "C:", "", "OUT", "" },
		{ ".", "", ".", "", "" },
		{ "..", "", "..", "", "" },
		{ "x\\..", "", "x\\..", "", "" },
		{ "x/.", "", "x/.", "", "" },
		{ "x/..y", "", "x/", ".", ".y" },
		/* 0x5C as the second byte of 表 separates nothing */
		{ "\x95\x5c\\X.TXT", "", "\x95\x5c\\", "X", ".TXT" },
		{ "\x95\x5cX.TXT", "", "", "\x95\x5cX", ".TXT" },
		{ "D/\x95\x5c", "", "D/", "\x95\x5c", "" },
		/* pieces are whole host names, double-byte or UTF-8 */
		{ "あいうえおか.TXT", "", "", "あいうえおか", ".TXT" },
		{ "X.あい", "", "", "X", ".あい" },
		{ "d/\xe3\x81\x8a\xe7\x9f\xa5\xe3\x82\x89\xe3\x81\x9b.txt", "", "d/",
		    "\xe3\x81\x8a\xe7\x9f\xa5\xe3\x82\x89\xe3\x81\x9b", ".txt" },
		{ "meeting_notice.txt", "", "", "meeting_notice", ".txt" },
	};
	for (const auto &c : cases) {
		char drv[DRVSZ], dir[DIRSZ], name[NAMESZ], ext[EXTSZ];
		split_path(c.path, drv, dir, name, ext);
		EXPECT_STREQ(drv, c.drv) << c.path;
		EXPECT_STREQ(dir, c.dir) << c.path;
		EXPECT_STREQ(name, c.name) << c.path;
		EXPECT_STREQ(ext, c.ext) << c.path;
	}
}

TEST(paths, split_path_of_an_overlong_path_stays_in_its_buffers)
{
	/* only the first PATHSZ - 1 bytes count */
	std::string p = std::string(3000, 'd') + "/" + std::string(3000, 'e') +
			"/NAME.TXT";
	char drv[DRVSZ], dir[DIRSZ], name[NAMESZ], ext[EXTSZ];
	split_path(p.c_str(), drv, dir, name, ext);
	EXPECT_EQ(std::string(dir), std::string(3000, 'd') + "/");
	EXPECT_EQ(std::string(name), std::string(NAMESZ - 1, 'e'));
	EXPECT_STREQ(ext, "");
}

TEST(paths, merge_path_joins)
{
	static const struct {
		const char *drv, *dir, *name, *ext, *want;
	} cases[] = {
		{ "C:", "\\DIR", "F", ".TXT", "C:\\DIR/F.TXT" },
		{ "X", "", "F", ".TXT", "X:F.TXT" },
		{ "", "DIR/", "F", "", "DIR/F" },
		{ "", "DIR\\", "F", "", "DIR\\F" },
		{ "", "\\", "OUT", "1", "\\OUT1" },
		{ "", "a", "", "", "a/" },
		{ "", "", "", "", "" },
		/* a final 0x5C inside 表 is no separator */
		{ "", "\x95\x5c", "F", ".T", "\x95\x5c/F.T" },
		{ "", "D\\\x95\x5c\\", "F", ".T", "D\\\x95\x5c\\F.T" },
	};
	for (const auto &c : cases) {
		char path[PATHSZ];
		merge_path(path, c.drv, c.dir, c.name, c.ext);
		EXPECT_STREQ(path, c.want) << c.want;
	}

	char path[PATHSZ];
	std::string dir(PATHSZ - 3, 'd');
	merge_path(path, "C:", dir.c_str(), "NAME", ".TXT");
	EXPECT_EQ(strlen(path), (size_t)PATHSZ - 1);
	EXPECT_EQ(std::string(path), "C:" + dir.substr(0, PATHSZ - 3));
}

TEST(paths, fill_wildcards_aligns_template_and_source)
{
	static const struct {
		const char *src, *tmpl, *want;
	} cases[] = {
		{ "README", "*", "README" },
		{ "README", "OUT", "OUT" },
		{ "README", "X?", "XE" },
		{ "README", "??X*", "REXDME" },
		{ "README", "R*X", "README" },
		{ ".TXT", ".*", ".TXT" },
		{ ".TXT", ".LOG", ".LOG" },
		{ ".TXT", ".?", ".T" },
		{ ".TXT", "??", ".T" },
		{ "AB", "????", "AB" },
		{ "AB", "A?C?", "ABC" },
		{ "", "?A", "" },
		{ "", "X*", "X" },
		{ "", ".*", "." },
		{ "README", "", "" },
	};
	for (const auto &c : cases) {
		char t[64];
		strcpy(t, c.tmpl);
		fill_wildcards(c.src, t);
		EXPECT_STREQ(t, c.want) << c.src << " " << c.tmpl;
	}
}

/* =====================================================================
 * Files found beside the program
 */

/* A copy of the program in a directory of its own, with the files given. */
static std::string program_dir(const files_map &beside)
{
	std::string bin = make_tmpdir();
	std::string cmd = std::string("cp ") + MOXEL_BIN + " " + bin + "/moxel";
	if (system(cmd.c_str()) != 0)
		return "";
	for (const auto &f : beside)
		write_file(bin + "/" + f.first, f.second);
	return bin;
}

TEST(fallback, signature_and_response_file_beside_the_program)
{
	std::string bin = program_dir({ { "SIG.TXT", "SIGNATURE LINE\n" },
	    { "R.RSP", "/AD0\nA.TXT\n" } });
	ASSERT_NE(bin, "");
	std::string d = make_tmpdir();
	write_file(d + "/A.TXT", "T\nb\n");
	mkdir((d + "/sub").c_str(), 0755);

	/* named bare: found in the program's directory */
	run_result r = run_moxel({ "/S+SIG.TXT", "A.TXT" }, d, {}, "",
	    bin + "/moxel");
	EXPECT_EQ(r.status, 0) << r.err;
	EXPECT_NE(r.out.find("SIGNATURE LINE"), std::string::npos) << r.out;
	r = run_moxel({ "@R.RSP" }, d, {}, "", bin + "/moxel");
	EXPECT_EQ(r.status, 0) << r.err;
	EXPECT_EQ(r.out, "T\r\nb\r\n");

	/* a file in the current directory comes first */
	write_file(d + "/R.RSP", "/AD2\nA.TXT\n");
	r = run_moxel({ "@R.RSP" }, d, {}, "", bin + "/moxel");
	EXPECT_EQ(r.out, "T\r\nb\r\n..");

	/* named with a directory: not looked up elsewhere */
	mkdir((bin + "/sub").c_str(), 0755);
	write_file(bin + "/sub/SIG.TXT", "SIGNATURE LINE\n");
	write_file(bin + "/sub/R.RSP", "A.TXT\n");
	r = run_moxel({ "/S+sub\\SIG.TXT", "A.TXT" }, d, {}, "", bin + "/moxel");
	EXPECT_EQ(r.status, 2);
	EXPECT_EQ(r.err, hl("*** 署名ファイル ") + hl("sub\\SIG.TXT") +
			     hl(" を使用します ***\r\n") +
			     fatal_line("A.TXT", 0, "署名ファイルをオープンできません."));
	for (const char *rsp : { "@sub/R.RSP", "@.\\R.RSP", "@C:R.RSP" }) {
		std::string e = make_tmpdir();
		write_file(e + "/A.TXT", "T\nb\n");
		mkdir((e + "/sub").c_str(), 0755);
		r = run_moxel({ rsp }, e, {}, "", bin + "/moxel");
		EXPECT_EQ(r.status, 2) << rsp;
		EXPECT_EQ(r.err, fatal_line("NULL", 0,
				     "レスポンスファイルをオープンできません."))
		    << rsp;
	}
}

/* Long host names: the wildcards see the whole base and extension. */
TEST(output_names, long_input_names_fill_whole_pieces)
{
	std::string d = make_tmpdir();
	write_file(d + "/chapter_one.txt", "T\nb\n");
	write_file(d + "/ab.text", "T\nb\n");
	run_result r = run_moxel({ "/O1", "chapter_one.txt", "*.OUT" }, d);
	EXPECT_EQ(r.status, 0) << r.err;
	EXPECT_EQ(read_file(d + "/chapter_one.OUT"), "T\r\nb\r\n..\r\n");
	r = run_moxel({ "/O1", "ab.text", "X*.*" }, d);
	EXPECT_EQ(r.status, 0) << r.err;
	/* the X stands over the a: template and name align byte by byte */
	EXPECT_EQ(read_file(d + "/Xb.text"), "T\r\nb\r\n..\r\n");
}
