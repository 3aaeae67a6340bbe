/*
 * output_test.cpp - output files: the names composed for every out_file
 * form and split style, and the overwrite policy of /O (the question on
 * a terminal, no terminal, the free-name search).  Paths are in
 * paths_test.cpp, the input refused as its own output in
 * same_file_test.cpp.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <stdlib.h>
#include <termios.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/driver/console_text.h"
#include "tests/testutil.h"

/* =====================================================================
 * Names of the output files
 */

static std::string lines(int n)
{
	std::string s;
	for (int i = 1; i <= n; i++)
		s += "line " + std::to_string(i) + "\n";
	return s;
}

static const std::string input = "T\n" + lines(150);
static const std::string whole = crlf("T\n" + lines(150) + "..\n");
static const std::string page1 = crlf("T\n" + lines(100) + "..\n");
static const std::string page2 = crlf("T\n" + lines(150).substr(lines(100).size()) + "..\n");

/* Each out_file form with each split style, for the input README.TXT. */
TEST(naming, out_file_forms_and_split_styles)
{
	const std::string dv2 =
	    "/DV2指定時, out_fileのベース名にワイルドカード｢*｣は使えません.";
	const std::string same = "入力ファイルと出力ファイルが同じです.";
	static const struct {
		const char *out, *dv;
		std::vector<std::string> names; /* the pages, in order */
		const char *fatal;		/* 0, or which refusal */
	} cases[] = {
		{ "OUT.TXT", "/DV0", { "OUT.TXT" }, 0 },
		{ "OUT.TXT", "/DV1", { "OUT1", "OUT2" }, 0 },
		{ "OUT.TXT", "/DV2", { "OUT1.TXT", "OUT2.TXT" }, 0 },
		{ "*.OUT", "/DV0", { "README.OUT" }, 0 },
		{ "*.OUT", "/DV1", { "README1", "README2" }, 0 },
		{ "*.OUT", "/DV2", {}, "dv2" },
		{ "*.*", "/DV0", { "README.TXT" }, "same" },
		{ "*.*", "/DV1", { "README1", "README2" }, 0 },
		{ "*.*", "/DV2", {}, "dv2" },
		{ "D", "/DV0", { "D/README.TXT" }, 0 },
		{ "D", "/DV1", { "D/README1", "D/README2" }, 0 },
		{ "D\\", "/DV1", { "D\\README1", "D\\README2" }, 0 },
		{ "D/", "/DV1", { "D/README1", "D/README2" }, 0 },
		{ "D", "/DV2", {}, "dv2" },
		{ "X?.*", "/DV0", { "XE.TXT" }, 0 },
		{ "X?.L?G", "/DV2", { "XE1.LXG", "XE2.LXG" }, 0 },
	};
	for (const auto &c : cases) {
		std::string d = make_tmpdir(), tag = std::string(c.out) + " " + c.dv;
		write_file(d + "/README.TXT", input);
		if (c.out[0] == 'D')
			mkdir((d + "/D").c_str(), 0755);
		/* a page limit when splitting; none for the single output */
		const char *mode = strcmp(c.dv, "/DV0") ? "/B" : "/M";
		run_result r = run_moxel({ mode, c.dv, "README.TXT", c.out }, d);

		files_map want = { { "README.TXT", input } };
		std::string err;
		for (const auto &n : c.names)
			err += announce("README.TXT", n);
		if (!c.fatal) {
			EXPECT_EQ(r.status, 0) << tag;
			err += summary(150);
			for (size_t i = 0; i < c.names.size(); i++) {
				std::string f = c.names[i];
				for (auto &ch : f)
					if (ch == '\\')
						ch = '/';
				want[f] = c.names.size() == 1 ? whole : i == 0 ? page1
									       : page2;
			}
		} else {
			EXPECT_EQ(r.status, 2) << tag;
			err += fatal_line("README.TXT", 0,
			    !strcmp(c.fatal, "dv2") ? dv2 : same);
		}
		EXPECT_EQ(r.err, err) << tag;
		EXPECT_EQ(r.out, "") << tag;
		EXPECT_EQ(files_in(d), want) << tag;
	}
}

