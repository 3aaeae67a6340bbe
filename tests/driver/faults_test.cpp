/*
 * faults_test.cpp - whole runs over inputs that used to give a wrong or
 * unsafe result: line numbers past 65,535 in messages (the summary's
 * 16-bit line counter stays as it is); a lead byte before an escape; the
 * title's ruled lines under /CK2 /CJ2; a MOXELF pattern with 表; a
 * header line longer than 1023 bytes; an in_file pattern of many "*"
 * against a long name; a response or signature file that is a device,
 * a FIFO or (for a response file) larger than any list of options; a
 * run started with standard streams closed; 300,000 definitions given,
 * stored and loaded again; a fatal line about a later input, before
 * any of it is read, naming its line 0, not the last line of the input
 * before it.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "tests/dirlist.h"
#include "tests/driver/console_text.h"
#include "tests/testutil.h"

static std::string error_line(const std::string &name, unsigned long line,
    const std::string &msg)
{
	return "\033[36;7m" + name + "(" + std::to_string(line) +
	       ") : error : " + msg + "\033[0m\r\n";
}

/*
 * A control code on line 70,002 is reported there, not on line 4,466;
 * the summary counts the 70,001 body lines.
 */
TEST(faults, line_numbers_in_messages_go_past_65535)
{
	std::string d = make_tmpdir();
	std::string body;
	for (int i = 0; i < 70000; i++)
		body += "a\r\n";
	write_file(d + "/A.TXT", "T\r\n" + body + "b\001c\r\n");
	run_result r = run_moxel({ "A.TXT", "B.TXT" }, d);
	EXPECT_EQ(r.status, 1);
	EXPECT_EQ(read_file(d + "/B.TXT"), "T\r\n" + body + "b c\r\n..\r\n");
	EXPECT_EQ(r.err, announce("A.TXT", "B.TXT") +
			     error_line("A.TXT", 70002,
				 "制御コードがあります. スペースに変換しました.") +
			     error_line("A.TXT", 70002, "本文の行数が 200行を越えています.") +
			     dv1_hint() + summary(70001, 2));
}

/*
 * An article of 65,636 body lines, or one paragraph folded into more
 * than 65,535, is over the limit, and the summary counts every line, not
 * what is left of a 16-bit count.
 */
TEST(faults, body_lines_past_65535_are_over_the_limit)
{
	std::string d = make_tmpdir();
	std::string body;
	for (int i = 0; i < 65636; i++)
		body += "a\r\n";
	write_file(d + "/A.TXT", "T\r\n" + body);
	run_result r = run_moxel({ "/L0", "A.TXT", "B.TXT" }, d);
	EXPECT_EQ(r.status, 1);
	EXPECT_EQ(read_file(d + "/B.TXT"), "T\r\n" + body + "..\r\n");
	EXPECT_EQ(r.err, announce("A.TXT", "B.TXT") +
			     error_line("A.TXT", 65637, "本文の行数が 200行を越えています.") +
			     dv1_hint() + summary(65636, 1));

	/* one paragraph of 5 MB, folded into 66,000 display lines */
	const std::string row = [] {
		std::string r;
		for (int i = 0; i < 40; i++)
			r += "\x82\xa0";
		return r;
	}();
	std::string para, want;
	for (int i = 0; i < 66000; i++) {
		para += row;
		want += row + "\r\n";
	}
	write_file(d + "/P.TXT", "T\r\n" + para + "\r\n");
	r = run_moxel({ "/L0", "--fold", "P.TXT", "P.UP" }, d);
	EXPECT_EQ(r.status, 1);
	EXPECT_EQ(read_file(d + "/P.UP"), "T\r\n" + want + "..\r\n");
	EXPECT_EQ(r.err, announce("P.TXT", "P.UP") +
			     error_line("P.TXT", 2, "本文の行数が 200行を越えています.") +
			     dv1_hint() + summary(66000, 1));
}

/* The escape after a lead byte is no second byte: replaced and reported. */
TEST(faults, escape_after_a_lead_byte_is_a_control_code)
{
	std::string d = make_tmpdir();
	write_file(d + "/A.TXT", "T\r\n\x88\x1b[2Jx\r\n");
	run_result r = run_moxel({ "A.TXT", "B.TXT" }, d);
	EXPECT_EQ(r.status, 1);
	EXPECT_EQ(read_file(d + "/B.TXT"), "T\r\n\x88 [2Jx\r\n..\r\n");
	EXPECT_EQ(
	    r.err, announce("A.TXT", "B.TXT") +
		       error_line("A.TXT", 2,
			   "制御コードがあります. スペースに変換しました.") +
		       summary(1, 1));
}

