/*
 * read.cpp - reading DOS text: CR dropped and 0x1A ending a file.  A
 * regular file opened for reading as text is read in blocks of HN_RBSZ
 * bytes straight from its descriptor; its position, end and error are
 * kept here, and stdio never reads it.  Other streams go through stdio
 * a byte at a time.
 */
#include <errno.h>
#include <string.h>
#include <unistd.h>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "host/host.h"
#include "host/local.h"

/*
 * Up to n bytes of a block-read stream read into buf: what read gives.
 * -1 at an error, which stays; 0 at the end of the file.
 */
static ssize_t read_into(hfile *f, char *buf, size_t n)
{
	ssize_t k;

	if (f->rend || f->rerr)
		return 0;
	do
		k = read(fileno(f->fp), buf, n);
	while (k < 0 && errno == EINTR);
	if (k < 0) {
		f->rbase += (long)f->rlen;
		f->rpos = f->rlen = 0;
		f->rerr = 1;
	}
	return k;
}

/*
 * The bytes that follow a block-read stream's block, as many as buf
 * has room for (n, a block or more), read straight into buf, past the
 * stream's block: fewer only at its end.  0 at its end or an error.
 */
size_t hn_read_past(hfile *f, char *buf, size_t n)
{
	ssize_t k = read_into(f, buf, n);

	if (k <= 0) {
		if (!k)
			f->rend = 1;
		return 0;
	}
	f->rbase += (long)f->rlen + k;
	f->rpos = f->rlen = 0;
	return (size_t)k;
}

/* The next block of a block-read stream; 0 when there is none. */
int hn_refill(hfile *f)
{
	ssize_t n = read_into(f, f->rb, HN_RBSZ);

	if (n < 0)
		return 0;
	if (n == 0) {
		/* the last block stays: a seek back into it reads nothing again */
		f->rend = 1;
		return 0;
	}
	f->rbase += (long)f->rlen;
	f->rpos = 0;
	f->rlen = (size_t)n;
	return 1;
}

/* One byte of a block-read stream, untranslated; -1 at its end. */
static inline int rb_getc(hfile *f)
{
	if (f->rpos >= f->rlen && !hn_refill(f))
		return -1;
	return (u8)f->rb[f->rpos++];
}

/* One byte; a text stream drops CR and ends at 0x1A. */
int hgetc(hfile *f)
{
	FILE *fp = hn_fp(f);
	int c;

	if (f->eof)
		return -1;
	for (;;) {
		c = f->rb ? rb_getc(f) : getc_unlocked(fp);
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
	if (f->rb) {
		if (!f->rpos)
			return -1;
		f->rb[--f->rpos] = (char)c;
		return c;
	}
	return ungetc(c, hn_fp(f)) == EOF ? -1 : c;
}

/* As fgets: at most n - 1 bytes, up to and including a "\n". */
char *hgets(char *buf, int n, hfile *f)
{
	if (n <= 0)
		return 0;
	return hgetline(f, buf, n) ? buf : 0;
}

/*
 * The place of the first "\n", CR or 0x1A among the n bytes at p, or n,
 * the bytes before it copied to out as they are looked at (out has room
 * for n; bytes after the place may be copied too): sixteen bytes a look
 * where SSE2 is, the last fewer than sixteen one at a time (never a
 * byte past p + n).
 */
static size_t line_stop(const char *p, size_t n, char *out)
{
	size_t i = 0;

#if defined(__SSE2__)
	const __m128i nl = _mm_set1_epi8('\n'), cr = _mm_set1_epi8('\r'), sub = _mm_set1_epi8(0x1A);
	for (; i + 16 <= n; i += 16) {
		__m128i x = _mm_loadu_si128((const __m128i *)(p + i));
		_mm_storeu_si128((__m128i *)(out + i), x);
		__m128i hit = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(x, nl), _mm_cmpeq_epi8(x, cr)),
		    _mm_cmpeq_epi8(x, sub));
		unsigned m = (unsigned)_mm_movemask_epi8(hit);
		if (m)
			return i + (size_t)__builtin_ctz(m);
	}
