/*
 * host_test.cpp - the platform layer against real files: DOS text
 * streams, positions, names found without regard to case, CON and NUL,
 * wildcard search, the same-file test, device and pipe tests, the
 * environment and a file's time stamp.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "host/host.h"
#include "tests/testutil.h"

// What comes back depends on the mode f was opened in, since each byte passes through hgetc: text
// streams lose their CRs and end before 0x1A, binary ones give all bytes. Reading starts at the
// current position, and f stays open for the caller to close.
static std::string slurp(hfile *f)
{
	std::string s;
	// An int, so that the negative value at the end cannot be mixed up with a byte of 0x80 or
	// above.
	int c;
	while ((c = hgetc(f)) >= 0)
		s += (char)c;
	return s;
}

TEST(host_stream, text_read_drops_cr_and_stops_at_1a)
{
	std::string d = make_tmpdir();
	// The literal is in two pieces because a hex escape takes in every hex digit that follows: the
	// first letters of "after" would become part of \x1a.
	write_file(d + "/a.txt", "one\r\ntwo\r\n\x1a"
				 "after\r\n");
	hfile *f = hopen((d + "/a.txt").c_str(), "r");
	ASSERT_TRUE(f);
	EXPECT_EQ(slurp(f), "one\ntwo\n");
	EXPECT_TRUE(heof(f));
	hclose(f);

	f = hopen((d + "/a.txt").c_str(), "rb");
	ASSERT_TRUE(f);
	EXPECT_EQ(slurp(f), "one\r\ntwo\r\n\x1a"
			    "after\r\n");
	hclose(f);
}

TEST(host_stream, text_write_makes_crlf)
{
	std::string d = make_tmpdir();
	hfile *f = hopen((d + "/o.txt").c_str(), "w");
	ASSERT_TRUE(f);
	hputs("a\nb", f);
	hputc('\n', f);
	// One newline is in the format and one in the argument; both must become CR LF, so the
	// conversion has to work on the formatted text.
	hprintf(f, "%d\n%s", 7, "x\n");
	EXPECT_EQ(hclose(f), 0);
	EXPECT_EQ(read_file(d + "/o.txt"), "a\r\nb\r\n7\r\nx\r\n");

	f = hopen((d + "/b.bin").c_str(), "wb");
	hputs("a\nb\n", f);
	hclose(f);
	EXPECT_EQ(read_file(d + "/b.bin"), "a\nb\n");
}

/*
 * Rows put straight into the block of an output written whole, between
 * text put the usual way, over many blocks: the file holds them all in
 * order.  Streams that take their bytes another way give no room.
 */
TEST(host_stream, room_in_an_output_block)
{
	std::string d = make_tmpdir(), want;
	hfile *f = hopen_out((d + "/OUT.TXT").c_str());
	ASSERT_TRUE(f);
	// Rows run from 2 bytes (k = 0, only CR LF) to 85 (k = 83), so the end of a block meets them
	// at changing places. With the 429 "x" lines the file comes to 131067 bytes.
	for (int k = 0; k < 3000; k++) {
		std::string row = std::string(k % 84, (char)('a' + k % 26)) + "\r\n";
		// The room counts as written once it is given: no later call reports the bytes, so exactly
		// row.size() of them must be filled in before f is used again. They get no newline
		// conversion, which is why the row carries its own CR LF.
		char *w = hroom(f, row.size());
		ASSERT_TRUE(w) << k;
		memcpy(w, row.data(), row.size());
		want += row;
		if (k % 7 == 0) {
			hputs("x\n", f);
			want += "x\r\n";
		}
	}
	// One byte more than a block can never fit. The refusal must do no harm to the stream: the
	// close still succeeds and the file is complete.
	EXPECT_FALSE(hroom(f, HN_WBSZ + 1));
	EXPECT_EQ(hclose(f), 0);
	EXPECT_EQ(read_file(d + "/OUT.TXT"), want);

	for (const char *mode : { "w", "wb" }) {
		// Even 4 bytes are refused here, so a user of hroom needs another way to write when it
		// gets null.
		f = hopen((d + "/o.txt").c_str(), mode);
		ASSERT_TRUE(f);
		EXPECT_FALSE(hroom(f, 4)) << mode;
		hclose(f);
	}
}

