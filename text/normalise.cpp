/*
 * normalise.cpp - a physical line as the refill leaves it in inbuf: cut
 * at a NUL byte, its tabs expanded, its trailing blanks trimmed, its
 * codes converted and its spaces respaced, with the record of what it
 * holds; a line too long for the buffer, which ends the run; whether
 * the check may move a "!" to the next line; and in a counting pass, a
 * line that no step changes or that fits its display lines anyway
 * counted as it stands.
 */
#include <string.h>

#include "console/console.h"
#include "run/run.h"
#include "text/inbuf.h"
#include "text/text.h"

/*
 * A line longer than the line buffer ends the run; unless lines are
 * folded already, the message says that --fold reads it.
 */
void line_too_long(void)
{
	if (long_set.fold)
		fatal_error(M_LONGLINE);
	fatal_hint(M_LONGLINE, H_FOLD);
}

/*
 * Whether the check may move a "!" of the n bytes at s to the next line:
 * one ends them, or there is one among them and they end in a byte that
 * the check's trimming may take away: a blank or a control byte (which
 * it makes a blank), the second byte of a full-width space, or a lead
 * byte alone.
 */
int bang_may_move(const char *s, size_t n)
{
	u8 c = n ? (u8)s[n - 1] : 0;

	if (c == '!')
		return 1;
	return n && (c <= ' ' || c == 0x40 || is_lead(c)) && memchr(s, '!', n);
}

/*
 * A line that a counting pass only counts (no check, macro or code
 * conversion looks at it, by its bits after the conversion) is counted
 * as it stands when it fits the display lines anyway: whatever its
 * characters, or as it stands with two columns to spare.  The
 * respacing changes no length, and adds one change of kind at most: a
 * blank that it leaves at the start of the line, before double-byte
 * text.  The line of len bytes, its newline the last, is in inbuf; 1
 * when it is counted so, *rec its record: its width -1 (not needed) or
 * what it takes at most when respaced.
 */
static __attribute__((noinline)) int count_as_is(size_t len, unsigned bits, int one,
    line_rec *rec)
{
	size_t n = len - 1;
	line_rec t = { n, bits, -1, -1, 2, 2 };

	if (!one || len > 81 || (bits & (LR_CODE | LR_DOLLAR)) || bang_may_move(inbuf, n))
		return 0;
	if (!fits_any(n, ib_count_cols)) {
		if (!(bits & LR_HIGH) || !(bits & (LR_PAIR | LR_WIDE)))
			return 0; /* as it stands already */
		line_shape(inbuf, &t);
		int cols = t.width + !!(t.bits & LR_LONE) + 2;
		if (cols > ib_count_cols)
			return 0;
		t = { n, bits, -1, cols, 2, 2 };
	}
	*rec = t;
	return 1;
}

/*
 * count_as_is of a line as the reader scanned it, in place of its
 * normalising (its length is n then): the n bytes in inbuf, the newline
 * the last, and *pre their record.  Such a line is left as it is by
 * every step when it holds no tab, code, NUL or macro, and ends in a
 * byte that is not blank, nor may be part of a full-width space or a
 * lead byte alone; so that the line is the refill's, and its newline
 * the terminator's place.
 */
static __attribute__((noinline)) int count_raw(int n, const line_rec *pre, line_rec *rec)
{
	size_t m = (size_t)n - 1;
	u8 c = n > 1 ? (u8)inbuf[m - 1] : 0;

	if (inbuf[m] != '\n' || pre->len != m || (pre->bits & (LR_TAB | LR_CODE | LR_DOLLAR)) ||
	    c <= ' ' || c == '!' || c == 0x40 || is_lead(c) || !fits_any(m, ib_count_cols))
		return 0;
	inbuf[n] = 0;
	*rec = { m, pre->bits, -1, -1, 2, 2 };
	return 1;
}

