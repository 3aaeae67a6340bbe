/*
 * counters_test.cpp - the date counters carried into the option area
 * over what other runs wrote there while this one ran: this run's counts
 * go onto the stored ones in the same period, start afresh over an older
 * period and leave a newer one alone; a counter set by /N stays as set,
 * the later time is kept, and a run that wrote nothing meanwhile writes
 * exactly what it counted.
 */
#include <gtest/gtest.h>

#include "settings/settings.h"

namespace {

/* A stamp at a date and time with its day, month and year counts. */
stamp_rec at(int y, int mo, int d, int h, int mi, int s, int nd, int nm, int ny)
{
	stamp_rec r = {};
	r.last_year = (u16)y;
	r.last_month = (u8)mo;
	r.last_day = (u8)d;
	r.last_hour = (u8)h;
	r.last_minute = (u8)mi;
	r.last_second = (u8)s;
	r.day_count = (u16)nd;
	r.month_count = (u16)nm;
	r.year_count = (u16)ny;
	return r;
}

htime when(int y, int mo, int d, int h, int mi, int s)
{
	htime t = { y, mo, d, 0, h, mi, s };
	return t;
}

std::string show(const stamp_rec &r)
{
	char b[96];
	snprintf(b, sizeof b, "%04u-%02u-%02u %02u:%02u:%02u nd %u nm %u ny %u",
	    r.last_year, r.last_month, r.last_day, r.last_hour, r.last_minute,
	    r.last_second, r.day_count, r.month_count, r.year_count);
	return b;
}

} // namespace

TEST(counters, this_runs_counts_go_onto_what_others_stored)
{
	struct {
		const char *what;
		stamp_rec loaded;	 /* the area at this run's start */
		std::vector<htime> runs; /* this run's articles */
		int set_nd;		 /* /ND given before the first, or -1 */
		stamp_rec now;		 /* the area when this run writes */
		stamp_rec want;
	} cases[] = {
		{ "nobody wrote meanwhile", at(2027, 1, 2, 9, 0, 0, 3, 5, 7),
		    { when(2027, 1, 2, 10, 0, 0), when(2027, 1, 2, 10, 0, 1) }, -1,
		    at(2027, 1, 2, 9, 0, 0, 3, 5, 7), at(2027, 1, 2, 10, 0, 1, 5, 7, 9) },
		{ "others counted the same day", at(2027, 1, 2, 9, 0, 0, 3, 5, 7),
		    { when(2027, 1, 2, 10, 0, 0), when(2027, 1, 2, 10, 0, 1) }, -1,
		    at(2027, 1, 2, 10, 0, 0, 7, 9, 11), at(2027, 1, 2, 10, 0, 1, 9, 11, 13) },
		{ "a later run is stored: its time stays", at(2027, 1, 2, 9, 0, 0, 3, 5, 7),
		    { when(2027, 1, 2, 10, 0, 0) }, -1,
		    at(2027, 1, 2, 10, 0, 5, 4, 6, 8), at(2027, 1, 2, 10, 0, 5, 5, 7, 9) },
		{ "others counted an older day", at(2026, 12, 30, 9, 0, 0, 5, 5, 5),
		    { when(2027, 1, 2, 10, 0, 0), when(2027, 1, 2, 10, 0, 1) }, -1,
		    at(2027, 1, 1, 8, 0, 0, 3, 3, 3), at(2027, 1, 2, 10, 0, 1, 2, 5, 5) },
		{ "others counted the next day", at(2027, 1, 2, 9, 0, 0, 3, 5, 7),
		    { when(2027, 1, 2, 23, 59, 59) }, -1,
		    at(2027, 1, 3, 0, 0, 5, 1, 6, 8), at(2027, 1, 3, 0, 0, 5, 1, 7, 9) },
		{ "this run went past midnight", at(2027, 1, 2, 9, 0, 0, 3, 5, 7),
		    { when(2027, 1, 2, 23, 59, 59), when(2027, 1, 3, 0, 0, 1) }, -1,
		    at(2027, 1, 3, 0, 0, 0, 1, 7, 9), at(2027, 1, 3, 0, 0, 1, 2, 9, 11) },
		{ "the area was deleted", at(2027, 1, 2, 9, 0, 0, 3, 5, 7),
		    { when(2027, 1, 2, 10, 0, 0) }, -1,
		    at(0, 0, 0, 0, 0, 0, 0, 0, 0), at(2027, 1, 2, 10, 0, 0, 1, 1, 1) },
		{ "/ND sets the day count", at(2027, 1, 2, 9, 0, 0, 3, 5, 7),
		    { when(2027, 1, 2, 10, 0, 0) }, 10,
		    at(2027, 1, 2, 9, 30, 0, 6, 8, 10), at(2027, 1, 2, 10, 0, 0, 10, 9, 11) },
		{ "nothing counted: the stored stamp whole", at(2027, 1, 2, 9, 0, 0, 3, 5, 7),
		    {}, -1, at(2027, 1, 2, 9, 30, 0, 6, 8, 10), at(2027, 1, 2, 9, 30, 0, 6, 8, 10) },
	};
	for (auto &c : cases) {
		set_defaults();
		run_stamp = c.loaded;
		stamp_loaded();
		if (c.set_nd >= 0)
			pending_nd = (u16)(c.set_nd + 1);
		for (const htime &t : c.runs)
			count_stamp(&t);
		stamp_merge(&c.now);
		EXPECT_EQ(show(run_stamp), show(c.want)) << c.what;
	}
	set_defaults();
}
