/*
 * macro_test.h - the fixed date and time the macro tests expand against:
 * Monday 7 March 1994, 9:05:03.
 */
#ifndef TESTS_MACRO_MACRO_TEST_H
#define TESTS_MACRO_MACRO_TEST_H

#include "settings/settings.h"

static inline void fixed_stamp(void)
{
	run_stamp = stamp_rec{};
	run_stamp.last_year = 1994;
	run_stamp.last_month = 3;
	run_stamp.last_day = 7;
	run_stamp.last_wday = 1;
	run_stamp.last_hour = 9;
	run_stamp.last_minute = 5;
	run_stamp.last_second = 3;
}

#endif