/*
 * An output written whole takes bytes written as they are in their
 * place among its text; a write that fails past the file-size limit
 * shows in herror and in the close, and leaves no file under the name.
 */
TEST(host_stream, output_block_keeps_raw_bytes_in_place_and_fails_whole)
{
	std::string d = make_tmpdir();
	hfile *f = hopen_out((d + "/OUT.TXT").c_str());
	ASSERT_TRUE(f);
	hputs("a\n", f);
	// The raw LF stays bare while the text lines around it get CR LF, and the three keep the order
	// of the calls although they go in by different functions.
	EXPECT_EQ(hwrite_raw("b\n", 2, f), 2u);
	hputs("c\n", f);
	EXPECT_EQ(hflush(f), 0);
	EXPECT_FALSE(herror(f));
	EXPECT_EQ(hclose(f), 0);
	EXPECT_EQ(read_file(d + "/OUT.TXT"), "a\r\nb\nc\r\n");

	pid_t pid = fork();
	// A child process takes the limit, so that neither it nor the ignored signal reaches the tests
	// that follow. Its exit status tells the parent which step went wrong: 2 the limit, 3 the
	// open, 4 a failure that was not reported.
	if (pid == 0) {
		struct rlimit rl = { 1000, 1000 };
		// By default SIGXFSZ ends the process; ignored, it lets the write past the limit return an
		// error, which is what is tested.
		signal(SIGXFSZ, SIG_IGN);
		if (setrlimit(RLIMIT_FSIZE, &rl) != 0)
			_exit(2);
		hfile *g = hopen_out((d + "/BIG.TXT").c_str());
		if (!g)
			_exit(3);
		std::string line(99, 'x');
		// 400 lines of 101 bytes with their CR LF make 40400 bytes, far beyond the limit of 1000.
		for (int i = 0; i < 400; i++)
			hputs((line + "\n").c_str(), g);
		int failed = hflush(g) != 0 && herror(g);
		// _exit leaves out the exit handlers and the stdio buffers copied from the parent, which
		// would otherwise be run or written twice.
		_exit(failed && hclose(g) == -1 ? 0 : 4);
	}
	int st = 0;
	ASSERT_EQ(waitpid(pid, &st, 0), pid);
	EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0) << st;
	struct stat big;
	EXPECT_NE(stat((d + "/BIG.TXT").c_str(), &big), 0);
}

TEST(host_stream, positions_survive_cr_and_rewind_clears_the_end)
{
	std::string d = make_tmpdir();
	write_file(d + "/a.txt", "l1\r\nl2\r\nl3\x1a");
	hfile *f = hopen((d + "/a.txt").c_str(), "r");
	char buf[16];
	ASSERT_TRUE(hgets(buf, sizeof buf, f));
	EXPECT_STREQ(buf, "l1\n");
	// The position has to count bytes of the file, not characters delivered: "l1\n" is 3
	// characters but 4 bytes, and a seek to 3 would give the LF of the first line again.
	long mark = htell(f);
	EXPECT_STREQ(hgets(buf, sizeof buf, f), "l2\n");
	EXPECT_STREQ(hgets(buf, sizeof buf, f), "l3");
	EXPECT_EQ(hgets(buf, sizeof buf, f), nullptr);
	EXPECT_TRUE(heof(f));
	hclearerr(f);
	ASSERT_EQ(hseek(f, mark), 0);
	EXPECT_FALSE(heof(f));
	EXPECT_STREQ(hgets(buf, sizeof buf, f), "l2\n");
	hclose(f);
}

TEST(host_name, case_insensitive_fallback_separators_and_drive)
{
	std::string d = make_tmpdir();
	mkdir((d + "/Sub").c_str(), 0755);
	write_file(d + "/Sub/article.txt", "x\n");
	char out[PATHSZ];
	host_name((d + "\\SUB\\ARTICLE.TXT").c_str(), out);
	EXPECT_EQ(std::string(out), d + "/Sub/article.txt");
	host_name(("C:" + d + "/sub/Article.Txt").c_str(), out);
	EXPECT_EQ(std::string(out), d + "/Sub/article.txt");
	/* a name that exists nowhere keeps its spelling */
	host_name((d + "/SUB/NEW.TXT").c_str(), out);
	// The directory is still found as "Sub"; only the last part, which matches nothing, stays as
	// given.
	EXPECT_EQ(std::string(out), d + "/Sub/NEW.TXT");

	hfile *f = hopen((d + "/SUB/ARTICLE.TXT").c_str(), "r");
	ASSERT_TRUE(f);
	hclose(f);
}

