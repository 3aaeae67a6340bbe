/*
 * counters.cpp - the date counters of run_stamp: counted for each
 * article run, and carried into the option area over what other runs
 * wrote there while this one ran, so that no run's counts are lost.
 *
 * A run's counts are what it added to a counter in the period (day,
 * month, year) of its last article: on top of the stored count when the
 * area is still in that period, from nothing when the area's period is
 * older, and not at all when it is newer.  A counter set by /N stays as
 * the run set it.
 */
#include <string.h>

#include "settings/settings.h"

static stamp_rec loaded; /* run_stamp as the area gave it at the start */
static int loaded_known; /* load_embedded has looked */

/* What this run counted, per counter: day, month, year. */
static struct {
	u32 runs;     /* articles counted */
	u32 key[3];   /* the period of the last of them */
	u16 since[3]; /* articles counted in that period */
	u8 set[3];    /* set by /N in that period */
} tally;

/* The period of counter c (0 day, 1 month, 2 year) of a date. */
static u32 period(int c, u32 year, u32 month, u32 day)
{
	u32 k = year;

	if (c < 2)
		k = k * 13 + month;
	if (c < 1)
		k = k * 32 + day;
	return k;
}

/* A stamp's date and time as one number that grows with them. */
static unsigned long long when(const stamp_rec *s)
{
	return ((unsigned long long)period(0, s->last_year, s->last_month, s->last_day) *
		       24 +
		   s->last_hour) *
		   3600 +
	       s->last_minute * 60u + s->last_second;
}

/* Nothing loaded yet, nothing counted (set_defaults). */
void stamp_forget(void)
{
	loaded_known = 0;
	memset(&tally, 0, sizeof tally);
}

/* run_stamp as load_embedded leaves it: what the area held at the start. */
void stamp_loaded(void)
{
	loaded = run_stamp;
	loaded_known = 1;
}

/*
 * One article run at time t: the date counters restart on a new day,
 * month or year, take a value /N gave them, then count this run; the
 * stamp takes the time.
 */
void count_stamp(const htime *t)
{
	u16 *cnt[3] = { &run_stamp.day_count, &run_stamp.month_count, &run_stamp.year_count };
	u16 *pend[3] = { &pending_nd, &pending_nm, &pending_ny };

	if (t->day != run_stamp.last_day)
		run_stamp.day_count = 0;
	if (t->month != run_stamp.last_month)
		run_stamp.month_count = run_stamp.day_count = 0;
	if (t->year != run_stamp.last_year)
		run_stamp.year_count = run_stamp.month_count = run_stamp.day_count = 0;
	for (int c = 0; c < 3; c++) {
		u32 k = period(c, (u32)t->year, (u32)t->month, (u32)t->day);
		if (!tally.runs || k != tally.key[c]) {
			tally.key[c] = k;
			tally.since[c] = 0;
			tally.set[c] = 0;
		}
		if (*pend[c]) {
			*cnt[c] = (u16)(*pend[c] - 2);
			*pend[c] = 0;
			tally.set[c] = 1;
		}
		++*cnt[c];
		tally.since[c]++;
	}
	tally.runs++;
	run_stamp.last_year = (u16)t->year;
	run_stamp.last_month = (u8)t->month;
	run_stamp.last_day = (u8)t->day;
	run_stamp.last_wday = (u8)t->wday;
	run_stamp.last_hour = (u8)t->hour;
	run_stamp.last_minute = (u8)t->minute;
	run_stamp.last_second = (u8)t->second;
}

/*
 * The area holds now the stamp now, read under the lock of the write
 * that follows: when another run has written it since this one started,
 * run_stamp becomes now with this run's counts applied (none for a run
 * that counted no article), and the later of the two times.
 */
void stamp_merge(const stamp_rec *now)
{
	if (!loaded_known || !memcmp(now, &loaded, sizeof loaded))
		return;
	stamp_rec m = *now;
	if (tally.runs) {
		u16 *ours[3] = { &run_stamp.day_count, &run_stamp.month_count,
			&run_stamp.year_count };
		u16 *into[3] = { &m.day_count, &m.month_count, &m.year_count };
		for (int c = 0; c < 3; c++) {
			u32 k = period(c, now->last_year, now->last_month, now->last_day);
			if (tally.set[c])
				*into[c] = *ours[c];
			else if (k == tally.key[c])
				*into[c] = (u16)(*into[c] + tally.since[c]);
			else if (k < tally.key[c])
				*into[c] = tally.since[c];
		}
		if (when(&run_stamp) >= when(now)) {
			u16 d = m.day_count, mo = m.month_count, y = m.year_count;
			m = run_stamp;
			m.day_count = d;
			m.month_count = mo;
			m.year_count = y;
		}
	}
	run_stamp = m;
}