/*
 * /CJ2 turns JIS ruled lines into NEC ones and /CK2 NEC into JIS, one
 * conversion per character: the title's ┌ comes out as the body's does,
 * and so does the signature title's.
 */
TEST(faults, title_codes_are_converted_once)
{
	std::string d = make_tmpdir();
	write_file(d + "/A.TXT", "┌題\r\n┌本文\r\n");
	write_file(d + "/S.SIG", "┌署名\r\n");
	run_result r = run_moxel({ "/CK2", "/CJ2", "A.TXT", "B.TXT" }, d);
	EXPECT_EQ(r.status, 0);
	EXPECT_EQ(read_file(d + "/B.TXT"),
	    "\x86\xae題\r\n\x86\xae本文\r\n..\r\n");
	r = run_moxel({ "/CK2", "/CJ2", "/SS.SIG", "A.TXT", "C.TXT" }, d);
	EXPECT_EQ(r.status, 0);
	EXPECT_EQ(read_file(d + "/C.TXT"), "\x86\xae題\x86\xae署名\r\n"
					   "\x86\xae本文\r\n..\r\n");
}

/* MOXELF0=表.TXT names that file only, not every .TXT file. */
TEST(faults, pattern_with_a_second_byte_5c)
{
	std::string d = make_tmpdir();
	write_file(d + "/表.TXT", "T\r\na\tb\r\n");
	write_file(d + "/A.TXT", "T\r\na\tb\r\n");
	std::vector<std::string> env = { "MOXELF0=表.TXT", "MOXELO0=/T2" };
	run_result r = run_moxel({ "表.TXT", "表.OUT" }, d, env);
	EXPECT_EQ(r.status, 0);
	EXPECT_EQ(read_file(d + "/表.OUT"), "T\r\na b\r\n..\r\n");
	r = run_moxel({ "A.TXT", "A.OUT" }, d, env);
	EXPECT_EQ(r.status, 0);
	EXPECT_EQ(read_file(d + "/A.OUT"), "T\r\na       b\r\n..\r\n");
}

/* A PC-AUTO header line of 1500 bytes is one line in the line numbers. */
TEST(faults, long_header_line_counts_once)
{
	std::string d = make_tmpdir();
	std::string head = std::string(1500, 'x') + "\r\n//\r\n";
	write_file(d + "/A.TXT", head + "T\r\nb\001c\r\n");
	run_result r = run_moxel({ "/N1", "A.TXT", "B.TXT" }, d);
	EXPECT_EQ(r.status, 1);
	EXPECT_EQ(read_file(d + "/B.TXT"), head + "T\r\nb c\r\n..\r\n");
	EXPECT_EQ(
	    r.err, announce("A.TXT", "B.TXT") +
		       error_line("A.TXT", 4,
			   "制御コードがあります. スペースに変換しました.") +
		       summary(1, 1));
}

/*
 * Ten "*" against names of 200 bytes: the search settles every name
 * (backtracking would take longer than the watch allows many times
 * over; the run is stopped after a minute so that it fails, not hangs).
 */
TEST(faults, many_stars_against_a_long_name)
{
	std::string d = make_tmpdir();
	std::string miss(200, 'a'), hit = std::string(199, 'a') + "b";
	write_file(d + "/" + miss, "T\nx\n");
	write_file(d + "/" + hit, "T\ny\n");
	run_result r = run_moxel({ "-s", "KILL", "60", MOXEL_BIN,
				     "*a*a*a*a*a*a*a*a*a*a*b", "OUT.TXT" },
	    d, {}, "", "/usr/bin/timeout");
	EXPECT_EQ(r.status, 0);
	EXPECT_EQ(read_file(d + "/OUT.TXT"), "T\r\ny\r\n..\r\n");
	EXPECT_EQ(r.err, announce(hit, "OUT.TXT") + summary(1));
}

