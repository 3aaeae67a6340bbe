/*
 * term_test.cpp - what a terminal of a UTF-8 locale shows: messages,
 * notes, the summary, the overwrite question and the article converted
 * from Shift-JIS, escape sequences unchanged, U+FFFD for what does not
 * convert, characters written a byte at a time; and the Shift-JIS bytes
 * that a pipe, or a terminal of a locale without another character set,
 * still gets.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/testutil.h"

struct screen_result {
	int status;
	std::string screen; /* every byte the terminal got */
	std::string piped;  /* standard output, when it went to a pipe */
};

/*
 * Run the program on a pseudo-terminal that is its standard output and
 * error and its controlling terminal, with only the environment given
 * (and PATH).  The terminal does no output processing, so the screen is
 * the program's bytes and the echo of what is typed; answer is typed
 * once the overwrite question is on the screen.  With piped, standard
 * output is a pipe instead.
 */
static screen_result run_screen(const std::vector<std::string> &args,
    const std::string &dir, const std::vector<std::string> &env,
    const std::string &answer = "", bool piped = false)
{
	screen_result r = { -1, "", "" };
	int master, pfd[2] = { -1, -1 };
	if (piped && pipe(pfd) != 0)
		return r;
	pid_t pid = forkpty(&master, 0, 0, 0);
	if (pid == 0) {
		struct termios t;
		if (tcgetattr(0, &t) == 0) {
			t.c_oflag &= ~OPOST;
			tcsetattr(0, TCSANOW, &t);
		}
		if (piped) {
			dup2(pfd[1], 1);
			close(pfd[0]);
			close(pfd[1]);
		}
		if (chdir(dir.c_str()) != 0)
			_exit(126);
		clearenv();
		setenv("PATH", "/usr/bin:/bin", 1);
		for (const auto &kv : env)
			putenv(strdup(kv.c_str()));
		std::vector<char *> av;
		av.push_back((char *)MOXEL_BIN);
		for (const auto &a : args)
			av.push_back((char *)a.c_str());
		av.push_back(0);
		execv(MOXEL_BIN, av.data());
		_exit(127);
	}
	if (pid < 0)
		return r;
	if (piped)
		close(pfd[1]);
	bool asked = answer.empty(), open_tty = true, open_pipe = piped;
	time_t start = time(0);
	while ((open_tty || open_pipe) && time(0) - start < 20) {
		struct pollfd p[2] = { { master, POLLIN, 0 }, { pfd[0], POLLIN, 0 } };
		char buf[512];
		if (poll(p, piped ? 2 : 1, 100) <= 0)
			continue;
		if (open_tty && p[0].revents) {
			ssize_t n = read(master, buf, sizeof buf);
			if (n <= 0)
				open_tty = false;
			else
				r.screen.append(buf, (size_t)n);
		}
		if (open_pipe && p[1].revents) {
			ssize_t n = read(pfd[0], buf, sizeof buf);
			if (n <= 0)
				open_pipe = false;
			else
				r.piped.append(buf, (size_t)n);
		}
		if (!asked && r.screen.find("[y/n] :") != std::string::npos) {
			asked = write(master, answer.data(), answer.size()) ==
				(ssize_t)answer.size();
		}
	}
	int st = 0;
	if (open_tty || open_pipe)
		kill(pid, SIGKILL);
	waitpid(pid, &st, 0);
	close(master);
	if (piped)
		close(pfd[0]);
	r.status = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
	return r;
}

static const std::string utf8 = "LC_ALL=C.UTF-8";
static const std::string bad = u8"\uFFFD";

/* Lines as a log has them: "\n" for CR LF. */
static std::string log_lines(const std::string &s)
{
	std::string r;
	for (char c : s)
		if (c != '\r')
			r += c;
	return r;
}

/* The same text as its Shift-JIS bytes and as a UTF-8 terminal shows it. */
struct both {
	std::string sjis, shown;
};

static std::string summary_box(int lines, int errors, const char *face)
{
	return "----------------------------------\r\n"
	       "  Total Lines    : Title + " +
	       std::to_string(lines) + "\r\n"
				       "  Total Error(s) : " +
	       std::to_string(errors) + "\r\n"
					"  Status         : " +
	       face + "\r\n"
		      "----------------------------------\r\n";
}

