/*
 * replace.cpp - a file replaced by a new one written beside it and
 * renamed over it, as the running program's own executable must be,
 * since it cannot be written in place.  Every run that replaces the
 * file holds its lock from the copy to the rename, so each copy begins
 * from what the last of them left; new files that a killed run left
 * beside it are removed under the same lock.
 */
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include "host/host.h"
#include "host/local.h"

/* The one replacement under way. */
static struct {
	hfile *f;	    /* the stream on the new file */
	int lock;	    /* the descriptor holding the lock, or -1 */
	char path[PATHSZ];  /* the host path of the file replaced */
	char tmp[PATHSZ];   /* the new file's name, once it has one */
	char spare[PATHSZ]; /* the name it takes when it can */
	uid_t uid;	    /* the old file's owner */
	gid_t gid;
	int trial; /* a run that changes nothing: the new file never takes a name */
} repl = { 0, -1, "", "", "", 0, 0, 0 };

/* Whether the system lets the user change the file at path (a running program too). */
static int may_write(const char *path)
{
	return access(path, W_OK) == 0 || errno == ETXTBSY;
}

/* n bytes to fd, however the system splits them. */
static int write_all(int fd, const char *p, size_t n)
{
	while (n) {
		ssize_t k = write(fd, p, n);
		if (k < 0 && errno == EINTR)
			continue;
		if (k <= 0)
			return -1;
		p += k;
		n -= (size_t)k;
	}
	return 0;
}

/* The whole of one file into another, from their current positions. */
static int copy_all(int from, int to)
{
	char buf[65536];
	ssize_t n;

	for (;;) {
		n = read(from, buf, sizeof buf);
		if (n < 0 && errno == EINTR)
			continue;
		if (n < 0)
			return -1;
		if (n == 0)
			return 0;
		if (write_all(to, buf, (size_t)n))
			return -1;
	}
}

/* =====================================================================
 * The lock, and what killed runs left
 */

/* Whether the file of the status a is the one the name path stands for. */
static int at_path(const struct stat *a, const char *path)
{
	struct stat b;

	return !stat(path, &b) && a->st_dev == b.st_dev && a->st_ino == b.st_ino;
}

void (*hreplace_waiting)(void);

/*
 * Whether the flock that failed found a file system without locks (some
 * network ones): there the file is written unlocked, as it always was
 * before runs took turns, rather than not at all.
 */
static int no_locks(void)
{
	return errno == ENOLCK || errno == EOPNOTSUPP || errno == ENOSYS;
}

/*
 * The lock of fd, waiting as long as another run holds it: in short
 * tries while *grace (in hundredths of a second, shared by the tries
 * of one wait) lasts, then, once hreplace_waiting has told the user
 * why, for as long as that run takes (one that was stopped holds it
 * until it goes on).  0, or -1 when it cannot be taken.
 */
static int take_lock(int fd, int *grace)
{
	static int told;
	struct timespec pause = { 0, 10000000 };

	for (;;) {
		if (!flock(fd, LOCK_EX | LOCK_NB) || no_locks())
			return 0;
		if (errno != EWOULDBLOCK && errno != EINTR)
			return -1;
		if (*grace <= 0)
			break;
		--*grace;
		nanosleep(&pause, 0);
	}
	if (!told && hreplace_waiting) {
		told = 1;
		hreplace_waiting();
	}
	while (flock(fd, LOCK_EX))
		if (errno != EINTR)
			return -1;
	return 0;
}

/*
 * The lock of the file at path: a descriptor open on the file the name
 * stands for, or -1.  A run that held it may have put a new file under
 * the name meanwhile; that one is locked instead.  Each time this
 * happens another run has had its turn, so a run waiting behind many
 * others tries on until its own comes; only a file locked that keeps a
 * name elsewhere (a hard link) makes it give up after a while.  Without
 * wait, -1 at once when another run holds it.
 */
static int lock_file(const char *path, int wait)
{
	int grace = 100;

	for (int tries = 0; tries < 100;) {
		struct stat a;
		int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC), r;
		if (fd < 0)
			return -1;
		if (wait)
			r = take_lock(fd, &grace);
		else
			while ((r = flock(fd, LOCK_EX | LOCK_NB)) && errno == EINTR)
				;
		if (r && no_locks())
			r = 0;
		if (r) {
			close(fd);
			return -1;
		}
		a.st_nlink = 1;
		if (!fstat(fd, &a) && at_path(&a, path))
			return fd;
		close(fd);
		if (a.st_nlink)
			tries++;
	}
	return -1;
}

