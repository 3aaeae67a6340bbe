/*
 * embed_test.cpp - the option area through runs of the built program, on
 * copies of it: /W1 stores the settings that the next runs start from,
 * /W0 removes them, /W2 carries the date counters from run to run; the
 * program's mode and modification time survive every write, a program
 * that may not be written is refused and left as it was, a program
 * killed while it writes is always left either old or new, and runnable,
 * and runs that write the area at the same time lose none of each
 * other's counts.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <random>

#include "console/console.h"
#include "tests/dirlist.h"
#include "tests/testutil.h"

namespace {

const std::string marker = "MOXEL-OPTION-AREA\n";

std::string note(const char *text)
{
	return crlf(std::string("\033[37;7m") + text + "\033[0m");
}

std::string fatal(const std::string &where, const char *text)
{
	return crlf("\033[33;7m" + where + " : fatal error : " + text + "\033[0m\n");
}

/* The option_set image of the defaults, with some bytes changed. */
std::string opts(std::initializer_list<std::pair<int, int>> changes = {})
{
	std::string b = std::string("\x08\x00\x01\x03\x0f\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x01\x00\x00", 18) +
			std::string(128, '\0');
	for (auto &c : changes)
		b[c.first] = (char)c.second;
	return b;
}

/* A copy of the built program in a directory of its own, mode 0751, dated 2001. */
struct prog : testing::Test {
	std::string dir, exe, orig;

	void SetUp() override
	{
		dir = make_tmpdir();
		exe = dir + "/moxel";
		orig = read_file(MOXEL_BIN);
		write_file(exe, orig);
		chmod(exe.c_str(), 0751);
		struct timespec ts[2] = { { 981173106, 0 }, { 981173106, 246813579 } };
		utimensat(AT_FDCWD, exe.c_str(), ts, 0);
		write_file(dir + "/ART.TXT", "Title\nbody\n");
	}
	run_result run(const std::vector<std::string> &args)
	{
		return run_moxel(args, dir, {}, "", exe);
	}
	/* the bytes behind the program's image, with its mode and time checked */
	std::string area(void)
	{
		struct stat st;
		EXPECT_EQ(stat(exe.c_str(), &st), 0);
		EXPECT_EQ(st.st_mode & 07777, 0751u);
		EXPECT_EQ(st.st_mtim.tv_sec, 981173106);
		EXPECT_EQ(st.st_mtim.tv_nsec, 246813579);
		std::string b = read_file(exe);
		EXPECT_EQ(b.substr(0, orig.size()), orig);
		return b.size() < orig.size() ? "" : b.substr(orig.size());
	}
};

} // namespace

TEST_F(prog, stored_settings_are_where_the_next_runs_start)
{
	run_result r = run({ "/W1", "/T4" });
	EXPECT_EQ(r.status, 0);
	EXPECT_EQ(r.err, note(N_EMBEDDED));
	EXPECT_EQ(r.out, "");
	std::string stored = marker + std::string(14, '\0') + opts({ { 0, 4 }, { 16, 1 } }) + "\n";
	EXPECT_EQ(area(), stored);

	/* a later /W1 alone keeps the tab width that was loaded */
	r = run({ "/W1" });
	EXPECT_EQ(r.err, note(N_LOADED) + note(N_EMBEDDED));
	EXPECT_EQ(area(), stored);

	/* the stored tab width is in force without an option */
	write_file(dir + "/TAB.TXT", "Title\n\tbody\n");
	r = run({ "TAB.TXT", "OUT.TXT" });
	EXPECT_EQ(r.status, 0);
	EXPECT_EQ(r.err.substr(0, note(N_LOADED).size()), note(N_LOADED));
	EXPECT_EQ(area(), stored) << "/W1 writes no counters back";
	ASSERT_EQ(run_moxel({ "/T4", "TAB.TXT", "T4.TXT" }, dir).status, 0);
	EXPECT_EQ(read_file(dir + "/OUT.TXT"), read_file(dir + "/T4.TXT"));
	EXPECT_EQ(read_file(dir + "/OUT.TXT"), "Title\r\n    body\r\n..\r\n");

	r = run({ "/W0" });
	EXPECT_EQ(r.status, 0);
	EXPECT_EQ(r.err, note(N_LOADED) + note(N_DELETED));
	EXPECT_EQ(area(), "");
	EXPECT_EQ(read_file(exe), orig);
	r = run({ "/W0" });
	EXPECT_EQ(r.status, 0);
	EXPECT_EQ(r.err, note(N_DELETED)) << "no area: nothing loaded, deleted all the same";
	EXPECT_EQ(read_file(exe), orig);
}

