/*
 * convert.cpp - the in-place conversions of one line: NEC and JIS ruled
 * lines and NEC half-width codes to what other terminals show, tab
 * expansion, removal of trailing blanks, and the conversions between
 * pairs of ASCII spaces and full-width spaces.
 */
#include <string.h>

#include "console/console.h"
#include "run/run.h"
#include "text/text.h"
#include "text/vec.h"

/* =====================================================================
 * Code tables
 */

/* the code ranges converted, lead byte * 256 + second byte */
enum {
	NEC_RULE_LO = 0x86A2,
	NEC_RULE_HI = 0x86ED, /* NEC full-width ruled lines */
	JIS_RULE_LO = 0x849F,
	JIS_RULE_HI = 0x84BE, /* JIS ruled lines */
	HALF_RULE_LO = 0x8643,
	HALF_RULE_HI = 0x868F, /* NEC half-width ruled lines */
	HALF_CHAR_LO = 0x8540,
	HALF_CHAR_HI = 0x85DD /* NEC half-width characters */
};

/* NEC full-width ruled lines: second byte of the JIS ruled line (0x84xx). */
static const u8 nec_to_jis[NEC_RULE_HI - NEC_RULE_LO + 1] = {
	0x9F, 0xAA, 0xA0, 0xAB,				/* 0x86A2-0x86A5 ─ ━ │ ┃ */
	0x9F, 0xAA, 0xA0, 0xAB,				/* 0x86A6-0x86A9 ─ ━ │ ┃ */
	0x9F, 0xAA, 0xA0, 0xAB,				/* 0x86AA-0x86AD ─ ━ │ ┃ */
	0xA1, 0xA1, 0xA1, 0xAC,				/* 0x86AE-0x86B1 ┌ ┌ ┌ ┏ */
	0xA2, 0xA2, 0xA2, 0xAD,				/* 0x86B2-0x86B5 ┐ ┐ ┐ ┓ */
	0xA4, 0xA4, 0xA4, 0xAF,				/* 0x86B6-0x86B9 └ └ └ ┗ */
	0xA3, 0xA3, 0xA3, 0xAE,				/* 0x86BA-0x86BD ┘ ┘ ┘ ┛ */
	0xA5, 0xBA, 0xA5, 0xA5, 0xB5, 0xA5, 0xA5, 0xB0, /* 0x86BE-0x86C5 ├ ┝ ├ ├ ┠ ├ ├ ┣ */
	0xA7, 0xBC, 0xA7, 0xA7, 0xB7, 0xA7, 0xA7, 0xB2, /* 0x86C6-0x86CD ┤ ┥ ┤ ┤ ┨ ┤ ┤ ┫ */
	0xA6, 0xA6, 0xA6, 0xB6, 0xBB, 0xA6, 0xA6, 0xB1, /* 0x86CE-0x86D5 ┬ ┬ ┬ ┯ ┰ ┬ ┬ ┳ */
	0xA8, 0xA8, 0xA8, 0xB8, 0xBD, 0xA8, 0xA8, 0xB3, /* 0x86D6-0x86DD ┴ ┴ ┴ ┷ ┸ ┴ ┴ ┻ */
	0xA9, 0xA9, 0xA9, 0xB9, 0xA9, 0xA9, 0xBE,	/* 0x86DE-0x86E4 ┼ ┼ ┼ ┿ ┼ ┼ ╂ */
	0xA9, 0xA9, 0xA9, 0xA9, 0xA9, 0xA9, 0xA9, 0xA9, /* 0x86E5-0x86EC ┼ */
	0xB4,						/* 0x86ED ╋ */
};

/* JIS ruled lines: second byte of the NEC ruled line (0x86xx). */
static const u8 jis_to_nec[JIS_RULE_HI - JIS_RULE_LO + 1] = {
	0xA2, 0xA4, 0xAE, 0xB2, 0xBA, 0xB6, 0xBE, 0xCE, /* 0x849F-0x84A6 ─ │ ┌ ┐ ┘ └ ├ ┬ */
	0xC6, 0xD6, 0xDE, 0xA3, 0xA5, 0xB1, 0xB5, 0xBD, /* 0x84A7-0x84AE ┤ ┴ ┼ ━ ┃ ┏ ┓ ┛ */
	0xB9, 0xC5, 0xD5, 0xCD, 0xDD, 0xED, 0xC2, 0xD1, /* 0x84AF-0x84B6 ┗ ┣ ┳ ┫ ┻ ╋ ┠ ┯ */
	0xCA, 0xD9, 0xE1, 0xBF, 0xD2, 0xC7, 0xDA, 0xE4, /* 0x84B7-0x84BE ┨ ┷ ┿ ┝ ┰ ┥ ┸ ╂ */
};