/*
 * The name a new file takes beside the file it replaces: ".NAME.new" in
 * the same directory; the names of its own that a run gives it when
 * that one is taken begin with it and a ".".  While a run works on the
 * file it holds it locked; one found unlocked was left by a run that was
 * killed.  0, or -1 when the name does not fit.
 */
static int spare_name(const char *path, char *out)
{
	const char *b = strrchr(path, '/');
	int dl = b ? (int)(b - path) + 1 : 0;

	return snprintf(out, PATHSZ, "%.*s.%s.new", dl, path, path + dl) >=
		       PATHSZ
		   ? -1
		   : 0;
}

/* Up to n bytes from the start of fd; how many came. */
static ssize_t read_head(int fd, char *buf, size_t n)
{
	size_t got = 0;

	while (got < n) {
		ssize_t k = pread(fd, buf + got, n - got, (off_t)got);
		if (k < 0 && errno == EINTR)
			continue;
		if (k <= 0)
			break;
		got += (size_t)k;
	}
	return (ssize_t)got;
}

/*
 * Whether the file open in fd begins as the file at path does (all of
 * it, when it is shorter): a copy of the program, not a file of the
 * user's that happens to have the name.
 */
static int copy_of(int fd, const char *path)
{
	char a[512], b[512];
	int p = open(path, O_RDONLY | O_CLOEXEC);

	if (p < 0)
		return 0;
	ssize_t na = read_head(fd, a, sizeof a), nb = read_head(p, b, sizeof b);
	close(p);
	return na <= nb && !memcmp(a, b, (size_t)na);
}

/*
 * Remove the file named name when no live run holds it and it is a copy
 * of the start of the file at path.  Called with the lock of path held,
 * so that no run makes a new file under the name meanwhile.
 */
static void remove_copy(const char *name, const char *path)
{
	struct stat a, b;
	int fd = open(name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);

	if (fd < 0)
		return;
	if (!flock(fd, LOCK_EX | LOCK_NB) && !fstat(fd, &a) &&
	    S_ISREG(a.st_mode) && copy_of(fd, path) && !lstat(name, &b) &&
	    a.st_dev == b.st_dev && a.st_ino == b.st_ino) {
		unlink(name);
		hn_moved++;
	}
	close(fd);
}

/*
 * Whether s is the end of a name of its own that a run gives its new
 * file behind the spare name and a ".": six letters and digits, or a
 * process number, "-" and a number.  A user's ".NAME.new.orig" is not.
 */
static int own_end(const char *s)
{
	size_t n = strspn(s, "0123456789");

	if (n && s[n] == '-' && s[n + 1])
		return s[n + 1 + strspn(s + n + 1, "0123456789")] == 0;
	n = strspn(s, "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789");
	return n == 6 && !s[n];
}

/*
 * Remove the new files that killed runs left beside the file at path:
 * the one under the spare name and those under names of their own.
 * Called with the lock of path held.
 */
static void sweep(const char *path)
{
	char spare[PATHSZ], dir[PATHSZ], name[PATHSZ];
	struct dirent *e;

	if (spare_name(path, spare))
		return;
	remove_copy(spare, path);
	const char *base = strrchr(spare, '/');
	base = base ? base + 1 : spare;
	size_t bl = strlen(base);
	hn_dir_of(spare, dir);
	DIR *d = opendir(dir);
	if (!d)
		return;
	while ((e = readdir(d)) != 0)
		if (!strncmp(e->d_name, base, bl) && e->d_name[bl] == '.' &&
		    own_end(e->d_name + bl + 1) && !hn_join_path(name, dir, e->d_name))
			remove_copy(name, path);
	closedir(d);
}

/*
 * Remove the new file that a killed run left under the spare name of
 * path, when no run is replacing the file now.
 */
void hreplace_tidy(const char *path)
{
	char spare[PATHSZ];
	struct stat st;

	if (spare_name(path, spare) || lstat(spare, &st) != 0)
		return;
	if (repl.lock >= 0 && !strcmp(path, repl.path)) {
		remove_copy(spare, path);
		return;
	}
	int fd = lock_file(path, 0);
	if (fd < 0)
		return;
	remove_copy(spare, path);
	close(fd);
}

/* =====================================================================
 * The new file
 */

/*
 * A new file under the spare name, locked before it takes that name (a
 * run starting then finds it held, never a copy to remove); under its
 * own name when the spare name stays taken.  Called with the signals
 * that end a run held, so that repl.tmp always knows its name.  -1 when
 * none can be made.
 */
