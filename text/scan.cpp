/*
 * scan.cpp - the record of a line: one walk over its bytes notes its
 * length and what it may hold, so that the steps of the line pipeline
 * that would find nothing in it are not taken, and the line is not
 * measured again on its way from the reader to the join queue.
 */
#include <string.h>

#include "text/text.h"
#include "text/vec.h"

#if defined(__SSE2__) && defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define SCAN_AVX2 1
#endif

int wide_scan = -1;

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

#if defined(__SSE2__)
/* The byte before each byte of x: x one place up, the top byte of last first. */
static inline __m128i before(__m128i x, __m128i last)
{
	return _mm_or_si128(_mm_slli_si128(x, 1), _mm_srli_si128(last, 15));
}

/* What the blocks of a line looked at so far hold, test by test, and its last block's blanks, 0x81 and 0xEB. */
struct scan_acc {
	__m128i high, ctrl, tab, gaiji, code, dollar, pair, wide, sp0, a0, eb0;
};

static inline void acc_start(scan_acc *a)
{
	a->high = a->ctrl = a->tab = a->gaiji = a->code = a->dollar = a->pair = a->wide =
	    a->sp0 = a->a0 = a->eb0 = _mm_setzero_si128();
}

/* The next sixteen bytes of the line into *a. */
static inline void acc_block(scan_acc *a, __m128i x)
{
	a->high = _mm_or_si128(a->high, x);
	__m128i t = _mm_cmpeq_epi8(x, _mm_set1_epi8('\t'));
	__m128i lo = _mm_cmpeq_epi8(_mm_min_epu8(x, _mm_set1_epi8(0x1F)), x);
	a->tab = _mm_or_si128(a->tab, t);
	a->ctrl = _mm_or_si128(a->ctrl, _mm_andnot_si128(t, lo));
	__m128i sp = _mm_cmpeq_epi8(x, _mm_set1_epi8(' '));
	a->pair = _mm_or_si128(a->pair, _mm_and_si128(sp, before(sp, a->sp0)));
	a->sp0 = sp;
	__m128i a81 = _mm_cmpeq_epi8(x, _mm_set1_epi8((char)0x81));
	__m128i a40 = _mm_cmpeq_epi8(x, _mm_set1_epi8(0x40));
	a->wide = _mm_or_si128(a->wide, _mm_and_si128(a40, before(a81, a->a0)));
	a->a0 = a81;
	/* a gaiji is 0xEC and a second byte, or 0xEB and one of 0x9F or above */
	__m128i eb = _mm_cmpeq_epi8(x, _mm_set1_epi8((char)0xEB));
	__m128i up = _mm_cmpeq_epi8(_mm_max_epu8(x, _mm_set1_epi8((char)0x9F)), x);
	a->gaiji = _mm_or_si128(a->gaiji, _mm_or_si128(_mm_cmpeq_epi8(x, _mm_set1_epi8((char)0xEC)),
					      _mm_and_si128(up, before(eb, a->eb0))));
	a->eb0 = eb;
	__m128i c = _mm_sub_epi8(x, _mm_set1_epi8((char)0x84)); /* 0x84-0x86 as 0-2 */
	a->code = _mm_or_si128(a->code, _mm_cmpeq_epi8(_mm_min_epu8(c, _mm_set1_epi8(2)), c));
	a->dollar = _mm_or_si128(a->dollar, _mm_cmpeq_epi8(x, _mm_set1_epi8('$')));
}

/* The LR_ bits of what *a gathered. */
static inline unsigned acc_bits(const scan_acc *a)
{
	unsigned bits = 0;

	if (_mm_movemask_epi8(a->high))
		bits |= LR_HIGH | LR_MARK;
	if (_mm_movemask_epi8(a->code))
		bits |= LR_CODE;
	bits |= (_mm_movemask_epi8(a->tab) ? LR_TAB : 0) | (_mm_movemask_epi8(a->ctrl) ? LR_CTRL : 0) |
		(_mm_movemask_epi8(a->gaiji) ? LR_GAIJI : 0) |
		(_mm_movemask_epi8(a->dollar) ? LR_DOLLAR : 0) |
		(_mm_movemask_epi8(a->pair) ? LR_PAIR : 0) | (_mm_movemask_epi8(a->wide) ? LR_WIDE : 0);
	return bits;
}

