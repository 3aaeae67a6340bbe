/*
 * fold.cpp - input lines of any length (--fold).  The refill takes its
 * physical lines from here: a line that the line buffer would show in
 * 80 host columns or fewer passes as it was read; a wider one is cut,
 * before the line buffer sees it, into pieces of at most 80 columns
 * (breaks.cpp), and each piece reaches the refill as a line of its own
 * (all under the line's number).  A long line is folded as it is read:
 * only the text from the next piece's start to as far as the rules look
 * ahead is held, so a line of any length takes the same few KiB.
 */
#include <stdlib.h>
#include <string.h>

#include "console/console.h"
#include "run/run.h"
#include "text/fold.h"

static folding held[2]; /* the input and the signature */

enum {
	LOOK = PIECEMAX + 128, /* text a piece needs: what fits, and what the rules look at after it */
	KEEPSZ = 4096	       /* text taken before win is moved down */
};

/* Room in win for n more bytes and a NUL; fatal when memory runs out. */
static void room(folding *fl, size_t n)
{
	if (fl->wl + n + 1 <= fl->room)
		return;
	size_t want = fl->room ? fl->room : 2 * KEEPSZ;
	while (want < fl->wl + n + 1)
		want *= 2;
	u8 *more = (u8 *)realloc(fl->win, want);
	if (!more)
		fatal_error(M_NOMEM);
	fl->win = more;
	fl->room = want;
}

/* The raw byte k after the next one to take (k 0 or 1); -1 past the line's end. */
static int raw_at(folding *fl, size_t k)
{
	if (fl->ri + k >= fl->rn) {
		if (fl->rlast)
			return -1;
		size_t left = fl->rn - fl->ri;
		memmove(fl->raw, fl->raw + fl->ri, left);
		fl->ri = 0;
		int n = hgetline(fl->f, fl->raw + left, (int)(LINESZ - left));
		fl->rn = left + (size_t)n;
		fl->rlast = !n || fl->raw[fl->rn - 1] == '\n' || (size_t)n < LINESZ - left - 1;
		fl->pos = htell(fl->f);
		if (fl->ri + k >= fl->rn)
			return -1;
	}
	return (u8)fl->raw[fl->ri + k];
}

/* The raw bytes of the line up to and with its newline are passed over. */
static void skip_rest(folding *fl)
{
	while (raw_at(fl, 0) >= 0) {
		const char *p = fl->raw + fl->ri;
		const char *nl = (const char *)memchr(p, '\n', fl->rn - fl->ri);
		if (nl) {
			fl->ri += (size_t)(nl - p) + 1;
			break;
		}
		fl->ri = fl->rn;
	}
	fl->taken = 1;
}

/*
 * The text has ended at raw byte c (a NUL, the newline, -1 the line's
 * end): the rest of the raw line is passed over and the text trimmed.
 */
static void text_end(folding *fl, int c)
{
	if (c == '\n') {
		fl->ri++;
		fl->taken = 1;
	} else if (c == 0)
		skip_rest(fl);
	else
		fl->taken = 1;
	fl->done = 1;
	fl->win[fl->wl] = 0;
	trim_right((char *)fl->win + fl->ws);
	fl->m = fl->wl = fl->ws + strlen((char *)fl->win + fl->ws);
}

/*
 * The next character of the raw line into win, a tab as the blanks the
 * refill expands it to (/T, screen columns); at the end of the text,
 * the text is done.
 */
static void take_char(folding *fl)
{
	unsigned ts = option_set.tab_size;
	int c = raw_at(fl, 0);
	u8 ch[3] = { (u8)c, 0, 0 };

	if (c <= 0 || c == '\n') {
		text_end(fl, c);
		return;
	}
	if (c == '\t' && ts) {
		unsigned k = ts - fl->col % ts;
		room(fl, k);
		memset(fl->win + fl->wl, ' ', k);
		fl->wl += k;
		fl->win[fl->wl] = 0;
		fl->col += k;
		fl->ri++;
		return;
	}
	if (is_lead(c)) {
		int d = raw_at(fl, 1);
		if (d <= 0 || d == '\n') {
			/* a lone lead byte ends the text */
			room(fl, 1);
			fl->win[fl->wl++] = (u8)c;
			fl->ri++;
			text_end(fl, d);
			return;
		}
		ch[1] = (u8)d;
	}
	int w = char_cols(ch, &fl->col);
	room(fl, (size_t)w);
	memcpy(fl->win + fl->wl, ch, (size_t)w);
	fl->wl += (size_t)w;
	fl->win[fl->wl] = 0;
	fl->ri += (size_t)w;
	if (!(c == ' ' || (c >= 0x09 && c <= 0x0D) || (c == 0x81 && ch[1] == 0x40))) {
		fl->nb = fl->wl;
		fl->after = 0;
	}
}

