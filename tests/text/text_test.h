/*
 * text_test.h - helpers shared by the tests of the text routines.
 */
#ifndef TESTS_TEXT_TEXT_TEST_H
#define TESTS_TEXT_TEXT_TEST_H

#include <string.h>

#include <string>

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

#endif