/* 0xFF in the bytes of a block before k, "A" (which notes nothing) from k on. */
static inline __m128i cut_at(__m128i x, size_t k)
{
	static const u8 tail[32] = { 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
		0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF };
	__m128i m = _mm_loadu_si128((const __m128i *)(tail + 16 - k));

	return _mm_or_si128(_mm_and_si128(m, x), _mm_andnot_si128(m, _mm_set1_epi8('A')));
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
	scan_acc a;
	size_t n = *np;

	acc_start(&a);
	for (size_t i = 0; i < n; i += 16) {
		size_t rem = n - i;
		__m128i x;
		if (rem >= 16)
			x = _mm_loadu_si128((const __m128i *)(s + i));
		else if (room - i >= 16)
			x = cut_at(_mm_loadu_si128((const __m128i *)(s + i)), rem);
		else
			x = v16_load(s + i, rem, 'A');
		unsigned z = (unsigned)_mm_movemask_epi8(_mm_cmpeq_epi8(x, _mm_setzero_si128()));
		if (z) {
			/* the line ends at its NUL: only the bytes before it count */
			size_t k = (size_t)__builtin_ctz(z);
			x = cut_at(x, k);
			n = *np = i + k;
		}
		acc_block(&a, x);
	}
	return acc_bits(&a);
}

/*
 * The line a walk found in the k bytes at p that f holds, its first stop
 * at end: taken when that stop is the CR of a CR LF, the common line
 * end, its newline put in buf behind the bytes copied there; 1 then.
 * 0 when the walk found no stop, or another: nothing is taken.
 */
static inline int take_line(hfile *f, const char *p, size_t k, size_t end, char *buf)
{
	if (end == (size_t)-1 || end + 1 >= k || p[end] != '\r' || p[end + 1] != '\n')
		return 0;
	buf[end] = '\n';
	buf[end + 1] = 0;
	hskip(f, end + 2);
	return 1;
}

#if defined(SCAN_AVX2)
#define AVX2 __attribute__((target("avx2")))

/*
 * The classes of a byte that the walk by thirty-two notes, each the
 * meet of a class of its low four bits and one of its high four: a tab,
 * another byte below 0x10 or one of 0x10-0x1F, 0xEC, 0x84-0x86, "$",
 * 0xEB (a gaiji when a byte of 0x9F or above follows it, looked at
 * apart) and a byte 0x80 or above.  Both tables stand twice, once for
 * each half of a block.
 */
enum { C_TAB = 0x01,
	C_CTRL0 = 0x02,
	C_CTRL1 = 0x04,
	C_GAIJI = 0x08,
	C_CODE = 0x10,
	C_DOLLAR = 0x20,
	C_EB = 0x40,
	C_HIGH = 0x80 };

#define C_ANY (C_CTRL0 | C_CTRL1 | C_HIGH)
#define LO_ROW \
	C_ANY, C_ANY, C_ANY, C_ANY, C_ANY | C_CODE | C_DOLLAR, C_ANY | C_CODE, C_ANY | C_CODE, C_ANY, \
	    C_ANY, C_TAB | C_CTRL1 | C_HIGH, C_ANY, C_ANY | C_EB, C_ANY | C_GAIJI, C_ANY, C_ANY, C_ANY
#define HI_ROW \
	C_TAB | C_CTRL0, C_CTRL1, C_DOLLAR, 0, 0, 0, 0, 0, C_CODE | C_HIGH, C_HIGH, C_HIGH, C_HIGH, \
	    C_HIGH, C_HIGH, C_GAIJI | C_EB | C_HIGH, C_HIGH

alignas(32) static const u8 lo_class[32] = { LO_ROW, LO_ROW };
alignas(32) static const u8 hi_class[32] = { HI_ROW, HI_ROW };

/* Whether a 0xEB among the n bytes at p has a byte of 0x9F or above after it there. */
static int eb_gaiji(const char *p, size_t n)
{
	const char *q = p, *e = p + n;

	while (e - q >= 2 && (q = (const char *)memchr(q, 0xEB, (size_t)(e - 1 - q))) != 0) {
		if ((u8)q[1] >= 0x9F)
			return 1;
		q++;
	}
	return 0;
}

/* The LR_ bits that the classes of a byte give. */
struct class_bits {
	u16 bits[256];
};

static constexpr class_bits make_class_bits()
{
	class_bits t = {};

	for (int c = 0; c < 256; c++)
		t.bits[c] = (u16)((c & C_HIGH ? LR_HIGH | LR_MARK : 0) | (c & C_CODE ? LR_CODE : 0) |
				  (c & C_TAB ? LR_TAB : 0) | (c & (C_CTRL0 | C_CTRL1) ? LR_CTRL : 0) |
				  (c & C_GAIJI ? LR_GAIJI : 0) | (c & C_DOLLAR ? LR_DOLLAR : 0));
	return t;
}

