/*
 * whole_output_test.cpp - outputs are written whole: when a run stops
 * early (a fatal error, a full disk, the file-size limit, a directory it
 * may not write) the older file of the output's name stays byte for
 * byte, no partial or temporary file is left, and the run ends with its
 * message and status 2; a replaced file keeps its permission bits and a
 * link stays a link; standard output that cannot take the text is an
 * error, not a success; nothing the run reads is written over.  Runs
 * disturbed while they write are in whole_output_signal_test.cpp.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/driver/console_text.h"
#include "tests/driver/watched_run.h"
#include "tests/testutil.h"

/* =====================================================================
 * Fatal stops
 */

/*
 * A fatal error in the middle of an output: the older file stays whole.
 * With pages, the pages finished before the stop are in place and the
 * page being written when it came keeps its older file.
 */
TEST(whole_output, fatal_stop_keeps_the_older_file)
{
	const std::string longline = std::string(1100, 'x') + "\n";
	const std::string toolong = "1024ﾊﾞｲﾄ以上の行は扱えません.";
	const struct {
		std::vector<std::string> args;
		std::string input;
		files_map before, after;	/* beside A.TXT */
		std::vector<std::string> shown; /* outputs announced */
		int line;
	} cases[] = {
		{ { "/O1", "A.TXT", "OUT.TXT" }, "T\n" + body(5) + longline,
		    { { "OUT.TXT", "old\r\n" } }, { { "OUT.TXT", "old\r\n" } },
		    { "OUT.TXT" }, 7 },
		{ { "/O1", "A.TXT", "NEW.TXT" }, "T\n" + body(5) + longline,
		    {}, {}, { "NEW.TXT" }, 7 },
		{ { "/B", "/L0", "/DV1", "/O1", "A.TXT", "OUT.TXT" },
		    "T\n" + body(150) + longline,
		    { { "OUT1", "old 1\r\n" }, { "OUT2", "old 2\r\n" } },
		    { { "OUT1", crlf("T\n" + body(100) + "..\n") },
			{ "OUT2", "old 2\r\n" } },
		    { "OUT1", "OUT2" }, 152 },
	};
	for (const auto &c : cases) {
		std::string d = make_tmpdir();
		write_file(d + "/A.TXT", c.input);
		for (const auto &f : c.before)
			write_file(d + "/" + f.first, f.second);
		run_result r = run_detached(c.args, d);
		std::string tag = c.args.back();
		EXPECT_EQ(r.status, 2) << tag;
		std::string err;
		for (const auto &s : c.shown)
			err += announce("A.TXT", s);
		EXPECT_EQ(r.err, err + fatal_line("A.TXT", c.line, toolong) + fold_hint) << tag;
		files_map want = c.after;
		want["A.TXT"] = c.input;
		EXPECT_TRUE(same_files(files_in(d), want)) << tag;
	}
}

/* A replaced file keeps its permission bits; a new one gets the usual ones. */
TEST(whole_output, replaced_file_keeps_its_permission_bits)
{
	std::string d = make_tmpdir();
	write_file(d + "/A.TXT", "T\nb\n");
	write_file(d + "/OUT.TXT", "old\r\n");
	chmod((d + "/OUT.TXT").c_str(), 0640);
	write_file(d + "/REAL.TXT", "old\r\n");
	chmod((d + "/REAL.TXT").c_str(), 0604);
	ASSERT_EQ(symlink("REAL.TXT", (d + "/LINK.TXT").c_str()), 0);
	mode_t mask = umask(022);
	umask(mask);
	for (const char *out : { "OUT.TXT", "NEW.TXT", "LINK.TXT" }) {
		run_result r = run_moxel({ "/O1", "A.TXT", out }, d);
		EXPECT_EQ(r.status, 0) << out << r.err;
	}
	const struct {
		const char *name;
		mode_t mode;
	} want[] = {
		{ "OUT.TXT", 0640 },
		{ "NEW.TXT", 0666 & ~mask },
		{ "REAL.TXT", 0604 },
	};
	for (const auto &w : want) {
		struct stat st;
		ASSERT_EQ(stat((d + "/" + w.name).c_str(), &st), 0) << w.name;
		EXPECT_EQ(st.st_mode & 07777, w.mode) << w.name;
		EXPECT_EQ(read_file(d + "/" + w.name), "T\r\nb\r\n..\r\n") << w.name;
	}
	/* the link still points at the file it named, now replaced */
	struct stat st;
	ASSERT_EQ(lstat((d + "/LINK.TXT").c_str(), &st), 0);
	EXPECT_TRUE(S_ISLNK(st.st_mode));
}