TEST(host_name, con_and_nul)
{
	char out[PATHSZ];
	const struct {
		const char *dos, *host;
	} cases[] = {
		{ "CON", "/dev/tty" },
		{ "con", "/dev/tty" },
		{ "NUL", "/dev/null" },
		{ "C:\\DIR\\nul", "/dev/null" },
	};
	// The device is known by the last part of the name alone, so a drive and a directory before it
	// change nothing.
	for (const auto &c : cases) {
		host_name(c.dos, out);
		EXPECT_STREQ(out, c.host) << c.dos;
	}
	/* with an extension they are ordinary names */
	host_name("nul.txt", out);
	EXPECT_STREQ(out, "nul.txt");
	host_name("CON.TXT", out);
	EXPECT_STREQ(out, "CON.TXT");
	hfile *f = hopen("NUL", "w");
	ASSERT_TRUE(f);
	EXPECT_TRUE(hisdevice(f));
	EXPECT_FALSE(hrereadable(f));
	hclose(f);
}

// Lists the matches in the order the search gives them, each followed by a blank and directories
// marked with "/", so a comparison checks order and kind as well. "-" means that the first call
// found nothing; there is then no search to close.
static std::string found(const std::string &pat, int attr)
{
	hfind f;
	std::string s;
	if (hfind_first(pat.c_str(), attr, &f))
		return "-";
	do {
		s += f.name;
		s += (f.attr & HA_DIR) ? "/ " : " ";
	} while (!hfind_next(&f));
	hfind_close(&f);
	return s;
}

TEST(host_find, wildcards_sorted_case_insensitive_and_masks)
{
	std::string d = make_tmpdir();
	for (const char *n : { "b.txt", "A.TXT", "c.Txt", "d.doc", "noext" })
		write_file(d + "/" + n, "x");
	mkdir((d + "/dir.txt").c_str(), 0755);
	// HA_DIR is left out on purpose: directories turn up only where a case adds it, as the two for
	// dir.txt show.
	const int files = HA_RDONLY | HA_HIDDEN | HA_SYSTEM | HA_ARCH;
	const struct {
		const char *pat;
		int attr;
		const char *want;
	} cases[] = {
		{ "/*.TXT", files, "A.TXT b.txt c.Txt " },
		{ "/*.txt", files | HA_DIR, "A.TXT b.txt c.Txt dir.txt/ " },
		{ "/?.*", files, "A.TXT b.txt c.Txt d.doc " },
		{ "/*.*", files, "A.TXT b.txt c.Txt d.doc noext " },
		{ "/*", files, "A.TXT b.txt c.Txt d.doc noext " },
		{ "/NOEXT", files, "noext " },
		{ "/DIR.TXT", files, "-" },
		{ "/dir.txt", files | HA_DIR, "dir.txt/ " },
		{ "/*.xyz", files, "-" },
		{ "/missing", files, "-" },
	};
	for (const auto &c : cases)
		EXPECT_EQ(found(d + c.pat, c.attr), c.want) << c.pat;
}

TEST(host_find, devices_and_fifos_are_found_by_name)
{
	std::string d = make_tmpdir();
	mkfifo((d + "/pipe").c_str(), 0600);
	const int files = HA_RDONLY | HA_HIDDEN | HA_SYSTEM | HA_ARCH;
	EXPECT_EQ(found("/dev/null", files), "null ");
	EXPECT_EQ(found(d + "/pipe", files), "pipe ");
	EXPECT_EQ(found(d + "/*", files), "-"); /* not by wildcard */

	/* opening a FIFO without a writer does not block, and it is no file */
	hfile *f = hopen((d + "/pipe").c_str(), "r");
	ASSERT_TRUE(f);
	EXPECT_FALSE(hrereadable(f));
	hclose(f);
}

