/*
 * marks.cpp - the masks of a short line, one bit a byte: its lead bytes,
 * blanks and full-width spaces, made in one walk, and the steps of the
 * refill that would walk back over the line for its character starts
 * done by them instead: the trim of trailing blanks, the respacing, and
 * the line's shape.
 */
#include <string.h>

#include "text/text.h"
#include "text/vec.h"

/* The n lowest bits, n up to 64. */
static inline u64 low_bits(size_t n)
{
	return n ? ~0ull >> (64 - n) : 0;
}

/*
 * The masks of a line of n bytes from the bits of its lead bytes,
 * blanks, other white space and 0x81 before 0x40, past n as they come.
 */
void marks_set(line_marks *m, size_t n, u64 lead, u64 space, u64 blank, u64 wide)
{
	u64 all = low_bits(n);

	m->n = n;
	m->lead = lead & all;
	m->second = second_bytes(m->lead);
	m->space = space & all;
	m->blank = (blank | space) & all;
	m->wide = wide & (all >> 1);
}

/*
 * The masks of the n bytes at s (0 to MK_MAX), whose record's bits are
 * bits; s may be read up to s + MK_MAX, the bytes past n counting for
 * nothing.  Without LR_CTRL the only white space that is no blank is a
 * tab, or a newline at the end.
 */
void marks_of(const char *s, size_t n, unsigned bits, line_marks *m)
{
	const u8 *p = (const u8 *)s;
	u64 lead = 0, space = 0, blank = 0, a81 = 0, a40 = 0;

	for (size_t i = 0; i < n; i += 16) {
		v16 x = v16_load(p + i, 16, 0);
		lead |= (u64)v16_lead(x) << i;
		space |= (u64)v16_eq(x, ' ') << i;
		if (bits & (LR_CTRL | LR_TAB))
			blank |= (u64)v16_within(x, 0x09, 0x0D) << i;
		a81 |= (u64)v16_eq(x, 0x81) << i;
		a40 |= (u64)v16_eq(x, 0x40) << i;
	}
	marks_set(m, n, lead, space, blank, a81 & (a40 >> 1));
	if (n && s[n - 1] == '\n')
		m->blank |= 1ull << (n - 1);
}

/*
 * trim_end of the m->n bytes at s by their masks: the trailing blanks
 * and full-width spaces that start characters go, or a lone lead byte
 * at the end alone.  The masks are cut to the new length.
 */
size_t trim_marks(char *s, line_marks *m)
{
	size_t n = m->n, e;
	u64 all = low_bits(n), starts = all & ~m->second;

	if (!n)
		return 0;
	if ((m->lead & starts) >> (n - 1) & 1)
		e = n - 1;
	else {
		u64 ws = m->wide & starts;
		u64 keep = all & ~((m->blank & starts) | ws | ws << 1);
		e = keep ? (size_t)(64 - __builtin_clzll(keep)) : 0;
	}
	s[e] = 0;
	all = low_bits(e);
	m->n = e;
	m->lead &= all;
	m->space &= all;
	m->blank &= all;
	m->wide &= all >> 1;
	m->second &= all;
	return e;
}

/* A newline after the masks' line, of fewer than MK_MAX bytes. */
void marks_add_newline(line_marks *m)
{
	m->blank |= 1ull << m->n;
	m->n++;
}

/* Both bytes of each pair that a bit of p marks (the first byte) set to a and b. */
static inline void put_pairs(char *s, u64 p, char a, char b)
{
	for (; p; p &= p - 1) {
		int i = __builtin_ctzll(p);
		s[i] = a;
		s[i + 1] = b;
	}
}

/*
 * respace_bits of the m->n bytes at s, a newline the last of them, by
 * their masks: the full-width spaces that start characters become two
 * blanks, and then the runs of blanks that follow a double-byte
 * character (or lead the line up to one) become full-width spaces, pair
 * by pair from the run's start.  The masks follow the changes.  1 when a
 * pair of blanks began at the second byte of a character, as
 * respace_bits says.
 */
