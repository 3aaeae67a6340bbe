/*
 * spaces.cpp - the conversions between pairs of ASCII spaces and
 * full-width spaces in one line, and what a line holds of them.
 */
#include <string.h>

#include "run/run.h"
#include "text/text.h"
#include "text/vec.h"

static const u64 ONES = 0x0101010101010101ull, LOW7 = 0x7F7F7F7F7F7F7F7Full;

/* 0x80 in every byte of w that is c, nothing elsewhere. */
static inline u64 bytes_of(u64 w, u8 c)
{
	u64 x = w ^ (c * ONES);

	return ~(((x & LOW7) + LOW7) | x | LOW7);
}

/*
 * The first place in the n bytes at p where bytes a and b stand together,
 * or 0.  Eight bytes are looked at together, stepping seven, so that
 * every pair of neighbours lies in one word; the mark of the byte after
 * lies eight bits higher.
 */
static inline u8 *find_pair(u8 *p, size_t n, u8 a, u8 b)
{
	size_t i = 0;
	unsigned m;

	/* sixteen bytes a look, stepping fifteen */
	for (; i + 16 <= n; i += 15) {
		v16 x = v16_load(p + i, 16, 0);
		if ((m = v16_eq(x, a) & (v16_eq(x, b) >> 1) & 0x7FFF) != 0)
			return p + i + __builtin_ctz(m);
	}
	if (i + 1 >= n)
		return 0;
	if (n < 16) {
		/* a short line, padded: a and b are never 0, the pad */
		v16 x = v16_load(p, n, 0);
		m = v16_eq(x, a) & (v16_eq(x, b) >> 1) & 0x7FFF;
		return m ? p + __builtin_ctz(m) : 0;
	}
	/* the last sixteen bytes, those before i left out */
	size_t s = n - 16;
	v16 x = v16_load(p + s, 16, 0);
	m = v16_eq(x, a) & (v16_eq(x, b) >> 1) & 0x7FFF & (~0u << (i - s));
	return m ? p + s + __builtin_ctz(m) : 0;
}

/* spaces_to_wide of a line of n bytes; 1 when a byte may have changed. */
int spaces_to_wide_n(char *s, size_t n)
{
	int any = 0;

	if (!fast_paths) {
		spaces_to_wide(s);
		return 1;
	}
	for (u8 *p = (u8 *)s; (p = find_pair(p, n - (p - (u8 *)s), ' ', ' ')) != 0; p += 2) {
		p[0] = 0x81;
		p[1] = 0x40;
		any = 1;
	}
	return any;
}

/* Every pair of ASCII spaces, left to right, to a full-width space. */
void spaces_to_wide(char *s)
{
	if (fast_paths) {
		spaces_to_wide_n(s, strlen(s));
		return;
	}
	for (u8 *p = (u8 *)s; *p; p++)
		if (p[0] == ' ' && p[1] == ' ') {
			p[0] = 0x81;
			p[1] = 0x40;
			p++;
		}
}

/*
 * wide_to_spaces of a line of n bytes by search: only the bytes 0x81
 * 0x40 are looked at, and asked whether they start a character.
 */
static int wide_n(u8 *b, size_t n)
{
	u8 *p = b;
	int any = 0;

	while ((p = find_pair(p, n - (size_t)(p - b), 0x81, 0x40)) != 0) {
		if (char_starts((const char *)b, (size_t)(p - b))) {
			p[0] = p[1] = ' ';
			p += 2;
			any = 1;
		} else
			p++;
	}
	return any;
}

/* wide_to_spaces of a line of n bytes; 1 when a byte may have changed. */
int wide_to_spaces_n(char *s, size_t n)
{
	if (!fast_paths) {
		wide_to_spaces(s);
		return 1;
	}
	return wide_n((u8 *)s, n);
}

/* Every full-width space to two ASCII spaces. */
void wide_to_spaces(char *s)
{
	if (fast_paths) {
		wide_n((u8 *)s, strlen(s));
		return;
	}
	for (u8 *p = (u8 *)s; *p; p++) {
		if (!is_lead(*p))
			continue;
		if (!p[1])
			break;
		if (p[0] == 0x81 && p[1] == 0x40)
			p[0] = p[1] = ' ';
		p++;
	}
}

/*
 * lead_spaces_to_wide by runs of blanks: only runs of two or more count,
 * and each takes its context from the character before it (or, at the
 * start of the line, from the first byte after it).  A blank that is the
 * second byte of a double-byte character belongs to no run.  1 when a
 * run began with such a blank.
 */