TEST(host_file, same_file_under_other_names)
{
	std::string d = make_tmpdir();
	mkdir((d + "/sub").c_str(), 0755);
	write_file(d + "/sub/In.txt", "x");
	std::string in = d + "/sub/In.txt";
	ASSERT_EQ(symlink(in.c_str(), (d + "/link").c_str()), 0);
	ASSERT_EQ(link(in.c_str(), (d + "/hard").c_str()), 0);
	// Case, "." and "..", a drive with backslashes, a symbolic link and a hard link: the last has
	// a path of its own and shares only the file itself, so comparing resolved paths would not be
	// enough.
	for (std::string other : { d + "/SUB/IN.TXT", d + "/sub/./in.txt",
		 d + "/sub/../sub/In.txt", d + "/link", d + "/hard",
		 "X:" + d + "\\sub\\In.txt" })
		EXPECT_TRUE(hsame_file(in.c_str(), other.c_str())) << other;
	// The same contents as In.txt, so equal bytes do not make two names one file.
	write_file(d + "/sub/other.txt", "x");
	EXPECT_FALSE(hsame_file(in.c_str(), (d + "/sub/other.txt").c_str()));
	EXPECT_FALSE(hsame_file(in.c_str(), (d + "/sub/none.txt").c_str()));
	// Neither name exists, so there is no file to compare and the paths themselves must decide,
	// with "./" making no difference.
	EXPECT_TRUE(hsame_file((d + "/sub/none.txt").c_str(),
	    (d + "/sub/./none.txt").c_str()));
}

/* A file the run put in place of another is asked about anew: no status of the older one is kept. */
TEST(host_file, same_file_after_the_run_replaced_it)
{
	std::string d = make_tmpdir(), in = d + "/IN.TXT", link_name = d + "/LINK.TXT";
	write_file(in, "old\r\n");
	write_file(d + "/OTHER.TXT", "other\r\n");
	// This call looks at IN.TXT before it is replaced, and must come first: a status remembered
	// from here would be the older file's and would make the comparison with the new link fail.
	EXPECT_FALSE(hsame_file(in.c_str(), (d + "/OTHER.TXT").c_str()));
	hfile *f = hopen_out(in.c_str());
	ASSERT_TRUE(f);
	hputs("new\n", f);
	ASSERT_EQ(0, hclose(f));
	ASSERT_EQ(0, link(in.c_str(), link_name.c_str()));
	EXPECT_TRUE(hsame_file(in.c_str(), link_name.c_str()));
	EXPECT_FALSE(hsame_file(in.c_str(), (d + "/OTHER.TXT").c_str()));
}

TEST(host_file, pipes_are_not_rereadable)
{
	int p[2];
	ASSERT_EQ(pipe(p), 0);
	FILE *fp = fdopen(p[0], "r");
	hfile *f = hwrap(fp, 1);
	EXPECT_FALSE(hrereadable(f));
	EXPECT_FALSE(hisdevice(f));
	hclose(f);
	// The wrapper does not own fp: hclose leaves it open and the test closes it here, and p[0]
	// with it. Only p[1] remains to be closed by hand.
	fclose(fp);
	close(p[1]);
}

TEST(host_misc, environment_stamp_clock_and_exe)
{
	// The name ends at the first "=", so the value may hold more of them. An empty value leaves
	// the variable set to "", not removed, and a text without "=" is refused.
	EXPECT_EQ(hputenv("MOXEL_T1=a=b"), 0);
	EXPECT_STREQ(hgetenv("MOXEL_T1"), "a=b");
	EXPECT_EQ(hputenv("MOXEL_T1="), 0);
	EXPECT_STREQ(hgetenv("MOXEL_T1"), "");
	EXPECT_NE(hputenv("novalue"), 0);

	std::string d = make_tmpdir();
	write_file(d + "/f", "x");
	hstamp s, t;
	// The stamp is read before it is changed, so that whatever else it holds is valid when it is
	// set again. Setting it through "/F" also goes through the search without regard to case.
	ASSERT_EQ(hget_stamp((d + "/f").c_str(), &s), 0);
	s.mtime.tv_sec = 700000000;
	s.mtime.tv_nsec = 0;
	s.mode = 0640;
	ASSERT_EQ(hset_stamp((d + "/F").c_str(), &s), 0);
	ASSERT_EQ(hget_stamp((d + "/f").c_str(), &t), 0);
	EXPECT_EQ(t.mtime.tv_sec, 700000000);
	EXPECT_EQ(t.mode, 0640u);

	htime fixed = { 1994, 3, 7, 1, 9, 5, 3 }, now;
	hset_clock(&fixed);
	hnow(&now);
	EXPECT_EQ(now.year, 1994);
	EXPECT_EQ(now.wday, 1);
	EXPECT_EQ(now.second, 3);
	// The fixed clock holds for the whole process; without this call later tests would still be in
	// 1994.
	hset_clock(nullptr);
	hnow(&now);
	EXPECT_GE(now.year, 2024);

	char exe[PATHSZ];
	ASSERT_EQ(hexe_path(exe, sizeof exe), 0);
	EXPECT_EQ(exe[0], '/');
}