/* Without out_file there is only the input in the announcement. */
TEST(naming, no_out_file_writes_to_standard_output)
{
	std::string d = make_tmpdir();
	write_file(d + "/A.TXT", "T\nb\n");
	write_file(d + "/1", "a file named like the first page\n");
	run_result r = run_moxel({ "/DV1", "/O2", "A.TXT" }, d);
	EXPECT_EQ(r.status, 0);
	EXPECT_EQ(r.out, "T\r\nb\r\n..\r\n");
	EXPECT_EQ(r.err, announce("A.TXT") + summary(1));
	EXPECT_EQ(files_in(d), (files_map{ { "A.TXT", "T\nb\n" },
				   { "1", "a file named like the first page\n" } }));
}

/* =====================================================================
 * Overwrite policy
 */

TEST(overwrite, o1_and_o2_without_splitting_overwrite_unasked)
{
	for (const char *o : { "/O1", "/O2" }) {
		std::string d = make_tmpdir();
		write_file(d + "/A.TXT", "T\nb\n");
		write_file(d + "/OUT.TXT", "old\r\n");
		run_result r = run_detached({ o, "A.TXT", "OUT.TXT" }, d);
		EXPECT_EQ(r.status, 0) << o;
		EXPECT_EQ(r.err, announce("A.TXT", "OUT.TXT") + summary(1)) << o;
		EXPECT_EQ(read_file(d + "/OUT.TXT"), "T\r\nb\r\n..\r\n") << o;
	}
}

/* /O1 with splitting overwrites page files as they come, unasked. */
TEST(overwrite, o1_with_splitting_overwrites_page_files)
{
	std::string d = make_tmpdir();
	write_file(d + "/A.TXT", input);
	write_file(d + "/OUT1", "old 1\r\n");
	run_result r = run_detached({ "/B", "/DV1", "/O1", "A.TXT", "OUT.TXT" }, d);
	EXPECT_EQ(r.status, 0);
	EXPECT_EQ(r.err, announce("A.TXT", "OUT1") + announce("A.TXT", "OUT2") +
			     summary(150));
	EXPECT_EQ(files_in(d), (files_map{ { "A.TXT", input }, { "OUT1", page1 },
				   { "OUT2", page2 } }));
}

/* /O2 steps over page files already there, for the rest of the run. */
TEST(overwrite, o2_searches_a_free_page_number)
{
	std::string d = make_tmpdir();
	write_file(d + "/A.TXT", input);
	write_file(d + "/B.TXT", "T\nb\n");
	write_file(d + "/OUT1", "old 1\r\n");
	write_file(d + "/OUT2", "old 2\r\n");
	run_result r = run_detached({ "/B", "/DV1", "/O2", "?.TXT", "OUT.TXT" }, d);
	EXPECT_EQ(r.status, 0);
	EXPECT_EQ(r.err, announce("A.TXT", "OUT3") + announce("A.TXT", "OUT4") +
			     summary(150) + announce("B.TXT", "OUT5") + summary(1));
	EXPECT_EQ(files_in(d), (files_map{ { "A.TXT", input }, { "B.TXT", "T\nb\n" },
				   { "OUT1", "old 1\r\n" }, { "OUT2", "old 2\r\n" }, { "OUT3", page1 },
				   { "OUT4", page2 }, { "OUT5", "T\r\nb\r\n..\r\n" } }));

	/* a gap further on is stepped over too, and the numbers keep it */
	d = make_tmpdir();
	write_file(d + "/A.TXT", input);
	write_file(d + "/B.TXT", "T\nb\n");
	write_file(d + "/OUT2.TXT", "old 2\r\n");
	r = run_detached({ "/B", "/DV2", "/O2", "?.TXT", "OUT.TXT" }, d);
	EXPECT_EQ(r.err, announce("A.TXT", "OUT1.TXT") +
			     announce("A.TXT", "OUT3.TXT") + summary(150) +
			     announce("B.TXT", "OUT4.TXT") + summary(1));
	EXPECT_EQ(read_file(d + "/OUT2.TXT"), "old 2\r\n");
}

/*
 * No terminal to ask: the answer is no, the file not written is named,
 * and the status says that not every output was written.
 */
