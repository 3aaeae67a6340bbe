/*
 * text_test.h - helpers shared by the tests of the text routines: message
 * patterns, repeated texts and what the console shows for an article.
 */
#ifndef TESTS_TEXT_TEXT_TEST_H
#define TESTS_TEXT_TEXT_TEST_H

#include <string.h>

#include <string>

#include "console/console.h"

/* A death-test pattern matching the text of a message byte for byte. */
inline std::string msg_re(const char *m)
{
	std::string r;
	for (; *m; m++) {
		if (strchr(".[]()*+?{}|^$\\", *m))
			r += '\\';
		r += *m;
	}
	return r;
}

/* What the console shows for one article: heading, warnings, box. */
inline std::string console(const std::string &in, const std::string &out,
    const std::string &warnings, int lines, int errors)
{
	static const char *faces[] = { "(^_^)\\", "(^_-;", "(~_~;", "(;_;)",
		"(>_<)", "(*_*)" };
	std::string s = "\033[37;7m=== 処理中 \033[0m\033[37;7m" + in + "\033[0m";
	if (!out.empty())
		s += "\033[37;7m → \033[0m\033[37;7m" + out + "\033[0m";
	s += "\033[37;7m ===\r\n\033[0m" + warnings;
	if (lines < 0)
		return s;
	return s + "----------------------------------\r\n"
		   "  Total Lines    : Title + " +
	       std::to_string(lines) + "\r\n"
				       "  Total Error(s) : " +
	       std::to_string(errors) + "\r\n"
					"  Status         : " +
	       faces[errors < 5 ? errors : 5] + "\r\n"
						"----------------------------------\r\n";
}

inline std::string forced(const std::string &name, int line)
{
	return "\033[36;7m" + name + "(" + std::to_string(line) + ") : error : " +
	       flag_texts[0] + "\033[0m\r\n";
}

inline std::string fatal(const std::string &name, int line, const char *msg)
{
	return "\033[33;7m" + name + "(" + std::to_string(line) +
	       ") : fatal error : " + msg + "\033[0m\r\n";
}

inline std::string rep(const std::string &s, int n)
{
	std::string r;
	while (n-- > 0)
		r += s;
	return r;
}

#endif
