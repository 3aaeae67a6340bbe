/*
 * stream.cpp - DOS text and byte streams over stdio: opening and
 * closing, "\n" written as CR LF, positions.  Reading is in read.cpp,
 * what an open stream is and the temporaries in streamid.cpp.
 */
#include <errno.h>
#include <fcntl.h>
#include <stdarg.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "host/host.h"
#include "host/local.h"

/*
 * Block of an output of hopen_out (HN_WBSZ).  A write that fails shows
 * when its block is written; a block much larger would hide the failure
 * of a short output until its close.
 */
enum { WBSZ = HN_WBSZ };

#define STD_TEXT \
	{ \
		0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 \
	}
static hfile std_in = STD_TEXT, std_out = STD_TEXT, std_err = STD_TEXT;
hfile *hin = &std_in, *hout = &std_out, *herr = &std_err;

/*
 * The standard streams are bound on first use, so that tests may swap
 * them; an output bound to a terminal may want its text converted.
 */
FILE *hn_fp(hfile *f)
{
	if (!f->fp) {
		if (f == &std_in)
			f->fp = stdin;
		else if (f == &std_out)
			f->fp = stdout;
		else if (f == &std_err) {
			/*
			 * Messages into a file or a pipe are written in blocks;
			 * exit, a fatal error and the overwrite question flush
			 * them.  A terminal sees each one as it comes.
			 */
			static char errbuf[16384];
			f->fp = stderr;
			if (!isatty(fileno(stderr)))
				setvbuf(stderr, errbuf, _IOFBF, sizeof errbuf);
		}
		if (f->fp && f != &std_in) {
			f->tty = term_locale();
			f->log = f->tty && !isatty(fileno(f->fp));
		}
	}
	return f->fp;
}

/* The stream carries the article: converted on a terminal only. */
void harticle(hfile *f)
{
	hn_fp(f);
	f->tty = term_wants(fileno(f->fp));
	f->log = 0;
}

int hlog(hfile *f)
{
	hn_fp(f);
	return f->log;
}

/* The descriptor of f: an output of hopen_out has no FILE. */
int hn_fd(hfile *f)
{
	return f->pend ? f->wfd : fileno(hn_fp(f));
}

/*
 * n bytes as they are; 0 or -1.  An output of hopen_out is written as
 * an unbuffered stdio stream writes: until every byte is written, and a
 * failed write is kept as the stream's error.
 */
int hn_write(hfile *f, const char *s, size_t n)
{
	if (!f->pend)
		return fwrite_unlocked(s, 1, n, hn_fp(f)) == n ? 0 : -1;
	while (n) {
		ssize_t k = write(f->wfd, s, n);
		if (k <= 0) {
			f->wfail = 1;
			return -1;
		}
		s += k;
		n -= (size_t)k;
	}
	return 0;
}

/*
 * The bytes held in the block of f written out; 0 or -1.  With put_bytes
 * the one place where the bytes of a stream leave for their file.
 */
int hn_drain(hfile *f)
{
	size_t n = f->wlen;

	if (!n)
		return 0;
	f->wlen = 0;
	return hn_write(f, f->wb, n);
}

/*
 * Whether the output of hopen_out f has its block, made on the first
 * write.  0 when it goes without one (no memory for it).
 */
static int has_block(hfile *f)
{
	if (f->wb)
		return 1;
	if (!(f->wb = (char *)malloc(WBSZ))) {
		f->wnone = 1;
		return 0;
	}
	return 1;
}

/*
 * n bytes of text, converted on their way to a terminal, gathered in
 * blocks on their way to an output of hopen_out; 0 or -1.
 */
static int put_bytes(hfile *f, const char *s, size_t n)
{
	if (f->tty)
		return term_write(f, s, n);
	if (!f->pend || f->wnone || !has_block(f))
		return hn_write(f, s, n);
	if (!n)
		return 0;
	if (f->wlen + n > WBSZ) {
		if (hn_drain(f))
			return -1;
		if (n >= WBSZ)
			return hn_write(f, s, n);
	}
	char *w = f->wb + f->wlen;
	if (n <= 2) {
		/* a line end, or a byte: no call for so few */
		w[0] = s[0];
		if (n == 2)
			w[1] = s[1];
	} else
		memcpy(w, s, n);
	f->wlen += n;
	return 0;
}