/* Refused with the open message, before anything is read or written. */
TEST(faults, response_and_signature_files_that_never_end)
{
	std::string d = make_tmpdir();
	write_file(d + "/A.TXT", "T\r\nb\r\n");
	ASSERT_EQ(mkfifo((d + "/FIFO").c_str(), 0600), 0);
	ASSERT_EQ(truncate((write_file(d + "/BIG", ""), d + "/BIG").c_str(),
		      17L << 20),
	    0);
	const std::string res = "レスポンスファイルをオープンできません.";
	const std::string sig = "署名ファイルをオープンできません.";
	const struct {
		std::vector<std::string> args;
		std::string err;
	} cases[] = {
		{ { "@/dev/zero", "A.TXT", "B.TXT" }, fatal_line("NULL", 0, res) },
		{ { "@FIFO", "A.TXT", "B.TXT" }, fatal_line("NULL", 0, res) },
		{ { "@BIG", "A.TXT", "B.TXT" }, fatal_line("NULL", 0, res) },
		{ { "/SFIFO", "A.TXT", "B.TXT" }, hl("*** 署名ファイル ") + hl("FIFO") +
						      hl(" を使用します ***\r\n") + fatal_line("A.TXT", 0, sig) },
		{ { "/SNUL", "A.TXT", "B.TXT" }, hl("*** 署名ファイル ") + hl("NUL") +
						     hl(" を使用します ***\r\n") + fatal_line("A.TXT", 0, sig) },
	};
	for (const auto &c : cases) {
		run_result r = run_moxel(c.args, d);
		EXPECT_EQ(r.status, 2) << c.args[0];
		EXPECT_EQ(r.err, c.err) << c.args[0];
		EXPECT_EQ(entries(d), (std::set<std::string>{ "A.TXT", "FIFO",
					  "BIG" }))
		    << c.args[0];
	}
}

/*
 * A run in dir with the descriptors of closed (bits 0-2) closed and the
 * others on files; its wait status, and what reached the open streams.
 */
static int run_closed(const std::string &dir, int closed,
    const std::vector<std::string> &args, std::string *out, std::string *err)
{
	std::string o = dir + "/.out", e = dir + "/.err";
	pid_t pid = fork();
	if (pid == 0) {
		if (chdir(dir.c_str()) != 0)
			_exit(126);
		int fo = open(o.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
		int fe = open(e.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
		int fi = open("/dev/null", O_RDONLY);
		dup2(fi, 0);
		dup2(fo, 1);
		dup2(fe, 2);
		for (int fd : { fi, fo, fe })
			if (fd > 2)
				close(fd);
		for (int fd = 0; fd <= 2; fd++)
			if (closed & (1 << fd))
				close(fd);
		std::vector<char *> av = { (char *)MOXEL_BIN };
		for (auto &a : args)
			av.push_back((char *)a.c_str());
		av.push_back(0);
		execv(MOXEL_BIN, av.data());
		_exit(127);
	}
	int st = 0;
	waitpid(pid, &st, 0);
	*out = read_file(o);
	*err = read_file(e);
	unlink(o.c_str());
	unlink(e.c_str());
	return st;
}

/* Every mix of closed standard streams: the run is the same one. */
TEST(faults, closed_standard_streams)
{
	std::string d = make_tmpdir();
	write_file(d + "/A.TXT", "T\r\nb\r\n");
	for (int closed = 1; closed < 8; closed++) {
		std::string out, err;
		unlink((d + "/B.TXT").c_str());
		int st = run_closed(d, closed, { "A.TXT", "B.TXT" }, &out, &err);
		EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0) << closed;
		EXPECT_EQ(read_file(d + "/B.TXT"), "T\r\nb\r\n..\r\n") << closed;
		EXPECT_EQ(out, "") << closed;
		EXPECT_EQ(err,
		    closed & 4 ? "" : announce("A.TXT", "B.TXT") + summary(1))
		    << closed;
		EXPECT_EQ(entries(d), (std::set<std::string>{ "A.TXT", "B.TXT" }))
		    << closed;
	}
}

/*
 * An article sent to a standard output that was closed is not written,
 * so it is a failed write, not a success; with error output closed too
 * the status still tells.
 */
TEST(faults, article_to_closed_standard_output)
{
	std::string d = make_tmpdir();
	write_file(d + "/A.TXT", "T\r\nb\r\n");
	for (int closed : { 2, 6 }) {
		std::string out, err;
		int st = run_closed(d, closed, { "A.TXT" }, &out, &err);
		EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 2) << closed;
		EXPECT_EQ(out, "") << closed;
		EXPECT_EQ(err, closed & 4
				   ? ""
				   : announce("A.TXT", "") +
					 fatal_line("A.TXT", 1, "出力エラー."))
		    << closed;
	}
}

