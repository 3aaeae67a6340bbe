/*
 * optarea_test.cpp - the option area in the program's own executable,
 * worked in-process on small MZ stand-ins for the executable: the
 * lookup through PATH, the area's position, the calls to the resident
 * guard, the exact bytes that embedding, deleting and the counter
 * write-back leave, what loading takes back (out-of-range fields get
 * their defaults), and the fatal messages that leave the file whole,
 * with the guard resumed before them.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "console/console.h"
#include "settings/optarea.h"
#include "settings/settings.h"
#include "tests/dirlist.h"
#include "tests/testutil.h"

/*
 * The resident guard, stood in for the whole test program: every call is
 * recorded, and the guard answers only when guard_here is set (a real
 * run has none).
 */
struct guard_rec {
	int ax, bx, dx;
};
static std::vector<guard_rec> guard_log;
static int guard_here, guard_refuse_d2, guard_echo;

int hguard_call(int ax, int bx, int dx, int *rax, int *rcx)
{
	guard_log.push_back({ ax, bx, dx });
	if (guard_echo)
		fprintf(stderr, "guard %x %d\n", ax, dx); /* seen by a death test */
	if (!guard_here) {
		if (rax)
			*rax = 1;
		if (rcx)
			*rcx = 0;
		return 1;
	}
	if (rax)
		*rax = 0;
	if (rcx)
		*rcx = bx;
	return ax == 0x37d2 && guard_refuse_d2;
}

namespace {

const std::string marker = "MOXEL-OPTION-AREA\n";

std::string rec(const void *p, size_t n)
{
	return std::string((const char *)p, n);
}

std::string note(const char *text)
{
	return crlf(std::string("\033[37;7m") + text + "\033[0m");
}

/* An MZ stand-in of 4 pages, its image 2048 bytes of every byte value. */
std::string image(void)
{
	std::string b;
	for (int i = 0; i < 2048; i++)
		b += (char)(i * 13 + 5);
	b[0] = 'M';
	b[1] = 'Z';
	b[2] = 0;
	b[3] = 0;
	b[4] = 4;
	b[5] = 0;
	return b;
}

/* The definitions list as given; the old list is given back. */
void set_definitions(const std::vector<std::string> &defs)
{
	drop_definitions();
	def_node **t = &definitions;
	for (auto &s : defs) {
		def_node *n = (def_node *)malloc(sizeof *n);
		n->text = strdup(s.c_str());
		n->next = 0;
		*t = n;
		t = &n->next;
	}
}

std::vector<std::string> defined(void)
{
	std::vector<std::string> v;
	for (def_node *d = definitions; d; d = d->next)
		v.push_back(d->text);
	return v;
}

struct area : testing::Test {
	std::string dir, exe;

	/* the stand-in executable with the given bytes behind its image */
	void make_exe(const std::string &tail, unsigned mode = 0751)
	{
		write_file(exe, image() + tail);
		chmod(exe.c_str(), mode);
		struct timespec ts[2] = { { 981173106, 5 }, { 981173106, 987654321 } };
		utimensat(AT_FDCWD, exe.c_str(), ts, 0);
	}
	void SetUp() override
	{
		dir = make_tmpdir();
		exe = dir + "/MOXEL.EXE";
		snprintf(own_exe_path, sizeof own_exe_path, "%s", exe.c_str());
		guard_found = guard_here = guard_refuse_d2 = guard_echo = 0;
		guard_log.clear();
		set_defaults();
		set_definitions({});
	}
	/* the file's bytes behind the image, after checking the image and the stamp */
	std::string tail(void)
	{
		std::string b = read_file(exe);
		struct stat st;
		EXPECT_EQ(stat(exe.c_str(), &st), 0);
		EXPECT_EQ(st.st_mode & 07777, 0751u);
		EXPECT_EQ(st.st_mtim.tv_sec, 981173106);
		EXPECT_EQ(st.st_mtim.tv_nsec, 987654321);
		EXPECT_EQ(b.substr(0, 2048), image());
		EXPECT_EQ(entries(dir), std::set<std::string>{ "MOXEL.EXE" });
		return b.size() < 2048 ? "" : b.substr(2048);
	}
	/* what the area holds for the live records and the given definitions */
	std::string stored(const std::string &defs)
	{
		return marker + rec(&run_stamp, 14) + rec(&option_set, 146) + "\n" + defs;
	}
};

} // namespace

/* ===================================================================== */