#endif
	for (; i < n; i++) {
		if (p[i] == '\n' || p[i] == '\r' || p[i] == 0x1A)
			return i;
		out[i] = p[i];
	}
	return n;
}

/*
 * The bytes of a block-read text stream up to and including a "\n", at
 * most n - 1 of them kept: CR bytes dropped, a 0x1A ending the text.
 * The block is searched for those three bytes, not walked.
 */
static int rb_getline(hfile *f, char *buf, int n)
{
	int i = 0;

	while (i < n - 1 && !f->eof && (f->rpos < f->rlen || hn_refill(f))) {
		const char *p = f->rb + f->rpos;
		size_t room = (size_t)(n - 1 - i), k = f->rlen - f->rpos;
		if (k > room)
			k = room;
		/* the common line: its first stop a CR, and the "\n" right after it */
		size_t j = line_stop(p, k, buf + i);
		if (j + 1 < k && p[j] == '\r' && p[j + 1] == '\n') {
			i += (int)j; /* copied as it was searched */
			buf[i++] = '\n';
			f->rpos += j + 2;
			break;
		}
		const char *nl = (const char *)memchr(p, '\n', k);
		if (nl)
			k = (size_t)(nl - p) + 1;
		const char *sub = (const char *)memchr(p, 0x1A, k);
		const char *e = sub ? sub : p + k;
		if (!sub && nl && k >= 2 && p[k - 2] == '\r' && !memchr(p, '\r', k - 2)) {
			/* a CR LF line end, and no other CR */
			memcpy(buf + i, p, k - 2);
			i += (int)k - 2;
			buf[i++] = '\n';
			f->rpos += k;
			break;
		}
		for (const char *q = p; q < e;) {
			const char *cr = (const char *)memchr(q, '\r', (size_t)(e - q));
			size_t m = (size_t)((cr ? cr : e) - q);
			memcpy(buf + i, q, m);
			i += (int)m;
			q += m + (cr != 0);
		}
		if (sub) {
			f->rpos += (size_t)(sub - p) + 1;
			f->eof = 1;
			break;
		}
		f->rpos += k;
		if (nl)
			break;
	}
	buf[i] = 0;
	return i;
}

/*
 * As hgets, but the number of bytes kept is returned (a NUL among them
 * counts).
 */
int hgetline(hfile *f, char *buf, int n)
{
	int i = 0, c;

	if (n <= 0)
		return 0;
	if (f->rb && f->text)
		return rb_getline(f, buf, n);
	while (i < n - 1) {
		if ((c = hgetc(f)) < 0)
			break;
		buf[i++] = (char)c;
		if (c == '\n')
			break;
	}
	buf[i] = 0;
	return i;
}

/*
 * hgetline with the checks of a reader around it: -1 when f has failed,
 * before the line or while it was read; else hgetline's count, and *end
 * set (nothing read) when f was at its end already.  A block-read text
 * stream is asked by its own fields: stdio never reads it, so only a
 * block's read can fail while its line is taken.
 */
int hreadline(hfile *f, char *buf, int n, int *end)
{
	*end = 0;
	if (!f->rb || !f->text || n <= 0) {
		if (herror(f))
			return -1;
		if (heof(f)) {
			*end = 1;
			return 0;
		}
		int k = hgetline(f, buf, n);
		return herror(f) ? -1 : k;
	}
	if (f->rerr || ferror_unlocked(hn_fp(f)))
		return -1;
	if (f->eof || f->rend) {
		*end = 1;
		return 0;
	}
	int k = rb_getline(f, buf, n);
	return f->rerr ? -1 : k;
}

/*
 * The unread bytes of the block a block-read text stream holds, *n of
 * them, when hreadline would take its next line from them: the stream
 * has not failed, is not at its end and holds some.  Else 0.
 */
const char *hpeek(hfile *f, size_t *n)
{
	if (!f->rb || !f->text || f->rerr || f->eof || f->rend || f->rpos >= f->rlen ||
	    ferror_unlocked(f->fp ? f->fp : hn_fp(f)))
		return 0;
	*n = f->rlen - f->rpos;
	return f->rb + f->rpos;
}

/* The first n of the bytes hpeek gave are taken. */
void hskip(hfile *f, size_t n)
{
	f->rpos += n;
}
