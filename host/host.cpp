/*
 * host.cpp - streams, names, directory search, time and environment on
 * Linux, giving the rest of the program what it expects of MS-DOS.
 */
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdarg.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include "host/host.h"

static hfile std_in = { 0, 1, 0, 0 }, std_out = { 0, 1, 0, 0 },
    std_err = { 0, 1, 0, 0 };
hfile *hin = &std_in, *hout = &std_out, *herr = &std_err;

/* The standard streams are bound on first use, so that tests may swap them. */
static FILE *fpof(hfile *f)
{
	if (!f->fp) {
		if (f == &std_in)
			f->fp = stdin;
		else if (f == &std_out)
			f->fp = stdout;
		else if (f == &std_err)
			f->fp = stderr;
	}
	return f->fp;
}

/* =====================================================================
 * Names
 */

static int is_sep(char c)
{
	return c == '\\' || c == '/';
}

/*
 * A Shift-JIS lead byte: 0x81-0x9F and 0xE0-0xFC.  The text layer's class
 * table sits above this one, so names are classed by the ranges here.
 */
static int is_lead(char c)
{
	u8 b = (u8)c;

	return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
}

/* A byte that may follow a lead byte: 0x40-0x7E and 0x80-0xFC. */
static int is_trail(char c)
{
	u8 b = (u8)c;

	return (b >= 0x40 && b <= 0x7E) || (b >= 0x80 && b <= 0xFC);
}

/*
 * The length of the name piece at p, up to a separator or the end; the
 * second byte of a double-byte character (a 0x5C among them) is never a
 * separator, but a "/" after a lead byte is no second byte and is one.
 */
static size_t piece_len(const char *p)
{
	size_t k = 0;

	while (p[k] && !is_sep(p[k]))
		k += is_lead(p[k]) && is_trail(p[k + 1]) ? 2 : 1;
	return k;
}

/* The last name piece of p: what follows its last separator. */
static const char *last_piece(const char *p)
{
	const char *last = p;

	while (*p) {
		p += piece_len(p);
		while (is_sep(*p))
			last = ++p;
	}
	return last;
}

/*
 * Whether a last name piece is the DOS device dev.  Only the bare name
 * counts: "nul.txt" is an ordinary file here, so no output is lost to it.
 */
static int is_device(const char *piece, const char *dev)
{
	size_t n = strlen(dev);

	return !strncasecmp(piece, dev, n) && piece[n] == 0;
}

/* An ASCII letter in upper case; any other byte as it is. */
static int fold(char c)
{
	u8 b = (u8)c;

	return b >= 'a' && b <= 'z' ? b - 32 : b;
}

/*
 * Whether two names are equal without regard to the case of ASCII
 * letters, as DOS compares them: the second byte of a double-byte
 * character is compared exactly.
 */
static int same_name(const char *a, const char *b)
{
	while (*a && *b) {
		if (is_lead(*a)) {
			if (*a != *b || a[1] != b[1])
				return 0;
			if (!a[1])
				return 1;
			a += 2;
			b += 2;
			continue;
		}
		if (fold(*a) != fold(*b))
			return 0;
		a++;
		b++;
	}
	return *a == *b;
}

/*
 * Find the entry of dir whose name equals want without regard to case;
 * the name found is written over want.  0 when found.
 */
static int find_nocase(const char *dir, char *want)
{
	DIR *d = opendir(*dir ? dir : ".");
	struct dirent *e;
	int found = -1;

	if (!d)
		return -1;
	while ((e = readdir(d)) != 0)
		if (same_name(e->d_name, want)) {
			strcpy(want, e->d_name);
			found = 0;
			break;
		}
	closedir(d);
	return found;
}

/*
 * The host path of a DOS name: separators become "/", a drive is
 * dropped, CON and NUL name the terminal and the null device, a final
 * "." of the last name is an empty extension, and every piece missing as
 * written is looked up without regard to case.  A name too long for the
 * host gives an empty path, which names nothing.
 */
