/*
 * clock.cpp - date and time, a file's time and mode, and the
 * environment.
 */
#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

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

/* Whether the name of any variable of the environment begins with prefix. */
int henv_prefixed(const char *prefix)
{
	size_t n = strlen(prefix);

	for (char **e = environ; e && *e; e++)
		if (**e == *prefix && !strncmp(*e, prefix, n))
			return 1;
	return 0;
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

/* The length of the name of an environment entry, up to its "=". */
static size_t env_name_len(const char *e)
{
	const char *eq = strchr(e, '=');

	return eq ? (size_t)(eq - e) : strlen(e);
}

static size_t env_hash(const char *e, size_t n)
{
	size_t h = 2166136261u;

	for (size_t i = 0; i < n; i++)
		h = (h ^ (unsigned char)e[i]) * 16777619u;
	return h;
}

/*
 * As hputenv for each of the n texts in turn, in one pass however many
 * there are: the first entry of the same name is replaced where it
 * stands, a new name is added at the end.  0, or -1 (nothing changed)
 * when a text has no name or one too long for hputenv; -1 too when
 * memory runs out.  The texts are copied into one block, and the blocks
 * stay chained for the rest of the run: the environment may point into
 * any of them.
 */
int hputenv_all(const char *const *defs, size_t n)
{
	/* the arrays and texts made here, kept for as long as the run */
	static char **made_env;
	static void *made_text;
	size_t have = 0, size = 64, count = 0, bytes = sizeof(void *);

	for (size_t i = 0; i < n; i++) {
		size_t len = env_name_len(defs[i]);
		if (!len || len >= 1024 || !defs[i][len])
			return -1;
		bytes += strlen(defs[i]) + 1;
	}
	while (environ && environ[have])
		have++;
	while (size < 2 * (have + n))
		size *= 2;
	char **env = (char **)malloc((have + n + 1) * sizeof *env);
	size_t *slot = (size_t *)calloc(size, sizeof *slot); /* index + 1 */
	char *text = (char *)malloc(bytes);		     /* the last block first, then the texts */
	if (!env || !slot || !text) {
		free(env);
		free(slot);
		free(text);
		return -1;
	}
	memcpy(text, &made_text, sizeof made_text);
	char *put = text + sizeof made_text;
	for (size_t i = 0; i < have + n; i++) {
		const char *e = i < have ? environ[i] : defs[i - have];
		size_t len = env_name_len(e), at = env_hash(e, len) & (size - 1);
		while (slot[at] && (env_name_len(env[slot[at] - 1]) != len ||
				       strncmp(env[slot[at] - 1], e, len)))
			at = (at + 1) & (size - 1);
		if (i < have) {
			env[count++] = environ[i]; /* a name met again stays too */
			if (!slot[at] && e[len])
				slot[at] = count;
			continue;
		}
		char *copy = put;
		put += strlen(e) + 1;
		strcpy(copy, e);
		if (slot[at])
			env[slot[at] - 1] = copy;
		else {
			env[count++] = copy;
			slot[at] = count;
		}
	}
	env[count] = 0;
	free(slot);
	environ = env;
	free(made_env); /* the system copies an array it did not make */
	made_env = env;
	made_text = text;
	return 0;
}