TEST_F(area, search_path_tries_the_name_then_each_directory)
{
	std::string bin = dir + "/BIN", tools = dir + "/TOOLS";
	mkdir(bin.c_str(), 0755);
	mkdir(tools.c_str(), 0755);
	write_file(tools + "/MOXEL.EXE", "t");
	write_file(dir + "/X:MOXEL.EXE", "x");
	std::string list = bin + ";;" + tools + "\\";
	char out[PATHSZ], cwd[PATHSZ];
	struct {
		bool set;
		std::string path, name, found;
	} cases[] = {
		{ false, "", exe, exe },	/* the name alone */
		{ false, "", "MOXEL.EXE", "" }, /* not here, no list */
		{ true, "", "MOXEL.EXE", "" },
		{ true, list, "MOXEL.EXE", tools + "\\MOXEL.EXE" },
		{ true, list, "moxel.exe", tools + "\\moxel.exe" },	  /* any case */
		{ true, ";", "etc\\passwd", "\\etc\\passwd" },		  /* empty element: the root */
		{ true, ";", "etc", "" },				  /* directories do not count */
		{ true, dir + "/X:", "MOXEL.EXE", dir + "/X:MOXEL.EXE" }, /* no "\" after ":" */
		{ true, std::string(5000, 'a') + ";" + tools, "MOXEL.EXE",
		    tools + "\\MOXEL.EXE" }, /* too long for the field: passed over */
	};
	ASSERT_TRUE(getcwd(cwd, sizeof cwd));
	ASSERT_EQ(chdir("/tmp"), 0);
	for (auto &c : cases) {
		if (c.set)
			setenv("MOXEL_TEST_PATH", c.path.c_str(), 1);
		else
			unsetenv("MOXEL_TEST_PATH");
		write_file(exe, "e");
		int r = search_path(c.name.c_str(), "MOXEL_TEST_PATH", out);
		EXPECT_EQ(r, !c.found.empty()) << c.name << " in " << c.path;
		EXPECT_EQ(r ? std::string(out) : "", c.found) << c.name;
	}
	write_file(bin + "/MOXEL.EXE", "b");
	chmod((bin + "/MOXEL.EXE").c_str(), 0444);
	setenv("MOXEL_TEST_PATH", list.c_str(), 1);
	ASSERT_TRUE(search_path("MOXEL.EXE", "MOXEL_TEST_PATH", out));
	EXPECT_EQ(std::string(out), bin + "\\MOXEL.EXE") << "the first directory first, read-only too";
	unsetenv("MOXEL_TEST_PATH");
	EXPECT_EQ(chdir(cwd), 0);
}

TEST_F(area, find_own_exe_takes_the_running_program)
{
	char real[PATHSZ];
	ASSERT_EQ(hexe_path(real, sizeof real), 0);
	own_exe_path[0] = 0;
	find_own_exe("whatever");
	EXPECT_STREQ(own_exe_path, real);
}

TEST_F(area, opened_at_the_image_end_with_one_guard_call)
{
	for (std::string t : { std::string(), marker + "rest" }) {
		make_exe(t);
		guard_log.clear();
		hfile *f = open_option_area(OA_READ);
		ASSERT_TRUE(f);
		EXPECT_EQ(htell(f), 2048);
		hclose(f);
		guard_resume();
		ASSERT_EQ(guard_log.size(), 1u) << "only the presence check";
		EXPECT_EQ(guard_log[0].ax, 0x37d0);
	}
	guard_log.clear();
	hfile *f = open_option_area(OA_WRITE);
	ASSERT_TRUE(f);
	EXPECT_EQ(htell(f), 2048);
	EXPECT_EQ(close_option_area(f, 0), 0);
	EXPECT_EQ(guard_log.size(), 1u);
	EXPECT_EQ(tail(), marker + "rest");

	/* an opening that fails is silent and asks the guard once too */
	guard_log.clear();
	write_file(exe, std::string("MZ\0\0\x08\0", 6) + " too short for 8 pages");
	EXPECT_FALSE(open_option_area(OA_READ));
	EXPECT_FALSE(open_option_area(OA_WRITE));
	unlink(exe.c_str());
	EXPECT_FALSE(open_option_area(OA_READ));
	EXPECT_EQ(guard_log.size(), 3u);
	EXPECT_EQ(entries(dir), std::set<std::string>{});
}

