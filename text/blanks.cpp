/*
 * blanks.cpp - tabs and trailing blanks of one line: the columns of a
 * character, tab expansion, and the removal of trailing blanks.
 */
#include <string.h>

#include "console/console.h"
#include "run/run.h"
#include "text/text.h"

/*
 * Bytes and screen columns of the character at p: NEC half-width codes
 * take one column unless /SW32 says two; a lone lead byte is one byte.
 */
int char_cols(const u8 *p, unsigned *cols)
{
	if (!is_lead(p[0]) || !p[1]) {
		*cols += 1;
		return 1;
	}
	unsigned code = p[0] << 8 | p[1];
	if (code >= 0x8540 && code <= 0x869E && !(option_set.sw_bits & SW_HALF2))
		*cols += 1;
	else
		*cols += 2;
	return 2;
}

/*
 * Replace each tab by blanks up to the next multiple of /T; nothing
 * with /T0.  s is a line buffer of LINESZ bytes; a line that would not
 * fit in it is refused with a fatal error.
 */
/*
 * expand_tabs of a line of len bytes with no NEC half-width code, where
 * every character takes as many columns as it has bytes: the text
 * between tabs is copied whole.  A tab that is the second byte of a
 * double-byte character stays.
 */
static size_t tabs_by_search(char *s, size_t len, unsigned ts)
{
	char copy[LINESZ];
	const char *r = copy, *e = copy + len, *t = copy;
	char *w = s;
	size_t out = len;
	unsigned col = 0;

	memcpy(copy, s, len + 1);
	while ((t = (const char *)memchr(t, '\t', (size_t)(e - t))) != 0) {
		if (!char_starts(copy, (size_t)(t - copy))) {
			t++;
			continue;
		}
		size_t seg = (size_t)(t - r);
		unsigned n = ts - (col + (unsigned)seg) % ts;
		out += n - 1;
		if (out > LINESZ - 1)
			line_too_long();
		memcpy(w, r, seg);
		w += seg;
		memset(w, ' ', n);
		w += n;
		col += (unsigned)seg + n;
		r = ++t;
	}
	memcpy(w, r, (size_t)(e - r) + 1);
	return out;
}

/*
 * Whether the len bytes at s (a NUL after them) hold a NEC half-width
 * code at a character's start, one column for its two bytes: 0x85 and
 * a second byte of 0x40 or above, or 0x86 and one up to 0x9E.
 */
static int has_half_code(const char *s, size_t len)
{
	for (int lead = 0x85; lead <= 0x86; lead++)
		for (const char *p = s; (p = (const char *)memchr(p, lead, len - (size_t)(p - s))) != 0;
		     p++) {
			u8 c = (u8)p[1];
			if (c && (lead == 0x85 ? c >= 0x40 : c <= 0x9E) && char_starts(s, (size_t)(p - s)))
				return 1;
		}
	return 0;
}

void expand_tabs(char *s)
{
	char copy[LINESZ];
	unsigned ts = option_set.tab_size, col = 0;
	u8 *w = (u8 *)s;
	size_t len;

	if (!ts || !strchr(s, '\t'))
		return;
	if (fast_paths) {
		len = strlen(s);
		if ((option_set.sw_bits & SW_HALF2) || !has_half_code(s, len)) {
			tabs_by_search(s, len, ts);
			return;
		}
	}
	while (*w && *w != '\t')
		w += char_cols(w, &col);
	if (!*w)
		return; /* the only tabs are second bytes */
	len = strlen(s);
	memcpy(copy, w, len - (w - (u8 *)s) + 1);
	for (const u8 *r = (const u8 *)copy; *r;) {
		if (*r == '\t') {
			unsigned n = ts - col % ts;
			len += n - 1;
			if (len > LINESZ - 1)
				line_too_long();
			memset(w, ' ', n);
			w += n;
			col += n;
			r++;
		} else {
			if (char_cols(r, &col) == 2)
				*w++ = *r++;
			*w++ = *r++;
		}
	}
	*w = 0;
}

/*
 * expand_tabs of a line of len bytes (up to its NUL) whose record's bits
 * are bits; its new length.  Without LR_CODE it holds no byte of a NEC
 * half-width code, and its text between tabs is copied whole; so is that
 * of a line whose bytes 0x84-0x86 start no such code.
 */
size_t expand_tabs_n(char *s, size_t len, unsigned bits)
{
	if (!fast_paths) {
		expand_tabs(s);
		return strlen(s);
	}
	unsigned ts = option_set.tab_size;
	size_t out;
	if (!ts || !(bits & LR_TAB))
		return len;
	if ((bits & LR_CODE) && !(option_set.sw_bits & SW_HALF2) && has_half_code(s, len)) {
		expand_tabs(s);
		return strlen(s);
	}
	if (len < MK_MAX && (out = tabs_marks(s, len, ts)) != (size_t)-1)
		return out;
	return tabs_by_search(s, len, ts);
}

/* An ASCII white-space byte: tab, newline, VT, FF, CR or space. */
static int is_blank(u8 c)
{
	return c == ' ' || (c >= 0x09 && c <= 0x0D);
}

static int starts_char(const u8 *s, size_t i)
{
	return char_starts((const char *)s, i);
}

/*
 * trim_right of a line of n bytes; its new length.  The fast way looks
 * only at the trailing blanks and the lead bytes just before them.
 */
size_t trim_end(char *line, size_t n)
{
	u8 *s = (u8 *)line;
	size_t e = n;

	if (!fast_paths) {
		trim_right(line);
		return strlen(line);
	}
	if (!e)
		return 0;
	if (is_lead(s[e - 1]) && starts_char(s, e - 1)) {
		s[e - 1] = 0; /* a lone lead byte goes alone */
		return e - 1;
	}
	while (e > 0) {
		if (e >= 2 && s[e - 1] == 0x40 && s[e - 2] == 0x81 && starts_char(s, e - 2))
			e -= 2;
		else if (is_blank(s[e - 1]) && starts_char(s, e - 1))
			e--;
		else
			break;
	}
	s[e] = 0;
	return e;
}

/*
 * Remove trailing blanks (ASCII white space and full-width spaces).  A
 * lone lead byte at the very end is removed alone, the blanks before it
 * staying.
 */
void trim_right(char *s)
{
	u8 *p = (u8 *)s, *end = 0;

	if (fast_paths) {
		trim_end(s, strlen(s));
		return;
	}

	while (*p) {
		if (is_lead(*p)) {
			if (!p[1]) {
				*p = 0;
				return;
			}
			if (p[0] != 0x81 || p[1] != 0x40)
				end = p + 2;
			p += 2;
		} else {
			if (!is_blank(*p))
				end = p + 1;
			p++;
		}
	}
	if (end)
		*end = 0;
	else
		*s = 0;
}
