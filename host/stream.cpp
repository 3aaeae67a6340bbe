/*
 * stream.cpp - DOS text and byte streams over stdio: CR dropped and
 * 0x1A ending a file on reading, "\n" written as CR LF.
 */
#include <errno.h>
#include <fcntl.h>
#include <stdarg.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "host/host.h"
#include "host/local.h"

static hfile std_in = { 0, 1, 0, 0 }, std_out = { 0, 1, 0, 0 },
    std_err = { 0, 1, 0, 0 };
hfile *hin = &std_in, *hout = &std_out, *herr = &std_err;

/* The standard streams are bound on first use, so that tests may swap them. */
FILE *hn_fp(hfile *f)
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

hfile *htemp(void)
{
	FILE *fp = tmpfile();

	if (!fp)
		return 0;
	hfile *f = hwrap(fp, 1);
	if (!f) {
		fclose(fp);
		return 0;
	}
	f->own = 1;
	return f;
}

int hclose(hfile *f)
{
	int r = 0;

	if (!f)
		return 0;
	if (f == hin || f == hout || f == herr)
		return fflush(hn_fp(f)) == 0 && !ferror(hn_fp(f)) ? 0 : -1;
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
	FILE *fp = hn_fp(f);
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
	return ungetc(c, hn_fp(f)) == EOF ? -1 : c;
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
	FILE *fp = hn_fp(f);

	if (f->text && c == '\n' && putc('\r', fp) == EOF)
		return -1;
	return putc(c, fp) == EOF ? -1 : (c & 0xff);
}

int hputs(const char *s, hfile *f)
{
	FILE *fp = hn_fp(f);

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
	return fread(buf, 1, n, hn_fp(f));
}

size_t hwrite(const void *buf, size_t n, hfile *f)
{
	return fwrite(buf, 1, n, hn_fp(f));
}

int heof(hfile *f)
{
	return f->eof || feof(hn_fp(f));
}

int herror(hfile *f)
{
	return ferror(hn_fp(f));
}

void hclearerr(hfile *f)
{
	f->eof = 0;
	clearerr(hn_fp(f));
}

long htell(hfile *f)
{
	return ftell(hn_fp(f));
}

int hseek(hfile *f, long pos)
{
	f->eof = 0;
	return fseek(hn_fp(f), pos, SEEK_SET) == 0 ? 0 : -1;
}

int hflush(hfile *f)
{
	return fflush(hn_fp(f)) == 0 ? 0 : -1;
}

void hunbuffer(hfile *f)
{
	FILE *fp = hn_fp(f);

	fflush(fp);
	setvbuf(fp, 0, _IONBF, 0);
}

int htruncate(hfile *f, long size)
{
	FILE *fp = hn_fp(f);

	if (fflush(fp) != 0)
		return -1;
	return ftruncate(fileno(fp), size) == 0 ? 0 : -1;
}

int hisdevice(hfile *f)
{
	struct stat st;

	return fstat(fileno(hn_fp(f)), &st) == 0 && S_ISCHR(st.st_mode);
}

int hsame_stream(hfile *a, hfile *b)
{
	struct stat sa, sb;

	return fstat(fileno(hn_fp(a)), &sa) == 0 && fstat(fileno(hn_fp(b)), &sb) == 0 &&
	    S_ISREG(sa.st_mode) && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

/* Only a regular file can be read again from its start. */
int hrereadable(hfile *f)
{
	struct stat st;

	return fstat(fileno(hn_fp(f)), &st) == 0 && S_ISREG(st.st_mode);
}
