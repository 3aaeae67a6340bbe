/*
 * fdname.cpp - output names that are descriptors the run already holds:
 * /dev/fd/N, /dev/stdout, /dev/stderr, /proc/self/fd/N (by any link
 * that leads there) and every name of the file behind standard output
 * or standard error.  Such an output is written through the descriptor,
 * as "-" is, never replaced: a file the shell opened keeps what it had,
 * and what the shell writes after the run follows the run's text.
 */
#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "host/host.h"
#include "host/local.h"

/*
 * Whether dir, a path with its links resolved, is this process's table
 * of descriptors: /proc/PID/fd, or a thread's /proc/PID/task/TID/fd.
 */
static int fd_table(const char *dir)
{
	char own[64];
	int n = snprintf(own, sizeof own, "/proc/%ld/", (long)getpid());

	if (strncmp(dir, own, (size_t)n))
		return 0;
	dir += n;
	if (!strcmp(dir, "fd"))
		return 1;
	if (strncmp(dir, "task/", 5))
		return 0;
	dir += 5;
	size_t k = strspn(dir, "0123456789");
	return k && !strcmp(dir + k, "/fd");
}

/*
 * The descriptor that path names, its links followed one by one (the
 * last one, /proc/self/fd/N, is where the descriptor is and is not
 * read); -1 when it names none.  gone: nothing is at path itself.
 */
static int named_fd(const char *path, int gone)
{
	char p[PATHSZ], dir[PATHSZ], real[PATH_MAX], to[PATHSZ];
	struct stat st;

	size_t len = strnlen(path, sizeof p - 1);
	memcpy(p, path, len);
	p[len] = 0;
	for (int hops = 0; hops < 40; hops++) {
		const char *base = strrchr(p, '/');
		base = base ? base + 1 : p;
		size_t k = strspn(base, "0123456789");
		hn_dir_of(p, dir);
		if (k && k < 8 && !base[k] && realpath(dir, real) && fd_table(real))
			return atoi(base);
		if ((!hops && gone) || lstat(p, &st) != 0 || !S_ISLNK(st.st_mode))
			return -1;
		ssize_t n = readlink(p, to, sizeof to - 1);
		if (n <= 0)
			return -1;
		to[n] = 0;
		if (to[0] == '/')
			strcpy(p, to);
		else if (hn_join_path(p, dir, to))
			return -1;
	}
	return -1;
}

/* Whether the open file st is the one behind the standard stream h. */
static int behind(hfile *h, const struct stat *st)
{
	FILE *fp = hn_fp(h);
	struct stat hs;

	return fp && fstat(fileno(fp), &hs) == 0 && hs.st_dev == st->st_dev &&
	       hs.st_ino == st->st_ino;
}

/*
 * An output named by path that is a descriptor of the run: *is becomes
 * 1 and the stream is standard output or standard error when the
 * descriptor's file is theirs (their buffer keeps the order of what is
 * written), else a new stream on a copy of the descriptor; none when
 * that descriptor is not open, or not for writing.  *is stays 0 for any
 * other name; gone says that nothing is at path itself.
 */
hfile *hn_open_fd(const char *path, int gone, int *is)
{
	struct stat st;
	int fd = named_fd(path, gone);

	*is = fd >= 0; /* a descriptor not open is no output either */
	if (fd < 0 && gone)
		return 0;
	if (fd >= 0 ? fstat(fd, &st) != 0 : stat(path, &st) != 0)
		return 0;
	if (behind(hout, &st) || behind(herr, &st)) {
		*is = 1;
		return behind(hout, &st) ? hout : herr;
	}
	if (fd < 0)
		return 0;
	*is = 1;
	int flags = fcntl(fd, F_GETFL);
	if (flags < 0 || (flags & O_ACCMODE) == O_RDONLY)
		return 0;
	int d = fcntl(fd, F_DUPFD_CLOEXEC, 3);
	FILE *fp = d >= 0 ? fdopen(d, "w") : 0;
	hfile *f = fp ? (hfile *)calloc(1, sizeof *f) : 0;
	if (!f) {
		if (fp)
			fclose(fp);
		else if (d >= 0)
			close(d);
		return 0;
	}
	f->fp = fp;
	f->text = 1;
	f->own = 1;
	f->tty = term_wants(d);
	return f;
}

/*
 * Whether path names a descriptor of the run or the file behind standard
 * output or error: an output that is written through, never replaced,
 * so there is no older file to ask about.
 */
int hheld_out(const char *path)
{
	struct stat st;

	if (named_fd(path, 0) >= 0)
		return 1;
	return stat(path, &st) == 0 && (behind(hout, &st) || behind(herr, &st));
}