static int new_spare(void)
{
	char own[PATHSZ];

	if (snprintf(own, sizeof own, "%s.XXXXXX", repl.spare) >= (int)sizeof own)
		return -1;
	int fd = mkostemp(own, O_CLOEXEC);
	if (fd < 0)
		return -1;
	if (flock(fd, LOCK_EX | LOCK_NB) && !no_locks()) {
		unlink(own);
		close(fd);
		return -1;
	}
	strcpy(repl.tmp, own);
	for (int i = 0; i < 2; i++) {
		if (link(own, repl.spare) == 0) {
			unlink(own);
			strcpy(repl.tmp, repl.spare);
			break;
		}
		if (errno != EEXIST)
			break;
		remove_copy(repl.spare, repl.path);
	}
	return fd;
}

/*
 * A new file in the directory of path, without a name where the system
 * allows it (nothing is left behind when the program is killed), else
 * named as new_spare names it.  For a trial, which never puts it in
 * place, a file without a name in the temporary directory stands in for
 * the named one, when the directory of path would take that.
 */
static int new_beside(const char *path)
{
	char dir[PATHSZ];
	int fd;

	hn_dir_of(path, dir);
	repl.tmp[0] = 0;
	if (spare_name(path, repl.spare))
		return -1;
	/* the unnamed file gets its name through /proc when it is done */
	if (!hatomic_named && (repl.trial || access("/proc/self/fd", X_OK) == 0)) {
		fd = open(dir, O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
		if (fd >= 0) {
			flock(fd, LOCK_EX | LOCK_NB);
			return fd;
		}
		if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)
			return fd;
	}
	if (repl.trial)
		return access(dir, W_OK | X_OK) == 0 ? hn_unnamed_temp() : -1;
	hn_hold_signals(1);
	fd = new_spare();
	hn_hold_signals(0);
	return fd;
}

/*
 * A name for the unnamed new file, beside the old one: the spare name,
 * which a run killed before the rename leaves for the next run to
 * remove; when that one is taken, a name of this process's own behind
 * it, which the next replacement removes.
 */
static int name_new(int fd)
{
	char proc[64];

	snprintf(proc, sizeof proc, "/proc/self/fd/%d", fd);
	for (int i = 0; i < 2; i++) {
		if (!linkat(AT_FDCWD, proc, AT_FDCWD, repl.spare, AT_SYMLINK_FOLLOW)) {
			strcpy(repl.tmp, repl.spare);
			return 0;
		}
		if (errno != EEXIST)
			return -1;
		remove_copy(repl.spare, repl.path);
	}
	for (int i = 0; i < 100; i++) {
		if (snprintf(repl.tmp, sizeof repl.tmp, "%s.%ld-%d", repl.spare,
			(long)getpid(), i) >= (int)sizeof repl.tmp)
			break;
		if (!linkat(AT_FDCWD, proc, AT_FDCWD, repl.tmp, AT_SYMLINK_FOLLOW))
			return 0;
		if (errno != EEXIST)
			break;
	}
	repl.tmp[0] = 0;
	return -1;
}

/* name_new with the signals held. */
static int named(int fd)
{
	hn_hold_signals(1);
	int r = name_new(fd);
	hn_hold_signals(0);
	return r;
}

/* The lock goes, and the replacement with it. */
static void unlock(void)
{
	if (repl.lock >= 0)
		close(repl.lock);
	repl.lock = -1;
}

/*
 * Begin the replacement of the file at path: under its lock, a new file
 * beside it holding a copy of all its bytes, open for reading and
 * writing without translation (for a trial, one that never takes a
 * name).  The old file's permission bits and modification time are
 * written to old.  Nothing when the old file is not a regular file the
 * user may change, or the copy fails.
 */
