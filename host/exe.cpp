/*
 * exe.cpp - the running program's own executable on Linux: where its
 * path is, where its load image ends (ELF, or an MZ file as DOS loads
 * it), and its replacement by a new file written beside it and renamed
 * over it, since a running executable cannot be written in place.
 */
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "host/host.h"
#include "host/local.h"

/*
 * The host's own record of the running program.  When another run has
 * just put a new file in its place, the record names the old one as
 * deleted; the program's file is then the one at the same path.
 */
int hexe_path(char *out, int size)
{
	static const char gone[] = " (deleted)";
	ssize_t n = readlink("/proc/self/exe", out, (size_t)size - 1);
	size_t g = sizeof gone - 1;
	struct stat st;

	if (n <= 0 || n >= size - 1)
		return -1;
	out[n] = 0;
	if ((size_t)n > g && !strcmp(out + n - g, gone) && stat(out, &st) != 0) {
		out[n - g] = 0;
		if (stat(out, &st) != 0)
			out[n - g] = gone[0];
	}
	return 0;
}

/* The directory of a host path, with its last "/"; empty when it has none. */
void hpath_dir(const char *path, char *dir)
{
	const char *b = strrchr(path, '/');
	size_t n = b ? (size_t)(b - path) + 1 : 0;

	memcpy(dir, path, n);
	dir[n] = 0;
}

/*
 * The DOS name is one piece: a last "." is an empty extension, and a
 * name missing as written is looked up without regard to case.
 */
hfile *hopen_beside(const char *dir, const char *name, const char *mode)
{
	char piece[PATHSZ], path[PATHSZ];
	struct stat st;
	size_t dl = strlen(dir), k = strlen(name);

	if (!k || dl + k >= PATHSZ)
		return 0;
	memcpy(piece, name, k + 1);
	if (k > 1 && piece[k - 1] == '.' && strcmp(piece, ".."))
		piece[--k] = 0;
	memcpy(path, dir, dl);
	memcpy(path + dl, piece, k + 1);
	if (lstat(path, &st) != 0 && !hn_find_nocase(dir, piece))
		memcpy(path + dl, piece, strlen(piece) + 1);
	return hopen_path(path, mode);
}

/* No resident guard on this system: every call comes back with carry set. */
__attribute__((weak)) int hguard_call(int ax, int bx, int dx, int *rax, int *rcx)
{
	if (rax)
		*rax = 1;
	if (rcx)
		*rcx = 0;
	return 1;
}

/* =====================================================================
 * End of the load image
 */

typedef unsigned long long u64;

static int elf_big; /* the ELF file is big-endian */

/* An unsigned field of n bytes (2, 4 or 8) in the file's byte order. */
static u64 field(const u8 *p, int n)
{
	u64 v = 0;

	for (int i = 0; i < n; i++)
		v |= (u64)p[elf_big ? n - 1 - i : i] << (8 * i);
	return v;
}

/* n bytes at pos of f; 0 when all arrived. */
static int read_at(hfile *f, u64 pos, void *buf, size_t n)
{
	if (pos > (u64)LONG_MAX || hseek(f, (long)pos))
		return -1;
	return hread(buf, n, f) == n ? 0 : -1;
}

/*
 * Stretch end over the piece [off, off + n * size) of a file of fsize
 * bytes; -1 when the piece does not lie inside the file.
 */
static int cover(u64 off, u64 n, u64 size, u64 fsize, u64 *end)
{
	if (off > fsize || (size && n > (fsize - off) / size))
		return -1;
	if (off + n * size > *end)
		*end = off + n * size;
	return 0;
}

/*
 * Where an ELF file's contents end: the furthest end of its header,
 * program header table, segments, section contents and section header
 * table.  -1 when a table or piece lies outside the file.
 */
