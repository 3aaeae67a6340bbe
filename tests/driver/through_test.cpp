/*
 * through_test.cpp - an out_file that is a descriptor the run holds
 * (/dev/stdout, /dev/fd/N, /proc/self/fd/N, the name of the file behind
 * standard output) is written through it, as "-" is: what the shell put
 * in the file before and after the run stays.  A regular file named by
 * its own path is still replaced whole.  A reader that closes the pipe
 * early ends the run as it ends cat, by SIGPIPE, leaving no temporary.
 * (/E1 sends the messages to standard output.)
 */
#include <gtest/gtest.h>

#include <dirent.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <set>
#include <string>

#include "tests/testutil.h"

static const std::string article = "Title\r\nbody line\r\n..\r\n";

/* A shell command run in dir with $M the program; its exit status. */
static int shell(const std::string &dir, const std::string &cmd)
{
	std::string full = "cd '" + dir + "' && M='" MOXEL_BIN "' && unset MOXEL && " + cmd;
	int st = system(full.c_str());
	return WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
}

/* The names in dir. */
static std::set<std::string> names(const std::string &dir)
{
	std::set<std::string> s;
	DIR *d = opendir(dir.c_str());
	struct dirent *e;
	while (d && (e = readdir(d)) != 0)
		if (e->d_name[0] != '.' || (e->d_name[1] && e->d_name[1] != '.'))
			s.insert(e->d_name);
	if (d)
		closedir(d);
	return s;
}