void host_name(const char *name, char *out)
{
	char buf[PATHSZ], piece[PATHSZ];
	const char *p = name;
	size_t n = 0;
	struct stat st;

	while (*p == ' ')
		p++;
	if (((p[0] | 0x20) >= 'a' && (p[0] | 0x20) <= 'z') && p[1] == ':')
		p += 2;
	const char *last = last_piece(p);
	if (is_device(last, "CON")) {
		strcpy(out, "/dev/tty");
		return;
	}
	if (is_device(last, "NUL")) {
		strcpy(out, "/dev/null");
		return;
	}
	out[0] = 0;
	if (is_sep(*p)) {
		strcpy(out, "/");
		n = 1;
		while (is_sep(*p))
			p++;
	}
	while (*p) {
		size_t k = piece_len(p);
		if (k >= sizeof piece || n + k + 2 >= PATHSZ) {
			out[0] = 0;	/* too long for the host: names nothing */
			return;
		}
		memcpy(piece, p, k);
		piece[k] = 0;
		p += k;
		/* a last name ending in "." has an empty extension, as on DOS */
		if (!p[strspn(p, "\\/")] && k > 1 && piece[k - 1] == '.' &&
		    strcmp(piece, ".."))
			piece[--k] = 0;
		memcpy(buf, out, n);
		memcpy(buf + n, piece, k + 1);
		if (lstat(buf, &st) != 0 && strcmp(piece, ".") && strcmp(piece, "..")) {
			out[n] = 0;
			find_nocase(out, piece);
			k = strlen(piece);
		}
		memcpy(out + n, piece, k);
		n += k;
		out[n] = 0;
		if (*p) {
			out[n++] = '/';
			out[n] = 0;
			while (is_sep(*p))
				p++;
		}
	}
}

int hpath_arg(const char *text)
{
	char dir[PATHSZ];
	struct stat st;

	if (text[0] != '/')
		return 0;
	const char *b = strrchr(text, '/');
	if (b == text + strspn(text, "/") - 1)
		return 0;	/* one leading slash only: "/A", "/", "/." */
	if (stat(text, &st) == 0)
		return 1;
	size_t n = (size_t)(b - text);
	if (n == 0 || n >= sizeof dir)
		return 0;
	memcpy(dir, text, n);
	dir[n] = 0;
	return stat(dir, &st) == 0 && S_ISDIR(st.st_mode);
}

/* =====================================================================
 * Streams
 */

/*
 * Open a DOS name.  Reading never blocks on a FIFO without a writer: it
 * is opened at once, and the article run refuses it as a device.
 */
hfile *hopen(const char *name, const char *mode)
{
	char path[PATHSZ];
	int flags, fd;
	const char *fmode;

	host_name(name, path);
	if (!path[0])
		return 0;
	int bin = strchr(mode, 'b') != 0, plus = strchr(mode, '+') != 0;
	switch (mode[0]) {
	case 'r':
		flags = plus ? O_RDWR : O_RDONLY | O_NONBLOCK;
		fmode = plus ? "r+" : "r";
		break;
	case 'w':
		flags = (plus ? O_RDWR : O_WRONLY) | O_CREAT | O_TRUNC;
		fmode = plus ? "w+" : "w";
		break;
	case 'a':
		flags = (plus ? O_RDWR : O_WRONLY) | O_CREAT | O_APPEND;
		fmode = plus ? "a+" : "a";
		break;
	default:
		return 0;
	}
	fd = open(path, flags | O_CLOEXEC, 0666);
	if (fd < 0)
		return 0;
	struct stat st;
	if (fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
		close(fd);
		return 0;
	}
	if (flags & O_NONBLOCK)
		fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
	FILE *fp = fdopen(fd, fmode);
	if (!fp) {
		close(fd);
		return 0;
	}
	hfile *f = (hfile *)calloc(1, sizeof *f);
	if (!f) {
		fclose(fp);
		return 0;
	}
	f->fp = fp;
	f->text = !bin;
	f->own = 1;
	return f;
}

hfile *hwrap(FILE *fp, int text)
{
	hfile *f = (hfile *)calloc(1, sizeof *f);

	if (!f)
		return 0;
	f->fp = fp;
	f->text = text;
	f->own = 0;
	return f;
}

int hclose(hfile *f)
{
	int r = 0;

	if (!f)
		return 0;
	if (f == hin || f == hout || f == herr)
		return fflush(fpof(f)) == 0 && !ferror(fpof(f)) ? 0 : -1;
	if (ferror(f->fp))
		r = -1;
	if (f->own) {
		if (fclose(f->fp) != 0)
			r = -1;
	} else if (fflush(f->fp) != 0)
		r = -1;
	free(f);
	return r;
}