TEST(host_name, absolute_paths_are_told_from_options)
{
	std::string d = make_tmpdir();
	// Options and absolute paths both begin with "/". Those taken for paths exist or lie in a
	// directory that does, so the results rest on the machine's root directory: it needs /dev and
	// /tmp and no /A or /W1. "/" and "//" alone are not paths, though they exist.
	const struct {
		std::string text;
		int path;
	} cases[] = {
		{ "/dev/null", 1 },
		{ "/dev/no-such-file", 1 },
		{ d + "/new.txt", 1 },
		{ "/tmp/", 1 },
		{ "/tmp", 1 },
		{ "/.", 1 },
		{ "/A/T4", 0 },
		{ "/W1", 0 },
		{ "/RP3", 0 },
		{ "/A", 0 },
		{ "/", 0 },
		{ "//", 0 },
		{ "/S+SIG.TXT", 0 },
		{ "/S+../sig/my.sig", 0 },
		{ "-dev/null", 0 },
		{ "rel/x", 0 },
	};
	for (const auto &c : cases)
		EXPECT_EQ(hpath_arg(c.text.c_str()), c.path) << c.text;
}

TEST(host_name, final_dot_and_overlong_names)
{
	std::string d = make_tmpdir();
	write_file(d + "/README", "x");
	char out[PATHSZ];
	host_name((d + "/README.").c_str(), out);
	EXPECT_EQ(std::string(out), d + "/README");
	host_name((d + "/readme.").c_str(), out);
	EXPECT_EQ(std::string(out), d + "/README");
	// The final dot is dropped from a name, but "." and ".." are names in themselves and must stay
	// whole.
	host_name((d + "/.").c_str(), out);
	EXPECT_EQ(std::string(out), d + "/.");
	host_name((d + "/..").c_str(), out);
	EXPECT_EQ(std::string(out), d + "/..");
	EXPECT_TRUE(hsame_file((d + "/README").c_str(), (d + "/README.").c_str()));

	std::string longname = d + "/" + std::string(5000, 'x') + "/OUT.TXT";
	// An overlong name gives an empty string, not a shortened one that could name some other file;
	// hopen then fails, and hsame_file says no even for the name and itself.
	host_name(longname.c_str(), out);
	EXPECT_STREQ(out, "");
	EXPECT_EQ(hopen(longname.c_str(), "w"), nullptr);
	/* two names that name nothing are not one file */
	std::string other = d + "/" + std::string(5000, 'y') + "/OUT.TXT";
	EXPECT_FALSE(hsame_file(longname.c_str(), other.c_str()));
	EXPECT_FALSE(hsame_file(longname.c_str(), longname.c_str()));
}

/* "表" is 0x95 0x5C: its second byte is no separator. */
TEST(host_name, shift_jis_second_byte_5c_does_not_separate)
{
	std::string d = make_tmpdir();
	const std::string hyo = "\x95\x5c";
	write_file(d + "/" + hyo + ".TXT", "x");
	mkdir((d + "/" + hyo).c_str(), 0755);
	write_file(d + "/" + hyo + "/A.TXT", "y");
	// A trap for a split at 0x5C: the path to the A.TXT made above would then lead into this
	// directory, which has an A.TXT too.
	mkdir((d + "/\x95").c_str(), 0755);
	write_file(d + "/\x95/A.TXT", "z");
	char out[PATHSZ];
	const struct {
		std::string dos, host;
	} cases[] = {
		{ d + "\\" + hyo + ".TXT", d + "/" + hyo + ".TXT" },
		{ d + "\\" + hyo + ".txt", d + "/" + hyo + ".TXT" },
		{ d + "\\" + hyo + "\\a.txt", d + "/" + hyo + "/A.TXT" },
		{ d + "/" + hyo + "/NEW.TXT", d + "/" + hyo + "/NEW.TXT" },
		{ d + "/" + hyo, d + "/" + hyo },
		/* a lead byte before "/" makes no character of it */
		{ d + "/\x95/a.txt", d + "/\x95/A.TXT" },
	};
	for (const auto &c : cases) {
		host_name(c.dos.c_str(), out);
		EXPECT_EQ(std::string(out), c.host) << c.dos;
	}
	hfile *f = hopen((d + "\\" + hyo + ".txt").c_str(), "r");
	ASSERT_TRUE(f);
	EXPECT_EQ(slurp(f), "x");
	hclose(f);

	const int files = HA_RDONLY | HA_HIDDEN | HA_SYSTEM | HA_ARCH;
	EXPECT_EQ(found(d + "\\" + hyo + ".TXT", files), hyo + ".TXT ");
	EXPECT_EQ(found(d + "\\*.TXT", files), hyo + ".TXT ");
	EXPECT_EQ(found(d + "\\" + hyo + "\\*.*", files), "A.TXT ");
	EXPECT_EQ(found(d + "\\" + hyo, files | HA_DIR), hyo + "/ ");
}