TEST_F(prog, definitions_come_back_first_and_are_replaced_in_place)
{
	std::string head = marker + std::string(14, '\0') + opts({ { 16, 1 } }) + "\n";
	std::string longv(300, 'v');
	ASSERT_EQ(run({ "/W1", "/D+A=1", "/D+B=" + longv }).status, 0);
	EXPECT_EQ(area(), head + "A=1\nB=" + longv + "\n");

	/* the stored ones first; B keeps its place and is shorter now */
	run_result r = run({ "/W1", "/D+C=3", "/D+B=2" });
	EXPECT_EQ(r.status, 0);
	EXPECT_EQ(r.err, note(N_LOADED) + note(N_EMBEDDED));
	EXPECT_EQ(area(), head + "A=1\nB=2\nC=3\n");

	/* and they reach the run's environment */
	write_file(dir + "/EV.TXT", "Title\n$ev(A)$$ev(B)$$ev(C)$\n");
	r = run({ "/RP3", "EV.TXT", "EVO.TXT" });
	EXPECT_EQ(r.status, 0);
	EXPECT_EQ(read_file(dir + "/EVO.TXT"), "Title\r\n123\r\n..\r\n");
}

TEST_F(prog, counter_write_back_onto_a_program_without_an_area)
{
	/* /W2 for the input file alone: its counters go back, nothing else */
	run_result r = run_moxel({ "ART.TXT", "OUT.TXT" }, dir,
	    { "MOXELF0=*.TXT", "MOXELO0=/W2" }, "", exe);
	EXPECT_EQ(r.status, 0);
	std::string nc = note(N_COUNTERS);
	ASSERT_GE(r.err.size(), nc.size());
	EXPECT_EQ(r.err.substr(r.err.size() - nc.size()), nc);
	std::string a = area();
	ASSERT_EQ(a.size(), 32u);
	EXPECT_EQ(a.substr(0, 18), marker);
	EXPECT_EQ(a.substr(18 + 8, 6), std::string({ 1, 0, 1, 0, 1, 0 }));

	/* the next start takes the counters without a note and keeps the defaults */
	write_file(dir + "/ND.TXT", "Title\trun $nd$\n");
	r = run({ "/RP3", "ND.TXT", "ND.OUT" });
	EXPECT_EQ(r.status, 0);
	EXPECT_EQ(r.err.find(note(N_LOADED)), std::string::npos);
	EXPECT_EQ(read_file(dir + "/ND.OUT"), "Title   run 2\r\n..\r\n");
	EXPECT_EQ(area(), a) << "embed_mode 0: nothing written back";
}

TEST_F(prog, counters_carry_over_with_w2)
{
	time_t now = time(0);
	struct tm tm;
	localtime_r(&now, &tm);
	write_file(dir + "/ND.TXT", "Title\nrun $nd$\n");
	for (int mode = 1; mode <= 2; mode++) {
		std::string w = "/W" + std::to_string(mode);
		ASSERT_EQ(run({ w }).status, 0);
		std::string stored = marker + std::string(14, '\0') + opts({ { 16, mode } }) + "\n";
		EXPECT_EQ(area(), stored);
		for (int n = 1; n <= 2; n++) {
			std::string out = "OUT" + std::to_string(mode) + std::to_string(n) + ".TXT";
			run_result r = run({ "/RP3", "ND.TXT", out });
			EXPECT_EQ(r.status, 0);
			int nd = mode == 2 ? n : 1;
			EXPECT_EQ(read_file(dir + "/" + out),
			    "Title\r\nrun " + std::to_string(nd) + "\r\n..\r\n")
			    << w << " run " << n;
			std::string nc = note(N_COUNTERS);
			ASSERT_GE(r.err.size(), nc.size());
			EXPECT_EQ(r.err.substr(r.err.size() - nc.size()) == nc, mode == 2);
			std::string a = area();
			if (mode == 1) {
				EXPECT_EQ(a, stored) << "/W1 keeps the stored counters";
				continue;
			}
			ASSERT_EQ(a.size(), 179u);
			EXPECT_EQ(a.substr(0, 18), marker);
			EXPECT_EQ((unsigned char)a[18 + 3], tm.tm_mday);
			EXPECT_EQ((unsigned char)a[18 + 4], tm.tm_mon + 1);
			EXPECT_EQ((unsigned char)a[18 + 6] | (unsigned char)a[18 + 7] << 8,
			    tm.tm_year + 1900);
			/* day, month and year counters, each 16 bits */
			EXPECT_EQ(a.substr(18 + 8, 6), std::string({ (char)n, 0, (char)n, 0, (char)n, 0 }));
			EXPECT_EQ(a.substr(32), opts({ { 16, 2 } }) + "\n") << "only the first 32 bytes";
		}
		ASSERT_EQ(run({ "/W0" }).status, 0);
	}
}