/* One byte; a text stream drops CR and ends at 0x1A. */
int hgetc(hfile *f)
{
	FILE *fp = fpof(f);
	int c;

	if (f->eof)
		return -1;
	for (;;) {
		c = getc_unlocked(fp);
		if (c == EOF)
			return -1;
		if (!f->text)
			return c;
		if (c == '\r')
			continue;
		if (c == 0x1A) {
			f->eof = 1;
			return -1;
		}
		return c;
	}
}

int hungetc(int c, hfile *f)
{
	if (c < 0)
		return -1;
	return ungetc(c, fpof(f)) == EOF ? -1 : c;
}

/* As fgets: at most n - 1 bytes, up to and including a "\n". */
char *hgets(char *buf, int n, hfile *f)
{
	int i = 0, c;

	if (n <= 0)
		return 0;
	while (i < n - 1) {
		if ((c = hgetc(f)) < 0)
			break;
		buf[i++] = (char)c;
		if (c == '\n')
			break;
	}
	buf[i] = 0;
	return i ? buf : 0;
}

int hputc(int c, hfile *f)
{
	FILE *fp = fpof(f);

	if (f->text && c == '\n' && putc('\r', fp) == EOF)
		return -1;
	return putc(c, fp) == EOF ? -1 : (c & 0xff);
}

int hputs(const char *s, hfile *f)
{
	FILE *fp = fpof(f);

	if (!f->text)
		return fputs(s, fp) == EOF ? -1 : 0;
	while (*s) {
		const char *nl = strchr(s, '\n');
		size_t n = nl ? (size_t)(nl - s) : strlen(s);
		if (n && fwrite(s, 1, n, fp) != n)
			return -1;
		s += n;
		if (nl) {
			if (fwrite("\r\n", 1, 2, fp) != 2)
				return -1;
			s++;
		}
	}
	return 0;
}

int hprintf(hfile *f, const char *fmt, ...)
{
	char small[1024], *buf = small;
	va_list ap;
	int n;

	va_start(ap, fmt);
	n = vsnprintf(small, sizeof small, fmt, ap);
	va_end(ap);
	if (n < 0)
		return -1;
	if ((size_t)n >= sizeof small) {
		buf = (char *)malloc((size_t)n + 1);
		if (!buf)
			return -1;
		va_start(ap, fmt);
		vsnprintf(buf, (size_t)n + 1, fmt, ap);
		va_end(ap);
	}
	int r = hputs(buf, f);
	if (buf != small)
		free(buf);
	return r < 0 ? -1 : n;
}

size_t hread(void *buf, size_t n, hfile *f)
{
	return fread(buf, 1, n, fpof(f));
}

size_t hwrite(const void *buf, size_t n, hfile *f)
{
	return fwrite(buf, 1, n, fpof(f));
}

int heof(hfile *f)
{
	return f->eof || feof(fpof(f));
}

int herror(hfile *f)
{
	return ferror(fpof(f));
}

void hclearerr(hfile *f)
{
	f->eof = 0;
	clearerr(fpof(f));
}

long htell(hfile *f)
{
	return ftell(fpof(f));
}

int hseek(hfile *f, long pos)
{
	f->eof = 0;
	return fseek(fpof(f), pos, SEEK_SET) == 0 ? 0 : -1;
}

int hflush(hfile *f)
{
	return fflush(fpof(f)) == 0 ? 0 : -1;
}

void hunbuffer(hfile *f)
{
	FILE *fp = fpof(f);

	fflush(fp);
	setvbuf(fp, 0, _IONBF, 0);
}

int htruncate(hfile *f, long size)
{
	FILE *fp = fpof(f);

	if (fflush(fp) != 0)
		return -1;
	return ftruncate(fileno(fp), size) == 0 ? 0 : -1;
}

int hisdevice(hfile *f)
{
	struct stat st;

	return fstat(fileno(fpof(f)), &st) == 0 && S_ISCHR(st.st_mode);
}

