/*
 * whole_host.cpp - the system as the whole run sees it, through calls
 * wrapped at link time: every name it opens kept inside the private
 * directory, the descriptor names (/dev/stdout, /dev/fd/N) leading to
 * descriptors of its own, its program image, the resident guard, what
 * a fatal stop leaves open closed after it, character set conversions
 * opened once, faults in the calls that open, name and rename files,
 * and a pseudo-terminal whose other side is drained.
 */
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <iconv.h>
#include <pthread.h>
#include <signal.h>
#include <stdarg.h>
#include <stdlib.h>
#include <string.h>
#include <termios.h>
#include <unistd.h>

#include "fuzz/whole.h"
#include "host/host.h"

int fz_exe_known, fz_guard_kind, fz_running;
int fz_std_fds[4] = { -1, -1, -1, -1 };

/* =====================================================================
 * Faults
 */

static int fault_kind, fault_at, fault_all, fault_seen;

void fz_fault(int kind, int at, int all)
{
	fault_kind = kind;
	fault_at = at;
	fault_all = all;
	fault_seen = 0;
}

/* Whether this call, of that kind, is to fail (with errno set). */
static int fails(int kind, int err)
{
	if (!fz_running || kind != fault_kind)
		return 0;
	int n = fault_seen++;
	if (n < fault_at || (n > fault_at && !fault_all))
		return 0;
	errno = err;
	return 1;
}

/* =====================================================================
 * Names
 */

/*
 * A descriptor name of the run's own (/dev/stdin, /dev/stdout,
 * /dev/stderr, /dev/fd/N, /proc/self/fd/N, the thread's
 * /proc/thread-self/fd/N) becomes the /proc name of one of the
 * descriptors the target gives it (*thread: the thread's name); -1 for
 * any other name.
 */
static int own_fd(const char *p, int *thread)
{
	static const char *const std_names[] = { "/dev/stdin", "/dev/stdout", "/dev/stderr" };
	static const char *const dirs[] = { "/dev/fd/", "/proc/self/fd/", "/proc/thread-self/fd/" };

	*thread = 0;
	for (int i = 0; i < 3; i++)
		if (!strcmp(p, std_names[i]))
			return fz_std_fds[i];
	for (int i = 0; i < 3; i++) {
		size_t n = strlen(dirs[i]);
		*thread = i == 2;
		if (!strncmp(p, dirs[i], n) && p[n] >= '0' && p[n] <= '9')
			return fz_std_fds[atoi(p + n) % 4];
	}
	return -1;
}

/* Whether p is a directory that holds descriptor names. */
static int fd_dir(const char *p)
{
	static const char *const dirs[] = { "/dev", "/dev/fd", "/proc/self/fd",
		"/proc/thread-self/fd" };
	size_t n = strlen(p);

	while (n > 1 && p[n - 1] == '/')
		n--;
	for (const char *d : dirs)
		if (strlen(d) == n && !strncmp(p, d, n))
			return 1;
	return 0;
}

/*
 * The console is a file of answers in the directory, the null device
 * is itself, descriptor names are the target's own descriptors (their
 * directories are themselves), and a name that would lead out of the
 * directory names nothing there.
 */
extern "C" void __real__Z9host_namePKcPc(const char *name, char *out);
extern "C" void __wrap__Z9host_namePKcPc(const char *name, char *out)
{
	__real__Z9host_namePKcPc(name, out);
	int thread = 0, fd = out[0] ? own_fd(out, &thread) : -1;
	if (fd >= 0)
		snprintf(out, PATHSZ, "/proc/%s/fd/%d", thread ? "thread-self" : "self", fd);
	else if (fd_dir(out))
		return; /* the directory of a descriptor name is there */
	else if (!strcmp(out, "/dev/tty"))
		snprintf(out, PATHSZ, "%s/TTY", fz_root);
	else if (out[0] && strcmp(out, "/dev/null") && !fz_inside(out))
		snprintf(out, PATHSZ, "%s/.denied/x", fz_root);
}

/* The program's own file: the image in BIN, or none (then PATH is searched). */
extern "C" int __wrap__Z9hexe_pathPci(char *out, int size)
{
	if (!fz_exe_known)
		return -1;
	snprintf(out, (size_t)size, "%s/BIN/MOXEL.EXE", fz_root);
	return 0;
}