TEST_F(prog, a_program_that_may_not_be_written_is_refused)
{
	ASSERT_EQ(run({ "/W2" }).status, 0);
	std::string before = read_file(exe);
	chmod(exe.c_str(), 0551);
	struct {
		std::vector<std::string> args;
		std::string where;
		const char *msg;
	} cases[] = {
		{ { "/W1", "/T4" }, "NULL(0)", M_EMBEDFAIL },
		{ { "/W0" }, "NULL(0)", M_DELFAIL },
	};
	for (auto &c : cases) {
		run_result r = run(c.args);
		EXPECT_EQ(r.status, 2);
		EXPECT_EQ(r.err, note(N_LOADED) + fatal(c.where, c.msg));
		EXPECT_EQ(read_file(exe), before);
	}
	run_result r = run({ "ART.TXT", "OUT.TXT" });
	EXPECT_EQ(r.status, 2);
	std::string tailmsg = std::string(" : fatal error : ") + M_COUNTFAIL + "\033[0m\r\n";
	ASSERT_GE(r.err.size(), tailmsg.size());
	EXPECT_EQ(r.err.substr(r.err.size() - tailmsg.size()), tailmsg);
	EXPECT_EQ(read_file(exe), before);
	EXPECT_EQ(entries(dir), (std::set<std::string>{ "moxel", "ART.TXT", "OUT.TXT" }));
}

TEST_F(prog, killed_while_writing_leaves_old_or_new)
{
	const std::string with_area = orig + marker + std::string(14, '\0') +
				      opts({ { 0, 4 }, { 16, 1 } }) + "\n";
	int devnull = open("/dev/null", O_RDWR);
	ASSERT_GE(devnull, 0);

	/* start one write of the area: /W1 /T4 on the bare program, /W0 on the other */
	auto start = [&](bool bare) {
		pid_t pid = fork();
		if (pid == 0) {
			dup2(devnull, 0);
			dup2(devnull, 1);
			dup2(devnull, 2);
			if (bare)
				execl(exe.c_str(), exe.c_str(), "/W1", "/T4", (char *)0);
			else
				execl(exe.c_str(), exe.c_str(), "/W0", (char *)0);
			_exit(127);
		}
		return pid;
	};

	/*
	 * How long one write takes when it is left alone: the shortest of
	 * four, since a loaded machine makes some of them slow.
	 */
	long span = 0;
	for (int i = 0; i < 4; i++) {
		auto t0 = std::chrono::steady_clock::now();
		int st;
		waitpid(start(i % 2 == 0), &st, 0);
		ASSERT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0);
		long t = (long)std::chrono::duration_cast<std::chrono::microseconds>(
		    std::chrono::steady_clock::now() - t0)
			     .count();
		if (i == 0 || t < span)
			span = t;
	}
	ASSERT_EQ(read_file(exe), orig);

	/*
	 * Kills at random moments of a write; while none has cut one short,
	 * the moments come earlier, and the kills go on past the 80th until
	 * one has.
	 */
	std::mt19937 rnd(20240607);
	long most = span + span / 2;
	bool bare = true;
	int finished = 0, cut = 0;
	for (int i = 0; i < 80 || (!cut && i < 400); i++) {
		pid_t pid = start(bare);
		usleep((useconds_t)std::uniform_int_distribution<long>(0, most)(rnd));
		kill(pid, SIGKILL);
		int st;
		waitpid(pid, &st, 0);
		if (WIFSIGNALED(st)) {
			cut++;
		} else {
			finished++;
			if (!cut && most > 1)
				most = most * 3 / 4;
		}
		std::string now = read_file(exe);
		ASSERT_TRUE(now == orig || now == with_area) << "after kill " << i << ": " << now.size()
							     << " bytes";
		bare = now == orig;
		struct stat sb;
		ASSERT_EQ(stat(exe.c_str(), &sb), 0);
		EXPECT_EQ(sb.st_mode & 07777, 0751u);
		for (auto &e : entries(dir))
			EXPECT_TRUE(e == "moxel" || e == "ART.TXT" || e == ".moxel.new") << e;
		if (i % 8 == 7) {
			run_result r = run({ "/W1", "/T4" });
			ASSERT_EQ(r.status, 0) << "still runnable after kill " << i;
			bare = false;
		}
	}
	close(devnull);
	/* a new file left by the last kill goes with the next run */
	ASSERT_EQ(run({ "/H" }).status, 0);
	EXPECT_EQ(entries(dir), (std::set<std::string>{ "moxel", "ART.TXT" }));
	EXPECT_GT(cut, 0) << "no write was cut short (" << finished << " finished)";
}

