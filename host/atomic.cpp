/*
 * atomic.cpp - outputs written whole.  A regular file is written under a
 * temporary beside it and takes its name only once it is complete and
 * closed without error, so an older file of that name stays whole until
 * then, and a run that stops early (a fatal error, a failed write, a
 * signal) leaves it as it was.  Devices and FIFOs are written straight.
 *
 * The temporary is a file without a name (O_TMPFILE) where the system
 * and its /proc allow it, named a hidden ".moxel-PID-N.tmp" in the same
 * directory just before it is renamed over an older file; elsewhere it
 * has that name from the start.  No search of this program ever takes
 * such a name, and a later run that writes into the directory removes
 * one whose process is gone and which is an hour old.
 */
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include "host/host.h"
#include "host/local.h"

int hatomic_named, hatomic_proc;

/*
 * The outputs not yet in place.  The signal handlers read this table, so
 * a slot is filled before it is marked used and only plain calls that
 * are safe in a handler (unlink) work on it there.
 */
enum { SLOTS = 16,
	STALE_SECS = 3600 };

struct pending {
	volatile sig_atomic_t used;
	volatile sig_atomic_t dropped; /* never to be put in place */
	int fd;
	char tmp[PATHSZ]; /* the named temporary, or "" while it has none */
	char dst[PATHSZ]; /* the host path it is to take */
	int old;	  /* an older file is there: its bits are kept */
	int found;	  /* a new file at its name as looked up, no link followed */
	mode_t mode;
	uid_t uid;
	gid_t gid;
};

static pending slots[SLOTS];
static unsigned seq;
static char swept[PATHSZ]; /* the directory last cleared of stale temporaries */

static const char TMP_PREFIX[] = ".moxel-", TMP_SUFFIX[] = ".tmp";

/* Whether a name (without directory) is one of the temporaries here. */
int htemp_name(const char *name)
{
	size_t n = strlen(name), p = sizeof TMP_PREFIX - 1, s = sizeof TMP_SUFFIX - 1;

	return n > p + s && !strncmp(name, TMP_PREFIX, p) &&
	       !strcmp(name + n - s, TMP_SUFFIX);
}

/* The directory part of path into dir ("." when it has none). */
void hn_dir_of(const char *path, char *dir)
{
	const char *b = strrchr(path, '/');

	if (!b) {
		strcpy(dir, ".");
		return;
	}
	size_t n = b == path ? 1 : (size_t)(b - path);
	memcpy(dir, path, n);
	dir[n] = 0;
}

/*
 * Remove the named temporaries in dir that a run left behind when it
 * was killed: its process is gone and the file is old.
 */
static void remove_stale(const char *dir)
{
	DIR *d = opendir(dir);
	struct dirent *e;
	char path[PATHSZ];
	struct stat st;

	if (!d)
		return;
	while ((e = readdir(d)) != 0) {
		if (!htemp_name(e->d_name))
			continue;
		long pid = strtol(e->d_name + sizeof TMP_PREFIX - 1, 0, 10);
		if (pid <= 0 || pid == (long)getpid() || kill((pid_t)pid, 0) == 0 ||
		    errno != ESRCH)
			continue; /* its run may still be writing it */
		if (hn_join_path(path, dir, e->d_name) || lstat(path, &st) ||
		    !S_ISREG(st.st_mode) || time(0) - st.st_mtime < STALE_SECS)
			continue;
		unlink(path);
		hn_moved++;
	}
	closedir(d);
}

/*
 * A link whose file is not there yet names the file to make: path
 * becomes the name the chain of links ends at, so the link stays.
 * -1 for a chain that never ends (a loop): no file to make.
 */
int hn_follow_new(char *path)
{
	char dir[PATHSZ], to[PATHSZ], next[PATHSZ];
	struct stat st;

	for (int hops = 0; lstat(path, &st) == 0 && S_ISLNK(st.st_mode); hops++) {
		ssize_t n = readlink(path, to, sizeof to - 1);
		if (hops == 40 || n <= 0)
			return -1;
		to[n] = 0;
		hn_dir_of(path, dir);
		if (to[0] == '/')
			strcpy(next, to);
		else if (hn_join_path(next, dir, to))
			return -1;
		strcpy(path, next);
	}
	return 0;
}