static long elf_end(hfile *f, const u8 *id, u64 fsize)
{
	u8 eh[64], ent[64];
	int wide = id[4] == 2; /* ELFCLASS64 */

	if ((id[4] != 1 && !wide) || (id[5] != 1 && id[5] != 2))
		return -1;
	elf_big = id[5] == 2;
	if (read_at(f, 0, eh, wide ? 64 : 52))
		return -1;
	/* offsets of the header fields for ELF32 and ELF64 */
	u64 phoff = wide ? field(eh + 32, 8) : field(eh + 28, 4);
	u64 shoff = wide ? field(eh + 40, 8) : field(eh + 32, 4);
	const u8 *h = eh + (wide ? 52 : 40);
	u64 ehsize = field(h, 2), phsz = field(h + 2, 2), phnum = field(h + 4, 2);
	u64 shsz = field(h + 6, 2), shnum = field(h + 8, 2);
	u64 phneed = wide ? 56 : 32, shneed = wide ? 64 : 40;
	u64 hsize = wide ? 64 : 52; /* the header itself, whatever ehsize claims */
	u64 end = ehsize > hsize ? ehsize : hsize;

	if (shoff) {
		if (shsz < shneed || read_at(f, shoff, ent, shneed))
			return -1;
		/* extended numbering: the counts live in section 0 */
		if (shnum == 0)
			shnum = wide ? field(ent + 32, 8) : field(ent + 20, 4);
		if (phnum == 0xffff)
			phnum = field(ent + (wide ? 44 : 28), 4);
		if (cover(shoff, shnum, shsz, fsize, &end))
			return -1;
	} else
		shnum = 0;
	if (phnum) {
		if (phsz < phneed || cover(phoff, phnum, phsz, fsize, &end))
			return -1;
	}
	for (u64 i = 0; i < phnum; i++) {
		if (read_at(f, phoff + i * phsz, ent, phneed))
			return -1;
		if (field(ent, 4) == 0) /* PT_NULL: an unused entry */
			continue;
		u64 off = wide ? field(ent + 8, 8) : field(ent + 4, 4);
		u64 sz = wide ? field(ent + 32, 8) : field(ent + 16, 4);
		if (cover(off, sz, 1, fsize, &end))
			return -1;
	}
	for (u64 i = 0; i < shnum; i++) {
		if (read_at(f, shoff + i * shsz, ent, shneed))
			return -1;
		u64 type = field(ent + 4, 4);
		if (type == 0 || type == 8) /* SHT_NULL, SHT_NOBITS: nothing in the file */
			continue;
		u64 off = wide ? field(ent + 24, 8) : field(ent + 16, 4);
		u64 sz = wide ? field(ent + 32, 8) : field(ent + 20, 4);
		if (cover(off, sz, 1, fsize, &end))
			return -1;
	}
	return end <= fsize ? (long)end : -1;
}

/*
 * Where the load image of the executable open in f ends: for an MZ file
 * from the page count (offset 4) and the bytes of its last page (offset
 * 2), for an ELF file from its tables.  -1 when the header is short or
 * unknown, or the image would end inside the MZ header or beyond the
 * file's end.  The stream's position is left anywhere.
 */
long himage_end(hfile *f)
{
	u8 head[16];
	struct stat st;

	if (fstat(fileno(f->fp), &st) != 0 || !S_ISREG(st.st_mode))
		return -1;
	if (read_at(f, 0, head, sizeof head))
		return -1;
	if (!memcmp(head, "\x7f"
			  "ELF",
		4))
		return elf_end(f, head, (u64)st.st_size);
	if (memcmp(head, "MZ", 2) && memcmp(head, "ZM", 2))
		return -1;
	u32 pages = head[4] | head[5] << 8, last = head[2] | head[3] << 8;
	u32 end = last ? (pages - 1) * 512 + last : pages * 512;
	end &= 0xffffffffUL; /* the sum is formed in 32 bits */
	if (end < sizeof head || end > (u64)st.st_size)
		return -1;
	return (long)end;
}