int respace_marks(char *s, unsigned bits, line_marks *m)
{
	const u64 even = 0x5555555555555555ull, odd = ~even;
	u64 all = low_bits(m->n), second = m->second, starts = all & ~second;

	if (bits & LR_WIDE) {
		u64 w = m->wide & starts;
		put_pairs(s, w, ' ', ' ');
		m->lead &= ~w;
		m->wide &= ~w;
		m->space |= w | w << 1;
		m->blank |= w | w << 1;
		second &= ~(w << 1);
		starts |= w << 1;
		m->second = second;
	}
	if (!(bits & LR_HIGH))
		return 0;
	u64 sp = m->space & starts, first = sp & ~(sp << 1);
	/* a run takes its kind from the character before it; at the line's start, after it */
	u64 dbl = first & (second << 1);
	if (sp & 1) {
		u64 rest = all & ~m->space;
		if (rest && (m->lead >> __builtin_ctzll(rest) & 1))
			dbl |= 1;
	}
	/* the runs that start at even places, and at odd: adding a run's first bit clears it */
	u64 run_e = sp & ~(sp + (dbl & even)), run_o = sp & ~(sp + (dbl & odd));
	u64 pairs = ((run_e & even) | (run_o & odd)) & ((run_e | run_o) >> 1);
	int lone = (m->space & second & (m->space >> 1)) != 0;
	put_pairs(s, pairs, (char)0x81, 0x40);
	m->lead |= pairs;
	m->space &= ~(pairs | pairs << 1);
	m->blank &= ~(pairs | pairs << 1);
	m->wide |= pairs;
	m->second |= pairs << 1;
	return lone;
}

/* line_shape of the first n bytes of the masks' line (1 to MK_MAX). */
void shape_marks(const line_marks *m, size_t n, line_rec *r)
{
	u64 all = low_bits(n);

	shape_of_lead(m->lead & all, m->second & all, n, r);
}

/* The n bytes at r to w, sixteen a look: up to fifteen more are read and written. */
static inline void move16(char *w, const char *r, size_t n)
{
	for (size_t k = 0; k < n; k += 16)
		memcpy(w + k, r + k, 16);
}

/*
 * expand_tabs of a line of len bytes (below MK_MAX) in a line buffer,
 * where every character takes as many columns as it has bytes, as the
 * search for tabs does it: the tabs that start characters are found by
 * the masks of the line's lead bytes and tabs, and the text between
 * them is moved sixteen bytes a look.  The new length, or -1 when the
 * line would come near the end of the buffer: the search then takes it.
 */
size_t tabs_marks(char *s, size_t len, unsigned ts)
{
	const u8 *p = (const u8 *)s;
	u64 lead = 0, tab = 0, all = low_bits(len);
	unsigned fill[MK_MAX];
	size_t out = 0, at = 0;

	for (size_t i = 0; i < len; i += 16) {
		v16 x = v16_load(p + i, 16, 0);
		lead |= (u64)v16_lead(x) << i;
		tab |= (u64)v16_eq(x, '\t') << i;
	}
	tab &= all & ~second_bytes(lead & all);
	/* the columns first: a byte a column, a tab up to the next multiple of ts */
	for (u64 t = tab; t; t &= t - 1) {
		size_t i = (size_t)__builtin_ctzll(t);
		out += i - at;
		fill[i] = ts - (unsigned)(out % ts);
		out += fill[i];
		at = i + 1;
	}
	out += len - at;
	if (out + 32 > LINESZ)
		return (size_t)-1;
	char copy[MK_MAX + 16];
	char *w = s;
	memcpy(copy, s, sizeof copy);
	at = 0;
	for (u64 t = tab; t; t &= t - 1) {
		size_t i = (size_t)__builtin_ctzll(t);
		move16(w, copy + at, i - at);
		w += i - at;
		if (fill[i] <= 16)
			memcpy(w, "                ", 16);
		else
			memset(w, ' ', fill[i]);
		w += fill[i];
		at = i + 1;
	}
	move16(w, copy + at, len - at + 1); /* and the byte after the line */
	return out;
}