/*
 * An article with a gaiji (reported, and U+FFFD on the screen) and a
 * mixed line ending in "!", which gets the 0xA0 guard (U+FFFD too).
 */
static const char art_in[] = "タイトル\n本文です\xEB\x9F\nabc　です!\n";

static const both art_out = {
	"タイトル\r\n本文です\xEB\x9F\r\nabc  です!\xA0\r\n..\r\n",
	u8"タイトル\r\n本文です" + bad + u8"\r\nabc  です!" + bad + "\r\n..\r\n",
};

static const both art_msgs = {
	"\033[37;7m=== 処理中 \033[0m\033[37;7mART.TXT\033[0m\033[37;7m ===\r\n\033[0m",
	u8"\033[37;7m=== 処理中 \033[0m\033[37;7mART.TXT\033[0m\033[37;7m ===\r\n\033[0m",
};

static const both art_error = {
	"\033[36;7mART.TXT(2) : error : 外字があります.\033[0m\r\n",
	u8"\033[36;7mART.TXT(2) : error : 外字があります.\033[0m\r\n",
};

TEST(terminal, article_and_messages_in_the_locale)
{
	std::string d = make_tmpdir();
	write_file(d + "/ART.TXT", art_in);
	std::string box = summary_box(2, 1, "(^_-;");

	screen_result r = run_screen({ "ART.TXT" }, d, { utf8 });
	if (r.status == -1)
		GTEST_SKIP() << "no pseudo-terminal here";
	EXPECT_EQ(r.status, 1);
	/* the title goes out before the body line's warning */
	std::string title = u8"タイトル\r\n";
	EXPECT_EQ(r.screen, art_msgs.shown + title + art_error.shown +
				art_out.shown.substr(title.size()) + box);

	/* the article on a pipe is Shift-JIS; the messages stay converted */
	r = run_screen({ "ART.TXT" }, d, { utf8 }, "", true);
	EXPECT_EQ(r.status, 1);
	EXPECT_EQ(r.piped, art_out.sjis);
	EXPECT_EQ(r.screen, art_msgs.shown + art_error.shown + box);

	/*
	 * files get Shift-JIS under the same locale; the messages in a file
	 * are in the locale's set, with "\n" line ends and no escapes
	 */
	run_result f = run_moxel({ "ART.TXT", "OUT.TXT" }, d, { utf8 });
	EXPECT_EQ(f.status, 1);
	EXPECT_EQ(read_file(d + "/OUT.TXT"), art_out.sjis);
	EXPECT_EQ(f.err, u8"=== 処理中 ART.TXT → OUT.TXT ===\n"
			 u8"ART.TXT(2) : error : 外字があります.\n" +
			     log_lines(box));
}

/*
 * Which locales convert: a UTF-8 one, also when it is named but not
 * installed; not the C locale, which names no character set of its own,
 * and not a Shift-JIS one.
 */
TEST(terminal, locales_that_convert)
{
	static const struct {
		std::vector<std::string> env;
		bool converts;
	} cases[] = {
		{ { "LC_ALL=C.UTF-8" }, true },
		{ { "LANG=C.UTF-8" }, true },
		{ { "LANG=ja_JP.UTF-8" }, true },
		{ { "LC_ALL=C.UTF-8", "LANG=ja_JP.SJIS" }, true },
		{ { "LC_CTYPE=C.utf8", "LANG=C" }, true },
		{ {}, false },
		{ { "LC_ALL=C", "LANG=C.UTF-8" }, false },
		{ { "LANG=ja_JP.SJIS" }, false },
		{ { "LANG=ja_JP.Shift_JIS" }, false },
	};
	std::string d = make_tmpdir();
	write_file(d + "/ART.TXT", art_in);
	for (const auto &c : cases) {
		SCOPED_TRACE(testing::PrintToString(c.env));
		screen_result r = run_screen({ "ART.TXT" }, d, c.env, "", true);
		if (r.status == -1)
			GTEST_SKIP() << "no pseudo-terminal here";
		EXPECT_EQ(r.piped, art_out.sjis);
		EXPECT_EQ(
		    r.screen, (c.converts ? art_msgs.shown + art_error.shown
					  : art_msgs.sjis + art_error.sjis) +
				  summary_box(2, 1, "(^_-;"));
	}
}

/*
 * A PC-AUTO header is copied to the output a byte at a time and as it
 * is, so its characters reach the terminal split over writes: each one
 * still converts, and a byte that stands for no character is U+FFFD.
 */