/* NEC half-width ruled lines: the one byte each becomes. */
static const u8 half_rule[HALF_RULE_HI - HALF_RULE_LO + 1] = {
	'-', '-',				/* 0x8643-0x8644 */
	'|', '|',				/* 0x8645-0x8646 */
	'-', '-',				/* 0x8647-0x8648 */
	'|', '|',				/* 0x8649-0x864A */
	'-', '-',				/* 0x864B-0x864C */
	'|', '|',				/* 0x864D-0x864E */
	'+', '+', '+', '+', '+', '+', '+', '+', /* 0x864F-0x8656 */
	'+', '+', '+', '+', '+', '+', '+', '+', /* 0x8657-0x865E */
	'+', '+', '+', '+', '+', '+', '+', '+', /* 0x865F-0x8666 */
	'+', '+', '+', '+', '+', '+', '+', '+', /* 0x8667-0x866E */
	'+', '+', '+', '+', '+', '+', '+', '+', /* 0x866F-0x8676 */
	'+', '+', '+', '+', '+', '+', '+', '+', /* 0x8677-0x867E */
	' ',					/* 0x867F */
	'+', '+', '+', '+', '+', '+', '+', '+', /* 0x8680-0x8687 */
	'+', '+', '+', '+', '+', '+', '+', '+', /* 0x8688-0x868F */
};

/* NEC half-width characters: the one byte each becomes. */
static const u8 half_char[HALF_CHAR_HI - HALF_CHAR_LO + 1] = {
	0x21, 0x22, 0x23, 0x24, 0x25, 0x26, 0x27, 0x28, 0x29, 0x2A, 0x2B, 0x2C, 0x2D, 0x2E, 0x2F, 0x30, /* 0x8540-0x854F */
	0x31, 0x32, 0x33, 0x34, 0x35, 0x36, 0x37, 0x38, 0x39, 0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F, 0x40, /* 0x8550-0x855F */
	0x41, 0x42, 0x43, 0x44, 0x45, 0x46, 0x47, 0x48, 0x49, 0x4A, 0x4B, 0x4C, 0x4D, 0x4E, 0x4F, 0x50, /* 0x8560-0x856F */
	0x51, 0x52, 0x53, 0x54, 0x55, 0x56, 0x57, 0x58, 0x59, 0x5A, 0x5B, 0x5C, 0x5D, 0x5E, 0x5F,	/* 0x8570-0x857E */
	0x20,												/* 0x857F */
	0x60, 0x61, 0x62, 0x63, 0x64, 0x65, 0x66, 0x67, 0x68, 0x69, 0x6A, 0x6B, 0x6C, 0x6D, 0x6E, 0x6F, /* 0x8580-0x858F */
	0x70, 0x71, 0x72, 0x73, 0x74, 0x75, 0x76, 0x77, 0x78, 0x79, 0x7A, 0x7B, 0x7C, 0x7D, 0x7E,	/* 0x8590-0x859E */
	0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6, 0xA7, 0xA8, 0xA9, 0xAA, 0xAB, 0xAC, 0xAD, 0xAE, 0xAF, 0xB0, /* 0x859F-0x85AE */
	0xB1, 0xB2, 0xB3, 0xB4, 0xB5, 0xB6, 0xB7, 0xB8, 0xB9, 0xBA, 0xBB, 0xBC, 0xBD, 0xBE, 0xBF, 0xC0, /* 0x85AF-0x85BE */
	0xC1, 0xC2, 0xC3, 0xC4, 0xC5, 0xC6, 0xC7, 0xC8, 0xC9, 0xCA, 0xCB, 0xCC, 0xCD, 0xCE, 0xCF, 0xD0, /* 0x85BF-0x85CE */
	0xD1, 0xD2, 0xD3, 0xD4, 0xD5, 0xD6, 0xD7, 0xD8, 0xD9, 0xDA, 0xDB, 0xDC, 0xDD, 0xDE, 0xDF,	/* 0x85CF-0x85DD */
};

static_assert(sizeof nec_to_jis == 76, "76 NEC ruled lines");
static_assert(sizeof jis_to_nec == 32, "32 JIS ruled lines");
static_assert(sizeof half_rule == 77, "77 half-width ruled-line positions");
static_assert(sizeof half_char == 158, "158 half-width character positions");

/* What a ruled line becomes with the value 1 (full width) or 3 (half width). */
struct shape {
	u16 wide;	    /* double-byte symbol */
	const char *narrow; /* single-byte text */
};

static const shape shapes[3] = {
	{ 0x815C, "--" }, /* horizontal: ― */
	{ 0x8162, "|" },  /* vertical: ｜ */
	{ 0x817B, "+" },  /* corner, tee or cross: ＋ */
};