static hfile *begin(const char *path, hstamp *old, int trial)
{
	struct stat st;
	int from, to;

	if (repl.f || snprintf(repl.path, sizeof repl.path, "%s", path) >=
			  (int)sizeof repl.path)
		return 0;
	repl.trial = trial;
	/* a run that may not write the file fails at once, without waiting for the lock */
	if (!may_write(repl.path) || (from = lock_file(repl.path, 1)) < 0)
		return 0;
	repl.lock = from;
	/* nor one whose owner write bit is clear, whoever the user is */
	if (fstat(from, &st) != 0 || !S_ISREG(st.st_mode) || !(st.st_mode & S_IWUSR)) {
		unlock();
		return 0;
	}
	if ((to = new_beside(repl.path)) < 0) {
		unlock();
		return 0;
	}
	hn_moved++; /* a name of its own beside the program */
	old->mtime = st.st_mtim;
	old->mode = st.st_mode & 07777;
	repl.uid = st.st_uid;
	repl.gid = st.st_gid;
	int r = copy_all(from, to);
	FILE *fp = r ? 0 : fdopen(to, "w+b");
	hfile *f = fp ? (hfile *)calloc(1, sizeof *f) : 0;
	if (!f) {
		/* the name goes before the file's lock: no run takes it for a leftover */
		if (repl.tmp[0])
			unlink(repl.tmp);
		repl.tmp[0] = 0;
		if (fp)
			fclose(fp);
		else
			close(to);
		unlock();
		return 0;
	}
	f->fp = fp;
	f->own = 1;
	repl.f = f;
	rewind(fp);
	return f;
}

hfile *hreplace_open(const char *path, hstamp *old)
{
	return begin(path, old, 0);
}

/*
 * As hreplace_open, for a run that must change nothing (a check): the
 * same refusals and the same lock, but the new file takes no name
 * beside the file, leaves what killed runs left there, and can only be
 * dropped.
 */
hfile *hreplace_trial(const char *path, hstamp *old)
{
	return begin(path, old, 1);
}

/* Close the new file and forget it; its name, if it has one, goes first. */
void hreplace_drop(hfile *f)
{
	if (!f || f != repl.f)
		return;
	if (repl.tmp[0])
		unlink(repl.tmp);
	repl.tmp[0] = 0;
	hclose(f);
	repl.f = 0;
	unlock();
}

/* A fatal stop or a signal: the new file's name goes; only unlinks. */
void hn_replace_abandon(void)
{
	if (repl.tmp[0])
		unlink(repl.tmp);
}

/* Make a rename in the directory of path lasting; failures change nothing. */
static void sync_dir(char *path)
{
	char *b = strrchr(path, '/');

	if (!b)
		return;
	*b = 0;
	int d = open(b == path ? "/" : path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
	*b = '/';
	if (d >= 0) {
		fsync(d);
		close(d);
	}
}

/*
 * Finish the replacement: the new file is written out and synced, given
 * the old owner (where allowed), permission bits and modification time,
 * closed, since a file open for writing cannot be started (a run
 * starting at that moment would fail), and renamed over the old one.
 * The old file's lock, held to the end, keeps every other run off the
 * names meanwhile: none takes the new file for a copy a killed run
 * left.  On any failure it is removed and the old file stays as it
 * was; so it is when the old file is no longer there, since what took
 * its place is newer than the copy.  The lock goes last.  0 or -1.
 */
int hreplace_commit(hfile *f, const hstamp *old)
{
	struct timespec ts[2];
	struct stat st;

	if (!f || f != repl.f)
		return -1;
	if (repl.trial) {
		hreplace_drop(f);
		return -1;
	}
	int fd = fileno(f->fp);
	ts[0].tv_sec = 0;
	ts[0].tv_nsec = UTIME_OMIT;
	ts[1] = old->mtime;
	if (fflush(f->fp) != 0 || ferror(f->fp)) {
		hreplace_drop(f);
		return -1;
	}
	if (fchown(fd, repl.uid, repl.gid) != 0) {
		/* not allowed: the new file stays the user's */
	}
	if (fchmod(fd, old->mode) != 0 || futimens(fd, ts) != 0 || fsync(fd) != 0) {
		hreplace_drop(f);
		return -1;
	}
	sweep(repl.path);
	if (!repl.tmp[0] && named(fd)) {
		hreplace_drop(f);
		return -1;
	}
	repl.f = 0;
	int r = hclose(f);
	/*
	 * A file put in its place by other means meanwhile (a package's new
	 * version) stays.  The name leaves repl.tmp with the rename, the
	 * signals held, since another run may give its own new file that
	 * name the moment this one is in place and unlocked.
	 */
	hn_hold_signals(1);
	if (r || fstat(repl.lock, &st) != 0 || !at_path(&st, repl.path) ||
	    rename(repl.tmp, repl.path) != 0) {
		unlink(repl.tmp);
		r = -1;
	}
	repl.tmp[0] = 0;
	hn_hold_signals(0);
	hn_moved++;
	if (!r)
		sync_dir(repl.path);
	unlock();
	return r;
}