static constexpr class_bits class_lr = make_class_bits();

/* The LR_ bits of the classes the len bytes at s have, but for pairs. */
static inline AVX2 unsigned cls_bits32(__m256i cls, const char *s, size_t len)
{
	__m128i c = _mm_or_si128(_mm256_castsi256_si128(cls), _mm256_extracti128_si256(cls, 1));
	unsigned cl;

	c = _mm_or_si128(c, _mm_srli_si128(c, 8));
	c = _mm_or_si128(c, _mm_srli_si128(c, 4));
	c = _mm_or_si128(c, _mm_srli_si128(c, 2));
	c = _mm_or_si128(c, _mm_srli_si128(c, 1));
	cl = (unsigned)_mm_cvtsi128_si32(c) & 0xFF;
	if ((cl & (C_EB | C_GAIJI)) == C_EB && eb_gaiji(s, len))
		cl |= C_GAIJI;
	return class_lr.bits[cl];
}

/* The bytes of a block before k as they are, those of fill ("A") from k on. */
static inline AVX2 __m256i cut_at32(__m256i x, size_t k, __m256i fill)
{
	static const u8 tail[64] = { 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
		0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
		0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF };
	__m256i m = _mm256_loadu_si256((const __m256i *)(tail + 32 - k));

	return _mm256_blendv_epi8(fill, x, m);
}

/*
 * The constants of the walk by thirty-two, a row of thirty-two bytes
 * each, loaded from memory: made anew they would take three instructions
 * each in every line, a load takes one or none (an operand).
 */
enum { K_NL,
	K_CR,
	K_SUB,
	K_LOW4,
	K_BLANK,
	K_81,
	K_40,
	K_A,
	K_ROWS };
struct walk_rows {
	u8 b[K_ROWS][32];
};
static constexpr walk_rows make_walk_rows()
{
	const u8 v[K_ROWS] = { '\n', '\r', 0x1A, 0x0F, ' ', 0x81, 0x40, 'A' };
	walk_rows r = {};
	for (int i = 0; i < K_ROWS; i++)
		for (int j = 0; j < 32; j++)
			r.b[i][j] = v[i];
	return r;
}
alignas(32) static constexpr walk_rows walk_k = make_walk_rows();

/* The rows of walk_k at an address the compiler does not know, so that they are loaded as they stand. */
static inline const walk_rows *walk_rows_at(void)
{
	const walk_rows *k = &walk_k;
	__asm__(""
		: "+r"(k));
	return k;
}

/* Row i of k. */
static inline AVX2 __m256i row(const walk_rows *k, int i)
{
	return _mm256_load_si256((const __m256i *)k->b[i]);
}

/* The constants of the walk by thirty-two, and what the blocks of a line walked so far hold. */
struct walk32 {
	__m256i low4, lo_t, hi_t, blank, a81, a40; /* made once a line */
	__m256i cls;				   /* the classes of its bytes */
	unsigned pair, wide, psp, p81;		   /* pairs found; the last block's last blank, 0x81 */
};

static inline AVX2 void walk_start(walk32 *w, const walk_rows *k)
{
	w->low4 = row(k, K_LOW4);
	w->lo_t = _mm256_load_si256((const __m256i *)lo_class);
	w->hi_t = _mm256_load_si256((const __m256i *)hi_class);
	w->blank = row(k, K_BLANK);
	w->a81 = row(k, K_81);
	w->a40 = row(k, K_40);
	w->cls = _mm256_setzero_si256();
	w->pair = w->wide = w->psp = w->p81 = 0;
}

/*
 * The next thirty-two bytes x of the line into *w: their classes, and
 * two blanks or the bytes of a full-width space side by side, found in
 * the masks of the block, across blocks too.
 */