/*
 * win filled with what the next piece needs, or with the whole text
 * when the fast paths are off; the text taken is first moved down.
 */
static void fill(folding *fl)
{
	size_t need = fast_paths ? (size_t)LOOK : (size_t)-1;

	if (fl->ws >= KEEPSZ) {
		size_t k = fl->ws;
		memmove(fl->win, fl->win + k, fl->wl - k + 1);
		fl->wl -= k;
		fl->nb = fl->nb > k ? fl->nb - k : 0;
		if (fl->done)
			fl->m -= k;
		fl->ws = 0;
	}
	while (!fl->done && fl->wl - fl->ws < need)
		take_char(fl);
}

/*
 * What comes after the blanks at the end of win, the text not done: the
 * raw bytes are read ahead and the stream put back where it was.
 */
int fold_follows(folding *fl)
{
	char more[LINESZ];
	const char *p = fl->raw + fl->ri, *e = fl->raw + fl->rn;
	int lead = -1, last = fl->rlast;
	long back = -1;

	if (fl->after)
		return fl->after;
	for (;;) {
		for (; p < e; p++) {
			int b = (u8)*p;
			if (lead >= 0) {
				if (b == '\n' || !b) {
					fl->after = F_LONE;
				} else if (lead == 0x81 && b == 0x40) {
					lead = -1;
					continue;
				} else {
					fl->after = F_CHAR;
					fl->pc[0] = (u8)lead;
					fl->pc[1] = (u8)b;
					fl->pc[2] = 0;
				}
			} else if (b == '\n' || !b)
				fl->after = F_TRAIL;
			else if (b == ' ' || (b >= 0x09 && b <= 0x0D))
				continue;
			else if (is_lead(b)) {
				lead = b;
				continue;
			} else {
				fl->after = F_CHAR;
				fl->pc[0] = (u8)b;
				fl->pc[1] = 0;
			}
			break;
		}
		if (fl->after || last)
			break;
		if (back < 0)
			back = htell(fl->f);
		int n = hgetline(fl->f, more, LINESZ);
		last = !n || more[n - 1] == '\n' || n < LINESZ - 1;
		p = more;
		e = more + n;
	}
	if (!fl->after)
		fl->after = lead >= 0 ? F_LONE : F_TRAIL;
	if (back >= 0 && hseek(fl->f, back))
		fatal_error(M_READERR);
	return fl->after;
}

/* Whether offset q of win is before the end of the line's trimmed text. */
int fold_within(folding *fl, size_t q)
{
	if (fl->done)
		return q < fl->m;
	if (q < fl->nb)
		return 1;
	return fold_follows(fl) != F_TRAIL;
}

/* The end of the line's trimmed text, once fold_within says that q is past it. */
size_t fold_end(folding *fl)
{
	return fl->done ? fl->m : fl->nb;
}

/*
 * Whether the line that f is being folded from has pieces left: the
 * line's end has not been given yet.
 */
int fold_more(hfile *f)
{
	for (folding &h : held)
		if (h.f == f)
			return h.active && htell(f) == h.pos && fold_within(&h, h.ws);
	return 0;
}

/* The slot of stream f, or a free one for it. */
static folding *slot(hfile *f)
{
	for (folding &h : held)
		if (h.f == f)
			return &h;
	folding *fl = held[0].active || held[0].whole ? &held[1] : &held[0];
	fl->f = f;
	fl->active = fl->whole = 0;
	return fl;
}

/*
 * Whether the raw line r of n bytes, its tabs expanded, fills a line
 * buffer: its text, up to a NUL byte (where the refill ends it) or its
 * newline, leaves no room for the newline.
 */
static int overfull(const char *r, size_t n)
{
	unsigned ts = option_set.tab_size, col = 0;
	size_t t = 0;

	/* a tab adds at most ts - 1 bytes */
	if (n * (ts ? ts : 1) <= LINESZ - 1 || !memchr(r, '\t', n))
		return 0;
	for (const u8 *p = (const u8 *)r; *p && *p != '\n';) {
		if (*p == '\t' && ts) {
			unsigned k = ts - col % ts;
			t += k;
			col += k;
			p++;
		} else {
			int w = char_cols(p, &col);
			t += (size_t)w;
			p += w;
		}
	}
	return t >= LINESZ - 1;
}

/* Start on the line whose first n raw bytes fl->raw holds. */
static void begin(folding *fl, size_t n)
{
	fl->rn = n;
	fl->ri = 0;
	fl->rlast = n < LINESZ - 1 || fl->raw[n - 1] == '\n';
	fl->taken = 0;
	fl->ws = fl->wl = fl->nb = fl->m = 0;
	fl->done = 0;
	fl->col = 0;
	fl->after = 0;
	fl->active = 1;
	fl->whole = 0;
	room(fl, 0);
	fl->win[0] = 0;
}

