/*
 * out.cpp - the one place where the bytes of the output leave for
 * out_stream: as they are, not at all under --check, or in UTF-8 under
 * --output-utf8, after every check and layout step has run on the
 * Shift-JIS text.  The preview's record sees them on the way.
 */
#include <string.h>

#include "run/run.h"

int out_drop; /* --check: nothing is written */
int out_utf8; /* --output-utf8 */

/* n bytes of the output, text with "\n" line ends. */
void out_put(const char *s, size_t n)
{
	if (pv_on)
		pv_bytes(s, n);
	if (out_drop || !n)
		return;
	if (out_utf8) {
		utf8_put((const u8 *)s, n, out_stream);
		return;
	}
	hputn(s, n, out_stream);
}

/* A string of the output. */
void out_puts(const char *s)
{
	out_put(s, strlen(s));
}

/*
 * The output ends: a lead byte still waiting for its second byte is
 * written as the UTF-8 output's U+FFFD.  Called before out_stream is
 * closed or changed.
 */
void out_end(void)
{
	utf8_put_end(out_drop || !out_utf8 ? 0 : out_stream);
}
