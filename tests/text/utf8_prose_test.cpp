/*
 * utf8_prose_test.cpp - real prose as a Linux user has it: the UTF-8
 * copy of a Shift-JIS novel, run without any option, is found to be
 * UTF-8 and gives the bytes, messages and status of the Shift-JIS run,
 * with --fold and without, the note aside.  The novel of the fixtures
 * always; every text of the realdata folder when there is one.
 */
#include <gtest/gtest.h>

#include <dirent.h>

#include <string>
#include <vector>

#include "tests/driver/console_text.h"
#include "tests/testutil.h"

namespace {

void same_as_shift_jis(const std::string &path)
{
	SCOPED_TRACE(path);
	std::string text = read_file(path), sj = make_tmpdir(), u8 = make_tmpdir();
	write_file(sj + "/IN.TXT", text);
	write_file(u8 + "/IN.TXT", to_utf8(text));
	std::string note = hl("*** ") + hl("IN.TXT") +
			   hl(" は UTF-8 です. Shift-JIS に変換して読み込みます ***\r\n");
	for (const std::vector<std::string> &args : { std::vector<std::string>{ "IN.TXT" },
		 std::vector<std::string>{ "--fold", "IN.TXT" } }) {
		run_result a = run_moxel(args, sj), b = run_moxel(args, u8);
		EXPECT_EQ(b.out, a.out) << args[0];
		EXPECT_EQ(b.err, note + a.err) << args[0];
		EXPECT_EQ(b.status, a.status) << args[0];
	}
}

TEST(utf8_prose, novel_of_the_fixtures)
{
	same_as_shift_jis(std::string(MOXEL_SRC) + "/tests/text/data/YABU.TXT");
}

TEST(utf8_prose, every_text_of_the_realdata_folder)
{
	std::string dir = MOXEL_REALDATA;
	if (dir.empty())
		GTEST_SKIP() << "no realdata folder: configure with -DMOXEL_REALDATA=folder";
	DIR *dp = opendir(dir.c_str());
	ASSERT_TRUE(dp) << dir;
	int n = 0;
	while (dirent *e = readdir(dp)) {
		std::string name = e->d_name;
		if (name.size() > 4 && name.compare(name.size() - 4, 4, ".txt") == 0) {
			same_as_shift_jis(dir + "/" + name);
			n++;
		}
	}
	closedir(dp);
	EXPECT_GT(n, 0) << dir;
}

}