TEST(overwrite, o0_without_a_terminal_refuses)
{
	std::string d = make_tmpdir();
	write_file(d + "/A.TXT", "T\nb\n");
	write_file(d + "/B.TXT", "T\nc\n");
	write_file(d + "/A.OUT", "keep\r\n");
	run_result r = run_detached({ "?.TXT", "*.OUT" }, d);
	EXPECT_EQ(r.status, 1);
	EXPECT_EQ(r.out, "");
	/* A is processed and reported, its output discarded; B goes on */
	EXPECT_EQ(r.err, announce("A.TXT", "A.OUT") + q_exists + kept("A.OUT") +
			     summary(1) + announce("B.TXT", "B.OUT") + summary(1));
	EXPECT_EQ(files_in(d), (files_map{ { "A.TXT", "T\nb\n" },
				   { "B.TXT", "T\nc\n" }, { "A.OUT", "keep\r\n" },
				   { "B.OUT", "T\r\nc\r\n..\r\n" } }));

	/* a refused page file stops the run */
	write_file(d + "/A1", "keep\r\n");
	r = run_detached({ "/DV1", "?.TXT", "*.OUT" }, d);
	EXPECT_EQ(r.status, 2);
	EXPECT_EQ(r.err, announce("A.TXT", "A1") + q_exists +
			     fatal_line("?.TXT", 0, "処理を中止します."));
	EXPECT_EQ(read_file(d + "/A1"), "keep\r\n");
	EXPECT_EQ(access((d + "/B1").c_str(), F_OK), -1);
}

/* Two inputs to one fixed name: the second finds the first one's output. */
TEST(overwrite, second_input_to_the_same_name_asks)
{
	std::string d = make_tmpdir();
	write_file(d + "/A.TXT", "T\nb\n");
	write_file(d + "/B.TXT", "T\nc\n");
	run_result r = run_detached({ "?.TXT", "OUT.TXT" }, d);
	EXPECT_EQ(r.status, 1);
	EXPECT_EQ(r.err, announce("A.TXT", "OUT.TXT") + summary(1) +
			     announce("B.TXT", "OUT.TXT") + q_exists + kept("OUT.TXT") + summary(1));
	EXPECT_EQ(read_file(d + "/OUT.TXT"), "T\r\nb\r\n..\r\n");
}

/*
 * Inputs of one wildcard whose outputs differ only in letter case go to
 * an output each, under every /O and also as page files: the lookup of
 * a name without regard to case does not find an output this run
 * wrote under another name.  A name the run did not write is still found
 * so: an older "out/b.txt" is what "B.TXT" asks about, and once B.TXT's
 * output is in it, b.txt's output does not replace that.
 */
