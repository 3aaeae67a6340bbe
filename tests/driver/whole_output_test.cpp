/*
 * whole_output_test.cpp - outputs are written whole: when a run stops
 * early (a fatal error, a full disk, the file-size limit, a directory it
 * may not write, a signal in the middle of a page or a plain output, an
 * input cut while it is read, its output directory removed) the older
 * file of the output's name stays byte for byte, no partial or temporary
 * file is left, and the run ends with its message and status 2 (or the
 * signal's); a
 * replaced file keeps its permission bits; two runs on one name leave
 * one whole result; standard output that cannot take the text is an
 * error, not a success; nothing the run reads is written over.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <pwd.h>
#include <regex>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/driver/console_text.h"
#include "tests/testutil.h"

static const std::string outerr = "出力でエラーが発生しました.";
static const std::string writeerr = "出力エラー.";

/* n body lines "line N", each its own physical line under /L0 */
static std::string body(int n, int from = 1)
{
	std::string s;
	for (int i = from; i < from + n; i++)
		s += "line " + std::to_string(i) + "\n";
	return s;
}

/* ---------------------------------------------------------------------
 * A run that the test can watch and signal while it goes.
 */
struct job_opts {
	std::string out = "/dev/null"; /* standard output */
	long fsize = 0;		       /* file-size limit in bytes; 0 none */
	bool nobody = false;	       /* drop root to the user nobody */
	bool held = false;	       /* standard error a pipe read only at the end */
};

struct job {
	pid_t pid;
	std::string err; /* standard error goes here */
	int errfd = -1;	 /* or into this pipe */
};