/*
 * Wildcards as DOS users write them: "?" may stand for nothing where a
 * name part ends, an extension of wildcards takes a name without one,
 * and only ASCII letters fold; a double-byte character is one whole.
 */
TEST(host_find, question_marks_empty_extensions_and_double_bytes)
{
	std::string d = make_tmpdir();
	// The second bytes are 0x41 and 0x61, ASCII "A" and "a". Folding case byte by byte would make
	// these two characters equal, and "*A.TXT" would find the first of them.
	const std::string a = "\x83\x41", dji = "\x83\x61"; /* "ア", "ヂ" */
	for (std::string n : { std::string("A.TXT"), std::string("AB.TXT"), std::string("ABC.TXT"), std::string("README"),
		 std::string("README.DOC"), std::string("x.y.z"), a + ".TXT", dji + ".TXT", "B" + a })
		write_file(d + "/" + n, "x");
	const int files = HA_RDONLY | HA_HIDDEN | HA_SYSTEM | HA_ARCH;
	const struct {
		std::string pat, want;
	} cases[] = {
		{ "/A?.TXT", "A.TXT AB.TXT " },
		{ "/a??.txt", "A.TXT AB.TXT ABC.TXT " },
		{ "/?B.TXT", "AB.TXT " },
		{ "/A?C.TXT", "ABC.TXT " },
		{ "/README?", "README " },
		{ "/README.*", "README README.DOC " },
		{ "/README.???", "README README.DOC " },
		{ "/REA*.*", "README README.DOC " },
		{ "/*.", "B" + a + " README " },
		{ "/*.Z", "x.y.z " },
		{ "/" + a + ".*", a + ".TXT " },
		{ "/" + a + ".txt", a + ".TXT " },
		{ "/*A.TXT", "A.TXT " },
		{ "/*.txt", "A.TXT AB.TXT ABC.TXT " + a + ".TXT " + dji + ".TXT " },
		{ "/*c.Txt", "ABC.TXT " },
		{ "/*ME", "README " },
		{ "/*" + a, "B" + a + " " },
		{ "/??.TXT", "A.TXT AB.TXT " + a + ".TXT " + dji + ".TXT " },
		/* several "*": none takes half a character */
		{ "/*A*B*.*", "AB.TXT ABC.TXT " },
		{ "/?*?.TXT", "A.TXT AB.TXT ABC.TXT " + a + ".TXT " + dji + ".TXT " },
		{ "/*A*", "A.TXT AB.TXT ABC.TXT README README.DOC " },
	};
	for (const auto &c : cases)
		EXPECT_EQ(found(d + c.pat, files), c.want) << c.pat;

	/* a missing name takes no other double-byte character's place */
	char out[PATHSZ];
	host_name((d + "/" + dji + "X.txt").c_str(), out);
	EXPECT_EQ(std::string(out), d + "/" + dji + "X.txt");
	// A new directory, because the first one holds the second character's own .TXT file, which
	// would rightly be found.
	std::string e = make_tmpdir();
	write_file(e + "/" + a + ".TXT", "x");
	host_name((e + "/" + dji + ".txt").c_str(), out);
	EXPECT_EQ(std::string(out), e + "/" + dji + ".txt");
	host_name((e + "/" + a + ".txt").c_str(), out);
	EXPECT_EQ(std::string(out), e + "/" + a + ".TXT");
}

