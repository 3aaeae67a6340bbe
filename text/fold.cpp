/*
 * fold.cpp - input lines of any length (--fold).  The refill takes its
 * physical lines from here: a line that the line buffer would show in
 * 80 host columns or fewer passes as it was read; a wider one is cut,
 * before the line buffer sees it, into pieces of at most 80 columns
 * that end where Japanese line breaking allows, and each piece reaches
 * the refill as a line of its own (all under the line's number).  A
 * long line is folded as it is read: only the text from the next
 * piece's start to as far as the rules look ahead is held, so a line
 * of any length takes the same few KiB.
 */
#include <stdlib.h>
#include <string.h>

#include "console/console.h"
#include "settings/settings.h"
#include "text/text.h"

enum {
	FOLDW = 80,	       /* host columns of a display line */
	PIECEMAX = LINESZ - 3, /* bytes of a piece: its newline and a NUL fit */
	TOOWIDE = 0xFFFF       /* shown: a text the refill would refuse */
};

/*
 * Characters that may not start a line, and that may not end one.  Both
 * texts are Shift-JIS: full-width characters, half-width katakana and
 * ASCII, one character after another.
 */
static const char no_start[] =
    "、。，．・：；？！゛゜ヽヾゝゞ々ー〜‐"	   /* punctuation, marks, iteration, dashes */
    "）］｝」』】〕〉》’”〟"			   /* closing brackets and quotes */
    "ぁぃぅぇぉっゃゅょゎァィゥェォッャュョヮヵヶ" /* small kana */
    "｡｣､･ｰｧｨｩｪｫｬｭｮｯﾞﾟ"				   /* the half-width forms */
    ")]},.:;?!";
static const char no_end[] =
    "（［｛「『【〔〈《‘“〝" /* opening brackets and quotes */
    "｢([{";

/* The dashes and leaders that are set in pairs, never split between lines. */
static const char doubled[] = "―…‥";

/*
 * A line being cut into pieces.  Its raw bytes are read from the stream
 * a line buffer at a time into raw; their text (tabs expanded, up to a
 * NUL or the newline) goes into win as far as the next piece needs,
 * from ws, the next piece's start, to wl.  When the text is all in win
 * (done), m is its end with the trailing blanks trimmed; before that,
 * a line's end is known only past the last character that is no blank
 * (nb), and after says what comes after the blanks at win's end.  pos
 * is where the stream stood after the last read: a stream moved since
 * has left the line.
 */
enum { F_TRAIL = 1,
	F_LONE,
	F_CHAR }; /* after: the line's end, a lone lead byte, a character */

struct folding {
	hfile *f;
	long pos;
	int whole;  /* raw is a line given whole, not yet measured */
	int active; /* the line has pieces left */
	char raw[LINESZ];
	size_t rn, ri; /* raw bytes held, and the next to take */
	int rlast;     /* the raw bytes end the line */
	int taken;     /* the raw line is read to its end */
	u8 *win;
	size_t room, ws, wl, nb, m;
	int done;
	unsigned col; /* screen columns of the text in win, for tabs */
	int after;    /* F_, 0 not known yet */
	u8 pc[3];     /* F_CHAR: that character */
};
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
static int follows(folding *fl)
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
static int within(folding *fl, size_t q)
{
	if (fl->done)
		return q < fl->m;
	if (q < fl->nb)
		return 1;
	return follows(fl) != F_TRAIL;
}

/* The end of the line's trimmed text, once within says that q is past it. */
static size_t line_end(folding *fl)
{
	return fl->done ? fl->m : fl->nb;
}

/*
 * The width in host columns of the first display line that the refill
 * and ibgets make of the n bytes at s (tabs already expanded): trimmed,
 * its codes converted, its spaces normalised when it is short, up to
 * its first newline.  TOOWIDE when the refill would refuse it.
 */
static unsigned shown(const char *s, size_t n)
{
	char t[LINESZ];

	if (n > LINESZ - 1)
		return TOOWIDE;
	memcpy(t, s, n);
	t[n] = 0;
	trim_right(t);
	size_t len = strlen(t);
	if (len >= LINESZ - 1)
		return TOOWIDE;
	t[len++] = '\n';
	t[len] = 0;
	convert_codes(t);
	if (strlen(t) <= 81) {
		wide_to_spaces(t);
		lead_spaces_to_wide(t);
	}
	*strchr(t, '\n') = 0;
	return disp_width(t);
}

/* Bytes of the character at p (a lone lead byte at the end is one). */
static size_t clen(const u8 *p)
{
	return is_lead(*p) && p[1] ? 2 : 1;
}