/*
 * An out_file that is a link to a file not there yet makes that file,
 * through a chain of links and into another directory; the links stay,
 * and links in a loop are refused as open() refuses them.
 */
TEST(whole_output, link_to_a_new_file_stays_a_link)
{
	std::string d = make_tmpdir();
	mkdir((d + "/SUB").c_str(), 0755);
	write_file(d + "/A.TXT", "T\nb\n");
	ASSERT_EQ(symlink("SUB/HOP.TXT", (d + "/LINK.TXT").c_str()), 0);
	ASSERT_EQ(symlink("NEW.TXT", (d + "/SUB/HOP.TXT").c_str()), 0);
	run_result r = run_moxel({ "/L0", "A.TXT", "LINK.TXT" }, d);
	EXPECT_EQ(r.status, 0) << r.err;
	EXPECT_EQ(r.err, announce("A.TXT", "LINK.TXT") + summary(1));
	EXPECT_EQ(read_file(d + "/SUB/NEW.TXT"), "T\r\nb\r\n..\r\n");
	for (const char *link : { "/LINK.TXT", "/SUB/HOP.TXT" }) {
		struct stat st;
		ASSERT_EQ(lstat((d + link).c_str(), &st), 0) << link;
		EXPECT_TRUE(S_ISLNK(st.st_mode)) << link;
	}

	/* links in a loop name no file: refused, the links stay */
	ASSERT_EQ(symlink("LOOP2", (d + "/LOOP1").c_str()), 0);
	ASSERT_EQ(symlink("LOOP1", (d + "/LOOP2").c_str()), 0);
	r = run_moxel({ "/L0", "A.TXT", "LOOP1" }, d);
	EXPECT_EQ(r.status, 2);
	EXPECT_EQ(r.err, announce("A.TXT", "LOOP1") +
			     fatal_line("A.TXT", 0, "出力ファイルをオープンできません."));
	char to[16] = { 0 };
	EXPECT_EQ(readlink((d + "/LOOP1").c_str(), to, sizeof to - 1), 5);
	EXPECT_STREQ(to, "LOOP2");
}

/* =====================================================================
 * Where the writing fails
 */

/* A small file system of its own, or none where the run may not mount. */
struct small_fs {
	std::string dir;
	bool mounted = false;

	explicit small_fs(const char *size)
	{
		dir = make_tmpdir();
		std::string opt = std::string("size=") + size;
		mounted = mount("tmpfs", dir.c_str(), "tmpfs", 0, opt.c_str()) == 0;
	}
	~small_fs()
	{
		if (mounted)
			umount2(dir.c_str(), MNT_DETACH);
	}
};