static int lead_runs(u8 *s, size_t n)
{
	size_t at = 0;
	int odd = 0;
	u8 *q;

	while (at < n && (q = find_pair(s + at, n - at, ' ', ' ')) != 0) {
		size_t b = (size_t)(q - s), e = b + 2;
		int dbl;

		while (b > at && s[b - 1] == ' ')
			b--;
		while (s[e] == ' ')
			e++;
		if (b > 0 && is_lead(s[b - 1]) && char_starts((const char *)s, b - 1)) {
			b++; /* the first blank is a second byte */
			dbl = 1;
			odd = 1;
		} else if (b == 0)
			dbl = is_lead(s[e]) != 0;
		else
			dbl = b >= 2 && is_lead(s[b - 2]) && char_starts((const char *)s, b - 2);
		if (dbl)
			for (; b + 2 <= e; b += 2) {
				s[b] = 0x81;
				s[b + 1] = 0x40;
			}
		at = e;
	}
	return odd;
}

/* lead_runs of a line that may hold a double-byte character. */
static void lead_spaces_by_runs(u8 *s, size_t n)
{
	if (any_high((const char *)s, n))
		lead_runs(s, n); /* else no context for a pair */
}

/*
 * What the space conversions would find in s: SP_PAIR when two ASCII
 * spaces stand together, SP_WIDE when the bytes of a full-width space
 * do (whether or not they start a character).  A line with neither is
 * left as it is by all three conversions; with fast_paths off both are
 * always reported.
 */
/* space_marks of n bytes, both pairs looked for in one pass. */
static int marks_n(const u8 *p, size_t n)
{
	size_t i = 0;
	int m = 0;

#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
	u64 pair = 0, wide = 0;
	for (; i + 8 <= n; i += 7) {
		u64 w;
		memcpy(&w, p + i, sizeof w);
		u64 sp = bytes_of(w, ' ');
		pair |= sp & (sp >> 8);
		wide |= bytes_of(w, 0x81) & (bytes_of(w, 0x40) >> 8);
	}
	m = (pair ? SP_PAIR : 0) | (wide ? SP_WIDE : 0);
#endif
	for (; i + 1 < n; i++) {
		if (p[i] == ' ' && p[i + 1] == ' ')
			m |= SP_PAIR;
		else if (p[i] == 0x81 && p[i + 1] == 0x40)
			m |= SP_WIDE;
	}
	return m;
}

int space_marks(const char *s)
{
	if (!fast_paths)
		return SP_PAIR | SP_WIDE;
	return marks_n((const u8 *)s, strlen(s));
}

/*
 * Pairs of ASCII spaces to full-width spaces where they follow a
 * double-byte character, or lead the line up to one.
 */
void lead_spaces_to_wide(char *s)
{
	u8 *p = (u8 *)s;
	int dbl;

	if (fast_paths) {
		lead_spaces_by_runs(p, strlen(s));
		return;
	}

	while (*p == ' ')
		p++;
	dbl = is_lead(*p) != 0;
	for (p = (u8 *)s; *p;) {
		if (dbl && p[0] == ' ' && p[1] == ' ') {
			p[0] = 0x81;
			p[1] = 0x40;
			p += 2;
		} else if (is_lead(*p)) {
			dbl = 1;
			if (!p[1])
				break;
			p += 2;
		} else {
			dbl = 0;
			p++;
		}
	}
}

/*
 * lead_spaces_to_wide of a mixed line (line_kind 3) of n bytes: it holds
 * a lead byte, so a byte 0x80 or above, and is not searched for one.
 */
void lead_spaces_mixed(char *s, size_t n)
{
	if (!fast_paths) {
		lead_spaces_to_wide(s);
		return;
	}
	lead_runs((u8 *)s, n);
}

/*
 * wide_to_spaces, then lead_spaces_to_wide, on a line of n bytes: its
 * full-width spaces stay only where they stand by double-byte text.
 */
void respace(char *s, size_t n)
{
	if (!fast_paths) {
		wide_to_spaces(s);
		lead_spaces_to_wide(s);
		return;
	}
	wide_n((u8 *)s, n);
	lead_spaces_by_runs((u8 *)s, n);
}

/*
 * respace of a line whose record's bits say what it may hold: without
 * LR_WIDE no full-width space to undo, without LR_HIGH no double-byte
 * character for a pair of blanks to stand by.  0 when no run of blanks
 * began at the second byte of a character (a lead byte alone before
 * blanks): then the line is as the check's conversions of spaces leave
 * it.
 */
int respace_bits(char *s, size_t n, unsigned bits)
{
	if (!fast_paths) {
		respace(s, n);
		return 1;
	}
	if (bits & LR_WIDE)
		wide_n((u8 *)s, n);
	/*
	 * not searched for a byte 0x80 or above first: the record says
	 * there is one, and in a line without a lead byte lead_runs
	 * changes nothing anyway
	 */
	return (bits & LR_HIGH) ? lead_runs((u8 *)s, n) : 0;
}
