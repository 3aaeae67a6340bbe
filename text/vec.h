/*
 * vec.h - sixteen bytes of a line looked at together: the masks of the
 * bytes equal to a value or within a range, one bit a byte, the first
 * byte the lowest bit.  Without SSE2 the same masks are made a byte at a
 * time.  Only the text layer includes it.
 */
#ifndef TEXT_VEC_H
#define TEXT_VEC_H

#include <string.h>

#include "host/host.h"

#if defined(__SSE2__)
#include <emmintrin.h>

typedef __m128i v16;

/* The 16 bytes at p; past n of them, pad (never read beyond p + n). */
static inline v16 v16_load(const u8 *p, size_t n, u8 pad)
{
	if (n >= 16)
		return _mm_loadu_si128((const __m128i *)p);
	u8 b[16];
	memset(b, pad, sizeof b);
	memcpy(b, p, n);
	return _mm_loadu_si128((const __m128i *)b);
}

/* The bytes of x that are c. */
static inline unsigned v16_eq(v16 x, u8 c)
{
	return (unsigned)_mm_movemask_epi8(_mm_cmpeq_epi8(x, _mm_set1_epi8((char)c)));
}

/* The bytes of x from lo to hi. */
static inline unsigned v16_within(v16 x, u8 lo, u8 hi)
{
	__m128i a = _mm_cmpeq_epi8(_mm_max_epu8(x, _mm_set1_epi8((char)lo)), x);
	__m128i b = _mm_cmpeq_epi8(_mm_min_epu8(x, _mm_set1_epi8((char)hi)), x);

	return (unsigned)_mm_movemask_epi8(_mm_and_si128(a, b));
}

/* The bytes of x that are 0x80 or above. */
static inline unsigned v16_high(v16 x)
{
	return (unsigned)_mm_movemask_epi8(x);
}
#else
struct v16 {
	u8 b[16];
};

static inline v16 v16_load(const u8 *p, size_t n, u8 pad)
{
	v16 x;

	memset(x.b, pad, sizeof x.b);
	memcpy(x.b, p, n < 16 ? n : 16);
	return x;
}

static inline unsigned v16_within(v16 x, u8 lo, u8 hi)
{
	unsigned m = 0;

	for (int i = 0; i < 16; i++)
		if (x.b[i] >= lo && x.b[i] <= hi)
			m |= 1u << i;
	return m;
}

static inline unsigned v16_eq(v16 x, u8 c)
{
	return v16_within(x, c, c);
}

static inline unsigned v16_high(v16 x)
{
	return v16_within(x, 0x80, 0xFF);
}
#endif

/*
 * The lead bytes of x: 0x81-0x9F and 0xE0-0xFC, which XOR 0x20 makes
 * the one range 0xA1-0xDC; less 0x21, that is -128 to -69 as signed
 * bytes.
 */
static inline unsigned v16_lead(v16 x)
{
#if defined(__SSE2__)
	__m128i y = _mm_sub_epi8(_mm_xor_si128(x, _mm_set1_epi8(0x20)), _mm_set1_epi8(0x21));

	return (unsigned)_mm_movemask_epi8(_mm_cmpgt_epi8(_mm_set1_epi8(-68), y));
#else
	return v16_within(x, 0x81, 0x9F) | v16_within(x, 0xE0, 0xFC);
#endif
}

#endif