/*
 * Standard input, output and error that the run was started without
 * are opened on the null device, so that no file the run opens takes
 * their place (an input on descriptor 2 would take the messages).
 */
void hstd_guard(void)
{
	/*
	 * Standard output that was closed takes /dev/full, so that an article
	 * sent there fails as a write and is reported, never lost as a
	 * success; closed input reads nothing and closed error output
	 * discards the messages, as the user asked.
	 */
	static const char *const dev[3] = { "/dev/null", "/dev/full", "/dev/null" };

	for (int fd = 0; fd <= 2; fd++)
		if (fcntl(fd, F_GETFD) < 0 && errno == EBADF) {
			int n = open(dev[fd], fd ? O_WRONLY : O_RDONLY);
			if (n >= 0 && n != fd) {
				dup2(n, fd);
				close(n);
			}
		}
}

/* Open a DOS name. */
hfile *hopen(const char *name, const char *mode)
{
	char path[PATHSZ];

	host_name(name, path);
	if (!path[0])
		return 0;
	return hopen_path(path, mode);
}

/*
 * Open a host path as it is.  Reading never blocks on a FIFO without a
 * writer: it is opened at once, and the article run refuses it as a
 * device.
 */
hfile *hopen_path(const char *path, const char *mode)
{
	int flags, fd;
	const char *fmode;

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
	if (flags & O_CREAT)
		hn_created(path);
	struct stat st;
	if (fstat(fd, &st) != 0)
		st.st_mode = 0;
	if (S_ISDIR(st.st_mode)) {
		close(fd);
		return 0;
	}
	if ((flags & O_NONBLOCK) && !S_ISREG(st.st_mode))
		fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
	char *rb = 0;
	if (mode[0] == 'r' && !plus && !bin && S_ISREG(st.st_mode) &&
	    !(rb = (char *)malloc(HN_RBSZ))) {
		close(fd);
		return 0;
	}
	FILE *fp = fdopen(fd, fmode);
	if (!fp) {
		free(rb);
		close(fd);
		return 0;
	}
	hfile *f = (hfile *)calloc(1, sizeof *f);
	if (!f) {
		free(rb);
		fclose(fp);
		return 0;
	}
	f->fp = fp;
	f->rb = rb;
	if (S_ISREG(st.st_mode)) {
		f->sized = 1;
		f->size = (long)st.st_size;
	}
	if (st.st_mode) {
		f->known = 1;
		f->dev = (unsigned long)st.st_dev;
		f->ino = (unsigned long)st.st_ino;
		f->mode = (unsigned)st.st_mode;
	}
	f->text = !bin;
	f->own = 1;
	if (mode[0] != 'r' || plus)
		f->tty = term_wants(fd); /* CON, /dev/tty */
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
	if (f->tty && term_end(f))
		r = -1;
	if (hn_drain(f))
		r = -1;
	free(f->wb);
	f->wb = 0;
	if (f == hin || f == hout || f == herr)
		return r == 0 && fflush(hn_fp(f)) == 0 && !ferror(hn_fp(f)) ? 0 : -1;
	if (f->pend)
		return hn_close_out(f);
	if (ferror(f->fp))
		r = -1;
	if (f->own) {
		if (fclose(f->fp) != 0)
			r = -1;
	} else if (fflush(f->fp) != 0)
		r = -1;
	free(f->rb);
	free(f);
	return r;
}

int hputc(int c, hfile *f)
{
	char b[2] = { '\r', (char)c };

	hn_fp(f);
	if (f->text && c == '\n' && !f->log)
		return put_bytes(f, b, 2) ? -1 : '\n';
	return put_bytes(f, b + 1, 1) ? -1 : (c & 0xff);
}

