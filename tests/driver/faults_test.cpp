/*
 * faults_test.cpp - whole runs over inputs that used to give a wrong or
 * unsafe result: line numbers past 65,535 in messages (the summary's
 * 16-bit line counter stays as it is).
 */
#include <gtest/gtest.h>

#include <string>

#include "tests/driver/console_text.h"
#include "tests/testutil.h"

static std::string error_line(const std::string &name, unsigned long line,
    const std::string &msg)
{
	return "\033[36;7m" + name + "(" + std::to_string(line) +
	    ") : error : " + msg + "\033[0m\r\n";
}

/* A control code on line 70,002 is reported there, not on line 4,466. */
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
	    summary(70001 % 65536, 2));
}
