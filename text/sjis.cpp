/*
 * sjis.cpp - the Shift-JIS byte classes and the character routines built
 * on them: kinds of bytes, characters and lines, the host width of a
 * line, upper-casing of names and the class of the n-th byte.
 */
#include <string.h>

#include "text/text.h"
#include "text/vec.h"

/*
 * One entry per byte value: 0x00-0x3F none; 0x40-0x7E trail; 0x7F none;
 * 0x80 trail; 0x81-0x9F lead and trail; 0xA0 trail; 0xA1-0xA5 kana
 * punctuation; 0xA6-0xDF kana; 0xE0-0xFC lead and trail; 0xFD-0xFF none.
 */
const u8 sjis_class[256] = {
	0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, /* 0x00-0x0F */
	0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, /* 0x10-0x1F */
	0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, /* 0x20-0x2F */
	0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, /* 0x30-0x3F */
	0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, /* 0x40-0x4F */
	0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, /* 0x50-0x5F */
	0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, /* 0x60-0x6F */
	0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x00, /* 0x70-0x7F */
	0x08, 0x0C, 0x0C, 0x0C, 0x0C, 0x0C, 0x0C, 0x0C, 0x0C, 0x0C, 0x0C, 0x0C, 0x0C, 0x0C, 0x0C, 0x0C, /* 0x80-0x8F */
	0x0C, 0x0C, 0x0C, 0x0C, 0x0C, 0x0C, 0x0C, 0x0C, 0x0C, 0x0C, 0x0C, 0x0C, 0x0C, 0x0C, 0x0C, 0x0C, /* 0x90-0x9F */
	0x08, 0x0A, 0x0A, 0x0A, 0x0A, 0x0A, 0x09, 0x09, 0x09, 0x09, 0x09, 0x09, 0x09, 0x09, 0x09, 0x09, /* 0xA0-0xAF */
	0x09, 0x09, 0x09, 0x09, 0x09, 0x09, 0x09, 0x09, 0x09, 0x09, 0x09, 0x09, 0x09, 0x09, 0x09, 0x09, /* 0xB0-0xBF */
	0x09, 0x09, 0x09, 0x09, 0x09, 0x09, 0x09, 0x09, 0x09, 0x09, 0x09, 0x09, 0x09, 0x09, 0x09, 0x09, /* 0xC0-0xCF */
	0x09, 0x09, 0x09, 0x09, 0x09, 0x09, 0x09, 0x09, 0x09, 0x09, 0x09, 0x09, 0x09, 0x09, 0x09, 0x09, /* 0xD0-0xDF */
	0x0C, 0x0C, 0x0C, 0x0C, 0x0C, 0x0C, 0x0C, 0x0C, 0x0C, 0x0C, 0x0C, 0x0C, 0x0C, 0x0C, 0x0C, 0x0C, /* 0xE0-0xEF */
	0x0C, 0x0C, 0x0C, 0x0C, 0x0C, 0x0C, 0x0C, 0x0C, 0x0C, 0x0C, 0x0C, 0x0C, 0x0C, 0x00, 0x00, 0x00, /* 0xF0-0xFF */
};

static_assert(sizeof(sjis_class) == 256, "one entry per byte value");

int fast_paths = 1;

/* ---------------------------------------------------------------------
 * Whole-line tests, eight bytes at a time
 */

static const u64 ONES = 0x0101010101010101ull, HIGHS = 0x8080808080808080ull;

/* The eight bytes at p as one word. */
static inline u64 word_at(const char *p)
{
	u64 w;

	memcpy(&w, p, sizeof w);
	return w;
}

/* Whether one of the n bytes at s is 0x80 or above. */
int any_high(const char *s, size_t n)
{
	u64 acc = 0;
	size_t i = 0;

	for (; i + 8 <= n; i += 8)
		acc |= word_at(s + i);
	for (; i < n; i++)
		acc |= (u8)s[i];
	return (acc & HIGHS) != 0;
}

/*
 * Whether all n bytes at s are 0x20-0x7F: no control byte, no lead byte,
 * no half-width katakana.  A byte below 0x20 borrows into its top bit
 * when 0x20 is taken from it, as a byte 0x80 and above has it already.
 */
