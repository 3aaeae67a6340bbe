/*
 * article_test.cpp - whole runs of the program: articles with a
 * signature file, whose joined output, error lines and console texts
 * match the expected files byte for byte; a body line ".." under /AD0,
 * /AD1 and /AD2; and a split article whose every page starts with the
 * same cut title.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/testutil.h"

static std::string data(const std::string &name)
{
	return read_file(std::string(MOXEL_SRC) + "/tests/join/data/" + name);
}

static std::string rep(const std::string &s, int n)
{
	std::string r;

	while (n-- > 0)
		r += s;
	return r;
}

TEST(article, with_signature_files)
{
	struct {
		const char *base;
		std::vector<std::string> opts;
	} cases[] = {
		/* title and signature, joined lines, checks of every kind */
		{ "SPRING", {} },
		/* a held line's warning names its own file after the signature began */
		{ "HELD", { "/K1" } },
	};
	for (auto &c : cases) {
		std::string d = make_tmpdir(), b = c.base;
		write_file(d + "/" + b + ".TXT", data(b + ".TXT"));
		write_file(d + "/" + b + ".SIG", data(b + ".SIG"));
		std::vector<std::string> args = { "/E1", "/S+" + b + ".SIG" };
		args.insert(args.end(), c.opts.begin(), c.opts.end());
		args.push_back(b + ".TXT");
		args.push_back(b + ".OUT");
		run_result r = run_moxel(args, d);
		EXPECT_EQ(r.status, 1) << b;
		EXPECT_EQ(read_file(d + "/" + b + ".OUT"), data(b + ".OUT")) << b;
		EXPECT_EQ(r.out, data(b + ".MSG")) << b;
		EXPECT_EQ(r.err, data(b + ".ERR")) << b;
	}
}

TEST(article, dotdot_in_the_body_is_an_ordinary_line)
{
	std::string d = make_tmpdir();
	/* a line of 82 characters leaves ".." as its second display line */
	write_file(d + "/A.TXT", "T\r\n" + rep("x", 80) + "..\r\nafter\r\n");
	struct {
		std::vector<std::string> opts;
		std::string out;
	} cases[] = {
		{ { "/AD0" }, "T\r\n" + rep("x", 80) + "..\r\nafter\r\n" },
		{ { "/AD1" }, "T\r\n" + rep("x", 80) + "..\r\nafter\r\n..\r\n" },
		{ { "/AD2" }, "T\r\n" + rep("x", 80) + "..\r\nafter\r\n.." },
		{ { "/AD2", "/L0" }, "T\r\n" + rep("x", 80) + "\r\n..\r\nafter\r\n.." },
	};
	for (auto &c : cases) {
		std::vector<std::string> args = c.opts;
		args.push_back("A.TXT");
		run_result r = run_moxel(args, d);
		EXPECT_EQ(r.out, c.out) << c.opts[0] << c.opts.size();
	}
}

TEST(article, forced_break_warned_only_without_joining)
{
	std::string d = make_tmpdir();
	write_file(d + "/A.TXT", "T\r\n" + rep("0123456789", 10) + "\r\n");
	run_result r = run_moxel({ "/E1", "A.TXT" }, d);
	EXPECT_EQ(r.status, 0);
	EXPECT_EQ(r.out, "T\r\n" + rep("0123456789", 10) + "\r\n..\r\n");
	r = run_moxel({ "/E1", "/L0", "A.TXT", "OUT.TXT" }, d);
	EXPECT_EQ(r.status, 1);
	EXPECT_EQ(read_file(d + "/OUT.TXT"), "T\r\n" + rep("0123456789", 8) +
						 "\r\n" + rep("0123456789", 2) + "\r\n..\r\n");
	EXPECT_EQ(r.out, "A.TXT(2) : error : 桁数が多すぎます. 強制改行しました.\r\n");
}

TEST(article, every_page_starts_with_the_same_cut_title)
{
	std::string d = make_tmpdir();
	std::string t = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ!@#";
	std::string text = t + "\r\n", page1, page2;
	for (int i = 1; i <= 150; i++) {
		char line[16];
		snprintf(line, sizeof line, "x%03d\r\n", i);
		text += line;
		(i < 100 ? page1 : page2) += line;
	}
	write_file(d + "/A.TXT", text);
	/* BBS pages hold 100 body lines; the title's rest is the first */
	run_result r = run_moxel({ "/E1", "/B", "/DV1", "A.TXT" }, d);
	std::string head = t.substr(0, 60) + "\r\n" + t.substr(60) + "\r\n";
	std::string msg = "A.TXT(1) : error : タイトルの桁数が多すぎます. 強制改行しました.\r\n";
	EXPECT_EQ(r.status, 1);
	EXPECT_EQ(r.out, msg + head + page1 + "..\r\n" + msg + head + page2 + "..\r\n");
}