/*
 * Normalise the n bytes that a refill read into inbuf; its length.  The
 * record of the line goes into *rec (its length left to the caller),
 * and *one says whether the line is one line still (a newline after a
 * lone lead byte makes two).
 */
size_t ib_normalise(int n, line_rec *rec, int *one, const line_rec *pre)
{
	/*
	 * text up to a NUL byte; the rest of the line is dropped.  What the
	 * record says the line does not hold, no step looks for.
	 */
	size_t len, m = (size_t)n;
	unsigned bits = LR_ALL;
	int settled = fast_paths;
	if (fast_paths) {
		/* up to a NUL; the newline is no control byte of the line */
		line_rec r;
		m -= inbuf[n - 1] == '\n';
		if (pre)
			r = *pre; /* scanned as it was read */
		else
			line_scan_n(inbuf, m, &r);
		m = r.len < m ? r.len : (size_t)n;
		bits = r.bits;
	} else
		m = 0;
	unsigned white = bits & (LR_TAB | LR_CTRL);
	if (bits & LR_TAB) {
		m = expand_tabs_n(inbuf, m, bits);
		bits |= LR_PAIR; /* the blanks of a tab */
		if (option_set.tab_size)
			white &= ~LR_TAB; /* the tabs left are second bytes */
	}
	if (m && is_lead(inbuf[m - 1]))
		settled = 0; /* a lone lead byte goes, and the blanks before it stay */
	/* a short line's steps by its masks, made once, while it keeps its kinds of bytes */
	line_marks mk;
	int marked = fast_paths && m < MK_MAX;
	if (marked) {
		marks_of(inbuf, m, white, &mk);
		len = trim_marks(inbuf, &mk);
	} else
		len = trim_end(inbuf, m);
	if (len >= LINESZ - 1)
		line_too_long(); /* no room left for the newline */
	/* a newline after a lone lead byte stays: the line holds two */
	*one = !len || inbuf[len - 1] != '\n';
	inbuf[len++] = '\n';
	inbuf[len] = 0;
	if (marked)
		marks_add_newline(&mk);
	if ((bits & LR_CODE) && convert_some(inbuf)) {
		len = strlen(inbuf);
		/* what the codes became: never a control byte or a gaiji */
		bits |= LR_ALL & ~(LR_TAB | LR_CTRL | LR_GAIJI);
		settled = 0; /* a code may have become a trailing blank */
		marked = 0;
	}
	if (ib_count_cols && count_as_is(len, bits, *one, rec))
		return len;
	if (len > 81)
		settled = 0;
	else if (bits & (LR_PAIR | LR_WIDE)) {
		if (marked ? respace_marks(inbuf, bits, &mk) : respace_bits(inbuf, len, bits))
			settled = 0;
		bits |= LR_PAIR | LR_WIDE;
	}
	rec->bits = bits | (settled ? LR_SETTLED : 0);
	if (fast_paths && *one && len <= 81) {
		/* the line as it stands: its kind, and the columns ibgets charges */
		rec->len = len - 1;
		if ((bits & LR_HIGH) && marked && rec->len) {
			shape_marks(&mk, rec->len, rec); /* every measure of the record */
			return len;
		}
		if (!(bits & LR_HIGH)) {
			/* single-byte text: a column a byte */
			rec->kind = rec->len ? 2 : 0;
			rec->width = (int)rec->len;
			rec->first = rec->last = 2;
			return len;
		}
	}
	rec->kind = rec->width = -1;
	rec->first = rec->last = 2;
	if (fast_paths && *one && len <= 81)
		line_shape(inbuf, rec);
	return len;
}

/* normalise in a counting pass: a line that no step changes is not looked at again. */
__attribute__((noinline)) size_t ib_count_normalise(int n, line_rec *rec, int *one,
    const line_rec *pre)
{
	if (pre && count_raw(n, pre, rec)) {
		*one = 1;
		return (size_t)n;
	}
	return ib_normalise(n, rec, one, pre);
}
