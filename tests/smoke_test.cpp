/*
 * smoke_test.cpp - the program builds, starts and writes an article.
 */
#include <gtest/gtest.h>

#include "tests/testutil.h"

TEST(smoke, plain_article)
{
	std::string d = make_tmpdir();
	write_file(d + "/ART.TXT", "Title\nbody\n");
	run_result r = run_moxel({ "ART.TXT", "OUT.TXT" }, d);
	EXPECT_EQ(r.status, 0) << r.err;
	EXPECT_EQ(read_file(d + "/OUT.TXT"), "Title\r\nbody\r\n..\r\n");
}
