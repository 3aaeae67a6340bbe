/*
 * examples_test.cpp - every example under examples/ gives, byte for byte,
 * the output kept for it in examples/expected/: written to the named
 * files with nothing else left behind, and the same bytes on standard
 * output when no output file is named (the README pipes them to iconv).
 * The examples use no date or time macros, so the outputs are stable.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/dirlist.h"
#include "tests/testutil.h"

static const std::string examples = std::string(MOXEL_SRC) + "/examples";

struct example {
	std::vector<std::string> args; /* options and the input */
	std::string out_file;
	std::vector<std::string> written; /* files it writes, in order */
	int status;
};

static const example cases[] = {
	/* the README's first command */
	{ { "ARTICLE.TXT" }, "ARTICLE.UP", { "ARTICLE.UP" }, 0 },
	/* BBS message, signature title at column 44 */
	{ { "/B", "/S+SIGN.SIG", "BBSMSG.TXT" }, "BBSMSG.UP", { "BBSMSG.UP" }, 0 },
	/* article with macros in title and body, split into page files */
	{ { "/RP3", "/DV1", "SARUMEN.TXT" }, "SARUMEN.UP",
	    { "SARUMEN1", "SARUMEN2" }, 0 },
	/* mail with machine-dependent characters reported */
	{ { "/M", "/K1", "MAIL.TXT" }, "MAIL.UP", { "MAIL.UP" }, 1 },
	/* a ".." file of three articles */
	{ { "DIGEST.TXT" }, "DIGEST.UP", { "DIGEST.UP" }, 0 },
	/* a PC-AUTO macro file: the header goes through unchanged */
	{ { "/N1", "AUTO.MAC" }, "AUTO.UP", { "AUTO.UP" }, 0 },
};

/* A scratch directory holding the example inputs. */
static std::string inputs(std::set<std::string> *names)
{
	std::string d = make_tmpdir();
	*names = entries(examples);
	names->erase("expected");
	for (const auto &n : *names)
		write_file(d + "/" + n, read_file(examples + "/" + n));
	return d;
}

TEST(examples, write_the_kept_outputs)
{
	for (const example &c : cases) {
		SCOPED_TRACE(c.out_file);
		std::set<std::string> names;
		std::string d = inputs(&names);
		std::vector<std::string> args = c.args;
		args.push_back(c.out_file);
		run_result r = run_moxel(args, d);
		EXPECT_EQ(r.status, c.status) << r.err;
		EXPECT_EQ(r.out, "");
		for (const auto &w : c.written) {
			EXPECT_EQ(read_file(d + "/" + w),
			    read_file(examples + "/expected/" + w))
			    << w;
			names.insert(w);
		}
		EXPECT_EQ(entries(d), names);
	}
}

TEST(examples, same_bytes_on_standard_output)
{
	for (const example &c : cases) {
		SCOPED_TRACE(c.out_file);
		std::set<std::string> names;
		std::string d = inputs(&names);
		run_result r = run_moxel(c.args, d);
		std::string want;
		for (const auto &w : c.written)
			want += read_file(examples + "/expected/" + w);
		EXPECT_EQ(r.status, c.status) << r.err;
		EXPECT_EQ(r.out, want);
		EXPECT_EQ(entries(d), names);
	}
}
