/*
 * out.cpp - the one place where the bytes of the output leave for
 * out_stream: as they are, not at all under --check, or in UTF-8 under
 * --output-utf8, after every check and layout step has run on the
 * Shift-JIS text.  The preview's record sees them on the way.
 */
#include <string.h>

#include "run/run.h"

int out_drop;	      /* --check: nothing is written */
int out_utf8;	      /* --output-utf8 */
static int lead = -1; /* a lead byte waiting for its second byte */

enum { BADCHAR = 0xFFFD }; /* a byte that is no character */

/* A Shift-JIS lead byte: 0x81-0x9F and 0xE0-0xFC. */
static int lead_byte(u8 c)
{
	return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC);
}

/* A byte that may end a double-byte character: 0x40-0x7E, 0x80-0xFC. */
static int trail_byte(u8 c)
{
	return (c >= 0x40 && c <= 0x7E) || (c >= 0x80 && c <= 0xFC);
}

/* The UTF-8 form of cp into o (4 bytes at most); its length. */
size_t put_ucs(long cp, char *o)
{
	if (cp < 0 || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
		cp = BADCHAR;
	if (cp < 0x80) {
		o[0] = (char)cp;
		return 1;
	}
	if (cp < 0x800) {
		o[0] = (char)(0xC0 | cp >> 6);
		o[1] = (char)(0x80 | (cp & 0x3F));
		return 2;
	}
	if (cp < 0x10000) {
		o[0] = (char)(0xE0 | cp >> 12);
		o[1] = (char)(0x80 | (cp >> 6 & 0x3F));
		o[2] = (char)(0x80 | (cp & 0x3F));
		return 3;
	}
	o[0] = (char)(0xF0 | cp >> 18);
	o[1] = (char)(0x80 | (cp >> 12 & 0x3F));
	o[2] = (char)(0x80 | (cp >> 6 & 0x3F));
	o[3] = (char)(0x80 | (cp & 0x3F));
	return 4;
}

/*
 * n bytes of Shift-JIS text in UTF-8, "\n" as CR LF, written past the
 * terminal's own conversion.  A lead byte at the end of one call waits
 * for the next; one followed by a byte that cannot end a character is
 * U+FFFD, and that byte stands on its own.
 */
static void put_utf8(const u8 *p, size_t n)
{
	char buf[1024];
	size_t k = 0;

	for (size_t i = 0; i < n; i++) {
		u8 c = p[i];
		if (k > sizeof buf - 8) {
			hwrite_raw(buf, k, out_stream);
			k = 0;
		}
		if (lead >= 0) {
			u8 two[2] = { (u8)lead, c };
			lead = -1;
			if (trail_byte(c)) {
				k += put_ucs(sjis_unicode(two, 2), buf + k);
				continue;
			}
			k += put_ucs(BADCHAR, buf + k);
		}
		if (c == '\n') {
			buf[k++] = '\r';
			buf[k++] = '\n';
		} else if (c < 0x80)
			buf[k++] = (char)c;
		else if (lead_byte(c))
			lead = c;
		else
			k += put_ucs(sjis_unicode(&c, 1), buf + k);
	}
	if (k)
		hwrite_raw(buf, k, out_stream);
}

/* n bytes of the output, text with "\n" line ends. */
void out_put(const char *s, size_t n)
{
	if (pv_on)
		pv_bytes(s, n);
	if (out_drop || !n)
		return;
	if (out_utf8) {
		put_utf8((const u8 *)s, n);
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
	char buf[4];

	if (lead < 0)
		return;
	lead = -1;
	if (!out_drop && out_utf8)
		hwrite_raw(buf, put_ucs(BADCHAR, buf), out_stream);
}
