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
 * The status of the first name of the last comparison that found its
 * file there, kept while the run changed no name so that it could lead
 * elsewhere: each page of a run compared with the input costs no look
 * at the input.
 */
static char kept_name[PATHSZ];
static struct stat kept_st;
static unsigned kept_moved;
static int kept_ok;

int hsame_file(const char *a, const char *b)
{
	char pa[PATHSZ], pb[PATHSZ];
	struct stat sa, sb;
	int ea;

	if (kept_ok && kept_moved == hn_moved && !strcmp(a, kept_name)) {
		ea = 1;
		sa = kept_st;
	} else {
		int ma = hn_host_name(a, pa) < 0;
		ea = !ma && hn_stat(pa, &sa) == 0;
		kept_ok = ea && strlen(a) < sizeof kept_name;
		if (kept_ok) {
			strcpy(kept_name, a);
			kept_st = sa;
			kept_moved = hn_moved;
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