/* The shape of a JIS ruled line given by its second byte. */
static const shape *shape_of(u8 jis)
{
	if (jis == 0x9F || jis == 0xAA) /* ─ ━ */
		return &shapes[0];
	if (jis == 0xA0 || jis == 0xAB) /* │ ┃ */
		return &shapes[1];
	return &shapes[2];
}

/*
 * Write the target of a ruled line under rule (1 symbol, 2 the other
 * family's ruled line given as other, 3 ASCII) to out; the number of
 * bytes, or 0 when the rule leaves it unchanged.
 */
static int ruled(int rule, u8 jis, u16 other, u8 *out)
{
	const shape *sh = shape_of(jis);
	int n;

	switch (rule) {
	case 1:
		out[0] = (u8)(sh->wide >> 8);
		out[1] = (u8)sh->wide;
		return 2;
	case 2:
		out[0] = (u8)(other >> 8);
		out[1] = (u8)other;
		return 2;
	case 3:
		for (n = 0; sh->narrow[n]; n++)
			out[n] = (u8)sh->narrow[n];
		return n;
	}
	return 0;
}

/*
 * Write the converted form of one double-byte code to out under the
 * current settings; the number of bytes, or 0 when the code stays.
 */
static int convert_one(unsigned code, u8 *out)
{
	if (option_set.nec_half_rule && code >= HALF_RULE_LO && code <= HALF_RULE_HI) {
		out[0] = half_rule[code - HALF_RULE_LO];
		return 1;
	}
	if (option_set.nec_half_char && code >= HALF_CHAR_LO && code <= HALF_CHAR_HI) {
		out[0] = half_char[code - HALF_CHAR_LO];
		return 1;
	}
	if (code >= NEC_RULE_LO && code <= NEC_RULE_HI) {
		u8 jis = nec_to_jis[code - NEC_RULE_LO];
		return ruled(option_set.nec_rule, jis, 0x8400 | jis, out);
	}
	if (code >= JIS_RULE_LO && code <= JIS_RULE_HI)
		return ruled(option_set.jis_rule, (u8)code,
		    0x8600 | jis_to_nec[code - JIS_RULE_LO], out);
	return 0;
}

/*
 * What a NEC ruled line or half-width code shows, as a code of the
 * common rows: the JIS ruled line of its shape, or the one byte of a
 * half-width character or ruled line; 0 for any other code.
 */
unsigned nec_shown(unsigned code)
{
	if (code >= HALF_RULE_LO && code <= HALF_RULE_HI)
		return half_rule[code - HALF_RULE_LO];
	if (code >= HALF_CHAR_LO && code <= HALF_CHAR_HI)
		return half_char[code - HALF_CHAR_LO];
	if (code >= NEC_RULE_LO && code <= NEC_RULE_HI)
		return 0x8400 | nec_to_jis[code - NEC_RULE_LO];
	return 0;
}

/*
 * Convert NEC and JIS ruled lines and NEC half-width codes as /CK, /CJ,
 * /CH and /CA ask, in place; the line never grows.
 */
void convert_codes(char *s)
{
	convert_some(s);
}

/* convert_codes; 1 when a code was converted. */
int convert_some(char *s)
{
	u8 *r = (u8 *)s, *w = (u8 *)s, t[2];
	int n, changed = 0;

	if (!(option_set.nec_rule | option_set.jis_rule |
		option_set.nec_half_rule | option_set.nec_half_char))
		return 0;
	while (*r) {
		u8 c = r[0], d = r[1];
		if (!is_lead(c) || !d) {
			*w++ = *r++;
			continue;
		}
		r += 2;
		if (c >= 0x84 && c <= 0x86 && (n = convert_one(c << 8 | d, t)) > 0) {
			memcpy(w, t, n);
			w += n;
			changed = 1;
		} else {
			w[0] = c;
			w[1] = d;
			w += 2;
		}
	}
	*w = 0;
	return changed;
}

/* =====================================================================
 * Tabs and blanks
 */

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
static void tabs_by_search(char *s, size_t len, unsigned ts)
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
		if (!memchr(s, 0x85, len) && !memchr(s, 0x86, len)) {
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

/* =====================================================================
 * ASCII and full-width spaces
 */

/* Every pair of ASCII spaces, left to right, to a full-width space. */
typedef unsigned long long u64;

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
		if (starts_char(b, (size_t)(p - b))) {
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
		if (b > 0 && is_lead(s[b - 1]) && starts_char(s, b - 1)) {
			b++; /* the first blank is a second byte */
			dbl = 1;
			odd = 1;
		} else if (b == 0)
			dbl = is_lead(s[e]) != 0;
		else
			dbl = b >= 2 && is_lead(s[b - 2]) && starts_char(s, b - 2);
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
