/*
 * streamid.cpp - what an open stream is (a device, a file that can be
 * read again, which file, its size), and the temporaries that stand in
 * for an input that cannot be read again.
 */
#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "host/host.h"
#include "host/local.h"

/*
 * What an open stream is: noted at its opening, else asked, and noted
 * for a stream the run opened itself (one it was handed, a standard
 * stream among them, is asked each time: a test may move it).
 */
static int fid(hfile *f, struct stat *st)
{
	if (f->known) {
		st->st_dev = (dev_t)f->dev;
		st->st_ino = (ino_t)f->ino;
		st->st_mode = (mode_t)f->mode;
		return 0;
	}
	if (fstat(hn_fd(f), st) != 0)
		return -1;
	if (f->own) {
		f->known = 1;
		f->dev = (unsigned long)st->st_dev;
		f->ino = (unsigned long)st->st_ino;
		f->mode = (unsigned)st->st_mode;
	}
	return 0;
}

/* Whether f is a device; an output of hopen_out is a file it made. */
int hisdevice(hfile *f)
{
	struct stat st;

	return !f->pend && fid(f, &st) == 0 && S_ISCHR(st.st_mode);
}

int hsame_stream(hfile *a, hfile *b)
{
	struct stat sa, sb;

	return fid(a, &sa) == 0 && fid(b, &sb) == 0 &&
	       S_ISREG(sa.st_mode) && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

/* Only a regular file can be read again from its start. */
int hrereadable(hfile *f)
{
	struct stat st;

	return fid(f, &st) == 0 && S_ISREG(st.st_mode);
}

long hsize_opened(hfile *f)
{
	return f->sized ? f->size : hsize(f);
}

long hsize(hfile *f)
{
	struct stat st;

	if (hn_drain(f))
		return -1;
	return fstat(hn_fd(f), &st) == 0 ? (long)st.st_size : -1;
}

/*
 * A new file without a name in dir: made so where the file system
 * allows it, else named and unlinked at once, with the signals that end
 * a run held in between so that none leaves the name behind.  The
 * descriptor, or -1.
 */
static int unnamed(const char *dir)
{
	char path[PATHSZ];
	int fd = -1;

#ifdef O_TMPFILE
	if (!hatomic_named)
		fd = open(dir, O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
#endif
	if (fd >= 0 || hn_join_path(path, dir, "moxel-XXXXXX"))
		return fd;
	hn_hold_signals(1);
	fd = mkostemp(path, O_CLOEXEC);
	if (fd >= 0)
		unlink(path);
	hn_hold_signals(0);
	hn_moved++;
	return fd;
}

/* A new file without a name in the directory TMPDIR names, or /tmp; -1. */
int hn_unnamed_temp(void)
{
	const char *dir = getenv("TMPDIR");

	if (!dir || !dir[0])
		dir = "/tmp";
	return unnamed(dir);
}

/*
 * A temporary file without a name (gone at exit whatever ends the run),
 * in the directory TMPDIR names, or /tmp: written with hwrite, then
 * read as DOS text in blocks from its start once htemp_ready has been
 * called.  0 when none can be made there.
 */
hfile *htemp(void)
{
	int fd = hn_unnamed_temp();
	if (fd < 0)
		return 0;
	char *rb = (char *)malloc(HN_RBSZ);
	FILE *fp = rb ? fdopen(fd, "w+") : 0;
	if (!fp) {
		free(rb);
		close(fd);
		return 0;
	}
	hfile *f = hwrap(fp, 1);
	if (!f) {
		free(rb);
		fclose(fp);
		return 0;
	}
	f->own = 1;
	f->rb = rb;
	return f;
}

/* A temporary written whole, to be read from its start: 0, or -1 when a write failed. */
int htemp_ready(hfile *f)
{
	if (fflush(f->fp) != 0 || ferror(f->fp) || lseek(fileno(f->fp), 0, SEEK_SET) < 0)
		return -1;
	f->rbase = 0;
	f->rpos = f->rlen = 0;
	f->rend = f->rerr = f->eof = 0;
	return 0;
}

hfile *hsink(int device)
{
	hfile *f = hopen_path("/dev/null", "w");

	if (f) {
		f->known = 1; /* what it stands for, as far as the run asks */
		f->mode = device ? S_IFCHR : S_IFREG;
		f->tty = 0;
	}
	return f;
}

/*
 * Copy what f gives, to its end, into the temporary t, which is then
 * ready to be read.  Every byte is kept; the text translation happens
 * on reading.  0, -1 when f could not be read, -2 when t took no more.
 */
int hspool(hfile *f, hfile *t)
{
	char buf[65536];
	size_t n;
	FILE *in = hn_fp(f);

	if (isatty(fileno(in))) {
		/* a terminal's input ends at the first end of file typed */
		ssize_t k;
		while ((k = read(fileno(in), buf, sizeof buf)) != 0) {
			if (k < 0 && errno == EINTR)
				continue;
			if (k < 0)
				return -1;
			if (fwrite(buf, 1, (size_t)k, t->fp) != (size_t)k)
				return -2;
		}
	} else {
		while ((n = fread(buf, 1, sizeof buf, in)) > 0)
			if (fwrite(buf, 1, n, t->fp) != n)
				return -2;
		if (ferror(in))
			return -1;
	}
	return htemp_ready(t) ? -2 : 0;
}

int hident_of(hfile *f, hident *id)
{
	struct stat st;

	if (fstat(hn_fd(f), &st) != 0)
		return -1;
	id->dev = st.st_dev;
	id->ino = st.st_ino;
	return 0;
}

int hstream_is(hfile *f, const hident *id)
{
	struct stat st;

	return fid(f, &st) == 0 && S_ISREG(st.st_mode) && st.st_dev == id->dev &&
	       st.st_ino == id->ino;
}

int hident_is(const char *name, const hident *id)
{
	char path[PATHSZ];
	struct stat st;

	host_name(name, path);
	return path[0] && stat(path, &st) == 0 && st.st_dev == id->dev &&
	       st.st_ino == id->ino;
}

int hident_named(const char *name, hident *id)
{
	char path[PATHSZ];
	struct stat st;

	host_name(name, path);
	if (!path[0] || hn_stat(path, &st) != 0)
		return -1;
	id->dev = st.st_dev;
	id->ino = st.st_ino;
	return 0;
}