static job start(const std::vector<std::string> &args, const std::string &dir,
    const job_opts &o = job_opts())
{
	job j;
	j.err = make_tmpdir() + "/err";
	int p[2] = { -1, -1 };
	if (o.held && pipe(p) != 0)
		return j;
	/*
	 * The user nobody may not reach the build tree (a clone in a private
	 * temporary directory), so it runs a copy from a directory it can read.
	 */
	std::string bin = MOXEL_BIN;
	if (o.nobody && geteuid() == 0) {
		std::string bd = make_tmpdir();
		bin = bd + "/moxel";
		write_file(bin, read_file(MOXEL_BIN));
		chmod(bin.c_str(), 0755);
		chmod(bd.c_str(), 0755);
	}
	j.pid = fork();
	if (j.pid == 0) {
		setsid();
		if (chdir(dir.c_str()) != 0)
			_exit(126);
		int i = open("/dev/null", O_RDONLY);
		int w = open(o.out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
		int e = open(j.err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
		if (i < 0 || w < 0 || e < 0)
			_exit(125);
		dup2(i, 0);
		dup2(w, 1);
		dup2(o.held ? p[1] : e, 2);
		if (o.held)
			close(p[0]);
		if (o.fsize) {
			struct rlimit rl = { (rlim_t)o.fsize, (rlim_t)o.fsize };
			setrlimit(RLIMIT_FSIZE, &rl);
		}
		if (o.nobody && geteuid() == 0) {
			struct passwd *pw = getpwnam("nobody");
			if (!pw || setgid(pw->pw_gid) || setuid(pw->pw_uid))
				_exit(124);
		}
		unsetenv("MOXEL");
		std::vector<char *> av = { (char *)bin.c_str() };
		for (const auto &a : args)
			av.push_back((char *)a.c_str());
		av.push_back(0);
		execv(bin.c_str(), av.data());
		_exit(127);
	}
	if (o.held) {
		close(p[1]);
		j.errfd = p[0];
	}
	return j;
}

/* Its exit status, or 128 + the signal that ended it; and its messages. */
static run_result finish(const job &j)
{
	run_result r;
	if (j.errfd >= 0) {
		char buf[65536];
		ssize_t n;
		while ((n = read(j.errfd, buf, sizeof buf)) > 0)
			r.err.append(buf, (size_t)n);
		close(j.errfd);
	}
	int st = 0;
	waitpid(j.pid, &st, 0);
	r.status = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
	if (j.errfd < 0)
		r.err = read_file(j.err);
	return r;
}

/* Whether the run has ended (it is left to be waited for). */
static bool ended(const job &j)
{
	siginfo_t si;
	memset(&si, 0, sizeof si);
	return waitid(P_PID, (id_t)j.pid, &si, WEXITED | WNOHANG | WNOWAIT) != 0 ||
	       si.si_pid != 0;
}

static void pause_ms(int ms)
{
	struct timespec ts = { 0, ms * 1000000L };
	nanosleep(&ts, 0);
}

/*
 * A held run, whose every line gives a warning, stops by itself once its
 * messages fill the pipe nobody reads: wait (10 s at most) until it is
 * stuck there, with an open file in dir that has bytes in it (the output
 * it is writing, whatever its name) unless dir is "".  False when the
 * run ended first.
 */
static bool held_while_writing(const job &j, const std::string &dir)
{
	std::string fds = "/proc/" + std::to_string(j.pid) + "/fd";
	int cap = fcntl(j.errfd, F_GETPIPE_SZ);
	for (int i = 0; i < 10000; i++) {
		int queued = 0;
		bool stuck = ioctl(j.errfd, FIONREAD, &queued) == 0 && queued >= cap - 4096;
		if (stuck && dir.empty())
			return true;
		if (stuck)
			for (int fd = 3; fd < 16; fd++) {
				char link[4096];
				std::string p = fds + "/" + std::to_string(fd);
				ssize_t n = readlink(p.c_str(), link, sizeof link - 1);
				struct stat st;
				if (n <= 0)
					continue;
				link[n] = 0;
				if (!strncmp(link, dir.c_str(), dir.size()) &&
				    link[dir.size()] == '/' && !strstr(link, "/A.TXT") &&
				    !stat(p.c_str(), &st) && st.st_size > 0)
					return true;
			}
		if (ended(j))
			return false;
		pause_ms(1);
	}
	return false;
}

/*
 * Lines from..from+n-1, each with a control code and wide enough to
 * fill output buffers; their output; and their warnings, the title being
 * line 1.
 */
static std::string warned(int n, int from = 1)
{
	std::string s;
	for (int i = from; i < from + n; i++)
		s += "b\001" + std::string(50, 'x') + std::to_string(100000 + i) + "\n";
	return s;
}

static std::string warned_out(int n, int from = 1)
{
	std::string s;
	for (int i = from; i < from + n; i++)
		s += "b " + std::string(50, 'x') + std::to_string(100000 + i) + "\r\n";
	return s;
}

static std::string warnings(int n, int from = 1)
{
	std::string s;
	for (int i = from + 1; i <= from + n; i++)
		s += "\033[36;7mA.TXT(" + std::to_string(i) + ") : error : "
							      "制御コードがあります. スペースに変換しました.\033[0m\r\n";
	return s;
}

/* The tail of a run's messages: one fatal line with any line number. */
static bool ends_fatal(const std::string &err, const std::string &prefix,
    const std::string &name, const std::string &msg)
{
	if (err.compare(0, prefix.size(), prefix))
		return false;
	std::string rest = err.substr(prefix.size());
	std::string head = "\033[33;7m" + name + "(", tail = ") : fatal error : " +
							     msg + "\033[0m\r\n";
	if (rest.size() < head.size() + tail.size() + 1 ||
	    rest.compare(0, head.size(), head) ||
	    rest.compare(rest.size() - tail.size(), tail.size(), tail))
		return false;
	std::string num = rest.substr(head.size(), rest.size() - head.size() - tail.size());
	return num.find_first_not_of("0123456789") == std::string::npos;
}

/*
 * The files of a directory against those expected; on a difference only
 * names, sizes and where they part are shown, for outputs of megabytes.
 */
static testing::AssertionResult same_files(const files_map &got, const files_map &want)
{
	if (got == want)
		return testing::AssertionSuccess();
	testing::AssertionResult r = testing::AssertionFailure();
	for (const auto &w : want) {
		auto g = got.find(w.first);
		if (g == got.end())
			r << w.first << " missing; ";
		else if (g->second != w.second) {
			size_t at = 0;
			while (at < g->second.size() && at < w.second.size() &&
			       g->second[at] == w.second[at])
				at++;
			r << w.first << ": " << g->second.size()
			  << " bytes, not " << w.second.size()
			  << ", differing from byte " << at << "; ";
		}
	}
	for (const auto &g : got)
		if (!want.count(g.first))
			r << g.first << " (" << g.second.size() << " bytes) left over; ";
	return r;
}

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
 * Signals and other runs
 */

/*
 * A signal that ends the run while a plain output is half written
 * (SIGTERM, SIGINT, SIGHUP, and SIGKILL that no handler sees): the older
 * file stays, and nothing else is left in the directory.
 */
TEST(whole_output, signal_in_the_middle_of_a_plain_output)
{
	const int n = 5000;
	const std::string in = "T\n" + warned(n);
	const std::string all = announce("A.TXT", "OUT.TXT") + warnings(n);
	for (int sig : { SIGTERM, SIGINT, SIGHUP, SIGKILL }) {
		std::string d = make_tmpdir();
		write_file(d + "/A.TXT", in);
		write_file(d + "/OUT.TXT", "old\r\n");
		job_opts o;
		o.held = true;
		job j = start({ "/L0", "/M", "/O1", "A.TXT", "OUT.TXT" }, d, o);
		ASSERT_TRUE(held_while_writing(j, d)) << "the run ended too soon";
		kill(j.pid, sig);
		run_result r = finish(j);
		EXPECT_EQ(r.status, 128 + sig);
		/* the messages up to the signal, the last one perhaps cut short */
		EXPECT_GT(r.err.size(), announce("A.TXT", "OUT.TXT").size()) << sig;
		EXPECT_LT(r.err.size(), all.size()) << sig;
		EXPECT_EQ(all.substr(0, r.err.size()), r.err) << sig;
		EXPECT_TRUE(same_files(files_in(d), (files_map{ { "A.TXT", in },
							{ "OUT.TXT", "old\r\n" } })))
		    << sig;
	}
}

/*
 * SIGTERM while page files are written: every page announced before the
 * last is whole in place, the page it was writing keeps its older file,
 * and the later pages were never touched.
 */
TEST(whole_output, sigterm_in_the_middle_of_a_page)
{
	std::string d = make_tmpdir();
	const int pages = 30;
	const std::string in = "T\n" + warned(100 * pages);
	write_file(d + "/A.TXT", in);
	std::string all;
	for (int p = 1; p <= pages; p++) {
		write_file(d + "/OUT" + std::to_string(p), "old\r\n");
		all += announce("A.TXT", "OUT" + std::to_string(p)) +
		       warnings(100, 100 * (p - 1) + 1);
	}
	job_opts o;
	o.held = true;
	job j = start({ "/B", "/L0", "/DV1", "/O1", "A.TXT", "OUT.TXT" }, d, o);
	/* it may be stuck in a page or in the announcement of the next one */
	ASSERT_TRUE(held_while_writing(j, "")) << "the run ended too soon";
	kill(j.pid, SIGTERM);
	run_result r = finish(j);
	EXPECT_EQ(r.status, 128 + SIGTERM);
	/* the messages up to the signal, the last one perhaps cut short */
	EXPECT_EQ(all.substr(0, r.err.size()), r.err);

	/* the announcements tell which page was being written */
	int begun = 0;
	for (size_t at = 0; (at = r.err.find(hl("=== 処理中 "), at)) != std::string::npos; at++)
		begun++;
	ASSERT_GT(begun, 1);
	ASSERT_LT(begun, pages);
	/* the last one begun may be whole: the signal came as the next began */
	files_map got = files_in(d), want = { { "A.TXT", in } };
	for (int p = 1; p <= pages; p++) {
		std::string name = "OUT" + std::to_string(p);
		std::string page = "T\r\n" + warned_out(100, 100 * (p - 1) + 1) + "..\r\n";
		want[name] = p < begun || (p == begun && got[name] == page)
				 ? page
				 : "old\r\n";
	}
	EXPECT_TRUE(same_files(got, want));
}

/* Two runs writing one out_file at once: it ends as one of them, whole. */
TEST(whole_output, two_runs_on_one_name)
{
	std::string d = make_tmpdir();
	const std::string a = "A\n" + body(100000), b = "B\n" + body(100000, 7);
	write_file(d + "/A.TXT", a);
	write_file(d + "/B.TXT", b);
	write_file(d + "/OUT.TXT", "old\r\n");
	job ja = start({ "/L0", "/M", "/O1", "A.TXT", "OUT.TXT" }, d);
	job jb = start({ "/L0", "/M", "/O1", "B.TXT", "OUT.TXT" }, d);
	EXPECT_EQ(finish(ja).status, 0);
	EXPECT_EQ(finish(jb).status, 0);
	files_map got = files_in(d);
	std::string out = got["OUT.TXT"];
	EXPECT_TRUE(out == crlf(a + "..\n") || out == crlf(b + "..\n"));
	got.erase("OUT.TXT");
	EXPECT_TRUE(same_files(got, files_map{ { "A.TXT", a }, { "B.TXT", b } }));
}

/*
 * The world changing under a run held half way: an input cut short is a
 * read error and the older output stays; an older output removed is
 * simply written anew; an output directory removed is an output error.
 */
TEST(whole_output, files_changed_during_the_run)
{
	const int n = 5000;
	const std::string in = "T\n" + warned(n);
	const std::string done = "T\r\n" + warned_out(n) + "..\r\n";
	const std::string readerr = "ファイルの読み込みエラーです.";
	job_opts o;
	o.held = true;

	std::string d = make_tmpdir();
	write_file(d + "/A.TXT", in);
	write_file(d + "/OUT.TXT", "old\r\n");
	job j = start({ "/L0", "/M", "/O1", "A.TXT", "OUT.TXT" }, d, o);
	ASSERT_TRUE(held_while_writing(j, d)) << "the run ended too soon";
	ASSERT_EQ(truncate((d + "/A.TXT").c_str(), 1000), 0);
	run_result r = finish(j);
	EXPECT_EQ(r.status, 2);
	/* the warnings of the lines read, then the fatal line */
	size_t f = r.err.rfind("\033[33;7m");
	ASSERT_NE(f, std::string::npos);
	std::string all = announce("A.TXT", "OUT.TXT") + warnings(n);
	EXPECT_EQ(all.substr(0, f), r.err.substr(0, f));
	EXPECT_TRUE(ends_fatal(r.err.substr(f), "", "A.TXT", readerr)) << r.err.substr(f);
	EXPECT_TRUE(same_files(files_in(d), (files_map{ { "A.TXT", in.substr(0, 1000) },
						{ "OUT.TXT", "old\r\n" } })));

	d = make_tmpdir();
	write_file(d + "/A.TXT", in);
	write_file(d + "/OUT.TXT", "old\r\n");
	j = start({ "/L0", "/M", "/O1", "A.TXT", "OUT.TXT" }, d, o);
	ASSERT_TRUE(held_while_writing(j, d)) << "the run ended too soon";
	ASSERT_EQ(unlink((d + "/OUT.TXT").c_str()), 0);
	r = finish(j);
	EXPECT_EQ(r.status, 1);
	EXPECT_EQ(r.err, announce("A.TXT", "OUT.TXT") + warnings(n) + summary(n, n));
	EXPECT_TRUE(same_files(files_in(d), (files_map{ { "A.TXT", in }, { "OUT.TXT", done } })));

	d = make_tmpdir();
	write_file(d + "/A.TXT", in);
	mkdir((d + "/sub").c_str(), 0755);
	j = start({ "/L0", "/M", "/O1", "A.TXT", "sub/OUT.TXT" }, d, o);
	ASSERT_TRUE(held_while_writing(j, d + "/sub")) << "the run ended too soon";
	ASSERT_EQ(rmdir((d + "/sub").c_str()), 0);
	r = finish(j);
	EXPECT_EQ(r.status, 2);
	EXPECT_EQ(r.err, announce("A.TXT", "sub/OUT.TXT") + warnings(n) + summary(n, n) +
			     fatal_line("A.TXT", n + 1, outerr));
	EXPECT_TRUE(same_files(files_in(d), (files_map{ { "A.TXT", in } })));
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