TEST(terminal, header_bytes_written_one_at_a_time)
{
	std::string d = make_tmpdir();
	write_file(d + "/ART.TXT",
	    "漢字の見出し ｶﾅ\n"
	    "\x80|\xA0|\xFD|\xF0\x40|\xEB\x40|\x85\x40\n" /* no characters */
	    "lone\x82\n"				  /* a lead byte before the line end */
	    "\x82 x\x82\033[1m太字\033[0m\n"		  /* lead bytes before no trail */
	    "//\n"
	    "T\n");
	screen_result r = run_screen({ "/N1", "ART.TXT" }, d, { utf8 });
	if (r.status == -1)
		GTEST_SKIP() << "no pseudo-terminal here";
	EXPECT_EQ(r.status, 0);
	EXPECT_EQ(r.screen,
	    u8"\033[37;7m=== 処理中 \033[0m\033[37;7mART.TXT\033[0m\033[37;7m ===\r\n\033[0m"
	    u8"漢字の見出し ｶﾅ\r\n" +
		bad + "|" + bad + "|" + bad + "|" + bad + "|" + bad + "|" + bad + "\r\n"
										  "lone" +
		bad + "\r\n" +
		bad + " x" + bad + u8"\033[1m太字\033[0m\r\n"
				   "//\r\nT\r\n..\r\n" +
		summary_box(0, 0, "(^_^)\\"));
}

/*
 * A character met again converts as it did the first time: whole in one
 * write (the body), split over writes (the header), and the bytes that
 * stand for none.
 */
TEST(terminal, characters_met_again_convert_the_same)
{
	std::string d = make_tmpdir();
	const std::string head = "\x8a\xbf\x8e\x9a\x82\xcc \xb6\xc5|\x80|\xEB\x40|\xF0\x40|\x82 x\n";
	write_file(d + "/ART.TXT", head + head + "//\nT\n\x96\x7b\x95\xb6\x82\xcc\x8a\xbf\x8e\x9a\n"
						 "\x8a\xbf\x8e\x9a\x82\xcc\x96\x7b\x95\xb6\n");
	screen_result r = run_screen({ "/N1", "ART.TXT" }, d, { utf8 });
	if (r.status == -1)
		GTEST_SKIP() << "no pseudo-terminal here";
	std::string shown = u8"漢字の ｶﾅ|" + bad + "|" + bad + "|" + bad + "|" + bad + " x\r\n";
	EXPECT_EQ(r.status, 0);
	EXPECT_EQ(r.screen,
	    u8"\033[37;7m=== 処理中 \033[0m\033[37;7mART.TXT\033[0m\033[37;7m ===\r\n\033[0m" + shown +
		shown + u8"//\r\nT\r\n本文の漢字\r\n漢字の本文\r\n..\r\n" + summary_box(2, 0, "(^_^)\\"));
}

/* The overwrite question converted, the typed answer echoed after it. */
TEST(terminal, overwrite_question)
{
	std::string d = make_tmpdir();
	write_file(d + "/ART.TXT", "T\nb\n");
	write_file(d + "/OUT.TXT", "old\r\n");
	screen_result r = run_screen({ "ART.TXT", "OUT.TXT" }, d, { utf8 }, "y\n");
	if (r.status == -1)
		GTEST_SKIP() << "no pseudo-terminal here";
	EXPECT_EQ(r.status, 0);
	EXPECT_EQ(r.screen,
	    u8"\033[37;7m=== 処理中 \033[0m\033[37;7mART.TXT\033[0m"
	    u8"\033[37;7m → \033[0m\033[37;7mOUT.TXT\033[0m\033[37;7m ===\r\n\033[0m"
	    u8"出力ファイルが既に存在します．\r\n"
	    u8"書き換えてもよろしいですか？[y/n] :y\n" +
		summary_box(1, 0, "(^_^)\\"));
	EXPECT_EQ(read_file(d + "/OUT.TXT"), "T\r\nb\r\n..\r\n");
}

/*
 * A file name of this system is UTF-8 already: a UTF-8 terminal shows it
 * as it is in the notes and the messages, not read as Shift-JIS, while a
 * pipe still gets the name's bytes as they are.  A name that is no
 * UTF-8 is Shift-JIS and converted like any other text.
 */
