/*
 * scan.cpp - the record of a line: one walk over its bytes notes its
 * length and what it may hold, so that the steps of the line pipeline
 * that would find nothing in it are not taken, and the line is not
 * measured again on its way from the reader to the join queue.
 */
#include <string.h>

#include "text/text.h"
#include "text/vec.h"

#if defined(__SSE2__)
/* The byte before each byte of x: x one place up, the top byte of last first. */
static inline __m128i before(__m128i x, __m128i last)
{
	return _mm_or_si128(_mm_slli_si128(x, 1), _mm_srli_si128(last, 15));
}

/*
 * The LR_ bits of the *np bytes at s, sixteen at a time: what each byte
 * says alone, and two blanks or the two bytes of a full-width space side
 * by side, across the blocks of sixteen too.  A NUL among them ends the
 * line: *np becomes its place.  Each test's bytes gather in a vector,
 * looked at once at the end.  The bytes at s may be read up to s + room
 * (n or more): a short last block within it is loaded whole, its bytes
 * past the line made "A", which notes nothing.
 */
static unsigned scan_n(const u8 *s, size_t *np, size_t room)
{
	static const u8 tail[32] = { 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
		0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF };
	const __m128i zero = _mm_setzero_si128(), fill = _mm_set1_epi8('A');
	__m128i high = zero, ctrl = zero, tab = zero, gaiji = zero, dollar = zero;
	__m128i pair = zero, wide = zero, sp0 = zero, a0 = zero, code = zero;
	size_t n = *np;

	for (size_t i = 0; i < n; i += 16) {
		size_t rem = n - i;
		__m128i x;
		if (rem >= 16)
			x = _mm_loadu_si128((const __m128i *)(s + i));
		else if (room - i >= 16) {
			__m128i m = _mm_loadu_si128((const __m128i *)(tail + 16 - rem));
			x = _mm_loadu_si128((const __m128i *)(s + i));
			x = _mm_or_si128(_mm_and_si128(m, x), _mm_andnot_si128(m, fill));
		} else
			x = v16_load(s + i, rem, 'A');
		unsigned z = (unsigned)_mm_movemask_epi8(_mm_cmpeq_epi8(x, zero));
		if (z) {
			/* the line ends at its NUL: only the bytes before it count */
			size_t k = (size_t)__builtin_ctz(z);
			x = v16_load(s + i, k, 'A');
			n = *np = i + k;
		}
		high = _mm_or_si128(high, x);
		__m128i t = _mm_cmpeq_epi8(x, _mm_set1_epi8('\t'));
		__m128i lo = _mm_cmpeq_epi8(_mm_min_epu8(x, _mm_set1_epi8(0x1F)), x);
		tab = _mm_or_si128(tab, t);
		ctrl = _mm_or_si128(ctrl, _mm_andnot_si128(t, lo));
		__m128i sp = _mm_cmpeq_epi8(x, _mm_set1_epi8(' '));
		pair = _mm_or_si128(pair, _mm_and_si128(sp, before(sp, sp0)));
		sp0 = sp;
		__m128i a81 = _mm_cmpeq_epi8(x, _mm_set1_epi8((char)0x81));
		__m128i a40 = _mm_cmpeq_epi8(x, _mm_set1_epi8(0x40));
		wide = _mm_or_si128(wide, _mm_and_si128(a40, before(a81, a0)));
		a0 = a81;
		__m128i g = _mm_sub_epi8(x, _mm_set1_epi8((char)0xEB)); /* 0xEB-0xED as 0-2 */
		gaiji = _mm_or_si128(gaiji, _mm_cmpeq_epi8(_mm_min_epu8(g, _mm_set1_epi8(2)), g));
		__m128i c = _mm_sub_epi8(x, _mm_set1_epi8((char)0x84)); /* 0x84-0x86 as 0-2 */
		code = _mm_or_si128(code, _mm_cmpeq_epi8(_mm_min_epu8(c, _mm_set1_epi8(2)), c));
		dollar = _mm_or_si128(dollar, _mm_cmpeq_epi8(x, _mm_set1_epi8('$')));
	}
	unsigned bits = 0;
	if (_mm_movemask_epi8(high))
		bits |= LR_HIGH | LR_MARK;
	if (_mm_movemask_epi8(code))
		bits |= LR_CODE;
	bits |= (_mm_movemask_epi8(tab) ? LR_TAB : 0) | (_mm_movemask_epi8(ctrl) ? LR_CTRL : 0) |
		(_mm_movemask_epi8(gaiji) ? LR_GAIJI : 0) |
		(_mm_movemask_epi8(dollar) ? LR_DOLLAR : 0) |
		(_mm_movemask_epi8(pair) ? LR_PAIR : 0) | (_mm_movemask_epi8(wide) ? LR_WIDE : 0);
	return bits;
}
#else
/*
 * The LR_ bits of the *np bytes at s, sixteen at a time: what each byte
 * says alone, and two blanks or the two bytes of a full-width space side
 * by side, across the blocks of sixteen too.  A NUL among them ends the
 * line: *np becomes its place.
 */