/* A blank that trimming removes: ASCII white space or the full-width space. */
static int blank_at(const u8 *p)
{
	return *p == ' ' || (*p >= 0x09 && *p <= 0x0D) || (p[0] == 0x81 && p[1] == 0x40);
}

/* A printable ASCII character other than the blank. */
static int ascii_at(const u8 *p)
{
	return *p > 0x20 && *p < 0x7F;
}

/* Whether the character at p is one of the characters of set. */
static int in_set(const char *set, const u8 *p)
{
	size_t n = clen(p);

	for (const u8 *q = (const u8 *)set; *q; q += clen(q))
		if (clen(q) == n && !memcmp(q, p, n))
			return 1;
	return 0;
}

/*
 * The chars of the text from the start of the next piece that may go on
 * its line: their offsets in at[0..k] (at[0] the start, at[k] the end
 * of the last one), and for each i the index of the last character
 * before at[i] that is not a blank (-1 when there is none).
 */
struct prefix {
	size_t at[LINESZ];
	int nb[LINESZ];
	int k;
};

/*
 * Fill p with the longest run of characters from the next piece's start
 * whose display line is at most FOLDW columns: counted as disp_width
 * counts, then made exact with what the refill will make of it.
 */
static void fitting(folding *fl, prefix *p)
{
	const u8 *x = fl->win;
	unsigned w = 0;
	int kind = 0, last = -1; /* kind: 0 none yet, 1 single, 2 double */
	size_t s = fl->ws, q = s;

	p->k = 0;
	p->at[0] = s;
	p->nb[0] = -1;
	while (within(fl, q)) {
		size_t c = clen(x + q);
		int dbl = c == 2;
		unsigned add = dbl ? 2 : 1;
		if (kind && kind != 1 + dbl)
			add += 2;
		if ((!blank_at(x + q) && w + add > FOLDW) || q + c - s > PIECEMAX)
			break;
		w += add;
		kind = 1 + dbl;
		if (!blank_at(x + q))
			last = p->k;
		q += c;
		p->at[++p->k] = q;
		p->nb[p->k] = last;
	}
	while (p->k > 1 && shown((const char *)x + s, p->at[p->k] - s) > FOLDW)
		p->k--;
	while (within(fl, p->at[p->k])) {
		size_t c = clen(x + p->at[p->k]), q = p->at[p->k] + c;
		if (q - s > PIECEMAX || shown((const char *)x + s, q - s) > FOLDW)
			break;
		int i = p->k;
		p->at[i + 1] = q;
		p->nb[i + 1] = blank_at(x + p->at[i]) ? p->nb[i] : i;
		p->k = i + 1;
	}
}

/*
 * Whether ending the piece before character i of p (no blank there)
 * parts a doubled dash or leader: the character before and the one at
 * the break are the same one of doubled, and an odd number of them
 * stand on this side in a row.
 */
static int pair_split(const u8 *x, const prefix *p, int i)
{
	const u8 *c = x + p->at[i];
	size_t n = clen(c);
	int run = 0;

	if (!in_set(doubled, c))
		return 0;
	while (run < i && clen(x + p->at[i - run - 1]) == n &&
	       !memcmp(x + p->at[i - run - 1], c, n))
		run++;
	return run % 2;
}

/*
 * Whether the piece may end before character i of p: the blanks there
 * go with the piece; the piece holds more than blanks and is not a
 * ".." line; then, by tier, its last character may end a line, the
 * next piece's first may start one and no doubled dash is parted (1 and
 * 2), and no ASCII word that would fit a line of its own is cut between
 * two of its characters (1 only).
 */
static int may_break(folding *fl, const prefix *p, int i, int tier)
{
	const u8 *x = fl->win, *c;
	size_t b = p->at[i], n = b;
	int j = p->nb[i];

	if (j < 0)
		return 0;
	size_t end = p->at[j] + clen(x + p->at[j]), s = p->at[0];
	if (end - s == 2 && x[s] == '.' && x[s + 1] == '.')
		return 0;
	while (n < fl->wl && within(fl, n) && blank_at(x + n))
		n += clen(x + n);
	if (n >= fl->wl && !fl->done) {
		/* the blanks go on past what win holds */
		if (follows(fl) != F_CHAR || tier > 2)
			return 1;
		c = fl->pc;
	} else {
		if (!within(fl, n) || tier > 2)
			return 1;
		c = x + n;
	}
	if (in_set(no_start, c) || in_set(no_end, x + p->at[j]))
		return 0;
	if (n == b && pair_split(x, p, i))
		return 0;
	if (tier > 1 || n > b || !ascii_at(x + p->at[i - 1]) || !ascii_at(x + b))
		return 1;
	/* a word too long for a line of its own is cut like any text */
	int j0 = i - 1;
	while (j0 > 0 && ascii_at(x + p->at[j0 - 1]))
		j0--;
	size_t w0 = p->at[j0], w1 = b;
	while (within(fl, w1) && ascii_at(x + w1) && w1 - w0 <= FOLDW)
		w1++;
	return w1 - w0 > FOLDW;
}

