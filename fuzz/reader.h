/*
 * reader.h - the reader that takes settings bytes from the front of a
 * fuzz input, one at a time; past its end every byte is 0.
 */
#ifndef FUZZ_READER_H
#define FUZZ_READER_H

#include <stddef.h>
#include <stdint.h>

/* the settings bytes at the front of an input */
struct fz_reader {
	const uint8_t *p;
	size_t n;
};

static inline unsigned fz_byte(fz_reader *r)
{
	if (!r->n)
		return 0;
	r->n--;
	return *r->p++;
}

/* a value in lo..hi */
static inline unsigned fz_range(fz_reader *r, unsigned lo, unsigned hi)
{
	return lo + fz_byte(r) % (hi - lo + 1);
}

#endif