static ino_t inode(const std::string &path)
{
	struct stat st;
	return stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

TEST(through, descriptor_out_file_is_written_through)
{
	static const struct {
		const char *cmd, *file, *want; /* want: around the article, "|" */
	} cases[] = {
		{ "$M /O1 IN.TXT /dev/stdout >>LOG 2>/dev/null", "LOG", "before\n|" },
		{ "$M /O1 IN.TXT /dev/fd/3 3>>LOG 2>/dev/null", "LOG", "before\n|" },
		{ "$M /O1 IN.TXT /proc/self/fd/1 >>LOG 2>/dev/null", "LOG", "before\n|" },
		{ "$M /O1 IN.TXT LOG >>LOG 2>/dev/null", "LOG", "before\n|" },
		{ "$M /O1 IN.TXT ./LINK >>LOG 2>/dev/null", "LOG", "before\n|" },
		{ "{ echo a; $M /O1 IN.TXT /dev/stdout 2>/dev/null; echo b; } >F", "F", "a\n|b\n" },
		{ "{ echo a; $M /O1 IN.TXT /dev/fd/4 2>/dev/null; echo b; } >F 4>&1", "F", "a\n|b\n" },
		{ "{ echo a; $M /O1 IN.TXT /dev/stdout 2>/dev/null; echo b; } | cat >F", "F", "a\n|b\n" },
	};
	for (const auto &c : cases) {
		std::string d = make_tmpdir();
		write_file(d + "/IN.TXT", "Title\nbody line\n");
		write_file(d + "/LOG", "before\n");
		symlink("/dev/stdout", (d + "/LINK").c_str());
		ino_t was = inode(d + "/LOG");
		ASSERT_EQ(shell(d, c.cmd), 0) << c.cmd;
		std::string w = c.want;
		size_t bar = w.find('|');
		EXPECT_EQ(read_file(d + "/" + c.file), w.substr(0, bar) + article +
							   w.substr(bar + 1))
		    << c.cmd;
		EXPECT_EQ(inode(d + "/LOG"), was) << c.cmd;
		std::set<std::string> want = { "IN.TXT", "LOG", "LINK" };
		if (std::string(c.file) == "F")
			want.insert("F");
		EXPECT_EQ(names(d), want) << c.cmd;
	}
}

/*
 * Under /O0 a descriptor is not asked about, since nothing is replaced:
 * without a terminal to ask, the text still goes through, status 0.
 */
TEST(through, descriptor_out_file_is_not_asked_about)
{
	static const char *cmds[] = {
		"$M IN.TXT /dev/stdout >>LOG 2>ERR </dev/null",
		"$M IN.TXT /dev/fd/3 3>>LOG 2>ERR </dev/null",
		"$M IN.TXT LOG >>LOG 2>ERR </dev/null",
	};
	for (const char *cmd : cmds) {
		std::string d = make_tmpdir();
		write_file(d + "/IN.TXT", "Title\nbody line\n");
		write_file(d + "/LOG", "before\n");
		EXPECT_EQ(shell(d, std::string("M=\"$M\" setsid -w sh -c '") + cmd + "'"), 0)
		    << cmd;
		EXPECT_EQ(read_file(d + "/LOG"), "before\n" + article) << cmd;
	}
}

/* A descriptor not open, or open only for reading, is no output. */
TEST(through, descriptor_not_writable_is_refused)
{
	std::string d = make_tmpdir();
	write_file(d + "/IN.TXT", "Title\nbody line\n");
	write_file(d + "/LOG", "before\n");
	/* a check foresees the refusal, even for root, who may write anywhere */
	for (const char *cmd : { "$M /O1 IN.TXT /dev/fd/7 2>ERR",
		 "$M /O1 IN.TXT /dev/fd/5 5<LOG 2>ERR", "$M --check IN.TXT /dev/fd/7 2>ERR",
		 "$M --check IN.TXT /proc/self/fd/7 2>ERR",
		 "$M --check IN.TXT /dev/fd/5 5<LOG 2>ERR" }) {
		EXPECT_EQ(shell(d, cmd), 2) << cmd;
		std::string err = read_file(d + "/ERR");
		EXPECT_NE(err.find("出力ファイルをオープンできません."), std::string::npos) << err;
		EXPECT_EQ(read_file(d + "/LOG"), "before\n");
	}
}

/* A regular file by its own name is replaced whole: a new file; a hard link keeps the old bytes. */
TEST(through, own_path_is_replaced_and_a_hard_link_is_split)
{
	std::string d = make_tmpdir();
	write_file(d + "/IN.TXT", "Title\nbody line\n");
	write_file(d + "/OUT", "old\n");
	ASSERT_EQ(link((d + "/OUT").c_str(), (d + "/OTHER").c_str()), 0);
	ino_t was = inode(d + "/OUT");
	ASSERT_EQ(shell(d, "$M /O1 IN.TXT OUT >/dev/null 2>&1"), 0);
	EXPECT_EQ(read_file(d + "/OUT"), article);
	EXPECT_NE(inode(d + "/OUT"), was);
	EXPECT_EQ(read_file(d + "/OTHER"), "old\n");
	EXPECT_EQ(names(d), (std::set<std::string>{ "IN.TXT", "OUT", "OTHER" }));
}

/*
 * A reader that closes the pipe early ends the run by SIGPIPE, as it
 * ends cat: no message, and no temporary beside an output being written.
 * With SIGPIPE ignored from the start the write fails instead: status 2
 * and the output error.
 */
TEST(through, reader_closing_the_pipe_early)
{
	std::string big = "Title\n";
	for (int i = 0; i < 20000; i++)
		big += "b\001 line " + std::to_string(i) + "\n"; /* each a warning */
	const std::string fatal = ") : fatal error : 出力エラー.\033[0m\r\n";
	static const struct {
		const char *cmd; /* the program's status into ST */
		int status;
	} cases[] = {
		{ "{ $M /L0 BIG.TXT - 2>ERR; echo $? >ST; } | head -c 10", 141 },
		{ "{ $M /L0 /O1 /E1 BIG.TXT OUT.TXT 2>ERR; echo $? >ST; } | head -c 10", 141 },
		{ "trap '' PIPE; { $M /L0 BIG.TXT - 2>ERR; echo $? >ST; } | head -c 10", 2 },
	};
	for (const auto &c : cases) {
		std::string d = make_tmpdir();
		write_file(d + "/BIG.TXT", big);
		write_file(d + "/OUT.TXT", "old\r\n");
		shell(d, std::string(c.cmd) + " >/dev/null");
		EXPECT_EQ(read_file(d + "/ST"), std::to_string(c.status) + "\n") << c.cmd;
		EXPECT_EQ(read_file(d + "/OUT.TXT"), "old\r\n") << c.cmd;
		EXPECT_EQ(names(d), (std::set<std::string>{ "BIG.TXT", "OUT.TXT", "ERR", "ST" })) << c.cmd;
		/* the warnings of the lines read, then the fatal error or nothing */
		std::string err = read_file(d + "/ERR");
		bool ends = err.size() >= fatal.size() &&
			    err.compare(err.size() - fatal.size(), fatal.size(), fatal) == 0;
		EXPECT_EQ(ends, c.status == 2) << c.cmd;
		EXPECT_EQ(err.find("fatal error") == err.rfind("fatal error"), true) << c.cmd;
	}
}

/*
 * In a UTF-8 locale the article on a descriptor that is standard output
 * or standard error keeps its Shift-JIS bytes, as on "-": only messages
 * are shown in the locale.
 */
TEST(through, descriptor_keeps_the_article_bytes_in_a_utf8_locale)
{
	static const char *cmds[] = {
		"$M IN.TXT /dev/stdout >OUT 2>/dev/null",
		"$M IN.TXT /proc/self/fd/1 >OUT 2>/dev/null",
		"$M IN.TXT /dev/fd/3 3>OUT 2>/dev/null",
		"$M IN.TXT /dev/stderr 2>OUT >/dev/null", /* amid the notes */
		"$M IN.TXT - >OUT 2>/dev/null",
	};
	const std::string want = "漢字の見出し\r\n本文です\r\n..\r\n";
	for (const char *cmd : cmds) {
		std::string d = make_tmpdir();
		write_file(d + "/IN.TXT", "漢字の見出し\n本文です\n");
		ASSERT_EQ(shell(d, std::string("LC_ALL=C.UTF-8 ") + cmd), 0) << cmd;
		std::string out = read_file(d + "/OUT");
		if (strstr(cmd, "stderr"))
			EXPECT_NE(out.find(want), std::string::npos) << cmd;
		else
			EXPECT_EQ(out, want) << cmd;
	}
}