static inline AVX2 void walk_block(walk32 *w, __m256i x)
{
	w->cls = _mm256_or_si256(w->cls,
	    _mm256_and_si256(_mm256_shuffle_epi8(w->lo_t, _mm256_and_si256(x, w->low4)),
		_mm256_shuffle_epi8(w->hi_t, _mm256_and_si256(_mm256_srli_epi16(x, 4), w->low4))));
	unsigned sp = (unsigned)_mm256_movemask_epi8(_mm256_cmpeq_epi8(x, w->blank));
	unsigned b81 = (unsigned)_mm256_movemask_epi8(_mm256_cmpeq_epi8(x, w->a81));
	unsigned b40 = (unsigned)_mm256_movemask_epi8(_mm256_cmpeq_epi8(x, w->a40));
	w->pair |= sp & (sp << 1 | w->psp);
	w->wide |= b40 & (b81 << 1 | w->p81);
	w->psp = sp >> 31;
	w->p81 = b81 >> 31;
}

/* The LR_ bits of what *w gathered from the len bytes at s. */
static inline AVX2 unsigned walk_bits(const walk32 *w, const char *s, size_t len)
{
	return cls_bits32(w->cls, s, len) | (w->pair ? LR_PAIR : 0) | (w->wide ? LR_WIDE : 0);
}

/*
 * scan_n by blocks of thirty-two bytes, where the processor has AVX2:
 * the same bits.  A short last block within room is loaded whole, its
 * bytes past the line made "A"; one that room does not hold is copied
 * out first.
 */
static AVX2 unsigned scan_n32(const u8 *s, size_t *np, size_t room)
{
	size_t n = *np;
	walk32 w;

	const walk_rows *kr = walk_rows_at();
	walk_start(&w, kr);
	for (size_t i = 0; i < n; i += 32) {
		size_t rem = n - i;
		__m256i x;
		if (rem >= 32 || room - i >= 32)
			x = _mm256_loadu_si256((const __m256i *)(s + i));
		else {
			u8 b[32];
			memset(b, 'A', sizeof b);
			memcpy(b, s + i, rem);
			x = _mm256_loadu_si256((const __m256i *)b);
		}
		unsigned cut = (unsigned)_mm256_movemask_epi8(_mm256_cmpeq_epi8(x, _mm256_setzero_si256()));
		if (rem < 32)
			cut |= 1u << rem;
		if (cut) {
			/* the line ends at its NUL, or the block at the line's end */
			size_t c = (size_t)__builtin_ctz(cut);
			x = cut_at32(x, c, row(kr, K_A));
			if (c < rem)
				n = *np = i + c;
		}
		walk_block(&w, x);
	}
	return walk_bits(&w, (const char *)s, n);
}

/*
 * line_read by blocks of thirty-two bytes, where the processor has
 * AVX2: the same walk, the same answers.  A line that does not end
 * within the whole blocks the stream holds is left to hreadline.
 */
static AVX2 int line_read32(hfile *f, char *buf, line_rec *r)
{
	const walk_rows *kr = walk_rows_at();
	const __m256i nl = row(kr, K_NL), cr = row(kr, K_CR), sub = row(kr, K_SUB);
	size_t k, len = (size_t)-1, end = (size_t)-1;
	const char *p = hpeek(f, &k);
	walk32 w;

	if (!p)
		return 0;
	if (k > LINESZ - 1)
		k = LINESZ - 1; /* as much as hgetline keeps */
	walk_start(&w, kr);
	for (size_t i = 0; i + 32 <= k; i += 32) {
		__m256i x = _mm256_loadu_si256((const __m256i *)(p + i));
		_mm256_storeu_si256((__m256i *)(buf + i), x);
		__m256i hit = _mm256_or_si256(
		    _mm256_or_si256(_mm256_cmpeq_epi8(x, nl), _mm256_cmpeq_epi8(x, cr)),
		    _mm256_cmpeq_epi8(x, sub));
		unsigned stop = (unsigned)_mm256_movemask_epi8(hit);
		if (len == (size_t)-1) {
			unsigned z = (unsigned)_mm256_movemask_epi8(
			    _mm256_cmpeq_epi8(x, _mm256_setzero_si256()));
			unsigned cut = z | stop;
			if (cut) {
				size_t c = (size_t)__builtin_ctz(cut);
				x = cut_at32(x, c, row(kr, K_A));
				len = i + c;
			}
			walk_block(&w, x);
		}
		if (stop) {
			end = i + (size_t)__builtin_ctz(stop);
			break;
		}
	}
	if (!take_line(f, p, k, end, buf))
		return 0;
	r->len = len;
	r->bits = walk_bits(&w, buf, len);
	shape_by_bits(r);
	return (int)end + 1;
}
#endif

static int line_read16(hfile *f, char *buf, line_rec *r);