/* =====================================================================
 * Replacement beside the old file
 */

/* The one replacement under way. */
static struct {
	hfile *f;	    /* the stream on the new file */
	char path[PATHSZ];  /* the host path of the file replaced */
	char tmp[PATHSZ];   /* the new file's name, once it has one */
	char spare[PATHSZ]; /* the name it takes when it can */
	uid_t uid;	    /* the old file's owner */
	gid_t gid;
} repl;

/* Whether the user may change the file: its owner write bit, then the system's word. */
static int may_write(const char *path, const struct stat *st)
{
	if (!(st->st_mode & S_IWUSR))
		return 0;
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

/*
 * The name a new file takes beside the file it replaces: ".NAME.new" in
 * the same directory.  While a run works on it the file is locked; one
 * found unlocked was left by a run that was killed.  0, or -1 when the
 * name does not fit.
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
 * Remove the spare name of path when no live run holds its file and the
 * file is a copy of the program's start.
 */
void hreplace_tidy(const char *path)
{
	char spare[PATHSZ];
	struct stat a, b;

	if (spare_name(path, spare))
		return;
	int fd = open(spare, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
	if (fd < 0)
		return;
	if (!flock(fd, LOCK_EX | LOCK_NB) && !fstat(fd, &a) &&
	    S_ISREG(a.st_mode) && copy_of(fd, path) && !lstat(spare, &b) &&
	    a.st_dev == b.st_dev && a.st_ino == b.st_ino)
		unlink(spare);
	close(fd);
}

/*
 * The signals that end a run held back (hold 1) and let through again
 * (hold 0), while a name comes into being that repl.tmp does not know
 * yet, so that their handler never misses one.
 */
static void hold_signals(int hold)
{
	static sigset_t was;
	sigset_t set;

	if (!hold) {
		sigprocmask(SIG_SETMASK, &was, 0);
		return;
	}
	sigemptyset(&set);
	sigaddset(&set, SIGINT);
	sigaddset(&set, SIGTERM);
	sigaddset(&set, SIGHUP);
	sigaddset(&set, SIGPIPE);
	sigprocmask(SIG_BLOCK, &set, &was);
}

/*
 * A new file under the spare name, locked before it takes that name (a
 * run starting then finds it held, never a copy to remove); -1 when the
 * name is taken.
 */
static int new_spare(void)
{
	char own[PATHSZ];

	if (snprintf(own, sizeof own, "%s.XXXXXX", repl.spare) >= (int)sizeof own)
		return -1;
	int fd = mkostemp(own, O_CLOEXEC);
	if (fd < 0)
		return -1;
	flock(fd, LOCK_EX | LOCK_NB); /* a new file: nobody else holds it */
	for (int i = 0; i < 2; i++) {
		if (link(own, repl.spare) == 0) {
			unlink(own);
			strcpy(repl.tmp, repl.spare);
			return fd;
		}
		if (errno != EEXIST || i)
			break;
		hreplace_tidy(repl.path);
	}
	unlink(own);
	close(fd);
	return -1;
}

/*
 * A new file in the directory of path, without a name where the system
 * allows it (nothing is left behind when the program is killed), else
 * under the spare name, else under a fresh name kept in repl.tmp.
 */
static int new_beside(const char *path)
{
	char dir[PATHSZ];
	const char *b = strrchr(path, '/');
	int fd;

	if (!b)
		strcpy(dir, ".");
	else if (b == path)
		strcpy(dir, "/");
	else {
		memcpy(dir, path, (size_t)(b - path));
		dir[b - path] = 0;
	}
	repl.tmp[0] = 0;
	if (spare_name(path, repl.spare))
		return -1;
	/* the unnamed file gets its name through /proc when it is done */
	if (access("/proc/self/fd", X_OK) == 0) {
		fd = open(dir, O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
		if (fd >= 0) {
			flock(fd, LOCK_EX | LOCK_NB);
			return fd;
		}
		if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)
			return fd;
	}
	hold_signals(1);
	fd = new_spare();
	hold_signals(0);
	if (fd >= 0)
		return fd;
	if (snprintf(repl.tmp, sizeof repl.tmp, "%s.XXXXXX", path) >= (int)sizeof repl.tmp) {
		repl.tmp[0] = 0;
		return -1;
	}
	fd = mkostemp(repl.tmp, O_CLOEXEC);
	if (fd < 0)
		repl.tmp[0] = 0;
	return fd;
}

/*
 * A name for the unnamed new file, beside the old one: the spare name,
 * which a run killed before the rename leaves for the next run to
 * remove; when another run holds it, a name of this process's own.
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
		hreplace_tidy(repl.path);
	}
	for (int i = 0; i < 100; i++) {
		if (snprintf(repl.tmp, sizeof repl.tmp, "%s.%ld.%d", repl.path,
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
	hold_signals(1);
	int r = name_new(fd);
	hold_signals(0);
	return r;
}

/*
 * Begin the replacement of the file at path: a new file beside it
 * holding a copy of all its bytes, open for reading and writing without
 * translation.  The old file's permission bits and modification time are
 * written to old.  Nothing when the old file is not a regular file the
 * user may change, or the copy fails.
 */
hfile *hreplace_open(const char *path, hstamp *old)
{
	struct stat st;
	int from, to;

	if (repl.f || snprintf(repl.path, sizeof repl.path, "%s", path) >=
			  (int)sizeof repl.path)
		return 0;
	if ((from = open(repl.path, O_RDONLY | O_CLOEXEC)) < 0)
		return 0;
	if (fstat(from, &st) != 0 || !S_ISREG(st.st_mode) ||
	    !may_write(repl.path, &st) || (to = new_beside(repl.path)) < 0) {
		close(from);
		return 0;
	}
	old->mtime = st.st_mtim;
	old->mode = st.st_mode & 07777;
	repl.uid = st.st_uid;
	repl.gid = st.st_gid;
	int r = copy_all(from, to);
	close(from);
	FILE *fp = r ? 0 : fdopen(to, "w+b");
	hfile *f = fp ? (hfile *)calloc(1, sizeof *f) : 0;
	if (!f) {
		if (fp)
			fclose(fp);
		else
			close(to);
		if (repl.tmp[0])
			unlink(repl.tmp);
		return 0;
	}
	f->fp = fp;
	f->own = 1;
	repl.f = f;
	rewind(fp);
	return f;
}

/* Close the new file and forget it; its name, if it has one, goes too. */
void hreplace_drop(hfile *f)
{
	if (!f || f != repl.f)
		return;
	hclose(f);
	if (repl.tmp[0])
		unlink(repl.tmp);
	repl.tmp[0] = 0;
	repl.f = 0;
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
 * the old owner (where allowed), permission bits and modification time
 * and renamed over the old one, still locked, so that a run starting
 * meanwhile never takes it for a copy a killed run left.  On any failure it is removed and the
 * old file stays as it was.  0 or -1.
 */
int hreplace_commit(hfile *f, const hstamp *old)
{
	struct timespec ts[2];

	if (!f || f != repl.f)
		return -1;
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
	if (fchmod(fd, old->mode) != 0 || futimens(fd, ts) != 0 ||
	    fsync(fd) != 0 || (!repl.tmp[0] && named(fd))) {
		hreplace_drop(f);
		return -1;
	}
	/* the lock goes with the descriptor: it is held until the rename is done */
	repl.f = 0;
	if (rename(repl.tmp, repl.path) != 0) {
		hclose(f);
		unlink(repl.tmp);
		repl.tmp[0] = 0;
		return -1;
	}
	repl.tmp[0] = 0;
	hclose(f); /* flushed and synced above: nothing is left to fail */
	sync_dir(repl.path);
	return 0;
}