TEST(terminal, file_names_that_are_utf8)
{
	std::string d = make_tmpdir();
	std::string name = "\xE3\x81\x8A\xE7\x9F\xA5\xE3\x82\x89\xE3\x81\x9B.txt"; /* お知らせ.txt */
	write_file(d + "/" + name, art_in);
	write_file(d + "/" + name + ".SIG", "sig\n");
	std::string sig = "/S+" + name + ".SIG";

	screen_result r = run_screen({ sig, name }, d, { utf8 }, "", true);
	if (r.status == -1)
		GTEST_SKIP() << "no pseudo-terminal here";
	EXPECT_EQ(r.status, 1);
	EXPECT_EQ(r.screen,
	    u8"\033[37;7m*** 署名ファイル \033[0m\033[37;7m" + name + ".SIG\033[0m"
								      u8"\033[37;7m を使用します ***\r\n\033[0m"
								      u8"\033[37;7m=== 処理中 \033[0m\033[37;7m" +
		name + "\033[0m\033[37;7m ===\r\n\033[0m"
		       "\033[36;7m" +
		name + u8"(2) : error : 外字があります.\033[0m\r\n" +
		summary_box(2, 1, "(^_-;"));

	std::string empty = "\xE7\xA9\xBA.txt"; /* 空.txt */
	write_file(d + "/" + empty, "");
	r = run_screen({ empty }, d, { utf8, "NO_COLOR=1" });
	EXPECT_EQ(r.status, 2);
	EXPECT_EQ(r.screen, u8"=== 処理中 " + empty + " ===\r\n" + empty +
				u8"(0) : fatal error : 入力ファイルが空です.\r\n");

	/* the listing names the signature file the same way */
	r = run_screen({ sig, "/WP" }, d, { utf8 });
	EXPECT_EQ(r.status, 0);
	EXPECT_EQ(r.screen, u8"■■■ 現在のオプション指定一覧 ■■■\r\n"
			    u8"ＴＡＢサイズ\t/T\t8\r\n"
			    u8"処理モード\t/A,M,B\tアーティクル\r\n"
			    u8"行連結モード\t/L\t通常の行連結\r\n"
			    u8"最大行連結行数\t/LT\t３行まで\r\n"
			    u8"行連結制限桁数\t/R\t15\r\n"
			    u8"ﾌｧｲﾙの存在確認\t/O\tする\r\n"
			    u8"ﾏｸﾛﾌｧｲﾙ処理\t/N\t通常ファイル\r\n"
			    u8"ＮＥＣ罫線\t/CK\t変換しない\r\n"
			    u8"ＪＩＳ罫線\t/CJ\t変換しない\r\n"
			    u8"ＮＥＣ半角罫線\t/CH\t変換しない\r\n"
			    u8"ＮＥＣ半角漢字\t/CA\t変換しない\r\n"
			    u8"機種依存文字\t/K\t検査しない\r\n"
			    u8"マクロ置換\t/RP\tしない\r\n"
			    u8"ファイル分割\t/DV\tしない\r\n"
			    u8"エラー表示先\t/E\t標準エラー出力\r\n"
			    u8"｢..｣追加\t/AD\tする\r\n"
			    u8"埋め込みｵﾌﾟｼｮﾝ\t/W\t使用しない\r\n"
			    u8"署名ファイル\t/S+\t使用する(" +
				name + ".SIG)\r\n");

	/* the same name to a file: its bytes, among the UTF-8 messages */
	run_result p = run_moxel({ name, "OUT.TXT" }, d, { utf8 });
	EXPECT_EQ(p.err, u8"=== 処理中 " + name + u8" → OUT.TXT ===\n" + name +
			     u8"(2) : error : 外字があります.\n" + log_lines(summary_box(2, 1, "(^_-;")));

	/* a Shift-JIS name (not UTF-8) converts as before */
	std::string sjis = "\x83\x65\x83\x58\x83\x67.TXT"; /* テスト.TXT */
	write_file(d + "/" + sjis, art_in);
	r = run_screen({ sjis }, d, { utf8, "NO_COLOR=1" }, "", true);
	EXPECT_EQ(r.screen, u8"=== 処理中 テスト.TXT ===\r\n"
			    u8"テスト.TXT(2) : error : 外字があります.\r\n" +
				summary_box(2, 1, "(^_-;"));
}