/*
 * The next line of f read into buf (LINESZ bytes) and scanned in the one
 * walk that looks for its end, when it lies whole in the block f holds
 * and ends in CR LF: its bytes with the newline, the record of those
 * before it in *r as line_scan_n makes it.  0 when it does not: nothing
 * is taken, and hreadline and line_scan_n do it apart.  Thirty-two
 * bytes a look where the processor has AVX2 and wide_scan allows it.
 */
int line_read(hfile *f, char *buf, line_rec *r)
{
#if defined(SCAN_AVX2)
	if (__builtin_expect(wide_scan > 0, 1))
		return line_read32(f, buf, r);
	if (wide_scan < 0 && (wide_scan = __builtin_cpu_supports("avx2") != 0))
		return line_read32(f, buf, r);
#endif
	return line_read16(f, buf, r);
}

/* line_read by blocks of sixteen bytes. */
static __attribute__((noinline)) int line_read16(hfile *f, char *buf, line_rec *r)
{
	const __m128i nl = _mm_set1_epi8('\n'), cr = _mm_set1_epi8('\r'), sub = _mm_set1_epi8(0x1A);
	size_t k, len = (size_t)-1, end = (size_t)-1;
	const char *p = hpeek(f, &k);
	scan_acc a;

	if (!p)
		return 0;
	if (k > LINESZ - 1)
		k = LINESZ - 1; /* as much as hgetline keeps */
	acc_start(&a);
	for (size_t i = 0; i + 16 <= k; i += 16) {
		__m128i x = _mm_loadu_si128((const __m128i *)(p + i));
		_mm_storeu_si128((__m128i *)(buf + i), x);
		__m128i hit = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(x, nl), _mm_cmpeq_epi8(x, cr)),
		    _mm_cmpeq_epi8(x, sub));
		unsigned stop = (unsigned)_mm_movemask_epi8(hit);
		if (len == (size_t)-1) {
			/* the text up to a NUL, or to the line's end */
			unsigned z = (unsigned)_mm_movemask_epi8(_mm_cmpeq_epi8(x, _mm_setzero_si128()));
			unsigned cut = z | stop;
			if (cut) {
				size_t c = (size_t)__builtin_ctz(cut);
				x = cut_at(x, c);
				len = i + c;
			}
			acc_block(&a, x);
		}
		if (stop) {
			end = i + (size_t)__builtin_ctz(stop);
			break;
		}
	}
	if (!take_line(f, p, k, end, buf))
		return 0;
	r->len = len;
	r->bits = acc_bits(&a);
	shape_by_bits(r);
	return (int)end + 1;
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
	unsigned psp = 0, p81 = 0, peb = 0; /* the last byte before: a blank, 0x81, 0xEB */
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
			unsigned eb = v16_eq(x, 0xEB);
			gaiji |= v16_eq(x, 0xEC) | (v16_within(x, 0x9F, 0xFF) & (eb << 1 | peb));
			peb = eb >> 15;
			code |= v16_within(x, 0x84, 0x86);
		} else
			peb = 0; /* no byte 0x80 or above: no 0xEB */
		dollar |= v16_eq(x, '$');
	}
	if (high)
		bits |= LR_HIGH | LR_MARK;
	bits |= (code ? LR_CODE : 0) | (tab ? LR_TAB : 0) | (ctrl ? LR_CTRL : 0) | (gaiji ? LR_GAIJI : 0) |
		(dollar ? LR_DOLLAR : 0) | (pair ? LR_PAIR : 0) | (wide ? LR_WIDE : 0);
	return bits;
}

/* Without SSE2 a line is read and scanned apart. */
int line_read(hfile *f, char *buf, line_rec *r)
{
	(void)f;
	(void)buf;
	(void)r;
	return 0;
}
#endif

/* scan_n, thirty-two bytes a look where the processor has AVX2 and wide_scan allows it. */
static __attribute__((noinline)) unsigned scan_any(const u8 *s, size_t *np, size_t room)
{
#if defined(SCAN_AVX2)
	if (wide_scan < 0)
		wide_scan = __builtin_cpu_supports("avx2") != 0;
	if (wide_scan && *np >= 48)
		return scan_n32(s, np, room); /* a shorter line is fewer looks by sixteen */
#endif
	return scan_n(s, np, room);
}

/*
 * Walk s up to its NUL once: its length, and the LR_ bits of the bytes
 * it holds.
 */
void line_scan(const char *s, line_rec *r)
{
	r->len = strlen(s);
	r->bits = scan_any((const u8 *)s, &r->len, r->len);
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
