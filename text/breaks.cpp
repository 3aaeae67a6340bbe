/*
 * breaks.cpp - where --fold cuts a line wider than 80 columns: the
 * longest piece that the line buffer will show in 80 columns, ended
 * where Japanese line breaking allows (JIS X 4051: characters that may
 * not start or end a line, doubled dashes and leaders kept together,
 * ASCII words kept whole), else where the rules allow less, else at
 * the end of what fits.
 */
#include <string.h>

#include "text/fold.h"

enum { TOOWIDE = 0xFFFF }; /* fold_shown: a text the refill would refuse */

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
 * The width in host columns of the first display line that the refill
 * and ibgets make of the n bytes at s (tabs already expanded): trimmed,
 * its codes converted, its spaces normalised when it is short, up to
 * its first newline.  TOOWIDE when the refill would refuse it.
 */
unsigned fold_shown(const char *s, size_t n)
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
 * The character at p as the line shows it once the refill has converted
 * its codes (/CK /CJ /CH /CA: a NEC half-width ﾞ is a ﾞ); t holds a
 * converted one.
 */
static const u8 *shown(const u8 *p, u8 *t)
{
	if (clen(p) != 2 || *p < 0x84 || *p > 0x86)
		return p;
	t[0] = p[0];
	t[1] = p[1];
	t[2] = 0;
	convert_codes((char *)t);
	return t;
}

/* Whether the characters at a and b show the same. */
static int same_shown(const u8 *a, const u8 *b)
{
	u8 ta[3], tb[3];
	const u8 *sa = shown(a, ta), *sb = shown(b, tb);
	size_t n = clen(sa);

	return clen(sb) == n && !memcmp(sa, sb, n);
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
	while (fold_within(fl, q)) {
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
	while (p->k > 1 && fold_shown((const char *)x + s, p->at[p->k] - s) > FOLDW)
		p->k--;
	while (fold_within(fl, p->at[p->k])) {
		size_t c = clen(x + p->at[p->k]), q = p->at[p->k] + c;
		if (q - s > PIECEMAX || fold_shown((const char *)x + s, q - s) > FOLDW)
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
	u8 t[3];
	int run = 0;

	if (!in_set(doubled, shown(c, t)))
		return 0;
	while (run < i && same_shown(x + p->at[i - run - 1], c))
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
	while (n < fl->wl && fold_within(fl, n) && blank_at(x + n))
		n += clen(x + n);
	if (n >= fl->wl && !fl->done) {
		/* the blanks go on past what win holds */
		if (fold_follows(fl) != F_CHAR || tier > 2)
			return 1;
		c = fl->pc;
	} else {
		if (!fold_within(fl, n) || tier > 2)
			return 1;
		c = x + n;
	}
	u8 tc[3], tj[3];
	if (in_set(no_start, shown(c, tc)) || in_set(no_end, shown(x + p->at[j], tj)))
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
	while (fold_within(fl, w1) && ascii_at(x + w1) && w1 - w0 <= FOLDW)
		w1++;
	return w1 - w0 > FOLDW;
}

/* Whether the text from offset q of win is ".." and the line's end. */
static int dots_end(folding *fl, size_t q)
{
	const u8 *x = fl->win;

	return fold_within(fl, q + 1) && x[q] == '.' && x[q + 1] == '.' && !fold_within(fl, q + 2);
}

/*
 * Drop a blank at the next piece's start, left by the break before it
 * when the blanks there were more than a piece holds; 0 when there is
 * none to drop.  The last blank before a final ".." stays.
 */
int fold_drop(folding *fl)
{
	size_t q = fl->ws;

	if (!fold_within(fl, q) || !blank_at(fl->win + q))
		return 0;
	size_t n = clen(fl->win + q);
	if (dots_end(fl, q + n))
		return 0;
	fl->ws = q + n;
	return 1;
}

/*
 * The next piece of the folded line into buf with its newline, win
 * filled for it; its length.  It ends where the rules first allow, looking back from the
 * end of what fits, and at the end of what fits when they allow nothing;
 * the blanks where it ends go with it (the refill trims them).
 */
int fold_piece(folding *fl, char *buf)
{
	static prefix p;
	const u8 *x = fl->win;
	size_t s = fl->ws, e;
	int i = 0;

	fitting(fl, &p);
	if (!fold_within(fl, p.at[p.k]))
		e = fold_end(fl);
	else {
		for (int tier = 1; tier <= 3 && !i; tier++)
			for (int t = p.k; t >= 1 && !i; t--)
				if (may_break(fl, &p, t, tier))
					i = t;
		if (!i)
			i = p.k;
		e = p.at[i];
		/* the rest of a line is never a ".." line of its own */
		if (dots_end(fl, e) && i > 1)
			e = p.at[--i];
		size_t b = e;
		while (fold_within(fl, e) && blank_at(x + e) && e + clen(x + e) - s <= PIECEMAX) {
			b = e;
			e += clen(x + e);
		}
		/* nor after the blanks: the last of them stays before it */
		if (e > p.at[i] && dots_end(fl, e))
			e = b;
	}
	memcpy(buf, x + s, e - s);
	buf[e - s] = '\n';
	buf[e - s + 1] = 0;
	fl->ws = e;
	fl->pos = htell(fl->f);
	return (int)(e - s + 1);
}
