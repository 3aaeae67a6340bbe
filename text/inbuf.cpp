/*
 * inbuf.cpp - the input line buffer.  Every byte of an article's title,
 * body and signature comes through inbuf: a refill reads one physical
 * line and normalises it (normalise.cpp), and ibgets cuts the buffer
 * into display lines of at most a given number of host columns.
 */
#include <string.h>

#include "console/console.h"
#include "run/run.h"
#include "text/inbuf.h"
#include "text/text.h"

char inbuf[LINESZ];
int ib_cursor;
u8 article_end;
u32 ib_macro_lines;
void (*ib_expand)(char *line);
int ib_count_cols;

/*
 * The record of the line a refill left in inbuf, while ib_fresh says
 * that inbuf holds that line alone, unread and unchanged.
 */
static line_rec ib_rec;
static int ib_fresh;

/* The record of the display line ibgets gave last, while ib_gotok. */
static line_rec ib_got;
static int ib_gotok;

/*
 * Read the next physical line of f into inbuf and normalise it.  0 when
 * the buffer holds a line, -1 when the article's input has ended (the
 * stream's end, or a ".." line).  Read errors and overlong lines are
 * fatal.
 */
static inline __attribute__((always_inline)) int refill(hfile *f)
{
	int n, cont = 0, end = 0, scanned = 0;
	size_t len;
	line_rec pre;

	if (long_set.fold) {
		/* a folded line may still have pieces when its stream has ended */
		if (herror(f))
			fatal_error(M_READERR);
		n = fold_gets(f, inbuf, &cont, &pre, &scanned);
		if (herror(f))
			fatal_error(M_READERR);
	} else if (fast_paths && (n = line_read(f, inbuf, &pre)) > 0)
		scanned = 1;
	else if ((n = hreadline(f, inbuf, LINESZ, &end)) < 0)
		fatal_error(M_READERR);
	if (end) {
		article_end = 0;
		return -1;
	}
	if (!n) {
		ib_reset();
		article_end = 0;
		return -1;
	}
	if (!cont) {
		cur_line_no++;
		if (utf8_marked)
			utf8_line(f);
	}
	if (n == LINESZ - 1 && inbuf[n - 1] != '\n')
		line_too_long();

	int one;
	if (__builtin_expect(ib_count_cols != 0, 0))
		len = ib_count_normalise(n, &ib_rec, &one, scanned ? &pre : 0);
	else
		len = ib_normalise(n, &ib_rec, &one, scanned ? &pre : 0);
	/* a line too wide for a display line is read again as its first piece */
	if (long_set.fold && !cont && (n = fold_wide(f, inbuf, len, ib_rec.width)) != 0)
		len = ib_normalise(n, &ib_rec, &one, 0);
	if (!strcmp(inbuf, "..\n")) {
		ib_reset();
		article_end = 1;
		return -1;
	}
	ib_rec.len = len - 1;
	ib_fresh = fast_paths && one;
	if (ib_expand && option_set.macro_scope &&
	    option_set.macro_scope >= (unsigned)cur_section && (ib_rec.bits & LR_DOLLAR)) {
		ib_expand(inbuf);
		ib_macro_lines++;
		ib_fresh = 0; /* its record is the text's before */
	}
	ib_cursor = 0;
	return 0;
}

/* refill, where the common way does not take it in line. */
static int ib_refill(hfile *f)
{
	return refill(f);
}

/*
 * The next byte of the article's input as 0-255, refilling the buffer
 * when it is empty; -1 at the end of the article's input.
 */
int ibgetc(hfile *f)
{
	while (!inbuf[ib_cursor])
		if (ib_refill(f) < 0)
			return -1;
	return (u8)inbuf[ib_cursor++];
}

/* Give back the byte last returned by ibgetc. */
void ibungetc(void)
{
	if (ib_cursor <= 0)
		fatal_error(M_UNGETC);
	ib_cursor--;
}

/*
 * Put c in front of the unread input, over the byte consumed last;
 * several calls push several bytes, the last pushed read first.
 */
void ibungetc2(int c)
{
	if (ib_cursor <= 0)
		fatal_error(M_UNGETC2);
	inbuf[--ib_cursor] = (char)c;
	ib_fresh = 0;
}

/* Empty the buffer; the next ibgetc reads a new line. */
void ib_reset(void)
{
	ib_fresh = 0;
	ib_cursor = 0;
	inbuf[0] = 0;
}