int ascii_text(const char *s, size_t n)
{
	u64 acc = 0;
	size_t i = 0;

	for (; i + 8 <= n; i += 8) {
		u64 w = word_at(s + i);
		acc |= w | ((w - 0x20 * ONES) & ~w);
	}
	for (; i < n; i++)
		acc |= (u8)s[i] < 0x20 ? 0x80 : (u8)s[i];
	return (acc & HIGHS) == 0;
}

/* 1 when the byte is a lead byte, 2 otherwise. */
u16 char_kind(int c)
{
	return is_lead(c) ? 1 : 2;
}

/* 1 when the last character of s is double-byte (a lone lead byte too). */
u16 last_char_kind(const char *s)
{
	u16 k = 2;

	if (fast_paths) {
		/* from the end: a lead byte that starts a character in the last two */
		size_t n = strlen(s);
		if (n >= 1 && is_lead(s[n - 1]) && char_starts(s, n - 1))
			return 1;
		return n >= 2 && is_lead(s[n - 2]) && char_starts(s, n - 2) ? 1 : 2;
	}

	while (*s) {
		if (is_lead(*s)) {
			k = 1;
			if (!s[1])
				break;
			s += 2;
		} else {
			k = 2;
			s++;
		}
	}
	return k;
}

/*
 * Host columns of a line: one per byte, two more for every change between
 * single-byte and double-byte characters after the first character.
 */
u16 disp_width(const char *s)
{
	enum { START,
		SINGLE,
		IN_DOUBLE,
		AFTER_DOUBLE } st = START;
	u16 w = 0;

	if (fast_paths) {
		/* the bytes, and two for every run of one kind after the first */
		size_t n = strlen(s);
		int lone;
		unsigned runs = kind_runs(s, n, &lone);
		return (u16)(n + 2 * (runs ? runs - 1 : 0));
	}

	for (const u8 *p = (const u8 *)s; *p; p++) {
		switch (st) {
		case START:
			w += 1;
			st = is_lead(*p) ? IN_DOUBLE : SINGLE;
			break;
		case SINGLE:
			if (is_lead(*p)) {
				w += 3;
				st = IN_DOUBLE;
			} else
				w += 1;
			break;
		case IN_DOUBLE:
			w += 1;
			st = AFTER_DOUBLE;
			break;
		case AFTER_DOUBLE:
			if (is_lead(*p)) {
				w += 1;
				st = IN_DOUBLE;
			} else {
				w += 3;
				st = SINGLE;
			}
			break;
		}
	}
	return w;
}

/*
 * 0 empty, 1 only double-byte, 2 only single-byte, 3 mixed.  The first
 * character sets the kind; the first character of the other kind makes
 * the line mixed, a lone lead byte at the end counting as none.
 */
int line_kind(const char *s)
{
	const u8 *p = (const u8 *)s;

	if (fast_paths)
		return line_kind_n(s, strlen(s));
	if (!*p)
		return 0;
	if (is_lead(*p)) {
		while (is_lead(*p)) {
			if (!p[1])
				return p == (const u8 *)s ? 2 : 1;
			p += 2;
		}
		return *p ? 3 : 1;
	}
	while (*p && !is_lead(*p))
		p++;
	return *p && p[1] ? 3 : 2;
}

/*
 * The lead bytes among the rem bytes at p (all of the sixteen when rem
 * is 16 or more), the line ending at p + rem when rem is less and
 * starting at b.  A short rest of a line of sixteen bytes or more is
 * looked at in the line's last sixteen, the bytes before p shifted out;
 * only a line shorter than that is copied out and padded.
 */
static inline unsigned lead_mask(const u8 *b, const u8 *p, size_t rem)
{
	if (rem >= 16)
		return v16_lead(v16_load(p, 16, 0));
	if ((size_t)(p - b) + rem >= 16)
		return v16_lead(v16_load(p + rem - 16, 16, 0)) >> (16 - rem);
	return v16_lead(v16_load(p, rem, 0));
}

/*
 * The end of the run of double-byte characters that starts at p: the
 * first character start before e that is no lead byte, or e (*lone set
 * when the last lead byte there has no second byte).  Sixteen bytes a
 * look; character starts lie two bytes apart.  b: the line's start.
 */
