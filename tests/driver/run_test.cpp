/*
 * run_test.cpp - one article run against a fixed clock: the date counters
 * kept from the last run restart on a new day, month or year, a pending
 * starting value replaces its counter after those restarts, and the date
 * and time of the run are stored for the next one.
 */
#include <string.h>
#include <unistd.h>

#include "tests/join/capture.h"

class article_run : public captured {
protected:
	FILE *in_fp = 0, *err_fp = 0;
	hfile *saved_err = 0;

	void SetUp() override
	{
		captured::SetUp();
		snprintf(in_path, sizeof in_path, "A.TXT");
		cur_file_name = in_path;
		sig_stream = 0;
		in_fp = tmpfile();
		fputs("T\nb\n", in_fp);
		rewind(in_fp);
		in_stream = hwrap(in_fp, 1);
		err_fp = tmpfile();
		saved_err = herr;
		herr = hwrap(err_fp, 1);
		pending_nd = pending_nm = pending_ny = 0;
		article_no = 0;
	}

	void TearDown() override
	{
		hset_clock(0);
		hfile *e = herr;
		herr = saved_err;
		hclose(e);
		fclose(err_fp);
		hclose(in_stream);
		fclose(in_fp);
		in_stream = 0;
		captured::TearDown();
	}

	/* One run of the article at time t, after a run stored as s. */
	stamp_rec run_at(const htime &t, const stamp_rec &s)
	{
		run_stamp = s;
		hset_clock(&t);
		starts_with_dotdot(in_stream);
		EXPECT_EQ(run_article(), 0);
		EXPECT_EQ(out(), "T\nb\n..\n");
		return run_stamp;
	}
};

TEST_F(article_run, date_counters_restart_on_a_new_day_month_or_year)
{
	/* last run on 1994-03-07 (a Monday), counts 5, 6, 7 */
	const stamp_rec last = { 9, 5, 3, 7, 3, 1, 1994, 5, 6, 7 };
	static const struct {
		htime t;
		u16 nd, nm, ny;
	} cases[] = {
		{ { 1994, 3, 7, 1, 23, 59, 58 }, 6, 7, 8 }, /* the same day */
		{ { 1994, 3, 8, 2, 0, 0, 1 }, 1, 7, 8 },    /* the next day */
		{ { 1994, 4, 7, 4, 12, 30, 0 }, 1, 1, 8 },  /* same day, next month */
		{ { 1995, 3, 7, 2, 8, 0, 0 }, 1, 1, 1 },    /* same date, next year */
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.t.year * 10000 + c.t.month * 100 + c.t.day);
		stamp_rec s = run_at(c.t, last);
		const stamp_rec want = { (u8)c.t.hour, (u8)c.t.minute, (u8)c.t.second,
			(u8)c.t.day, (u8)c.t.month, (u8)c.t.wday, (u16)c.t.year,
			c.nd, c.nm, c.ny };
		EXPECT_EQ(memcmp(&s, &want, sizeof s), 0)
		    << s.day_count << " " << s.month_count << " " << s.year_count;
		fflush(out_fp);
		ASSERT_EQ(ftruncate(fileno(out_fp), 0), 0);
		rewind(out_fp);
	}
	EXPECT_EQ(article_no, 4);
}

TEST_F(article_run, pending_values_are_taken_after_the_restarts_once)
{
	const stamp_rec last = { 9, 5, 3, 7, 3, 1, 1994, 5, 6, 7 };
	const htime next_month = { 1994, 4, 7, 4, 12, 30, 0 };
	pending_nd = 10 + 1;
	pending_ny = 0 + 1;
	stamp_rec s = run_at(next_month, last);
	EXPECT_EQ(s.day_count, 10);
	EXPECT_EQ(s.month_count, 1);
	EXPECT_EQ(s.year_count, 0);
	EXPECT_EQ(pending_nd + pending_nm + pending_ny, 0);
}