/*
 * The next piece of the folded line into buf with its newline; its
 * length.  It ends where the rules first allow, looking back from the
 * end of what fits, and at the end of what fits when they allow nothing;
 * the blanks where it ends go with it (the refill trims them).
 */
static int piece(folding *fl, char *buf)
{
	static prefix p;
	const u8 *x;
	size_t s, e;
	int i = 0;

	fill(fl);
	x = fl->win;
	s = fl->ws;
	fitting(fl, &p);
	if (!within(fl, p.at[p.k]))
		e = line_end(fl);
	else {
		for (int tier = 1; tier <= 3 && !i; tier++)
			for (int t = p.k; t >= 1 && !i; t--)
				if (may_break(fl, &p, t, tier))
					i = t;
		if (!i)
			i = p.k;
		e = p.at[i];
		/* the rest of a line is never a ".." line of its own */
		if (x[e] == '.' && x[e + 1] == '.' && within(fl, e + 1) && !within(fl, e + 2) && i > 1)
			e = p.at[--i];
		while (within(fl, e) && blank_at(x + e) && e + clen(x + e) - s <= PIECEMAX)
			e += clen(x + e);
	}
	memcpy(buf, x + s, e - s);
	buf[e - s] = '\n';
	buf[e - s + 1] = 0;
	fl->ws = e;
	fl->pos = htell(fl->f);
	return (int)(e - s + 1);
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

/*
 * Whether the refill would not take the raw line r of n bytes as one
 * line of its text: a NUL byte ends its text early, or it ends in a
 * lone lead byte (before its newline, which the refill then reads as a
 * line of its own, or at the end of the file).
 */
static int odd_line(const char *r, size_t n)
{
	size_t e = n && r[n - 1] == '\n' ? n - 1 : n;

	return memchr(r, 0, n) || (e && nth_byte_class(r, (int)e - 1) == 1);
}

/*
 * The next line of f for the refill into buf (LINESZ bytes): a physical
 * line as it was read when it fits a line buffer, else the next piece of
 * it; its length, 0 at the end of the stream.  *cont is 1 for a piece
 * after the first, which belongs to a line already counted.  A line
 * given whole is kept until fold_wide has seen what the refill made of
 * it.
 */
int fold_gets(hfile *f, char *buf, int *cont)
{
	folding *fl = slot(f);

	fl->whole = 0;
	if (fl->active && htell(f) == fl->pos) {
		fill(fl);
		if (within(fl, fl->ws)) {
			*cont = 1;
			return piece(fl, buf);
		}
		if (!fl->taken)
			skip_rest(fl);
	}
	fl->active = 0;
	*cont = 0;
	int n = hgetline(f, fl->raw, LINESZ);
	if (!n)
		return 0;
	if ((n < LINESZ - 1 || fl->raw[n - 1] == '\n') && !overfull(fl->raw, (size_t)n)) {
		/* measured by the refill, or here as the refill would (an odd line always here) */
		if (fast_paths && !odd_line(fl->raw, (size_t)n)) {
			fl->whole = 1;
			fl->rn = (size_t)n;
		} else {
			begin(fl, (size_t)n);
			fill(fl);
			if (shown((const char *)fl->win, fl->wl) > FOLDW)
				return piece(fl, buf);
			fl->active = 0;
		}
		memcpy(buf, fl->raw, (size_t)n + 1);
		fl->pos = htell(f);
		return n;
	}
	begin(fl, (size_t)n);
	return piece(fl, buf);
}

/*
 * After the refill has normalised the line that fold_gets gave whole
 * (len bytes in buf with its newline): when it is wider than a display
 * line, its first piece replaces it in buf and the piece's length is
 * returned, for the refill to normalise it; the later pieces come from
 * fold_gets.  0 when the line stays as it is.
 */
int fold_wide(hfile *f, char *buf, size_t len)
{
	folding *fl = slot(f);

	if (!fl->whole || htell(f) != fl->pos)
		return 0;
	fl->whole = 0;
	char *nl = (char *)memchr(buf, '\n', len);
	if (nl)
		*nl = 0;
	int w = disp_width(buf);
	if (nl)
		*nl = '\n';
	if (w <= FOLDW)
		return 0;
	begin(fl, fl->rn);
	return piece(fl, buf);
}