/* Whether the e bytes of text at r end in a lead byte alone (no NUL among them). */
static int lone_end(const char *r, size_t e)
{
	return e && is_lead(r[e - 1]) && char_starts(r, e - 1);
}

/*
 * Whether the refill would not take the raw line r of n bytes as one
 * line of its text: a NUL byte ends its text early, or it ends in a
 * lone lead byte (before its newline, which the refill then reads as a
 * line of its own, or at the end of the file).
 */
static int odd_line(const char *r, size_t n)
{
	size_t e = n && r[n - 1] == '\n' ? n - 1 : n;

	return memchr(r, 0, n) || lone_end(r, e);
}

/*
 * The next line of f for the refill into buf (LINESZ bytes): a physical
 * line as it was read when it fits a line buffer, else the next piece of
 * it; its length, 0 at the end of the stream.  *cont is 1 for a piece
 * after the first, which belongs to a line already counted.  A line
 * given whole is kept until fold_wide has seen what the refill made of
 * it; *scanned is 1 when it was scanned as it was read, its record then
 * in *pre (line_read).
 */
int fold_gets(hfile *f, char *buf, int *cont, line_rec *pre, int *scanned)
{
	folding *fl = slot(f);

	fl->whole = 0;
	*scanned = 0;
	if (fl->active && htell(f) == fl->pos) {
		fill(fl);
		/* the blanks at a break are dropped, however many */
		while (fold_drop(fl))
			fill(fl);
		if (fold_within(fl, fl->ws)) {
			*cont = 1;
			return fold_piece(fl, buf);
		}
		if (!fl->taken)
			skip_rest(fl);
	}
	fl->active = 0;
	*cont = 0;
	fl->start = htell(f);
	/* a CR LF line whole in the read block: read and scanned in one walk */
	int scan = fast_paths ? line_read(f, buf, pre) : 0;
	int n = scan > 0 ? scan : hgetline(f, buf, LINESZ);
	if (!n)
		return 0;
	fl->pos = htell(f);
	if ((n < LINESZ - 1 || buf[n - 1] == '\n') && !overfull(buf, (size_t)n)) {
		/* measured by the refill, or here as the refill would (an odd line always here) */
		int odd = scan > 0 ? pre->len < (size_t)n - 1 || lone_end(buf, (size_t)n - 1)
				   : odd_line(buf, (size_t)n);
		if (fast_paths && !odd) {
			fl->whole = 1;
			*scanned = scan > 0;
			return n;
		}
		memcpy(fl->raw, buf, (size_t)n + 1);
		begin(fl, (size_t)n);
		fill(fl);
		if (fold_shown((const char *)fl->win, fl->wl) > FOLDW)
			return fold_piece(fl, buf);
		fl->active = 0;
		return n;
	}
	memcpy(fl->raw, buf, (size_t)n + 1);
	begin(fl, (size_t)n);
	fill(fl);
	return fold_piece(fl, buf);
}

/*
 * After the refill has normalised the line that fold_gets gave whole
 * (len bytes in buf with its newline, width its columns as the record
 * of the refill says, -1 when it does not): when it is wider than a
 * display line, its first piece replaces it in buf and the piece's
 * length is returned, for the refill to normalise it; the later pieces
 * come from fold_gets.  0 when the line stays as it is.
 */
int fold_wide(hfile *f, char *buf, size_t len, int width)
{
	folding *fl = slot(f);

	if (!fl->whole || htell(f) != fl->pos)
		return 0;
	fl->whole = 0;
	size_t n = (size_t)width;
	if (width < 0 || !fast_paths) {
		char *nl = (char *)memchr(buf, '\n', len);
		n = nl ? (size_t)(nl - buf) : len;
	}
	/*
	 * a byte takes one column, and the change to a run of the other
	 * kind two more (disp_width, the fast paths being on)
	 */
	if ((width < 0 || !fast_paths) && n <= FOLDW && 3 * n > FOLDW) {
		int lone;
		unsigned runs = kind_runs(buf, n, &lone);
		n += 2 * (runs ? runs - 1 : 0);
	}
	if (n <= FOLDW)
		return 0;
	/* the line is read again, as it was */
	if (hseek(f, fl->start))
		fatal_error(M_READERR);
	int k = hgetline(f, fl->raw, LINESZ);
	if (htell(f) != fl->pos)
		fatal_error(M_READERR);
	begin(fl, (size_t)k);
	fill(fl);
	return fold_piece(fl, buf);
}