TEST_F(area, a_present_guard_stands_aside_while_the_file_is_open)
{
	make_exe("");
	guard_here = 1;
	hfile *f = open_option_area(OA_WRITE);
	ASSERT_TRUE(f);
	close_option_area(f, 1);
	testing::internal::CaptureStderr();
	delete_embedded();
	testing::internal::GetCapturedStderr();
	unlink(exe.c_str());
	EXPECT_FALSE(open_option_area(OA_READ));
	guard_refuse_d2 = 1;
	make_exe("");
	load_embedded();
	std::vector<std::vector<int>> want = {
		{ 0x37d0, 0x4d58, 0 },
		{ 0x37d2, 0x4d58, 0 },
		{ 0x37d3, 0x4d58, 1 },
		{ 0x37d3, 0x4d58, 0 },
		/* once found, never asked for again */
		{ 0x37d2, 0x4d58, 0 },
		{ 0x37d3, 0x4d58, 1 },
		{ 0x37d3, 0x4d58, 0 },
		/* a failed opening resumes it all the same */
		{ 0x37d2, 0x4d58, 0 },
		{ 0x37d3, 0x4d58, 1 },
		{ 0x37d3, 0x4d58, 0 },
		/* a refused suspend is not followed up, but resumed */
		{ 0x37d2, 0x4d58, 0 },
		{ 0x37d3, 0x4d58, 0 },
	};
	std::vector<std::vector<int>> got;
	for (auto &g : guard_log)
		got.push_back({ g.ax, g.bx, g.dx });
	EXPECT_EQ(got, want);
	EXPECT_TRUE(guard_found);
}

TEST_F(area, embedding_writes_the_records_and_definitions_and_nothing_more)
{
	make_exe(marker + std::string(400, 'o'));
	option_set.tab_size = 4;
	option_set.embed_mode = 1;
	strcpy(option_set.signature_file, "SIG.TXT");
	run_stamp.day_count = 0x1234;
	run_stamp.last_year = 1993;
	set_definitions({ "A=1", "LONG=" + std::string(3000, 'v'), "B=\x82\xa0" });
	testing::internal::CaptureStderr();
	embed_settings();
	EXPECT_EQ(testing::internal::GetCapturedStderr(), note(N_EMBEDDED));
	EXPECT_EQ(tail(), stored("A=1\nLONG=" + std::string(3000, 'v') + "\nB=\x82\xa0\n"));
	set_definitions({ "B=0", "Z=9" });
	testing::internal::CaptureStderr();
	load_embedded();
	EXPECT_EQ(testing::internal::GetCapturedStderr(), note(N_LOADED));
	EXPECT_EQ(defined(), (std::vector<std::string>{ "B=\x82\xa0", "Z=9", "A=1",
				 "LONG=" + std::string(3000, 'v') }))
	    << "each line whole, through define_var";

	/* fewer definitions: a shorter area, no old bytes behind it */
	set_definitions({ "B=2" });
	testing::internal::CaptureStderr();
	embed_settings();
	testing::internal::GetCapturedStderr();
	EXPECT_EQ(tail(), stored("B=2\n"));

	/* and back again, with the option_set and run_stamp of the area */
	option_rec want = option_set;
	stamp_rec want_stamp = run_stamp;
	set_defaults();
	set_definitions({});
	testing::internal::CaptureStderr();
	load_embedded();
	EXPECT_EQ(testing::internal::GetCapturedStderr(), note(N_LOADED));
	EXPECT_EQ(rec(&option_set, 146), rec(&want, 146));
	EXPECT_EQ(rec(&run_stamp, 14), rec(&want_stamp, 14));
	EXPECT_EQ(defined(), std::vector<std::string>{ "B=2" });
	EXPECT_EQ(tail(), stored("B=2\n")) << "loading changes nothing";
}

TEST_F(area, deleting_leaves_the_image_also_without_an_area)
{
	for (std::string t : { marker + std::string(300, 'x'), std::string() }) {
		make_exe(t);
		testing::internal::CaptureStderr();
		delete_embedded();
		EXPECT_EQ(testing::internal::GetCapturedStderr(), note(N_DELETED));
		EXPECT_EQ(tail(), "");
	}
}