/*
 * Whether the file st in dir may be renamed over: in a directory with
 * the sticky bit (/tmp) only its owner, the directory's or root may, so
 * such a file is refused at once, not after the whole run was written.
 */
static int may_replace(const char *dir, const struct stat *st)
{
	struct stat ds;
	uid_t me = geteuid();

	return me == 0 || st->st_uid == me || stat(dir, &ds) != 0 ||
	       !(ds.st_mode & S_ISVTX) || ds.st_uid == me;
}

/* The next temporary's path in dir into tmp; -1 when it does not fit. */
static int next_temp(const char *dir, char *tmp)
{
	char name[64];

	snprintf(name, sizeof name, "%s%ld-%u%s", TMP_PREFIX, (long)getpid(),
	    seq++, TMP_SUFFIX);
	return hn_join_path(tmp, dir, name);
}

/* A new named temporary in dir, its name into tmp; the descriptor or -1. */
static int named_temp(const char *dir, char *tmp, mode_t mode)
{
	hn_moved++;
	for (int tries = 0; tries < 100; tries++) {
		if (next_temp(dir, tmp))
			return -1;
		int fd = open(tmp, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
		if (fd >= 0 || errno != EEXIST)
			return fd;
	}
	return -1;
}

/* Whether a file without a name can later be linked in through /proc. */
static int tmpfile_usable(void)
{
	static int known = -1;

	if (known < 0)
		known = access("/proc/self/fd", X_OK) == 0;
	return known;
}

/*
 * Open an output for writing as text, as hopen(name, "w") does: a
 * regular file, or a name not there yet, is written under a temporary
 * until hclose puts it in place; a descriptor of the run (hn_open_fd)
 * is written through.  An older file that may not be
 * written stays refused.  The stream, or none.
 */
hfile *hopen_out(const char *name)
{
	char path[PATHSZ], real[PATH_MAX], dir[PATHSZ];
	struct stat st;
	pending *s = 0;

	host_name(name, path);
	if (!path[0])
		return 0;
	/* nothing at all there, by the lookup of the name: a new file */
	int gone = hn_absent(path), through;
	hfile *fd = hn_open_fd(path, gone, &through);
	if (through) {
		if (fd == hout || fd == herr)
			harticle(fd); /* the article's bytes, as on "-" */
		return fd;
	}
	int old = !gone && stat(path, &st) == 0;
	if (old && !S_ISREG(st.st_mode))
		return S_ISDIR(st.st_mode) ? 0 : hopen(name, "w");
	if (old && access(path, W_OK) != 0)
		return 0;
	/* a link is followed: the file it names is the one replaced */
	int found = gone; /* a new file at the name as looked up, no link between */
	if (old && realpath(path, real) && strlen(real) < PATHSZ)
		strcpy(path, real);
	else if (!old && !gone) {
		strcpy(real, path);
		if (hn_follow_new(path))
			return 0;
		found = !strcmp(real, path);
	}
	for (int i = 0; i < SLOTS; i++)
		if (!slots[i].used) {
			s = &slots[i];
			break;
		}
	if (!s)
		return 0;
	hn_dir_of(path, dir);
	if (old && !may_replace(dir, &st))
		return 0;
	strcpy(s->dst, path);
	s->old = old;
	s->found = found;
	s->mode = st.st_mode & 0777; /* no set-id bits on a new text */
	s->uid = st.st_uid;
	s->gid = st.st_gid;
	s->dropped = 0;
	s->tmp[0] = 0;
	s->fd = -1;
	/* a replacement is never open to more readers than the older file */
	mode_t mode = old ? s->mode : 0666;
	/* a file without a name is named just before its rename: a kill can leave either */
	if (strcmp(swept, dir)) {
		remove_stale(dir);
		strcpy(swept, dir);
	}
#ifdef O_TMPFILE
	if (!hatomic_named && tmpfile_usable())
		s->fd = open(dir, O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
#endif
	if (s->fd < 0) {
		s->used = 1; /* from here a signal removes the named one */
		s->fd = named_temp(dir, s->tmp, mode);
	}
	if (s->fd < 0) {
		s->used = 0;
		return 0;
	}
	s->used = 1;
	/* written in blocks through the descriptor: no stdio stream */
	hfile *f = (hfile *)calloc(1, sizeof *f);
	if (!f) {
		close(s->fd);
		if (s->tmp[0])
			unlink(s->tmp);
		s->used = 0;
		return 0;
	}
	f->wfd = s->fd;
	f->text = 1;
	f->own = 1;
	f->pend = (int)(s - slots) + 1;
	return f;
}

/*
 * What hopen_out would open for name, asked without writing anything:
 * a sink that is a device when that output would be one, or none when
 * it could not open (an older file it may not write, a directory that
 * takes no new file, either at the end of a link).  A descriptor of the
 * run it would write through.
 */
hfile *hopen_check(const char *name)
{
	char path[PATHSZ], real[PATH_MAX], dir[PATHSZ];
	struct stat st;
	int through;

	host_name(name, path);
	if (!path[0])
		return 0;
	hfile *fd = hn_open_fd(path, 0, &through);
	if (through) {
		if (!fd)
			return 0;
		int dev = hisdevice(fd);
		if (fd != hout && fd != herr)
			hclose(fd);
		return hsink(dev);
	}
	int old = stat(path, &st) == 0;
	if (old && S_ISDIR(st.st_mode))
		return 0;
	if (old && access(path, W_OK) != 0)
		return 0;
	if (old && !S_ISREG(st.st_mode))
		return hsink(S_ISCHR(st.st_mode));
	/* a link is followed as hopen_out follows it */
	if (old && realpath(path, real) && strlen(real) < PATHSZ)
		strcpy(path, real);
	else if (!old && hn_follow_new(path))
		return 0;
	hn_dir_of(path, dir);
	if (old && !may_replace(dir, &st))
		return 0;
	/* a new name longer than the directory takes is no file to make */
	const char *last = strrchr(path, '/');
	long max = old ? 0 : pathconf(dir, _PC_NAME_MAX);
	if (max > 0 && strlen(last ? last + 1 : path) > (size_t)max)
		return 0;
	return access(dir, W_OK | X_OK) == 0 ? hsink(0) : 0;
}

/*
 * Give the file without a name open at fd the name path: by the
 * descriptor itself where the system lets this process (it spares the
 * look through /proc), else through /proc.  0, or -1 with errno.
 */
static int link_in(int fd, const char *path)
{
	static int by_fd = 1;
	char proc[64];
	int tried = 0;

#ifdef AT_EMPTY_PATH
	if (by_fd && !hatomic_proc) {
		if (linkat(fd, "", AT_FDCWD, path, AT_EMPTY_PATH) == 0)
			return 0;
		if (errno != ENOENT && errno != EPERM && errno != EINVAL)
			return -1;
		tried = 1;
	}
#endif
	snprintf(proc, sizeof proc, "/proc/self/fd/%d", fd);
	if (linkat(AT_FDCWD, proc, AT_FDCWD, path, AT_SYMLINK_FOLLOW) != 0)
		return -1;
	if (tried)
		by_fd = 0; /* not allowed by the descriptor: asked no more */
	return 0;
}

/* Give the temporary of s a hidden name, when it has none yet. */
static int name_temp(pending *s)
{
	char dir[PATHSZ], tmp[PATHSZ];

	if (s->tmp[0])
		return 0;
	hn_dir_of(s->dst, dir);
	hn_moved++;
	for (int tries = 0; tries < 100; tries++) {
		if (next_temp(dir, tmp))
			return -1;
		/* named before it exists, so a signal in between removes it */
		strcpy(s->tmp, tmp);
		if (link_in(s->fd, tmp) == 0)
			return 0;
		s->tmp[0] = 0;
		if (errno != EEXIST)
			return -1;
	}
	return -1;
}

/*
 * Put a finished output in place: the older file's permission bits
 * (and owner, where that may be given), then the name.  A file without
 * a name is linked straight in when nothing is there, else named and
 * renamed over the older one.  0, or -1 with the older file as it was.
 */
static int commit(pending *s)
{
	if (s->old) {
		fchmod(s->fd, s->mode);
		struct stat st;
		if (fstat(s->fd, &st) == 0 && (st.st_uid != s->uid || st.st_gid != s->gid) &&
		    fchown(s->fd, s->uid, s->gid) != 0) {
		}
	}
	if (!s->tmp[0] && !s->old) {
		if (link_in(s->fd, s->dst) == 0)
			return 0;
		if (errno != EEXIST)
			return -1;
	}
	if (name_temp(s))
		return -1;
	return rename(s->tmp, s->dst) == 0 ? 0 : -1;
}

/*
 * Close an output of hopen_out: in place when every write went well,
 * else dropped.  0, or -1 when it is not in place.
 */
int hn_close_out(hfile *f)
{
	pending *s = &slots[f->pend - 1];
	int r = s->dropped || f->wfail ? -1 : 0;

	if (!r)
		r = commit(s);
	/* a name the lookup may not know yet */
	if (!r && !s->old && s->found)
		hn_created_as_found(s->dst);
	else if (!r && !s->old)
		hn_created(s->dst);
	if (!r)
		hn_wrote_at(s->dst);
	if (close(f->wfd) != 0)
		r = -1;
	if (r && s->tmp[0])
		unlink(s->tmp);
	s->tmp[0] = 0;
	s->used = 0;
	free(f);
	return r;
}

/*
 * Drop every output not yet in place, and a new program file not yet in
 * place; the older files stay.  Called on a fatal stop and from the
 * signal handlers, so it only unlinks.
 */
void hdrop_all(void)
{
	for (int i = 0; i < SLOTS; i++)
		if (slots[i].used) {
			slots[i].dropped = 1;
			if (slots[i].tmp[0])
				unlink(slots[i].tmp);
		}
	hn_replace_abandon();
}

/* The signals that end a run, which drop the outputs not yet in place. */
static const int end_sigs[] = { SIGINT, SIGTERM, SIGHUP, SIGPIPE };

/*
 * Those signals held back (hold 1) and let through again (hold 0),
 * while a name comes into being that their handler cannot know yet, so
 * that it never misses one.
 */
void hn_hold_signals(int hold)
{
	static sigset_t was;
	sigset_t set;

	if (!hold) {
		sigprocmask(SIG_SETMASK, &was, 0);
		return;
	}
	sigemptyset(&set);
	for (int sig : end_sigs)
		sigaddset(&set, sig);
	sigprocmask(SIG_BLOCK, &set, &was);
}

static void on_signal(int sig)
{
	hdrop_all();
	raise(sig); /* the default action again, once this returns */
}

/*
 * A signal that ends the run drops the outputs not yet in place; one
 * that was ignored when the run began stays ignored.  A reader that
 * closes its pipe early ends the run by SIGPIPE, as it ends cat, with
 * no message.  A write past the file-size limit fails and is reported
 * instead of ending the run.
 */
void hcatch_signals(void)
{
	struct sigaction sa, old;

	memset(&sa, 0, sizeof sa);
	sa.sa_handler = on_signal;
	sa.sa_flags = SA_RESETHAND;
	sigemptyset(&sa.sa_mask);
	for (int sig : end_sigs) {
		if (sigaction(sig, 0, &old) == 0 && old.sa_handler == SIG_IGN)
			continue;
		sigaction(sig, &sa, 0);
	}
	signal(SIGXFSZ, SIG_IGN);
}