TEST_F(prog, concurrent_runs_count_every_article)
{
	/*
	 * Several counting runs and /W2 runs started at one moment: each
	 * counting run adds one to the stored counters, whatever the others
	 * wrote while it ran, and /W2 keeps the counts it finds.
	 */
	ASSERT_EQ(run({ "/W2" }).status, 0);
	write_file(dir + "/ND.TXT", "Title\nrun $nd$\n");
	int devnull = open("/dev/null", O_RDWR), gate[2];
	ASSERT_GE(devnull, 0);
	const int counting = 10, rounds = 2;
	for (int round = 0; round < rounds; round++) {
		ASSERT_EQ(pipe(gate), 0);
		std::vector<pid_t> kids;
		for (int i = 0; i < counting + 2; i++) {
			std::string out = "O" + std::to_string(round) + "-" + std::to_string(i) + ".TXT";
			pid_t pid = fork();
			if (pid == 0) {
				char c;
				close(gate[1]);
				(void)!read(gate[0], &c, 1); /* all start when the gate closes */
				dup2(devnull, 0);
				dup2(devnull, 1);
				dup2(devnull, 2);
				if (chdir(dir.c_str()) != 0)
					_exit(126);
				if (i < counting)
					execl(exe.c_str(), exe.c_str(), "/RP3", "ND.TXT", out.c_str(), (char *)0);
				else
					execl(exe.c_str(), exe.c_str(), "/W2", (char *)0);
				_exit(127);
			}
			kids.push_back(pid);
		}
		close(gate[0]);
		close(gate[1]);
		for (size_t k = 0; k < kids.size(); k++) {
			int st;
			waitpid(kids[k], &st, 0);
			EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0) << "run " << k;
		}
		std::string a = area();
		ASSERT_EQ(a.size(), 179u);
		char n = (char)(counting * (round + 1));
		EXPECT_EQ(a.substr(18 + 8, 6), std::string({ n, 0, n, 0, n, 0 })) << "round " << round;
		EXPECT_EQ(a.substr(32), opts({ { 16, 2 } }) + "\n");
	}
	close(devnull);
	EXPECT_EQ(entries(dir).count(".moxel.new"), 0u);
}

TEST_F(prog, a_run_waits_for_one_that_holds_the_program_and_says_why)
{
	/*
	 * Another run holds the program's lock (one stopped while it writes
	 * the area): a counting run waits for it, says so once after a
	 * moment, and goes on when the other lets go, its count kept.
	 */
	if (access("/proc/locks", R_OK) != 0)
		GTEST_SKIP() << "the system does not list its locks";
	ASSERT_EQ(run({ "/W2" }).status, 0);
	run_result plain = run({ "/O1", "ART.TXT", "OUT.TXT" });
	ASSERT_EQ(plain.status, 0);
	struct stat st;
	ASSERT_EQ(stat(exe.c_str(), &st), 0);
	int held[2];
	ASSERT_EQ(pipe(held), 0);
	pid_t holder = fork();
	if (holder == 0) {
		close(held[0]);
		int fd = open(exe.c_str(), O_RDONLY);
		if (fd < 0 || flock(fd, LOCK_EX) != 0)
			_exit(3);
		(void)!write(held[1], "h", 1);
		close(held[1]);
		/* held until a run waits for it without end, that is after its note */
		std::string waiting = ":" + std::to_string((unsigned long long)st.st_ino) + " ";
		for (int i = 0; i < 20000; i++) {
			std::string locks = read_file("/proc/locks");
			for (size_t at = 0; (at = locks.find("-> FLOCK", at)) != std::string::npos; at++)
				if (locks.substr(at, locks.find('\n', at) - at).find(waiting) !=
				    std::string::npos)
					_exit(0);
			usleep(1000);
		}
		_exit(4);
	}
	close(held[1]);
	char c;
	ASSERT_EQ(read(held[0], &c, 1), 1); /* the holder has the lock */
	close(held[0]);
	run_result r = run({ "/O1", "ART.TXT", "OUT.TXT" });
	int hs;
	waitpid(holder, &hs, 0);
	EXPECT_TRUE(WIFEXITED(hs) && WEXITSTATUS(hs) == 0) << hs;
	EXPECT_EQ(r.status, 0);
	std::string want = plain.err, nc = note(N_COUNTERS);
	ASSERT_NE(want.find(nc), std::string::npos);
	want.insert(want.find(nc), note(N_WAITING));
	EXPECT_EQ(r.err, want);
	EXPECT_EQ(area().substr(18 + 8, 6), std::string({ 2, 0, 2, 0, 2, 0 }));
}