TEST_F(area, counter_write_back_rewrites_only_the_first_32_bytes)
{
	run_stamp.day_count = 7;
	run_stamp.last_day = 9;
	std::string old_area = marker + std::string(14, '\0') + std::string(146, 'k') + "\nD=1\n";
	make_exe(old_area);
	testing::internal::CaptureStderr();
	write_counters();
	EXPECT_EQ(testing::internal::GetCapturedStderr(), note(N_COUNTERS));
	EXPECT_EQ(tail(), marker + rec(&run_stamp, 14) + old_area.substr(32));

	/* without an area: only marker and run_stamp, then loaded without a note */
	make_exe("");
	testing::internal::CaptureStderr();
	write_counters();
	testing::internal::GetCapturedStderr();
	stamp_rec want = run_stamp;
	EXPECT_EQ(tail(), marker + rec(&want, 14));
	set_defaults();
	option_rec defaults = option_set;
	testing::internal::CaptureStderr();
	load_embedded();
	EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
	EXPECT_EQ(rec(&run_stamp, 14), rec(&want, 14));
	EXPECT_EQ(rec(&option_set, 146), rec(&defaults, 146));
}

TEST_F(area, loading_takes_what_arrived_and_notes_only_a_whole_area)
{
	std::string stamp = "\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0a\x0b\x0c\x0d\x0e";
	std::string opts = std::string("\x02\x02\x02\x01\x4f\x02\x03\x03\x03\x01\x01\x01\x03\x02\x01\x02\x02\xff", 18) +
			   "S.TXT" + std::string(123, '\0');
	struct {
		const char *what;
		std::string area;
		std::string stamp, first_opts; /* what the records then begin with */
		bool noted;
	} cases[] = {
		{ "no marker", "MOXEL-OPTION-AREB\n" + stamp + opts + "\n", "", "", false },
		{ "marker cut short", marker.substr(0, 10), "", "", false },
		{ "run_stamp cut short", marker + stamp.substr(0, 5), stamp.substr(0, 5), "", false },
		{ "option_set cut short", marker + stamp + opts.substr(0, 3), stamp,
		    opts.substr(0, 3), false },
		{ "no byte 178", marker + stamp + opts, stamp, opts, true },
		{ "whole", marker + stamp + opts + "\n", stamp, opts, true },
	};
	for (auto &c : cases) {
		make_exe(c.area);
		set_defaults();
		std::string d_stamp = rec(&run_stamp, 14), d_opts = rec(&option_set, 146);
		testing::internal::CaptureStderr();
		load_embedded();
		EXPECT_EQ(testing::internal::GetCapturedStderr(), c.noted ? note(N_LOADED) : "")
		    << c.what;
		EXPECT_EQ(rec(&run_stamp, 14), c.stamp + d_stamp.substr(c.stamp.size())) << c.what;
		EXPECT_EQ(rec(&option_set, 146), c.first_opts + d_opts.substr(c.first_opts.size()))
		    << c.what;
	}
	EXPECT_EQ(body_limit, 0) << "post_mode 2 from the area: mail, no limit";

	/* empty lines and lines without "=" define nothing; the last line may lack its 0Ah */
	make_exe(marker + stamp + opts + "\nA=1\n\nNOEQ\n\x1a=\r\nB=2");
	testing::internal::CaptureStderr();
	load_embedded();
	EXPECT_EQ(testing::internal::GetCapturedStderr(), note(N_LOADED));
	EXPECT_EQ(defined(), (std::vector<std::string>{ "A=1", "\x1a=\r", "B=2" }));
}

TEST_F(area, loaded_fields_out_of_range_get_their_defaults)
{
	set_defaults();
	option_rec def = option_set;
	struct {
		int byte, value, want;
	} cases[] = {
		{ 0, 1, 8 },
		{ 0, 80, 8 },
		{ 0, 0, 0 },
		{ 0, 79, 79 },
		{ 1, 3, 0 },
		{ 2, 3, 1 },
		{ 3, 0, 3 },
		{ 3, 4, 3 },
		{ 3, 1, 1 },
		{ 4, 0, 15 },
		{ 4, 80, 15 },
		{ 5, 3, 0 },
		{ 6, 4, 0 },
		{ 7, 4, 0 },
		{ 8, 4, 0 },
		{ 9, 2, 0 },
		{ 10, 2, 0 },
		{ 11, 2, 0 },
		{ 12, 4, 0 },
		{ 13, 3, 0 },
		{ 14, 2, 0 },
		{ 15, 3, 1 },
		{ 16, 3, 0 },
		{ 17, 255, 255 },
	};
	for (auto &c : cases) {
		option_rec o = def;
		((unsigned char *)&o)[c.byte] = (unsigned char)c.value;
		make_exe(marker + std::string(14, '\0') + rec(&o, 146) + "\n");
		set_defaults();
		testing::internal::CaptureStderr();
		load_embedded();
		EXPECT_EQ(testing::internal::GetCapturedStderr(), note(N_LOADED));
		((unsigned char *)&o)[c.byte] = (unsigned char)c.want;
		EXPECT_EQ(rec(&option_set, 146), rec(&o, 146)) << "byte " << c.byte << " = " << c.value;
	}
	option_rec o = def;
	o.post_mode = 1;
	memset(o.signature_file, 'n', sizeof o.signature_file);
	make_exe(marker + std::string(14, '\0') + rec(&o, 146) + "\n");
	testing::internal::CaptureStderr();
	load_embedded();
	testing::internal::GetCapturedStderr();
	EXPECT_EQ(option_set.signature_file[0], 0) << "a name without its end: none";
	EXPECT_EQ(body_limit, 100);
}