/*
 * Put text and a newline in front of the unread rest of the buffer, its
 * spaces normalised as a refill does.  Fatal when they do not fit.
 */
void ibpush(const char *text)
{
	char rest[LINESZ];
	size_t tl = strlen(text), rl = strlen(inbuf + ib_cursor);

	if (!tl)
		return;
	if (tl + 1 + rl >= LINESZ)
		fatal_error(M_INBUFOVF);
	ib_fresh = 0;
	memcpy(rest, inbuf + ib_cursor, rl + 1);
	memcpy(inbuf, text, tl + 1);
	wide_to_spaces(inbuf);
	lead_spaces_to_wide(inbuf);
	inbuf[tl] = '\n';
	memcpy(inbuf + tl + 1, rest, rl + 1);
	ib_cursor = 0;
}

/* The unread bytes of the buffer into rest (LINESZ bytes); the buffer is emptied. */
void ib_take(char *rest)
{
	strcpy(rest, inbuf + ib_cursor);
	ib_reset();
}

/* Put rest behind the unread bytes of the buffer.  Fatal when they do not fit. */
void ib_append(const char *rest)
{
	size_t ul = strlen(inbuf + ib_cursor), rl = strlen(rest);

	if (ul + rl >= LINESZ)
		fatal_error(M_INBUFOVF);
	ib_fresh = 0;
	memmove(inbuf, inbuf + ib_cursor, ul);
	memcpy(inbuf + ul, rest, rl + 1);
	ib_cursor = 0;
}

/*
 * Host columns that ibgets charges for the len bytes at s: disp_width,
 * but a lead byte without its second byte (the newline stops the line
 * before it) still needs room for two.
 */
static int line_cols(const char *s, size_t len)
{
	int lone;
	unsigned runs = kind_runs(s, len, &lone);

	/* a column a byte, two for each change of kind, one for a lone lead */
	return (int)(len + (size_t)lone + 2 * (runs ? runs - 1 : 0));
}

/*
 * Whether the len bytes at s, the rest of the buffer's line, fit n
 * columns; fresh: they are the fresh line whose record ib_rec is.
 */
static int fits(const char *s, size_t len, int n, int fresh)
{
	if (len > (size_t)n)
		return 0;
	/* no byte takes more than three columns, nor a lone lead byte four */
	if (3 * len + 1 <= (size_t)n)
		return 1;
	if (fresh && ib_rec.width >= 0)
		return ib_rec.width + !!(ib_rec.bits & LR_LONE) <= n;
	return fits_any(len, n) || line_cols(s, len) <= n;
}

/*
 * When the rest of the buffer's line, up to its newline, fits n columns:
 * it goes into buf whole, the newline is consumed, and 1 is returned.
 * A fresh line's record gives its length.  *end: the newline, or 0 when
 * the buffer holds none.
 */
static int whole_line(char *buf, int n, const char **end)
{
	const char *s = inbuf + ib_cursor, *nl;
	int fresh = ib_fresh && !ib_cursor;

	if (fresh)
		nl = inbuf + ib_rec.len;
	else
		nl = strchr(s, '\n');
	*end = nl;
	size_t len = nl ? (size_t)(nl - s) : 0;

	if (!nl || !fits(s, len, n, fresh))
		return 0;
	memcpy(buf, s, len);
	buf[len] = 0;
	ib_cursor += (int)len + 1;
	return 1;
}

/*
 * When the rest of the buffer's line, whose newline is nl, does not fit
 * n columns: as many of its first characters as fit go into buf, the
 * rest stays, and 1 is returned.  0 when the line has no newline in the
 * buffer (nl 0), or fits.
 */
static int broken_line(char *buf, int n, const char *nl)
{
	const char *s = inbuf + ib_cursor;

	if (!nl)
		return 0;
	size_t len = fit_cols(s, (size_t)(nl - s), n);
	if (len >= (size_t)(nl - s))
		return 0;
	memcpy(buf, s, len);
	buf[len] = 0;
	ib_cursor += (int)len;
	return 1;
}

static int walk_line(hfile *f, char *buf, int n);

/*
 * Read one display line of at most n host columns into buf (n bytes and
 * the terminator), without its newline.  0 the line ended at its
 * newline, 1 it was broken because the next character did not fit
 * (that character stays unread), IB_END the input had ended.
 */
