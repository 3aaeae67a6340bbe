/*
 * scan.cpp - the record of a line: one walk over its bytes notes its
 * length and what it may hold, so that the steps of the line pipeline
 * that would find nothing in it are not taken, and the line is not
 * measured again on its way from the reader to the join queue.
 */
#include <string.h>

#include "text/text.h"
#include "text/vec.h"

/*
 * The LR_ bits of the *np bytes at s, sixteen at a time: what each byte
 * says alone, and two blanks or the two bytes of a full-width space side
 * by side, across the blocks of sixteen too.  A NUL among them ends the
 * line: *np becomes its place.
 */
static unsigned scan_n(const u8 *s, size_t *np)
{
	size_t n = *np;
	unsigned high = 0, tab = 0, ctrl = 0, gaiji = 0, dollar = 0, pair = 0, wide = 0;
	unsigned psp = 0, p81 = 0; /* the last byte before: a blank, 0x81 */
	unsigned bits = 0;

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
		}
		dollar |= v16_eq(x, '$');
	}
	if (high)
		bits |= LR_HIGH | LR_MARK | LR_CODE;
	bits |= (tab ? LR_TAB : 0) | (ctrl ? LR_CTRL : 0) | (gaiji ? LR_GAIJI : 0) |
		(dollar ? LR_DOLLAR : 0) | (pair ? LR_PAIR : 0) | (wide ? LR_WIDE : 0);
	return bits;
}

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
	r->bits = scan_n((const u8 *)s, &r->len);
	shape_by_bits(r);
}

/* line_scan of a line of at most n bytes: up to a NUL among them. */
void line_scan_n(const char *s, size_t n, line_rec *r)
{
	r->len = n;
	r->bits = scan_n((const u8 *)s, &r->len);
	shape_by_bits(r);
}