TEST_F(area, failures_end_the_run_and_leave_the_file_whole)
{
	const std::string area_bytes = marker + std::string(160, '\x01') + "\nA=1\n";
	struct {
		const char *what;
		void (*op)(void);
	} cases[] = {
		{ "embed", embed_settings },
		{ "delete", delete_embedded },
		{ "counters", write_counters },
	};
	/* a clear owner write bit is the read-only attribute */
	for (auto &c : cases) {
		make_exe(area_bytes, 0551);
		std::string before = read_file(exe);
		EXPECT_EXIT(c.op(), testing::ExitedWithCode(2), "fatal error") << c.what;
		EXPECT_EQ(read_file(exe), before) << c.what;
		EXPECT_EQ(entries(dir), std::set<std::string>{ "MOXEL.EXE" }) << c.what;
	}
	/* an executable that cannot be measured or is missing */
	write_file(exe, "not a program at all, not even 16");
	EXPECT_EXIT(embed_settings(), testing::ExitedWithCode(2), "fatal error");
	unlink(exe.c_str());
	EXPECT_EXIT(delete_embedded(), testing::ExitedWithCode(2), "fatal error");
	EXPECT_EXIT(write_counters(), testing::ExitedWithCode(2), "fatal error");
	EXPECT_EQ(entries(dir), std::set<std::string>{});
}

/* op with files limited to n bytes, as on a full disk */
static void limited(rlim_t n, void (*op)(void))
{
	struct rlimit rl;

	rl.rlim_cur = rl.rlim_max = n;
	signal(SIGXFSZ, SIG_IGN);
	setrlimit(RLIMIT_FSIZE, &rl);
	op();
}

TEST_F(area, a_write_cut_short_leaves_the_old_file)
{
	make_exe(marker + std::string(160, '\x01') + "\n");
	std::string before = read_file(exe);
	set_definitions({ "X=" + std::string(5000, 'x') });
	/* the new area does not fit */
	EXPECT_EXIT(limited(before.size() + 100, embed_settings), testing::ExitedWithCode(2),
	    "fatal error");
	EXPECT_EQ(read_file(exe), before);
	EXPECT_EQ(entries(dir), std::set<std::string>{ "MOXEL.EXE" });
	/* not even the copy of the old file fits */
	EXPECT_EXIT(limited(1000, write_counters), testing::ExitedWithCode(2), "fatal error");
	EXPECT_EQ(read_file(exe), before);
	EXPECT_EQ(entries(dir), std::set<std::string>{ "MOXEL.EXE" });
}

TEST_F(area, a_failed_write_resumes_the_guard_before_the_run_ends)
{
	make_exe(marker + std::string(160, '\x01') + "\n");
	std::string before = read_file(exe);
	set_definitions({ "X=" + std::string(5000, 'x') });
	guard_here = guard_echo = 1;
	const char *calls = "^guard 37d0 0\nguard 37d2 0\nguard 37d3 1\nguard 37d3 0\n[^\n]*fatal error";
	/* the size of the new file is refused when it is closed */
	EXPECT_EXIT(limited(before.size() + 100, embed_settings), testing::ExitedWithCode(2), calls);
	/* the copy of the old file is refused when it is opened */
	EXPECT_EXIT(limited(1000, delete_embedded), testing::ExitedWithCode(2), calls);
	EXPECT_EXIT(limited(1000, write_counters), testing::ExitedWithCode(2), calls);
	EXPECT_EQ(read_file(exe), before);
	EXPECT_EQ(entries(dir), std::set<std::string>{ "MOXEL.EXE" });
}