int hputs(const char *s, hfile *f)
{
	return hputn(s, strlen(s), f);
}

/* The n bytes of text at s into w, each "\n" as "\r\n"; their length there. */
static size_t dos_lines(const char *s, size_t n, char *w)
{
	char *w0 = w;

	for (const char *e = s + n; s < e;) {
		const char *nl = n == 1 ? (*s == '\n' ? s : 0) : (const char *)memchr(s, '\n', (size_t)(e - s));
		size_t k = (size_t)((nl ? nl : e) - s);
		memcpy(w, s, k);
		w += k;
		s += k;
		if (nl) {
			*w++ = '\r';
			*w++ = '\n';
			s++;
		}
	}
	return (size_t)(w - w0);
}

/*
 * hputn of text into the block of f when the block has room for it
 * even if every byte were a newline; 0 when it has not.
 */
static int into_block(const char *s, size_t n, hfile *f)
{
	if (!f->wb || !f->text || f->tty || WBSZ - f->wlen < 2 * n)
		return 0;
	f->wlen += dos_lines(s, n, f->wb + f->wlen);
	return 1;
}

/*
 * hroom when the block is not made yet or full: made, or written out
 * first.  0 when f takes its bytes another way (a terminal, no block,
 * more than a block).
 */
char *hn_room(hfile *f, size_t n)
{
	if (!f->text || f->tty || !f->pend || f->wnone || n > WBSZ || !has_block(f))
		return 0;
	if (f->wlen + n > WBSZ)
		hn_drain(f);
	char *w = f->wb + f->wlen;
	f->wlen += n;
	return w;
}

int hputn(const char *s, size_t left, hfile *f)
{
	if (into_block(s, left, f))
		return 0;
	hn_fp(f);
	/* a log keeps "\n" as it is: the text goes in one piece */
	if (!f->text || f->log)
		return put_bytes(f, s, left);
	if (left <= 512) {
		/* a message line and its line end as one piece */
		char b[1024];
		return put_bytes(f, b, dos_lines(s, left, b));
	}
	while (left) {
		const char *nl = (const char *)memchr(s, '\n', left);
		size_t n = nl ? (size_t)(nl - s) : left;
		if (n && put_bytes(f, s, n))
			return -1;
		s += n;
		left -= n;
		if (nl) {
			if (f->log ? put_bytes(f, "\n", 1) : put_bytes(f, "\r\n", 2))
				return -1;
			s++;
			left--;
		}
	}
	return 0;
}

/*
 * A file name.  The system's names are UTF-8 as often as not: where the
 * text is converted for the locale, such a name is converted from UTF-8
 * (a UTF-8 locale shows it as it is), where read as Shift-JIS it would
 * be unreadable.  Everywhere else, as hputs.
 */
int hputname(const char *s, hfile *f)
{
	hn_fp(f);
	if (f->tty && !f->lead && term_name_raw(s))
		return term_name(f, s);
	return hputs(s, f);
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
	if (f->rb) {
		size_t got = 0;
		/*
		 * a block or more wanted past the block: not copied through it;
		 * but the file's first block is, so that going back to the start
		 * (a look at a small file's first bytes) reads nothing again
		 */
		while (f->rpos >= f->rlen && n - got >= HN_RBSZ && f->rbase + (long)f->rlen > 0) {
			size_t k = hn_read_past(f, (char *)buf + got, n - got);
			if (!k)
				return got;
			got += k;
		}
		while (got < n && (f->rpos < f->rlen || hn_refill(f))) {
			size_t k = f->rlen - f->rpos;
			if (k > n - got)
				k = n - got;
			memcpy((char *)buf + got, f->rb + f->rpos, k);
			f->rpos += k;
			got += k;
		}
		return got;
	}
	return fread(buf, 1, n, hn_fp(f));
}

size_t hwrite(const void *buf, size_t n, hfile *f)
{
	hn_fp(f);
	if (f->tty)
		return term_write(f, (const char *)buf, n) ? 0 : n;
	if (f->pend)
		return put_bytes(f, (const char *)buf, n) ? 0 : n;
	return fwrite(buf, 1, n, hn_fp(f));
}