TEST(overwrite, outputs_differing_in_case_are_all_kept)
{
	for (const char *o : { "/O0", "/O1", "/O2" }) {
		std::string d = make_tmpdir();
		mkdir((d + "/out").c_str(), 0755);
		write_file(d + "/README.TXT", "T\nupper\n");
		write_file(d + "/Readme.Txt", "T\nmixed\n");
		write_file(d + "/readme.txt", "T\nlower\n");
		run_result r = run_detached({ o, "*", "out" }, d);
		EXPECT_EQ(r.status, 0) << o;
		EXPECT_EQ(r.err, announce("README.TXT", "out/README.TXT") + summary(1) +
				     announce("Readme.Txt", "out/Readme.Txt") + summary(1) +
				     announce("readme.txt", "out/readme.txt") + summary(1))
		    << o;
		EXPECT_EQ(files_in(d + "/out"),
		    (files_map{ { "README.TXT", "T\r\nupper\r\n..\r\n" },
			{ "Readme.Txt", "T\r\nmixed\r\n..\r\n" },
			{ "readme.txt", "T\r\nlower\r\n..\r\n" } }))
		    << o;
		r = run_detached({ o, "/DV1", "*", "out" }, d);
		EXPECT_EQ(r.status, 0) << o;
		EXPECT_EQ(read_file(d + "/out/README1"), "T\r\nupper\r\n..\r\n") << o;
		EXPECT_EQ(read_file(d + "/out/Readme2"), "T\r\nmixed\r\n..\r\n") << o;
		EXPECT_EQ(read_file(d + "/out/readme3"), "T\r\nlower\r\n..\r\n") << o;
	}
	std::string d = make_tmpdir();
	mkdir((d + "/out").c_str(), 0755);
	write_file(d + "/B.TXT", "T\nb\n");
	write_file(d + "/out/b.txt", "old\r\n");
	run_result r = run_detached({ "B.TXT", "out" }, d);
	EXPECT_EQ(r.status, 1);
	EXPECT_EQ(r.err, announce("B.TXT", "out/B.TXT") + q_exists + kept("out/B.TXT") + summary(1));
	EXPECT_EQ(files_in(d + "/out"), (files_map{ { "b.txt", "old\r\n" } }));
	/*
	 * under /O1 B.TXT's output replaces it; b.txt's own output is then
	 * not written over that, under any /O: kept, and the status says so
	 */
	write_file(d + "/b.txt", "T\nlower b\n");
	r = run_detached({ "/O1", "?.TXT", "out" }, d);
	EXPECT_EQ(r.status, 1);
	EXPECT_EQ(r.err, announce("B.TXT", "out/B.TXT") + summary(1) +
			     announce("b.txt", "out/b.txt") + kept("out/b.txt") + summary(1));
	EXPECT_EQ(files_in(d + "/out"), (files_map{ { "b.txt", "T\r\nb\r\n..\r\n" } }));
	/* nor through a link to an output of the run */
	std::string e = make_tmpdir();
	write_file(e + "/a.txt", "T\na\n");
	write_file(e + "/c.txt", "T\nc\n");
	ASSERT_EQ(symlink("a.out", (e + "/c.out").c_str()), 0);
	r = run_detached({ "/O1", "?.txt", "*.out" }, e);
	EXPECT_EQ(r.status, 1);
	EXPECT_EQ(r.err, announce("a.txt", "a.out") + summary(1) + announce("c.txt", "c.out") +
			     kept("c.out") + summary(1));
	EXPECT_EQ(read_file(e + "/a.out"), "T\r\na\r\n..\r\n");
}

/*
 * With names made from the inputs' (a directory, a template), an output
 * of the run is not replaced by the output of another input, under /O1
 * too, as cp does not: x/a.txt and y/a.txt into d, a.doc and a.txt into
 * "*.out"; the later one is kept back and the status is 1.  The same
 * input given twice writes its output again, and one fixed out_file is
 * written by every input, the last one's staying.  A check before the
 * run says and tells the same, and writes nothing.
 */