/*
 * 300,000 definitions from a response file, stored with /W1 and loaded
 * by the next starts: a later one of a name replaces the earlier where
 * it stands, the stored ones come before the command line's, and the
 * listing shows them in that order.  Each run is stopped after two
 * minutes so that a run that compares every definition with every
 * other fails instead of hanging; it takes about a second.
 */
TEST(faults, three_hundred_thousand_definitions)
{
	std::string d = make_tmpdir(), e = make_tmpdir();
	std::string exe = d + "/moxel", bare = e + "/moxel";
	for (auto &p : { exe, bare }) {
		write_file(p, read_file(MOXEL_BIN));
		chmod(p.c_str(), 0755);
	}
	const int n = 300000;
	std::string resp, listed;
	for (int i = 0; i < n; i++)
		resp += "/D+X" + std::to_string(i) + "=v" + std::to_string(i) + "\n";
	resp += "/D+X7=late\n/D+X299999=last\n";
	write_file(d + "/RESP", resp);
	auto run = [&](const std::string &prog, std::vector<std::string> args) {
		args.insert(args.begin(), { "-s", "KILL", "120", prog });
		return run_moxel(args, d, {}, "", "/usr/bin/timeout");
	};
	run_result r = run(exe, { "/W1", "@RESP", "/D+X8=cmd" });
	ASSERT_EQ(r.status, 0) << r.err;

	write_file(d + "/A.TXT", "T\r\n$ev(X7)$ $ev(X8)$ $ev(X9)$ $ev(X299999)$ "
				 "$ev(X123456)$\r\n");
	r = run(exe, { "/RP3", "/D+X9=run", "A.TXT", "B.TXT" });
	EXPECT_EQ(r.status, 0) << r.err;
	EXPECT_EQ(read_file(d + "/B.TXT"),
	    "T\r\nlate cmd run last v123456\r\n..\r\n");

	ASSERT_EQ(run(bare, { "/W1" }).status, 0);
	run_result plain = run(bare, { "/WP" });
	for (int i = 0; i < n; i++) {
		std::string v = i == 7 ? "late" : i == 8   ? "cmd"
					      : i == n - 1 ? "last"
							   : "v" + std::to_string(i);
		listed += "\t\t/D+\tX" + std::to_string(i) + "=" + v + "\r\n";
	}
	r = run(exe, { "/WP" });
	EXPECT_EQ(r.status, 0);
	EXPECT_TRUE(r.out == plain.out + listed) << r.out.size() << " bytes";
}

/*
 * Two inputs into a directory, named apart or by one wildcard: what
 * stops the second before it is read (its signature, its output, the
 * input itself) names it and its line 0, not the first input or its
 * last line.
 */
TEST(faults, a_later_input_stopped_before_it_is_read_names_line_0)
{
	struct {
		const char *what;
		std::vector<std::string> env;
		std::string msg;
	} cases[] = {
		{ "signature", { "MOXELF0=B.TXT", "MOXELO0=/S+NO.SIG" }, "署名ファイルをオープンできません." },
		{ "output", {}, "出力ファイルをオープンできません." },
		{ "input", {}, "キャラクタデバイスからの入力はできません." },
	};
	for (auto &c : cases)
		for (const std::vector<std::string> &args :
		    { std::vector<std::string>{ "A.TXT", "B.TXT", "o" }, { "?.TXT", "o" } }) {
			std::string d = make_tmpdir(), what = c.what;
			if (what == "input" && args.size() == 2)
				continue; /* a wildcard takes no FIFO */
			write_file(d + "/A.TXT", "A\na\nb\n");
			mkdir((d + "/o").c_str(), 0755);
			if (what == "input")
				mkfifo((d + "/B.TXT").c_str(), 0644);
			else
				write_file(d + "/B.TXT", "B\nb\n");
			if (what == "output")
				mkdir((d + "/o/B.TXT").c_str(), 0755);
			run_result r = run_moxel(args, d, c.env);
			EXPECT_EQ(r.status, 2) << what << " " << args[0];
			std::string sig = what == "signature" ? hl("*** 署名ファイル ") + hl("NO.SIG") +
								    hl(" を使用します ***\r\n")
							      : "";
			std::string b = what == "output" ? announce("B.TXT", "o/B.TXT") : "";
			EXPECT_EQ(r.err, announce("A.TXT", "o/A.TXT") + summary(2) + sig + b +
					     fatal_line("B.TXT", 0, c.msg))
			    << what << " " << args[0];
			EXPECT_EQ(read_file(d + "/o/A.TXT"), "A\r\na\r\nb\r\n..\r\n") << what << " " << args[0];
		}
}