/* The resident guard: 0 none, 1 there, 2 there but never standing aside. */
int hguard_call(int ax, int bx, int dx, int *rax, int *rcx)
{
	if (!fz_guard_kind) {
		if (rax)
			*rax = 1;
		if (rcx)
			*rcx = 0;
		return 1;
	}
	if (ax == 0x37d0) {
		*rax = 0;
		*rcx = bx;
		return 0;
	}
	return ax == 0x37d2 && fz_guard_kind == 2;
}

/* =====================================================================
 * What a fatal stop leaves open: streams, directories, descriptors
 */

static std::vector<FILE *> files;
static std::vector<DIR *> dirs;

template <class T>
static T *note(std::vector<T *> &v, T *p)
{
	if (p && fz_running)
		v.push_back(p);
	return p;
}

template <class T>
static void forget(std::vector<T *> &v, T *p)
{
	for (size_t i = 0; i < v.size(); i++)
		if (v[i] == p) {
			v.erase(v.begin() + (long)i);
			return;
		}
}

extern "C" {
FILE *__real_fopen(const char *path, const char *mode);
FILE *__real_fdopen(int fd, const char *mode);
FILE *__real_tmpfile(void);
int __real_fclose(FILE *fp);
DIR *__real_opendir(const char *path);
DIR *__real_fdopendir(int fd);
int __real_closedir(DIR *d);
int __real_open(const char *path, int flags, ...);
int __real_link(const char *from, const char *to);
int __real_linkat(int fd, const char *from, int tofd, const char *to, int flags);
int __real_rename(const char *from, const char *to);

FILE *__wrap_fopen(const char *path, const char *mode)
{
	if (fails(FZ_F_FOPEN, EMFILE))
		return 0;
	return note(files, __real_fopen(path, mode));
}

FILE *__wrap_fdopen(int fd, const char *mode)
{
	if (fails(FZ_F_FDOPEN, ENOMEM))
		return 0;
	return note(files, __real_fdopen(fd, mode));
}

FILE *__wrap_tmpfile(void)
{
	if (fails(FZ_F_TMPFILE, ENOSPC))
		return 0;
	return note(files, __real_tmpfile());
}

int __wrap_fclose(FILE *fp)
{
	forget(files, fp);
	return __real_fclose(fp);
}

DIR *__wrap_opendir(const char *path)
{
	if (fails(FZ_F_OPENDIR, EMFILE))
		return 0;
	return note(dirs, __real_opendir(path));
}

DIR *__wrap_fdopendir(int fd)
{
	return note(dirs, __real_fdopendir(fd));
}

int __wrap_closedir(DIR *d)
{
	forget(dirs, d);
	return __real_closedir(d);
}

/* A file without a name may be one the file system cannot make. */
int __wrap_open(const char *path, int flags, ...)
{
	mode_t mode = 0;

	if (flags & (O_CREAT | O_TMPFILE)) {
		va_list ap;
		va_start(ap, flags);
		mode = (mode_t)va_arg(ap, int);
		va_end(ap);
	}
	if ((flags & O_TMPFILE) == O_TMPFILE && fails(FZ_F_NONAME, EOPNOTSUPP))
		return -1;
	return __real_open(path, flags, mode);
}

/* A name taken meanwhile, or a link the file system refuses. */
int __wrap_link(const char *from, const char *to)
{
	if (fails(FZ_F_LINK, fault_at & 1 ? EEXIST : EPERM))
		return -1;
	return __real_link(from, to);
}

int __wrap_linkat(int fd, const char *from, int tofd, const char *to, int flags)
{
	if (fails(FZ_F_LINK, fault_at & 1 ? EEXIST : EPERM))
		return -1;
	return __real_linkat(fd, from, tofd, to, flags);
}

int __wrap_rename(const char *from, const char *to)
{
	if (fails(FZ_F_RENAME, EIO))
		return -1;
	return __real_rename(from, to);
}
}

/* The descriptors open now, as bits. */
enum { FDMAX = 1024 };

static void open_fds(std::vector<bool> &bits)
{
	bits.assign(FDMAX, false);
	DIR *d = __real_opendir("/proc/self/fd");
	struct dirent *e;

	if (!d)
		return;
	while ((e = readdir(d)) != 0) {
		int fd = atoi(e->d_name);
		if (e->d_name[0] != '.' && fd >= 0 && fd < FDMAX && fd != dirfd(d))
			bits[(size_t)fd] = true;
	}
	__real_closedir(d);
}