/*
 * n bytes as they are to an output of hopen_out; 0 or -1.  They gather
 * in its block and leave at each multiple of the file's block size, as
 * from a buffered stdio stream, so that a write that fails (the disk
 * full, a size limit) is seen after the same line as it always was.
 */
static int put_raw(hfile *f, const char *s, size_t n)
{
	if (f->wnone || !has_block(f))
		return hn_write(f, s, n);
	if (!f->wraw) {
		struct stat st;
		f->wraw = fstat(f->wfd, &st) == 0 && st.st_blksize > 0 ? (size_t)st.st_blksize : 8192;
		if (f->wraw > WBSZ)
			f->wraw = WBSZ;
	}
	while (n) {
		if (f->wlen >= f->wraw && hn_drain(f))
			return -1;
		size_t k = f->wraw - f->wlen;
		if (k > n)
			k = n;
		memcpy(f->wb + f->wlen, s, k);
		f->wlen += k;
		s += k;
		n -= k;
		if (f->wlen == f->wraw && hn_drain(f))
			return -1;
	}
	return 0;
}

/* Bytes as they are: no line-end translation, no terminal conversion. */
size_t hwrite_raw(const void *buf, size_t n, hfile *f)
{
	if (f->pend)
		return put_raw(f, (const char *)buf, n) ? 0 : n;
	return hn_write(f, (const char *)buf, n) ? 0 : n;
}

int heof(hfile *f)
{
	if (f->rb || f->pend)
		return f->eof || f->rend;
	return f->eof || feof(hn_fp(f));
}

/* herror of a standard stream not bound yet. */
int hn_error(hfile *f)
{
	if (f->pend)
		return f->rerr || f->wfail;
	return f->rerr || ferror_unlocked(hn_fp(f));
}

void hclearerr(hfile *f)
{
	f->eof = 0;
	f->rend = f->rerr = 0;
	if (f->pend)
		f->wfail = 0;
	else
		clearerr(hn_fp(f));
}

long htell(hfile *f)
{
	if (hn_drain(f))
		return -1;
	if (f->rb)
		return f->rbase + (long)f->rpos;
	if (f->pend)
		return (long)lseek(f->wfd, 0, SEEK_CUR);
	return ftell(hn_fp(f));
}

int hseek(hfile *f, long pos)
{
	if (hn_drain(f))
		return -1;
	f->eof = 0;
	if (f->rb) {
		f->rend = 0;
		if (pos >= f->rbase && pos <= f->rbase + (long)f->rlen) {
			f->rpos = (size_t)(pos - f->rbase);
			return 0;
		}
		if (pos < 0 || lseek(fileno(f->fp), pos, SEEK_SET) < 0)
			return -1;
		f->rbase = pos;
		f->rpos = f->rlen = 0;
		return 0;
	}
	if (f->pend)
		return pos >= 0 && lseek(f->wfd, pos, SEEK_SET) >= 0 ? 0 : -1;
	return fseek(hn_fp(f), pos, SEEK_SET) == 0 ? 0 : -1;
}

int hflush(hfile *f)
{
	int r = hn_drain(f);

	if (f->pend)
		return r;
	return fflush(hn_fp(f)) == 0 && !r ? 0 : -1;
}

void hunbuffer(hfile *f)
{
	hn_drain(f);
	if (f->pend)
		return; /* written past stdio already */
	FILE *fp = hn_fp(f);
	fflush(fp);
	setvbuf(fp, 0, _IONBF, 0);
}

int htruncate(hfile *f, long size)
{
	if (hn_drain(f))
		return -1;
	if (f->pend)
		return ftruncate(f->wfd, size) == 0 ? 0 : -1;
	FILE *fp = hn_fp(f);
	if (fflush(fp) != 0)
		return -1;
	return ftruncate(fileno(fp), size) == 0 ? 0 : -1;
}
