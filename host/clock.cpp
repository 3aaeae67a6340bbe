/*
 * clock.cpp - date and time, a file's time and mode, and the
 * environment.
 */
#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <time.h>

#include "host/host.h"
#include "host/local.h"

static int clock_fixed;
static htime fixed_time;

void hset_clock(const htime *t)
{
	clock_fixed = t != 0;
	if (t)
		fixed_time = *t;
}

void hnow(htime *t)
{
	if (clock_fixed) {
		*t = fixed_time;
		return;
	}
	time_t now = time(0);
	struct tm tm;
	localtime_r(&now, &tm);
	t->year = tm.tm_year + 1900;
	t->month = tm.tm_mon + 1;
	t->day = tm.tm_mday;
	t->wday = tm.tm_wday;
	t->hour = tm.tm_hour;
	t->minute = tm.tm_min;
	t->second = tm.tm_sec;
}

int hget_stamp(const char *name, hstamp *s)
{
	char path[PATHSZ];
	struct stat st;

	host_name(name, path);
	if (stat(path, &st) != 0)
		return -1;
	s->mtime = st.st_mtim;
	s->mode = st.st_mode & 07777;
	return 0;
}

int hset_stamp(const char *name, const hstamp *s)
{
	char path[PATHSZ];
	struct timespec ts[2];

	host_name(name, path);
	ts[0].tv_sec = 0;
	ts[0].tv_nsec = UTIME_OMIT;
	ts[1] = s->mtime;
	if (utimensat(AT_FDCWD, path, ts, 0) != 0)
		return -1;
	return chmod(path, s->mode) == 0 ? 0 : -1;
}

const char *hgetenv(const char *name)
{
	return getenv(name);
}

int hputenv(const char *def)
{
	const char *eq = strchr(def, '=');
	char name[1024];

	if (!eq || (size_t)(eq - def) >= sizeof name)
		return -1;
	memcpy(name, def, (size_t)(eq - def));
	name[eq - def] = 0;
	if (!name[0])
		return -1;
	return setenv(name, eq + 1, 1) == 0 ? 0 : -1;
}
