/*
 * scan.cpp - the record of a line: one walk over its bytes notes its
 * length and what it may hold, so that the steps of the line pipeline
 * that would find nothing in it are not taken, and the line is not
 * measured again on its way from the reader to the join queue.
 */
#include <string.h>

#include "text/text.h"

#if defined(__SSE2__)
#include <emmintrin.h>

/* The bytes of x that are c, one bit each. */
static inline unsigned eq(__m128i x, char c)
{
	return (unsigned)_mm_movemask_epi8(_mm_cmpeq_epi8(x, _mm_set1_epi8(c)));
}

/* The bytes of x from lo to hi, one bit each. */
static inline unsigned within(__m128i x, u8 lo, u8 hi)
{
	__m128i a = _mm_cmpeq_epi8(_mm_max_epu8(x, _mm_set1_epi8((char)lo)), x);
	__m128i b = _mm_cmpeq_epi8(_mm_min_epu8(x, _mm_set1_epi8((char)hi)), x);

	return (unsigned)_mm_movemask_epi8(_mm_and_si128(a, b));
}

/*
 * The LR_ bits of the n bytes at s, sixteen at a time: what each byte
 * says alone, and two blanks or the two bytes of a full-width space side
 * by side, across the blocks of sixteen too.
 */
static unsigned scan_n(const u8 *s, size_t n)
{
	unsigned high = 0, tab = 0, ctrl = 0, gaiji = 0, dollar = 0, pair = 0, wide = 0;
	unsigned psp = 0, p81 = 0; /* the last byte before: a blank, 0x81 */
	unsigned bits = 0;
	u8 pad[16];

	for (size_t i = 0; i < n; i += 16) {
		const u8 *p = s + i;
		if (n - i < 16) {
			memset(pad, 'A', sizeof pad); /* "A": nothing to note */
			memcpy(pad, p, n - i);
			p = pad;
		}
		__m128i x = _mm_loadu_si128((const __m128i *)p);
		unsigned h = (unsigned)_mm_movemask_epi8(x);
		high |= h;
		unsigned lo = within(x, 0, 0x1F);
		if (lo) {
			unsigned t = eq(x, '\t');
			tab |= t;
			ctrl |= lo & ~t;
		}
		unsigned sp = eq(x, ' ');
		pair |= sp & (sp << 1 | psp);
		psp = sp >> 15;
		if (h | p81) {
			unsigned a81 = eq(x, (char)0x81);
			wide |= eq(x, 0x40) & (a81 << 1 | p81);
			p81 = a81 >> 15;
			gaiji |= within(x, 0xEB, 0xED);
		}
		dollar |= eq(x, '$');
	}
	if (high)
		bits |= LR_HIGH | LR_MARK | LR_CODE;
	bits |= (tab ? LR_TAB : 0) | (ctrl ? LR_CTRL : 0) | (gaiji ? LR_GAIJI : 0) |
		(dollar ? LR_DOLLAR : 0) | (pair ? LR_PAIR : 0) | (wide ? LR_WIDE : 0);
	return bits;
}
#else
/* The LR_ bits of the n bytes at s, a byte at a time. */
static unsigned scan_n(const u8 *s, size_t n)
{
	unsigned bits = 0;

	for (size_t i = 0; i < n; i++) {
		u8 c = s[i], d = i + 1 < n ? s[i + 1] : 0;
		if (c >= 0x80)
			bits |= LR_HIGH | LR_MARK | LR_CODE;
		if (c == '\t')
			bits |= LR_TAB;
		else if (c < 0x20)
			bits |= LR_CTRL;
		if (c >= 0xEB && c <= 0xED)
			bits |= LR_GAIJI;
		if (c == '$')
			bits |= LR_DOLLAR;
		if (c == ' ' && d == ' ')
			bits |= LR_PAIR;
		if (c == 0x81 && d == 0x40)
			bits |= LR_WIDE;
	}
	return bits;
}
#endif

/*
 * Walk s up to its NUL once: its length, and the LR_ bits of the bytes
 * it holds.
 */
void line_scan(const char *s, line_rec *r)
{
	r->len = strlen(s);
	r->bits = scan_n((const u8 *)s, r->len);
}

/* line_scan of a line of n bytes, without a NUL among them. */
void line_scan_n(const char *s, size_t n, line_rec *r)
{
	r->len = n;
	r->bits = scan_n((const u8 *)s, n);
}