static std::vector<bool> fds_before, fds_after;

void fz_track_begin(void)
{
	open_fds(fds_before);
}

void fz_close_all(void)
{
	while (!files.empty())
		__wrap_fclose(files.back());
	while (!dirs.empty())
		__wrap_closedir(dirs.back());
	open_fds(fds_after);
	for (int fd = 0; fd < FDMAX; fd++)
		if (fds_after[(size_t)fd] && !fds_before[(size_t)fd])
			close(fd);
}

/* =====================================================================
 * Character set conversions, opened once: the run opens them anew
 * after its variables are put back, and never closes them.  They are
 * kept in plain static memory, which is there still when the leak
 * check runs at exit.
 */
enum { CONVMAX = 8 };
static struct {
	char to[32], from[32];
	iconv_t cd;
} convs[CONVMAX];
static int nconv;

extern "C" {
iconv_t __real_iconv_open(const char *to, const char *from);

iconv_t __wrap_iconv_open(const char *to, const char *from)
{
	if (fails(FZ_F_ICONV, ENOMEM))
		return (iconv_t)-1;
	for (int i = 0; i < nconv; i++)
		if (!strcmp(convs[i].to, to) && !strcmp(convs[i].from, from)) {
			iconv(convs[i].cd, 0, 0, 0, 0); /* the initial state again */
			return convs[i].cd;
		}
	iconv_t cd = __real_iconv_open(to, from);
	if (cd != (iconv_t)-1 && nconv < CONVMAX && strlen(to) < 32 &&
	    strlen(from) < 32) {
		strcpy(convs[nconv].to, to);
		strcpy(convs[nconv].from, from);
		convs[nconv++].cd = cd;
	}
	return cd;
}

int __wrap_iconv_close(iconv_t cd)
{
	return 0;
}
}

/* =====================================================================
 * The signals the run catches, given back to libFuzzer after it
 */

static const int caught[] = { SIGINT, SIGTERM, SIGHUP, SIGPIPE, SIGXFSZ };
static struct sigaction fuzzer_sa[5];

void fz_save_signals(void)
{
	for (int i = 0; i < 5; i++)
		sigaction(caught[i], 0, &fuzzer_sa[i]);
}

void fz_restore_signals(void)
{
	for (int i = 0; i < 5; i++)
		sigaction(caught[i], &fuzzer_sa[i], 0);
}

/*
 * libFuzzer's timer for slow inputs interrupts a write that waits on
 * the terminal: it is made to go on, as a run without that timer does.
 */
void fz_alarm_restarts(void)
{
	struct sigaction sa;

	if (sigaction(SIGALRM, 0, &sa) == 0 && sa.sa_handler != SIG_DFL &&
	    sa.sa_handler != SIG_IGN && !(sa.sa_flags & SA_RESTART)) {
		sa.sa_flags |= SA_RESTART;
		sigaction(SIGALRM, &sa, 0);
	}
}

/* =====================================================================
 * A pseudo-terminal: what is written to it is read away at once on its
 * other side, so that no write waits.
 */

static int pty_master = -1, pty_slave = -1;

static void *drain(void *arg)
{
	static char buf[65536];

	for (;;)
		if (read(pty_master, buf, sizeof buf) < 0 && errno != EINTR && errno != EAGAIN)
			return 0;
}

FILE *fz_pty_stream(void)
{
	if (pty_master < 0) {
		pthread_t t;
		struct termios tio;
		int m = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
		const char *name = m >= 0 && !grantpt(m) && !unlockpt(m) ? ptsname(m) : 0;
		int s = name ? __real_open(name, O_RDWR | O_NOCTTY | O_CLOEXEC) : -1;
		if (s < 0) {
			if (m >= 0)
				close(m);
			return 0;
		}
		if (tcgetattr(s, &tio) == 0) {
			cfmakeraw(&tio);
			tcsetattr(s, TCSANOW, &tio);
		}
		pty_master = m;
		if (pthread_create(&t, 0, drain, 0) != 0) {
			close(s); /* nobody would read: a write could wait for ever */
			return 0;
		}
		pthread_detach(t);
		pty_slave = s;
	}
	if (pty_slave < 0)
		return 0;
	int d = dup(pty_slave);
	FILE *fp = d >= 0 ? __real_fdopen(d, "w") : 0;
	if (!fp && d >= 0)
		close(d);
	return fp;
}