int hsame_stream(hfile *a, hfile *b)
{
	struct stat sa, sb;

	return fstat(fileno(fpof(a)), &sa) == 0 && fstat(fileno(fpof(b)), &sb) == 0 &&
	    S_ISREG(sa.st_mode) && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

/* Only a regular file can be read again from its start. */
int hrereadable(hfile *f)
{
	struct stat st;

	return fstat(fileno(fpof(f)), &st) == 0 && S_ISREG(st.st_mode);
}

/* =====================================================================
 * Directory search
 */

/* dir "/" name into out (PATHSZ bytes); -1 when it does not fit. */
static int join_path(char *out, const char *dir, const char *name)
{
	size_t a = strlen(dir), b = strlen(name);

	if (a + 1 + b >= PATHSZ)
		return -1;
	memcpy(out, dir, a);
	out[a] = '/';
	memcpy(out + a + 1, name, b + 1);
	return 0;
}

/* Whether the rest of a pattern can stand for an empty name part. */
static int only_wild(const char *pat)
{
	return pat[strspn(pat, "*?")] == 0;
}

/*
 * Whether name, from a point that is the second byte of a double-byte
 * character when mid is set, matches pat.  "*" takes any characters,
 * "?" one byte or, where a name part (base or extension) has ended,
 * nothing; an extension of only wildcards (or none, "*.") matches a
 * name without one (noext), so "*.*" and "README.*" take "README".
 * ASCII letters compare without regard to case, double-byte characters
 * exactly.
 */
static int match_at(const char *pat, const char *name, int mid, int noext)
{
	for (;;) {
		if (!*pat)
			return !*name;
		if (*pat == '*') {
			for (;;) {
				if (match_at(pat + 1, name, mid, noext))
					return 1;
				if (!*name)
					return 0;
				if (!mid && is_lead(*name) && name[1])
					name++;
				name++;
				mid = 0;
			}
		}
		if (*pat == '?') {
			if ((!*name || (*name == '.' && !mid)) &&
			    match_at(pat + 1, name, mid, noext))
				return 1;
			if (!*name)
				return 0;
			mid = !mid && is_lead(*name) && name[1];
			pat++;
			name++;
			continue;
		}
		if (!*name)
			return *pat == '.' && noext && only_wild(pat + 1);
		if (!mid && is_lead(*pat) && pat[1]) {
			if (pat[0] != name[0] || pat[1] != name[1])
				return 0;
			pat += 2;
			name += 2;
			continue;
		}
		if (mid ? *pat != *name : fold(*pat) != fold(*name))
			return 0;
		mid = 0;
		pat++;
		name++;
	}
}

static int wild_match(const char *pat, const char *name)
{
	if (!strcmp(pat, "*.*"))
		return 1;
	return match_at(pat, name, 0, !strchr(name, '.'));
}

static int attr_of(const struct stat *st)
{
	int a = S_ISDIR(st->st_mode) ? HA_DIR : HA_ARCH;

	if (!(st->st_mode & S_IWUSR))
		a |= HA_RDONLY;
	return a;
}

static int cmp_names(const void *a, const void *b)
{
	return strcmp(*(char *const *)a, *(char *const *)b);
}

static void drop_list(hfind *f)
{
	for (int i = 0; i < f->count; i++)
		free(f->list[i]);
	free(f->list);
	f->list = 0;
	f->count = f->next = 0;
}

/* Keep an entry that the mask admits: files always, directories on request. */
static int admitted(const struct stat *st, int attr)
{
	if (S_ISDIR(st->st_mode))
		return (attr & HA_DIR) != 0;
	return 1;
}

static int add_match(hfind *f, const char *name, int *cap)
{
	if (f->count == *cap) {
		int nc = *cap ? *cap * 2 : 16;
		char **l = (char **)realloc(f->list, nc * sizeof *l);
		if (!l)
			return -1;
		f->list = l;
		*cap = nc;
	}
	if (!(f->list[f->count] = strdup(name)))
		return -1;
	f->count++;
	return 0;
}

/*
 * Search for pattern ("*" and "?" in its last piece).  A name without
 * wildcards is found whatever it names but a directory (a device or a
 * FIFO too, as DOS finds device names), or a directory when the mask
 * admits one.  The matches are sorted by name.
 */
int hfind_first(const char *pattern, int attr, hfind *f)
{
	char path[PATHSZ], dir[PATHSZ], pat[PATHSZ];
	const char *p = pattern, *last;
	struct stat st;
	int cap = 0;

	memset(f, 0, sizeof *f);
	while (*p == ' ')
		p++;
	if (((p[0] | 0x20) >= 'a' && (p[0] | 0x20) <= 'z') && p[1] == ':')
		p += 2;
	last = last_piece(p);
	if (!*last)
		return -1;
	snprintf(pat, sizeof pat, "%s", last);
	if (!strpbrk(pat, "*?")) {
		host_name(pattern, path);
		if (stat(path, &st) != 0 || !admitted(&st, attr))
			return -1;
		const char *b = strrchr(path, '/');
		const char *found = b ? b + 1 : path;
		if (is_device(last, "CON") || is_device(last, "NUL"))
			found = last;	/* a device keeps its DOS name */
		if (add_match(f, found, &cap))
			return -1;
		f->attr = attr_of(&st);
		snprintf(f->name, sizeof f->name, "%s", f->list[0]);
		f->next = 1;
		return 0;
	}
	/* the directory part, resolved like any name; none is the current one */
	size_t dl = (size_t)(last - p);
	char dos_dir[PATHSZ];
	if (dl >= sizeof dos_dir)
		return -1;
	memcpy(dos_dir, p, dl);
	dos_dir[dl] = 0;
	if (dl)
		host_name(dos_dir, dir);
	else
		strcpy(dir, ".");
	if (!dir[0])
		return -1;	/* too long for the host */
	DIR *d = opendir(dir);
	if (!d)
		return -1;
	struct dirent *e;
	while ((e = readdir(d)) != 0) {
		if (!strcmp(e->d_name, ".") || !strcmp(e->d_name, ".."))
			continue;
		if (!wild_match(pat, e->d_name))
			continue;
		if (join_path(path, dir, e->d_name) ||
		    stat(path, &st) != 0 || !admitted(&st, attr))
			continue;
		if (!S_ISDIR(st.st_mode) && !S_ISREG(st.st_mode))
			continue;
		if (add_match(f, e->d_name, &cap)) {
			closedir(d);
			drop_list(f);
			return -1;
		}
	}
	closedir(d);
	if (!f->count)
		return -1;
	qsort(f->list, f->count, sizeof *f->list, cmp_names);
	f->next = 0;
	snprintf(f->dirname, sizeof f->dirname, "%s", dir);
	return hfind_next(f);
}

int hfind_next(hfind *f)
{
	char path[PATHSZ];
	struct stat st;

	if (!f->list || f->next >= f->count)
		return -1;
	snprintf(f->name, sizeof f->name, "%s", f->list[f->next++]);
	f->attr = HA_ARCH;
	if (f->dirname[0]) {
		if (!join_path(path, f->dirname, f->name) && stat(path, &st) == 0)
			f->attr = attr_of(&st);
	}
	return 0;
}

void hfind_close(hfind *f)
{
	drop_list(f);
}

/* =====================================================================
 * File tests
 */

static int canon(const char *name, char *out)
{
	char path[PATHSZ], dir[PATHSZ];

	host_name(name, path);
	if (!path[0])
		return -1;	/* too long for the host: no file at all */
	if (realpath(path, out))
		return 0;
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
	return join_path(out, strcmp(rd, "/") ? rd : "", b ? b + 1 : path);
}

int hsame_file(const char *a, const char *b)
{
	char pa[PATHSZ], pb[PATHSZ];
	struct stat sa, sb;

	host_name(a, pa);
	host_name(b, pb);
	if (stat(pa, &sa) == 0 && stat(pb, &sb) == 0)
		return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
	char ca[PATHSZ], cb[PATHSZ];
	if (canon(a, ca) || canon(b, cb))
		return 0;
	return !strcmp(ca, cb);
}

int hexists(const char *name)
{
	char path[PATHSZ];
	struct stat st;

	host_name(name, path);
	return stat(path, &st) == 0 && !S_ISDIR(st.st_mode);
}

int hisdir(const char *name)
{
	char path[PATHSZ];
	struct stat st;

	host_name(name, path);
	return stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

/* =====================================================================
 * Time and environment
 */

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