TEST(overwrite, an_output_of_the_run_is_kept_from_another_input)
{
	struct {
		std::vector<std::string> args;
		int status;
		std::string err, out, bytes;
	} cases[] = {
		{ { "x/a.txt", "y/a.txt", "d" }, 1,
		    announce("x/a.txt", "d/a.txt") + summary(1) + announce("y/a.txt", "d/a.txt") +
			kept("d/a.txt") + summary(1),
		    "d/a.txt", "T\r\nx\r\n..\r\n" },
		{ { "a.*", "*.out" }, 1,
		    announce("a.doc", "a.out") + summary(1) + announce("a.txt", "a.out") +
			kept("a.out") + summary(1),
		    "a.out", "T\r\ndoc\r\n..\r\n" },
		{ { "x/a.txt", "x/a.txt", "d" }, 0,
		    announce("x/a.txt", "d/a.txt") + summary(1) + announce("x/a.txt", "d/a.txt") +
			summary(1),
		    "d/a.txt", "T\r\nx\r\n..\r\n" },
		{ { "a.*", "one.out" }, 0,
		    announce("a.doc", "one.out") + summary(1) + announce("a.txt", "one.out") +
			summary(1),
		    "one.out", "T\r\ntxt\r\n..\r\n" },
		/* one input under other names: as written, another case, a linked directory */
		{ { "./x/a.txt", "x/a.txt", "d" }, 0,
		    announce("./x/a.txt", "d/a.txt") + summary(1) + announce("x/a.txt", "d/a.txt") +
			summary(1),
		    "d/a.txt", "T\r\nx\r\n..\r\n" },
		{ { "x/a.txt", "X/A.TXT", "d" }, 0,
		    announce("x/a.txt", "d/a.txt") + summary(1) + announce("X/a.txt", "d/a.txt") +
			summary(1),
		    "d/a.txt", "T\r\nx\r\n..\r\n" },
		{ { "x/*.txt", "l/*.txt", "d" }, 0,
		    announce("x/a.txt", "d/a.txt") + summary(1) + announce("l/a.txt", "d/a.txt") +
			summary(1),
		    "d/a.txt", "T\r\nx\r\n..\r\n" },
	};
	for (auto &c : cases) {
		std::string d = make_tmpdir();
		for (const char *sub : { "/x", "/y", "/d" })
			mkdir((d + sub).c_str(), 0755);
		ASSERT_EQ(symlink("x", (d + "/l").c_str()), 0);
		write_file(d + "/x/a.txt", "T\nx\n");
		write_file(d + "/y/a.txt", "T\ny\n");
		write_file(d + "/a.doc", "T\ndoc\n");
		write_file(d + "/a.txt", "T\ntxt\n");
		std::vector<std::string> args = { "/O1", "--check" };
		args.insert(args.end(), c.args.begin(), c.args.end());
		/* a check first: what the run will do, and nothing written */
		run_result r = run_detached(args, d);
		EXPECT_EQ(r.status, c.status) << "--check " << c.args[0] << " " << c.args.back();
		EXPECT_EQ(r.err, c.err) << "--check " << c.args[0] << " " << c.args.back();
		EXPECT_NE(access((d + "/" + c.out).c_str(), F_OK), 0) << c.args[0] << " " << c.args.back();
		args.erase(args.begin() + 1);
		r = run_detached(args, d);
		EXPECT_EQ(r.status, c.status) << c.args[0] << " " << c.args.back();
		EXPECT_EQ(r.err, c.err) << c.args[0] << " " << c.args.back();
		EXPECT_EQ(read_file(d + "/" + c.out), c.bytes) << c.args[0] << " " << c.args.back();
	}
}

struct tty_result {
	int status;
	std::string err;
	std::string screen; /* what the terminal got: the echo and the questions */
};

/*
 * Run the program with a pseudo-terminal as its controlling terminal
 * (and standard input); the typed text is there before it asks.  Output
 * and errors go to files; the terminal does no output processing, does
 * not echo (an echo lands before or among the questions as the machine's
 * load has it) and converts nothing (the C locale), so its screen is the
 * program's bytes alone.
 */
