/*
 * filetest.cpp - file tests: whether two names are one file, whether a
 * file or a directory is there.
 */
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

#include "host/host.h"
#include "host/local.h"

/*
 * The canonical path of name into out: the file's own, or for one not
 * there the canonical directory and the last piece; -1 when it can be
 * none.
 */
static int canon(const char *name, char *out)
{
	char path[PATHSZ], dir[PATHSZ];

	host_name(name, path);
	if (!path[0])
		return -1; /* too long for the host: no file at all */
	if (realpath(path, out))
		return 0;
	/* a link to a file not made yet names the file it will make */
	if (hn_follow_new(path))
		return -1;
	/* not there: the canonical directory and the last piece */
	const char *b = strrchr(path, '/');
	if (b) {
		size_t n = (size_t)(b - path);
		memcpy(dir, path, n);
		dir[n] = 0;
		if (!n)
			strcpy(dir, "/");
	} else
		strcpy(dir, ".");
	char rd[PATH_MAX];
	if (!realpath(dir, rd))
		return -1;
	return hn_join_path(out, strcmp(rd, "/") ? rd : "", b ? b + 1 : path);
}

/*
 * The status of the first names of the last comparisons that found
 * their file there, kept while the run changed no name so that it could
 * lead elsewhere: each page or output of a run compared with its input
 * and the program's own file costs no look at either.  The name asked
 * longest ago gives its place to a new one.
 */
enum { KEPT = 4 };
static char kept_name[KEPT][PATHSZ];
static struct stat kept_st[KEPT];
static unsigned kept_moved[KEPT], kept_asked[KEPT], asked;
static int kept_ok[KEPT];

int hsame_file(const char *a, const char *b)
{
	char pa[PATHSZ], pb[PATHSZ];
	struct stat sa, sb;
	int ea = -1, k, last = 0;

	asked++;
	for (k = 0; k < KEPT; k++) {
		if (!kept_ok[k] || kept_moved[k] != hn_moved) {
			kept_ok[k] = 0;
			last = kept_ok[last] ? k : last; /* a free place first */
			continue;
		}
		if (!strcmp(a, kept_name[k])) {
			ea = 1;
			sa = kept_st[k];
			kept_asked[k] = asked;
			break;
		}
		if (kept_ok[last] && kept_asked[k] < kept_asked[last])
			last = k;
	}
	if (ea < 0) {
		int ma = hn_host_name(a, pa) < 0;
		ea = !ma && hn_stat(pa, &sa) == 0;
		if (ea && strlen(a) < PATHSZ) {
			strcpy(kept_name[last], a);
			kept_st[last] = sa;
			kept_moved[last] = hn_moved;
			kept_asked[last] = asked;
			kept_ok[last] = 1;
		}
	}
	int mb = hn_host_name(b, pb) < 0;
	int eb = !mb && hn_stat(pb, &sb) == 0;
	if (ea && eb)
		return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
	if (ea != eb)
		return 0; /* one is there and the other is not */
	char ca[PATHSZ], cb[PATHSZ];
	if (canon(a, ca) || canon(b, cb))
		return 0;
	/* neither is there: names of one directory that the lookup takes as one */
	const char *la = strrchr(ca, '/'), *lb = strrchr(cb, '/');
	if (!la || !lb || la - ca != lb - cb || strncmp(ca, cb, (size_t)(la - ca)))
		return 0;
	return hn_same_name(la + 1, lb + 1);
}

/*
 * The name a link leads to (PATHSZ bytes into out): the file it names,
 * or the one it makes when that is not there yet; any other name as it
 * is.
 */
void hlink_end(const char *name, char *out)
{
	char path[PATHSZ], real[PATH_MAX];
	struct stat st;

	snprintf(out, PATHSZ, "%s", name);
	host_name(name, path);
	if (!path[0] || lstat(path, &st) || !S_ISLNK(st.st_mode))
		return;
	if (realpath(path, real)) {
		if (strlen(real) < PATHSZ)
			strcpy(out, real);
	} else if (!hn_follow_new(path))
		strcpy(out, path);
}

int hexists(const char *name)
{
	char path[PATHSZ];
	struct stat st;

	return hn_host_name(name, path) == 0 && hn_stat(path, &st) == 0 && !S_ISDIR(st.st_mode);
}

int hisdir(const char *name)
{
	char path[PATHSZ];
	struct stat st;

	host_name(name, path);
	return stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

int hisnull(const char *name)
{
	char path[PATHSZ];
	struct stat st, nul;

	host_name(name, path);
	return path[0] && stat(path, &st) == 0 && S_ISCHR(st.st_mode) &&
	       stat("/dev/null", &nul) == 0 && st.st_rdev == nul.st_rdev;
}

/*
 * Whether the name is one stream rather than a file: a character device
 * (the null device, a terminal), a FIFO or a socket, through its links.
 */
int hisstream(const char *name)
{
	char path[PATHSZ];
	struct stat st;

	host_name(name, path);
	return path[0] && stat(path, &st) == 0 &&
	       (S_ISCHR(st.st_mode) || S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode));
}