/* Fill the file system at dir to the last byte. */
static void fill_up(const std::string &dir)
{
	int fd = open((dir + "/FILL").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
	char buf[4096] = { 0 };
	while (write(fd, buf, sizeof buf) > 0)
		;
	while (write(fd, buf, 1) > 0)
		;
	close(fd);
}

/*
 * A full disk: the out_file's older file stays whole, standard output
 * redirected into a full file is an error with its status, and neither
 * is reported as a success.  Where no file system can be mounted,
 * /dev/full stands in for standard output and the out_file.
 */
TEST(whole_output, full_disk)
{
	small_fs fs("256k");
	const std::string in = "T\n" + body(20);
	if (!fs.mounted) {
		std::string d = make_tmpdir();
		write_file(d + "/A.TXT", in);
		job_opts o;
		o.out = "/dev/full";
		run_result r = finish(start({ "A.TXT" }, d, o));
		EXPECT_EQ(r.status, 2);
		EXPECT_EQ(r.err, announce("A.TXT") + fatal_line("A.TXT", 1, writeerr));
		r = finish(start({ "A.TXT", "/dev/full" }, d));
		EXPECT_EQ(r.status, 2);
		EXPECT_EQ(r.err, announce("A.TXT", "/dev/full") +
				     fatal_line("A.TXT", 1, writeerr));
		return;
	}
	std::string d = fs.dir;
	write_file(d + "/A.TXT", in);
	write_file(d + "/OUT.TXT", "old\r\n");
	fill_up(d);
	std::string fill = read_file(d + "/FILL");

	/* all of it held in the buffer: the flush before the summary fails */
	run_result r = finish(start({ "/O1", "A.TXT", "OUT.TXT" }, d));
	EXPECT_EQ(r.status, 2);
	EXPECT_EQ(r.err, announce("A.TXT", "OUT.TXT") + fatal_line("A.TXT", 21, outerr));
	job_opts o;
	o.out = d + "/STDOUT.TXT";
	int fd = open(o.out.c_str(), O_WRONLY | O_CREAT, 0644);
	close(fd);
	r = finish(start({ "A.TXT" }, d, o));
	EXPECT_EQ(r.status, 2);
	EXPECT_EQ(r.err, announce("A.TXT") + fatal_line("A.TXT", 21, outerr));

	/* larger than the buffer: a write fails while lines are written */
	const std::string big = "T\n" + body(20000);
	unlink((d + "/FILL").c_str());
	write_file(d + "/A.TXT", big);
	fill_up(d);
	fill = read_file(d + "/FILL");
	r = finish(start({ "/L0", "/M", "/O1", "A.TXT", "OUT.TXT" }, d));
	EXPECT_EQ(r.status, 2);
	EXPECT_TRUE(ends_fatal(r.err, announce("A.TXT", "OUT.TXT"), "A.TXT",
	    writeerr))
	    << r.err;
	EXPECT_TRUE(same_files(files_in(d), (files_map{ { "A.TXT", big }, { "FILL", fill },
						{ "OUT.TXT", "old\r\n" }, { "STDOUT.TXT", "" } })));
}

/* The listing and the version on a standard output that takes nothing. */
TEST(whole_output, listing_and_version_into_a_full_device)
{
	for (const char *arg : { "/WP", "--version" }) {
		job_opts o;
		o.out = "/dev/full";
		run_result r = finish(start({ arg }, make_tmpdir(), o));
		EXPECT_EQ(r.status, 2) << arg;
		EXPECT_EQ(r.err, fatal_line("NULL", 0, outerr)) << arg;
	}
}

/* The file-size limit: the write fails with its message, no SIGXFSZ. */
TEST(whole_output, file_size_limit)
{
	std::string d = make_tmpdir();
	const std::string in = "T\n" + body(2000);
	write_file(d + "/A.TXT", in);
	write_file(d + "/OUT.TXT", "old\r\n");
	job_opts o;
	o.fsize = 4096;
	run_result r = finish(start({ "/L0", "/M", "/O1", "A.TXT", "OUT.TXT" }, d, o));
	EXPECT_EQ(r.status, 2);
	EXPECT_TRUE(ends_fatal(r.err, announce("A.TXT", "OUT.TXT"), "A.TXT",
	    writeerr))
	    << r.err;
	EXPECT_TRUE(same_files(files_in(d), (files_map{ { "A.TXT", in }, { "OUT.TXT", "old\r\n" } })));

	/*
	 * In UTF-8 too the failed write shows after the line that made it,
	 * not only when the output ends (the whole output is less than one
	 * output block here, its limit less than one block of the file).
	 */
	const std::string shorter = "T\n" + body(600);
	write_file(d + "/A.TXT", shorter);
	o.fsize = 2048;
	r = finish(start({ "/L0", "/M", "/O1", "--output-utf8", "A.TXT", "OUT.TXT" }, d, o));
	EXPECT_EQ(r.status, 2);
	EXPECT_TRUE(ends_fatal(r.err, announce("A.TXT", "OUT.TXT"), "A.TXT", writeerr)) << r.err;
	EXPECT_TRUE(same_files(files_in(d), (files_map{ { "A.TXT", shorter }, { "OUT.TXT", "old\r\n" } })));
}

/*
 * A directory the run may not write: no temporary can be made beside the
 * output, so the output is refused, even where the older file itself
 * could be written, and the older file stays.
 */
TEST(whole_output, directory_not_writable)
{
	std::string d = make_tmpdir();
	write_file(d + "/A.TXT", "T\nb\n");
	write_file(d + "/OUT.TXT", "old\r\n");
	chmod((d + "/A.TXT").c_str(), 0644);
	chmod((d + "/OUT.TXT").c_str(), 0666);
	chmod(d.c_str(), 0555);
	job_opts o;
	o.nobody = true;
	run_result r = finish(start({ "/O1", "A.TXT", "OUT.TXT" }, d, o));
	chmod(d.c_str(), 0755);
	if (r.status == 124)
		GTEST_SKIP() << "no user to run as";
	EXPECT_EQ(r.status, 2);
	EXPECT_EQ(r.err, announce("A.TXT", "OUT.TXT") +
			     fatal_line("A.TXT", 0, "出力ファイルをオープンできません."));
	EXPECT_TRUE(same_files(files_in(d), (files_map{ { "A.TXT", "T\nb\n" },
						{ "OUT.TXT", "old\r\n" } })));

	/* another's file in a sticky directory, as in /tmp: refused at once too */
	if (geteuid() != 0)
		return; /* the file is the user's own */
	chmod(d.c_str(), 01777);
	r = finish(start({ "/O1", "A.TXT", "OUT.TXT" }, d, o));
	chmod(d.c_str(), 0755);
	EXPECT_EQ(r.status, 2);
	EXPECT_EQ(r.err, announce("A.TXT", "OUT.TXT") +
			     fatal_line("A.TXT", 0, "出力ファイルをオープンできません."));
	EXPECT_TRUE(same_files(files_in(d), (files_map{ { "A.TXT", "T\nb\n" },
						{ "OUT.TXT", "old\r\n" } })));
}

/* =====================================================================
 * What the run reads is never written over
 */

/* An out_file that is the signature file or a response file is refused. */
TEST(whole_output, signature_and_response_file_are_no_output)
{
	const std::string same = "入力ファイルと出力ファイルが同じです.";
	const struct {
		std::vector<std::string> args;
		std::vector<std::string> notes; /* before the announcement */
		std::string shown;
	} cases[] = {
		{ { "/O1", "/SSIG.TXT", "A.TXT", "SIG.TXT" }, { "SIG.TXT" }, "SIG.TXT" },
		{ { "/O1", "/SSIG.TXT", "A.TXT", "sig.txt" }, { "SIG.TXT" }, "sig.txt" },
		{ { "/O1", "@R.RSP", "A.TXT", "R.RSP" }, {}, "R.RSP" },
		{ { "/O1", "@R.RSP", "A.TXT", "./r.rsp" }, {}, "./r.rsp" },
		/* read through a converted copy, the file itself is still known */
		{ { "--utf8", "/O1", "/SSIG.TXT", "A.TXT", "SIG.TXT" }, { "SIG.TXT" }, "SIG.TXT" },
		{ { "--utf8", "/O1", "@R.RSP", "A.TXT", "R.RSP" }, {}, "R.RSP" },
	};
	for (const auto &c : cases) {
		std::string d = make_tmpdir();
		write_file(d + "/A.TXT", "T\nb\n");
		write_file(d + "/SIG.TXT", "sig\n");
		write_file(d + "/R.RSP", "/AD1\n");
		run_result r = run_moxel(c.args, d);
		EXPECT_EQ(r.status, 2) << c.shown;
		std::string err;
		for (const auto &n : c.notes)
			err += hl("*** 署名ファイル ") + hl(n) + hl(" を使用します ***\r\n");
		EXPECT_EQ(r.err, err + announce("A.TXT", c.shown) +
				     fatal_line("A.TXT", 0, same))
		    << c.shown;
		EXPECT_EQ(files_in(d), (files_map{ { "A.TXT", "T\nb\n" },
					   { "R.RSP", "/AD1\n" }, { "SIG.TXT", "sig\n" } }))
		    << c.shown;
	}
}