static unsigned scan_n(const u8 *s, size_t *np, size_t room)
{
	size_t n = *np;
	unsigned high = 0, tab = 0, ctrl = 0, gaiji = 0, dollar = 0, pair = 0, wide = 0, code = 0;
	unsigned psp = 0, p81 = 0; /* the last byte before: a blank, 0x81 */
	unsigned bits = 0;

	(void)room;
	for (size_t i = 0; i < n; i += 16) {
		v16 x = v16_load(s + i, n - i, 'A'); /* "A": nothing to note */
		unsigned z = v16_eq(x, 0);
		if (z) {
			/* the line ends at its NUL: only the bytes before it count */
			size_t k = (size_t)__builtin_ctz(z);
			x = v16_load(s + i, k, 'A');
			n = *np = i + k;
		}
		unsigned h = v16_high(x);
		high |= h;
		unsigned lo = v16_within(x, 0, 0x1F);
		if (lo) {
			unsigned t = v16_eq(x, '\t');
			tab |= t;
			ctrl |= lo & ~t;
		}
		unsigned sp = v16_eq(x, ' ');
		pair |= sp & (sp << 1 | psp);
		psp = sp >> 15;
		if (h | p81) {
			unsigned a81 = v16_eq(x, 0x81);
			wide |= v16_eq(x, 0x40) & (a81 << 1 | p81);
			p81 = a81 >> 15;
			gaiji |= v16_within(x, 0xEB, 0xED);
			code |= v16_within(x, 0x84, 0x86);
		}
		dollar |= v16_eq(x, '$');
	}
	if (high)
		bits |= LR_HIGH | LR_MARK;
	bits |= (code ? LR_CODE : 0) | (tab ? LR_TAB : 0) | (ctrl ? LR_CTRL : 0) | (gaiji ? LR_GAIJI : 0) |
		(dollar ? LR_DOLLAR : 0) | (pair ? LR_PAIR : 0) | (wide ? LR_WIDE : 0);
	return bits;
}

#endif

/*
 * The shape a line's bits give: a line without a byte 0x80 or above is
 * single-byte text, a column a byte; any other is measured when needed.
 */
static void shape_by_bits(line_rec *r)
{
	r->kind = -1;
	r->first = r->last = 2;
	r->width = r->bits & LR_HIGH ? -1 : (int)r->len;
}

/*
 * Walk s up to its NUL once: its length, and the LR_ bits of the bytes
 * it holds.
 */
void line_scan(const char *s, line_rec *r)
{
	r->len = strlen(s);
	r->bits = scan_n((const u8 *)s, &r->len, r->len);
	shape_by_bits(r);
}

/*
 * line_scan of a line of at most n bytes, up to a NUL among them, in a
 * line buffer of LINESZ bytes.
 */
void line_scan_n(const char *s, size_t n, line_rec *r)
{
	r->len = n;
	r->bits = scan_n((const u8 *)s, &r->len, LINESZ);
	shape_by_bits(r);
}