static tty_result run_on_pty(const std::vector<std::string> &args,
    const std::string &dir, const std::string &typed)
{
	std::string errf = make_tmpdir() + "/err";
	int master;
	pid_t pid = forkpty(&master, 0, 0, 0);
	if (pid == 0) {
		struct termios t;
		if (tcgetattr(0, &t) == 0) {
			t.c_oflag &= ~OPOST;
			t.c_lflag &= ~(tcflag_t)ECHO;
			tcsetattr(0, TCSANOW, &t);
		}
		setenv("LC_ALL", "C", 1);
		if (chdir(dir.c_str()) != 0)
			_exit(126);
		int o = open("/dev/null", O_WRONLY);
		int e = open(errf.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
		dup2(o, 1);
		dup2(e, 2);
		unsetenv("MOXEL");
		std::vector<char *> av;
		av.push_back((char *)MOXEL_BIN);
		for (const auto &a : args)
			av.push_back((char *)a.c_str());
		av.push_back(0);
		execv(MOXEL_BIN, av.data());
		_exit(127);
	}
	tty_result r = { -1, "", "" };
	if (pid < 0)
		return r;
	if (write(master, typed.data(), typed.size()) != (ssize_t)typed.size())
		r.status = -2;
	/*
	 * Read until the terminal hangs up, when the program has ended and
	 * all it wrote has been read: a pause in its output under a loaded
	 * machine is not its end.
	 */
	int st = 0;
	time_t start = time(0);
	for (;;) {
		struct pollfd p = { master, POLLIN, 0 };
		char buf[512];
		if (poll(&p, 1, 100) > 0) {
			ssize_t n = read(master, buf, sizeof buf);
			if (n <= 0)
				break;
			r.screen.append(buf, (size_t)n);
		}
		if (time(0) - start > 20) {
			kill(pid, SIGKILL);
			break;
		}
	}
	waitpid(pid, &st, 0);
	close(master);
	if (r.status == -1)
		r.status = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
	r.err = read_file(errf);
	return r;
}

/* Whether the text ends with the end given. */
static bool ends_with(const std::string &s, const std::string &end)
{
	return s.size() >= end.size() && !s.compare(s.size() - end.size(), end.size(), end);
}

/*
 * The question on the terminal, whatever standard error is: asked again
 * until y or n, EOF is no; a file kept is named, and the status is 1.
 */
TEST(overwrite, o0_asks_on_the_terminal)
{
	std::string d = make_tmpdir();
	const char *names[] = { "A", "B", "C", "D", "E" };
	for (const char *n : names) {
		write_file(d + "/" + n + ".TXT", std::string("T\n") + n + "\n");
		write_file(d + "/" + n + ".OUT", "old\r\n");
	}
	/* A: y; B: n; C: "yes"; D: Y after a blank and other answers; E: end */
	tty_result r = run_on_pty({ "?.TXT", "*.OUT" }, d,
	    "y\nn\nyes\n\nx\n" + std::string(300, 'q') + "y\nY\n\x04");
	if (r.status == -1)
		GTEST_SKIP() << "no pseudo-terminal here";
	EXPECT_EQ(r.status, 1);
	EXPECT_EQ(r.err,
	    announce("A.TXT", "A.OUT") + summary(1) +
		announce("B.TXT", "B.OUT") + kept("B.OUT") + summary(1) +
		announce("C.TXT", "C.OUT") + summary(1) +
		announce("D.TXT", "D.OUT") + summary(1) +
		announce("E.TXT", "E.OUT") + kept("E.OUT") + summary(1));
	const std::string once = q_exists + q_ask;
	EXPECT_TRUE(ends_with(r.screen, once + once + once + once + q_ask + q_ask +
					    q_ask + once))
	    << r.screen;
	files_map want;
	for (const char *n : names)
		want[std::string(n) + ".TXT"] = std::string("T\n") + n + "\n";
	want["A.OUT"] = "T\r\nA\r\n..\r\n";
	want["B.OUT"] = "old\r\n";
	want["C.OUT"] = "T\r\nC\r\n..\r\n";
	want["D.OUT"] = "T\r\nD\r\n..\r\n";
	want["E.OUT"] = "old\r\n";
	EXPECT_EQ(files_in(d), want);
}

/* The terminal ends before any valid answer: no, and no endless question. */
TEST(overwrite, o0_terminal_ending_at_once)
{
	std::string d = make_tmpdir();
	write_file(d + "/A.TXT", "T\nb\n");
	write_file(d + "/A.OUT", "old\r\n");
	tty_result r = run_on_pty({ "/DV0", "A.TXT", "*.OUT" }, d, "\n\x04");
	if (r.status == -1)
		GTEST_SKIP() << "no pseudo-terminal here";
	EXPECT_EQ(r.status, 1);
	EXPECT_EQ(r.err, announce("A.TXT", "A.OUT") + kept("A.OUT") + summary(1));
	EXPECT_TRUE(ends_with(r.screen, q_exists + q_ask + q_ask)) << r.screen;
	EXPECT_EQ(read_file(d + "/A.OUT"), "old\r\n");
}

/* "-" read from a terminal ends at the first end of file typed. */
TEST(overwrite, dash_from_a_terminal_ends_at_one_ctrl_d)
{
	std::string d = make_tmpdir();
	tty_result r = run_on_pty({ "-", "OUT.TXT" }, d, "T\nb\n\x04");
	if (r.status == -1)
		GTEST_SKIP() << "no pseudo-terminal here";
	EXPECT_EQ(r.status, 0);
	EXPECT_EQ(r.err, announce("-", "OUT.TXT") + summary(1));
	EXPECT_EQ(read_file(d + "/OUT.TXT"), "T\r\nb\r\n..\r\n");
}