int ibgets(hfile *f, char *buf, int n)
{
	ib_gotok = 0;
	buf[0] = 0;
	while (!inbuf[ib_cursor])
		if (ib_refill(f) < 0)
			return IB_END;
	if (fast_paths && n > 0) {
		int fresh = ib_fresh && !ib_cursor;
		const char *nl;
		if (whole_line(buf, n, &nl)) {
			if (fresh)
				ib_got = ib_rec;
			ib_fresh = 0;
			ib_gotok = fresh;
			return 0;
		}
		ib_fresh = 0;
		if (broken_line(buf, n, nl))
			return 1;
	}
	return walk_line(f, buf, n);
}

/*
 * The rest of ibgets, byte by byte: the plain way, and the lines that
 * the buffer does not hold to their newline.  Kept apart, so that the
 * common line pays for none of its state.
 */
static __attribute__((noinline)) int walk_line(hfile *f, char *buf, int n)
{
	enum { START,
		SINGLE,
		IN_DOUBLE,
		AFTER_DOUBLE } st = START;
	int rem = n, i = 0, c;

	while (rem > 0) {
		if ((c = (u8)inbuf[ib_cursor]) != 0)
			ib_cursor++; /* the byte at hand, no refill */
		else if ((c = ibgetc(f)) < 0) {
			buf[i] = 0;
			return IB_END;
		}
		if (c == '\n') {
			buf[i] = 0;
			return 0;
		}
		switch (st) {
		case START:
			if (is_lead(c)) {
				st = IN_DOUBLE;
				if (rem < 2)
					rem = 0;
			} else
				st = SINGLE;
			break;
		case SINGLE:
			if (is_lead(c)) {
				rem -= 2;
				st = IN_DOUBLE;
				if (rem < 2)
					rem = 0;
			}
			break;
		case IN_DOUBLE:
			st = AFTER_DOUBLE;
			break;
		case AFTER_DOUBLE:
			if (is_lead(c)) {
				st = IN_DOUBLE;
				if (rem <= 1)
					rem = 0;
			} else {
				rem -= 2;
				st = SINGLE;
				if (rem <= 0)
					st = IN_DOUBLE;
			}
			break;
		}
		if (rem <= 0)
			break;
		buf[i++] = (char)c;
		rem--;
	}
	buf[i] = 0;
	switch (st) {
	case IN_DOUBLE:
		ibungetc();
		return 1;
	case SINGLE:
	case AFTER_DOUBLE:
		if ((c = ibgetc(f)) == '\n' || c < 0)
			return 0;
		ibungetc();
		return 1;
	default:
		return 0;
	}
}

/*
 * ibgets, and the record of the display line in r: the refill's, when
 * the line is a whole fresh line of the buffer, else one walk over it.
 */
int ibgets_rec(hfile *f, char *buf, int n, line_rec *r)
{
	int k = ibgets(f, buf, n);

	if (ib_gotok)
		*r = ib_got;
	else
		line_scan(buf, r);
	ib_gotok = 0;
	return k;
}

/*
 * ibgets_rec for a caller that has done with the line before it reads
 * on, and that changes the input meanwhile only by pushing bytes back.
 * A whole fresh line that fits is lent where the refill left it, in
 * inbuf (its newline made the terminator, and room for two more bytes
 * behind it), without a copy; else the line goes into buf.  *line: where
 * the display line is.  Behind a lent line the buffer reads as empty:
 * the cursor stands on a NUL at the buffer's end, so that what is pushed
 * back goes in front of it, clear of the line.
 */
int ibgets_lend(hfile *f, char *buf, int n, line_rec *r, char **line)
{
	*line = buf;
	if (!fast_paths || n <= 0)
		return ibgets_rec(f, buf, n, r);
	ib_gotok = 0;
	while (!inbuf[ib_cursor])
		if (refill(f) < 0) {
			buf[0] = 0;
			line_scan(buf, r);
			return IB_END;
		}
	if (!ib_fresh || ib_cursor || !fits(inbuf, ib_rec.len, n, 1))
		return ibgets_rec(f, buf, n, r);
	inbuf[ib_rec.len] = 0;
	inbuf[LINESZ - 1] = 0;
	ib_cursor = LINESZ - 1;
	ib_fresh = 0;
	*r = ib_rec;
	*line = inbuf;
	return 0;
}
