/*
 * fold.cpp - input lines of any length (--fold).  The refill takes its
 * physical lines from here: a line that the line buffer would show in
 * 80 host columns or fewer passes as it was read; a wider one is cut,
 * before the line buffer sees it, into pieces of at most 80 columns
 * that end where Japanese line breaking allows, and each piece reaches
 * the refill as a line of its own (all under the line's number).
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
 * A line cut into pieces: the line's text with its tabs expanded and
 * its trailing blanks gone, the start of the next piece, and where the
 * stream stood after the line (a stream moved since has left it).
 */
struct folding {
	hfile *f;
	long pos;
	char *raw, *text;
	size_t rawroom, textroom;
	size_t len, at;
	int whole; /* raw is a line given whole, not yet measured */
};
static folding held[2]; /* the input and the signature */

/* Room for n bytes and a NUL in *buf; fatal when memory runs out. */
static void room(char **buf, size_t *have, size_t n)
{
	if (n + 1 <= *have)
		return;
	size_t want = *have ? *have : 1024;
	while (want < n + 1)
		want *= 2;
	char *more = (char *)realloc(*buf, want);
	if (!more)
		fatal_error(M_NOMEM);
	*buf = more;
	*have = want;
}

/*
 * The raw text up to its first NUL into fl->text with the tabs expanded
 * as the refill expands them (/T, screen columns); its length.
 */
static size_t untab(folding *fl)
{
	unsigned ts = option_set.tab_size, col = 0;
	const u8 *r = (const u8 *)fl->raw;
	size_t n = 0;

	room(&fl->text, &fl->textroom, strlen(fl->raw));
	while (*r) {
		if (*r == '\t' && ts) {
			unsigned k = ts - col % ts;
			room(&fl->text, &fl->textroom, n + k);
			memset(fl->text + n, ' ', k);
			n += k;
			col += k;
			r++;
			continue;
		}
		int w = char_cols(r, &col);
		room(&fl->text, &fl->textroom, n + w);
		memcpy(fl->text + n, r, w);
		n += w;
		r += w;
	}
	fl->text[n] = 0;
	return n;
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
 * Fill p with the longest run of characters from s whose display line
 * is at most FOLDW columns: counted as disp_width counts, then made
 * exact with what the refill will make of it.
 */
static void fitting(const u8 *x, size_t s, size_t m, prefix *p)
{
	unsigned w = 0;
	int kind = 0, last = -1; /* kind: 0 none yet, 1 single, 2 double */
	size_t q = s;

	p->k = 0;
	p->at[0] = s;
	p->nb[0] = -1;
	while (q < m) {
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
	while (p->at[p->k] < m) {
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
static int may_break(const u8 *x, size_t m, const prefix *p, int i, int tier)
{
	size_t b = p->at[i], n = b;
	int j = p->nb[i];

	if (j < 0)
		return 0;
	size_t end = p->at[j] + clen(x + p->at[j]), s = p->at[0];
	if (end - s == 2 && x[s] == '.' && x[s + 1] == '.')
		return 0;
	while (n < m && blank_at(x + n))
		n += clen(x + n);
	if (n >= m || tier > 2)
		return 1;
	if (in_set(no_start, x + n) || in_set(no_end, x + p->at[j]))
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
	while (w1 < m && ascii_at(x + w1) && w1 - w0 <= FOLDW)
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
	const u8 *x = (const u8 *)fl->text;
	size_t s = fl->at, m = fl->len, e;
	int i = 0;

	fitting(x, s, m, &p);
	if (p.at[p.k] >= m)
		e = m;
	else {
		for (int tier = 1; tier <= 3 && !i; tier++)
			for (int t = p.k; t >= 1 && !i; t--)
				if (may_break(x, m, &p, t, tier))
					i = t;
		if (!i)
			i = p.k;
		e = p.at[i];
		/* the rest of a line is never a ".." line of its own */
		if (m - e == 2 && x[e] == '.' && x[e + 1] == '.' && i > 1)
			e = p.at[--i];
		while (e < m && blank_at(x + e) && e + clen(x + e) - s <= PIECEMAX)
			e += clen(x + e);
	}
	memcpy(buf, x + s, e - s);
	buf[e - s] = '\n';
	buf[e - s + 1] = 0;
	fl->at = e;
	return (int)(e - s + 1);
}

/* The slot of stream f, or a free one for it. */
static folding *slot(hfile *f)
{
	for (folding &h : held)
		if (h.f == f)
			return &h;
	folding *fl = held[0].at < held[0].len || held[0].whole ? &held[1] : &held[0];
	fl->f = f;
	fl->len = fl->at = 0;
	fl->whole = 0;
	return fl;
}

/* Whether the raw line r of n bytes, its tabs expanded, fills a line buffer. */
static int overfull(const char *r, size_t n)
{
	unsigned ts = option_set.tab_size, col = 0;
	size_t t = 0;

	/* a tab adds at most ts - 1 bytes */
	if (n * (ts ? ts : 1) <= LINESZ - 1 || !memchr(r, '\t', n))
		return 0;
	for (const u8 *p = (const u8 *)r; *p;) {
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
	return t > LINESZ - 1;
}

/* Start folding the line of fl->raw (n bytes) read from f: its first piece into buf. */
static int begin(hfile *f, folding *fl, char *buf)
{
	size_t t = untab(fl);
	if (t && fl->text[t - 1] == '\n')
		fl->text[--t] = 0;
	trim_right(fl->text);
	fl->len = strlen(fl->text);
	fl->at = 0;
	fl->pos = htell(f);
	return piece(fl, buf);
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
	if (fl->at < fl->len && htell(f) == fl->pos) {
		*cont = 1;
		return piece(fl, buf);
	}
	*cont = 0;
	fl->len = fl->at = 0;
	room(&fl->raw, &fl->rawroom, LINESZ);
	int n = hgetline(f, fl->raw, LINESZ);
	if (!n)
		return 0;
	if ((n < LINESZ - 1 || fl->raw[n - 1] == '\n') && !overfull(fl->raw, (size_t)n)) {
		/* measured by the refill, or here as the refill would */
		if (fast_paths)
			fl->whole = 1;
		else {
			/* untab may move fl->text: take the pointer after it */
			size_t t = untab(fl);
			if (shown(fl->text, t) > FOLDW)
				return begin(f, fl, buf);
		}
		memcpy(buf, fl->raw, (size_t)n + 1);
		fl->pos = htell(f);
		return n;
	}
	while (fl->raw[n - 1] != '\n') {
		room(&fl->raw, &fl->rawroom, (size_t)n + LINESZ);
		int k = hgetline(f, fl->raw + n, LINESZ);
		if (!k)
			break;
		n += k;
	}
	return begin(f, fl, buf);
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
	return begin(f, fl, buf);
}