static inline const u8 *double_end(const u8 *b, const u8 *p, const u8 *e, int *lone)
{
	for (;; p += 16) {
		size_t rem = (size_t)(e - p);
		unsigned evens = rem >= 16 ? 0x5555 : 0x5555 & ((1u << rem) - 1);
		unsigned off = ~lead_mask(b, p, rem) & evens;
		if (off)
			return p + __builtin_ctz(off);
		if (rem <= 16) {
			*lone = rem & 1;
			return e;
		}
	}
}

/* The first lead byte from p on, or e.  b: the line's start. */
static inline const u8 *single_end(const u8 *b, const u8 *p, const u8 *e)
{
	for (;; p += 16) {
		size_t rem = (size_t)(e - p);
		unsigned m = lead_mask(b, p, rem);
		if (rem < 16)
			m &= (1u << rem) - 1;
		if (m)
			return p + __builtin_ctz(m);
		if (rem <= 16)
			return e;
	}
}

/*
 * The runs of one kind (single-byte or double-byte characters) in the
 * n bytes at s; *lone is set when the last character is a lead byte
 * without its second byte.
 */
unsigned kind_runs(const char *s, size_t n, int *lone)
{
	const u8 *b = (const u8 *)s, *p = b, *e = p + n;
	unsigned runs = 0;

	*lone = 0;
	for (; p < e; runs++)
		p = is_lead(*p) ? double_end(b, p, e, lone) : single_end(b, p, e);
	return runs;
}

/*
 * How many of the n bytes at s the first characters that fit cols host
 * columns take: a column a byte, two more for each change of kind (the
 * first character changes none), and a lead byte alone at the end two
 * columns as a double-byte character.  n when every character fits.
 * By the runs of one kind, sixteen bytes a look, not a character at a
 * time.
 */
size_t fit_cols(const char *s, size_t n, int cols)
{
	const u8 *b = (const u8 *)s, *p = b, *e = p + n;
	size_t rem = cols > 0 ? (size_t)cols : 0, change = 0;
	int lone = 0;

	for (; p < e; change = 2) {
		size_t step = is_lead(*p) ? 2 : 1;
		const u8 *q = step == 2 ? double_end(b, p, e, &lone) : single_end(b, p, e);
		if (step + change > rem)
			break;
		rem -= change;
		size_t chars = ((size_t)(q - p) + step - 1) >> (step - 1), take = rem >> (step - 1);
		if (take < chars)
			return (size_t)(p - b) + take * step;
		rem -= chars * step;
		p = q;
	}
	return (size_t)(p - b);
}

/* line_kind of the n bytes at s (no NUL among them), by its runs. */
int line_kind_n(const char *s, size_t n)
{
	const u8 *p = (const u8 *)s, *e = p + n, *q;
	int lone = 0;

	if (!n)
		return 0;
	if (is_lead(*p)) {
		if ((q = double_end(p, p, e, &lone)) < e)
			return 3; /* a character start that is no lead byte */
		return lone && e - 1 == p ? 2 : 1;
	}
	q = single_end(p, p, e);
	return q + 1 < e ? 3 : 2; /* a lead byte with a byte after it */
}

/*
 * The shape of the r->len bytes at s (no NUL among them), walked once by
 * its runs: line_kind, disp_width and the kinds of the first and the
 * last character, and LR_LONE among its bits when the last byte is a
 * lead byte alone.
 */
/*
 * line_shape of a line of n bytes, 1 to 64, whose lead bytes are the
 * bits of lead (the first byte the lowest bit) and second bytes of
 * double-byte characters those of second, instead of a walk.
 */
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
/* a copy that counts by the processor's popcnt, taken where it has one */
__attribute__((target_clones("popcnt", "default")))
#endif
void
shape_of_lead(u64 lead, u64 second, size_t n, line_rec *r)
{
	u64 all = n < 64 ? (1ull << n) - 1 : ~0ull;
	u64 chars = all & ~second, dbl = chars & lead, sgl = chars & ~lead;
	/* the changes of kind: a single-byte character before a double-byte one, or after */
	u64 change = (sgl & (dbl >> 1)) | (dbl & (sgl >> 2));
	unsigned runs = 1 + (unsigned)__builtin_popcountll(change);
	int lone = (int)(dbl >> (n - 1) & 1);
	int last = 63 - __builtin_clzll(chars);

	r->first = (u8)(lead & 1 ? 1 : 2);
	r->last = (u8)(dbl >> last & 1 ? 1 : 2);
	r->width = (int)(n + 2 * (runs - 1));
	r->bits = (r->bits & ~(unsigned)LR_LONE) | (lone ? LR_LONE : 0);
	if (runs == 1)
		r->kind = r->first == 1 && !(lone && n == 1) ? 1 : 2;
	else
		/* a lone lead byte after single-byte text counts as none */
		r->kind = runs == 2 && lone && (sgl >> (n - 2) & 1) ? 2 : 3;
}

