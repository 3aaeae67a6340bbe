/*
 * inbuf.h - between the input line buffer (inbuf.cpp) and the
 * normalising of each line the refill reads into it (normalise.cpp).
 */
#ifndef TEXT_INBUF_H
#define TEXT_INBUF_H

#include <stddef.h>

#include "text/text.h"

/*
 * Whether a line of len bytes fits n host columns whatever its
 * characters: it takes a column a byte, one more for a lone lead byte
 * at its end, and two for each change of kind; a change from single-
 * to double-byte text and back takes three bytes at least (two for the
 * lone lead byte), so there are at most two changes for every three
 * bytes and one.
 */
static inline int fits_any(size_t len, int n)
{
	return len + 1 + 4 * ((len + 1) / 3) <= (size_t)n;
}

/*
 * Normalise the n bytes that a refill read into inbuf (*pre their
 * record as the reader scanned them, or 0); the line's length, its
 * record in *rec, *one whether it is one line still.
 */
size_t ib_normalise(int n, line_rec *rec, int *one, const line_rec *pre);
/* The same in a counting pass, where a line that no step changes is counted as it stands. */
size_t ib_count_normalise(int n, line_rec *rec, int *one, const line_rec *pre);

#endif
