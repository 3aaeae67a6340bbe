/*
 * capture.h - a test fixture that points out_stream and msg_stream at
 * scratch files, with the settings at their defaults and an empty join
 * queue, so a test can compare the whole output and every message.
 */
#ifndef TESTS_JOIN_CAPTURE_H
#define TESTS_JOIN_CAPTURE_H

#include <gtest/gtest.h>

#include <string>

#include "console/console.h"
#include "driver/driver.h"
#include "join/join.h"
#include "settings/settings.h"
#include "text/text.h"

class captured : public testing::Test {
protected:
	FILE *out_fp = 0, *msg_fp = 0;

	void SetUp() override
	{
		set_defaults();
		option_set.msg_to_stdout = 1; /* plain error lines */
		out_fp = tmpfile();
		msg_fp = tmpfile();
		out_stream = hwrap(out_fp, 0);
		msg_stream = hwrap(msg_fp, 0);
		held_count = 0;
		emit_enabled = 1;
		error_count = 0;
		cur_file_name = "A.TXT";
		cur_line_no = 1;
	}

	void TearDown() override
	{
		hclose(out_stream);
		hclose(msg_stream);
		fclose(out_fp);
		fclose(msg_fp);
		out_stream = msg_stream = 0;
		held_count = 0;
	}

	static std::string whole(FILE *fp)
	{
		std::string s;
		char buf[4096];
		size_t n;

		fflush(fp);
		rewind(fp);
		while ((n = fread(buf, 1, sizeof buf, fp)) > 0)
			s.append(buf, n);
		return s;
	}

	std::string out(void) { return whole(out_fp); }
	std::string msgs(void) { return whole(msg_fp); }

	/* "NAME(LINE) : error : TEXT\n" as report_error prints it here */
	static std::string err(const char *name, int line, const char *text)
	{
		return std::string(name) + "(" + std::to_string(line) +
		       ") : error : " + text + "\n";
	}

	/* Hand a copy of s to the joiner (put_line may rewrite it). */
	static void put(const std::string &s, u16 flags = 0)
	{
		char buf[LINESZ];

		snprintf(buf, sizeof buf, "%s", s.c_str());
		put_line(buf, flags);
	}

	static void drain(void)
	{
		while (flush_joined() > 0)
			;
	}
};

static inline std::string rep(const std::string &s, int n)
{
	std::string r;

	while (n-- > 0)
		r += s;
	return r;
}

#endif