/* The directory part of a wildcard pattern: a drive alone or blanks
 * before it leave the current directory; one too long names nothing. */
TEST(host_find, drive_and_blanks_before_a_pattern_search_the_current_directory)
{
	std::string d = make_tmpdir();
	mkdir((d + "/Sub").c_str(), 0755);
	write_file(d + "/A.TXT", "x");
	write_file(d + "/Sub/B.TXT", "x");
	char cwd[PATHSZ];
	ASSERT_TRUE(getcwd(cwd, sizeof cwd));
	ASSERT_EQ(chdir(d.c_str()), 0);
	const int files = HA_RDONLY | HA_HIDDEN | HA_SYSTEM | HA_ARCH;
	const struct {
		const char *pat;
		int attr;
		const char *want;
	} cases[] = {
		{ "*.TXT", files, "A.TXT " },
		{ "C:*.TXT", files, "A.TXT " },
		{ "  *.TXT", files, "A.TXT " },
		{ " a:*.*", files | HA_DIR, "A.TXT Sub/ " },
		{ "A:SUB\\*.TXT", files, "B.TXT " },
		{ "c:.\\sub/?.txt", files, "B.TXT " },
	};
	// The cases use EXPECT, so a failed one still reaches the chdir back; the current directory
	// belongs to the whole process.
	for (const auto &c : cases)
		EXPECT_EQ(found(c.pat, c.attr), c.want) << c.pat;
	EXPECT_EQ(chdir(cwd), 0);

	// The pattern is PATHSZ characters long, one too many once its closing zero is counted. Were
	// its directory dropped instead, names from the current directory would show up.
	EXPECT_EQ(found("/" + std::string(PATHSZ - 3, 'x') + "/*", files | HA_DIR), "-");
}

TEST(host_stream, short_buffers_across_cr_and_1a)
{
	std::string d = make_tmpdir();
	write_file(d + "/a.txt", "ab\r\n\r\r\ncd\r\x1a"
				 "ef\n");
	hfile *f = hopen((d + "/a.txt").c_str(), "r");
	ASSERT_TRUE(f);
	// Room for two characters and the closing zero: "ab" fills it, so its newline comes alone in
	// the next call. After "cd" only a CR and 0x1A are left, and the call returns null, not an
	// empty string.
	char buf[3];
	std::string got;
	while (hgets(buf, sizeof buf, f))
		got += std::string(buf) + "|";
	EXPECT_EQ(got, "ab|\n|\n|cd|");
	EXPECT_TRUE(heof(f));
	EXPECT_EQ(hgetc(f), -1);
	// No hclearerr comes first: the seek alone must lift the end that 0x1A set.
	ASSERT_EQ(hseek(f, 0), 0);
	EXPECT_EQ(slurp(f), "ab\n\ncd");
	hclose(f);
}

TEST(host_stream, failed_writes_modes_and_directories)
{
	/* a write that fails is reported when the file is closed */
	hfile *f = hopen("/dev/full", "w");
	// /dev/full can be opened but refuses every write. The short line may wait in a buffer, so the
	// close is where the failure has to show.
	ASSERT_TRUE(f);
	hputs("line\n", f);
	EXPECT_EQ(hclose(f), -1);

	std::string d = make_tmpdir();
	// The C library on Linux opens a directory for reading without an error, so "r" needs a check
	// of its own.
	EXPECT_EQ(hopen(d.c_str(), "r"), nullptr);
	EXPECT_EQ(hopen(d.c_str(), "w"), nullptr);
	EXPECT_EQ(hopen(d.c_str(), "r+b"), nullptr);

	/* "r+b" reads and writes bytes in place */
	write_file(d + "/x.bin", "a\r\nb\x1a"
				 "c");
	f = hopen((d + "/X.BIN").c_str(), "r+b");
	ASSERT_TRUE(f);
	EXPECT_EQ(hgetc(f), 'a');
	// Offset 4 is the 0x1A. The two LFs replace it and the "c" without gaining CRs, so the file
	// keeps its 6 bytes.
	ASSERT_EQ(hseek(f, 4), 0);
	hwrite("\n\n", 2, f);
	EXPECT_EQ(hclose(f), 0);
	EXPECT_EQ(read_file(d + "/x.bin"), "a\r\nb\n\n");
}
