/*
 * testutil.h - helpers shared by the tests: temporary directories, files
 * read and written whole, and runs of the built program.
 */
#ifndef TESTS_TESTUTIL_H
#define TESTS_TESTUTIL_H

#include <string>
#include <vector>

std::string make_tmpdir(void); /* a fresh directory */
void write_file(const std::string &path, const std::string &bytes);
std::string read_file(const std::string &path);
std::string crlf(const std::string &lf);      /* "\n" -> "\r\n" */
std::string to_utf8(const std::string &sjis); /* a Shift-JIS text in UTF-8 */

struct run_result {
	int status; /* exit status, or 128 + signal */
	std::string out, err;
};

/* Run the program with args in dir, env entries added, stdin from in. */
run_result run_moxel(const std::vector<std::string> &args,
    const std::string &dir = "", const std::vector<std::string> &env = {},
    const std::string &in = "", const std::string &exe = "");

#endif