/* line_shape of a line of n bytes, 1 to 64, by the mask of its lead bytes. */
static void shape_by_masks(const u8 *b, size_t n, line_rec *r)
{
	u64 lead = 0;

	for (size_t i = 0; i < n; i += 16)
		lead |= (u64)lead_mask(b, b + i, n - i) << i;
	shape_of_lead(lead, second_bytes(lead), n, r);
}

void line_shape(const char *s, line_rec *r)
{
	const u8 *b = (const u8 *)s, *p = b, *e = b + r->len, *second = e;
	unsigned runs = 0;
	int lone = 0, dbl = 0;

	if (fast_paths && r->len && r->len <= 64) {
		shape_by_masks(b, r->len, r);
		return;
	}
	for (; p < e; runs++) {
		if (runs == 1)
			second = p;
		dbl = is_lead(*p) != 0;
		p = dbl ? double_end(b, p, e, &lone) : single_end(b, p, e);
	}
	r->first = (u8)char_kind(s[0]);
	r->last = (u8)(dbl ? 1 : 2);
	r->width = (int)(r->len + 2 * (runs ? runs - 1 : 0));
	r->bits = (r->bits & ~(unsigned)LR_LONE) | (lone ? LR_LONE : 0);
	if (!runs)
		r->kind = 0;
	else if (runs == 1)
		r->kind = dbl && !(lone && r->len == 1) ? 1 : 2;
	else
		/* a lone lead byte after single-byte text counts as none */
		r->kind = runs == 2 && r->first == 2 && second + 1 == e ? 2 : 3;
}

/*
 * The shape of a line of len bytes whose kind is known to be 0, 1 or 2,
 * without a walk: one run of a kind, save a lone lead byte at its end.
 * 0 for another kind, the record as it was.
 */
int shape_of_kind(const char *s, line_rec *r)
{
	size_t n = r->len;

	if (r->kind < 0 || r->kind > 2)
		return 0;
	r->first = (u8)char_kind(s[0]);
	r->last = (u8)(n && is_lead(s[n - 1]) ? 1 : 2);
	if (r->kind == 1)
		r->last = 1;
	r->width = (int)n + (r->first == 2 && r->last == 1 ? 2 : 0);
	return 1;
}

/*
 * ASCII a-z and full-width ａ-ｚ to capitals, in place.  A name that is
 * UTF-8 throughout has its ASCII letters raised only.
 */
char *upcase_name(char *s)
{
	u8 *p = (u8 *)s;

	if (hutf8_text(s)) {
		for (; *p; p++)
			if (*p >= 'a' && *p <= 'z')
				*p -= 'a' - 'A';
		return s;
	}

	while (*p) {
		if (is_lead(*p)) {
			if (!p[1])
				break;
			if (p[0] == 0x82 && p[1] >= 0x81 && p[1] <= 0x9A)
				p[1] -= 0x21;
			p += 2;
		} else {
			if (*p >= 'a' && *p <= 'z')
				*p -= 'a' - 'A';
			p++;
		}
	}
	return s;
}

/*
 * 0 single-byte, 1 lead byte, 2 trail byte, -1 an invalid trail byte or a
 * position at or past the end.
 */
int nth_byte_class(const char *s, int n)
{
	int cls = -1;

	if (n < 0)
		return -1;
	for (int i = 0; i <= n; i++) {
		u8 c = (u8)s[i];
		if (!c)
			return -1;
		if (cls == 1)
			cls = (sjis_class[c] & CL_TRAIL) ? 2 : -1;
		else
			cls = is_lead(c) ? 1 : 0;
	}
	return cls;
}
