/*
 * utf8out.cpp - the characters of the output in UTF-8 (--output-utf8):
 * each Shift-JIS character as the Unicode character a PC-98 shows for
 * it, the inverse of the --utf8 reading, so that reading the UTF-8
 * output with --utf8 gives back the same Shift-JIS text.
 */
#include "console/console.h"
#include "run/run.h"
#include "text/text.h"

enum {
	BADCHAR = 0xFFFD, /* no character, or none Unicode has */
	UNSEEN = 0	  /* ucs_cache: not looked up yet */
};

/*
 * Codes that Unicode has more than one character for, each with the one
 * written: the character JIS X 0208 names the code by (as JIS X 0213
 * maps it), which is what the PC-98 draws; the --utf8 reading takes
 * each of them back to the code.
 */
static const struct {
	u16 sjis;
	u16 cp;
} chosen[] = {
	{ 0x815C, 0x2014 }, /* ― EM DASH (CP932 reads U+2015) */
	{ 0x8160, 0x301C }, /* 〜 WAVE DASH (CP932 reads U+FF5E) */
	{ 0x8161, 0x2016 }, /* ‖ DOUBLE VERTICAL LINE (CP932 reads U+2225) */
	{ 0x817C, 0x2212 }, /* − MINUS SIGN (CP932 reads U+FF0D) */
};

/* Unicode of the double-byte codes as looked up so far; UNSEEN not yet. */
static u32 ucs_cache[0x10000];

/* The Unicode character of the double-byte code; BADCHAR when none. */
static long double_ucs(unsigned code)
{
	u8 c[2] = { (u8)(code >> 8), (u8)code };

	for (size_t i = 0; i < sizeof chosen / sizeof chosen[0]; i++)
		if (chosen[i].sjis == code)
			return chosen[i].cp;
	unsigned shown = nec_shown(code);
	if (shown > 0xFF)
		return double_ucs(shown);
	if (shown) {
		u8 b = (u8)shown;
		return sjis_unicode(&b, 1);
	}
	/* the user-defined area has no glyph anywhere else */
	if (c[0] >= 0xF0 && c[0] <= 0xF9)
		return BADCHAR;
	long cp = hunicode_of(c, 2);
	if (cp == -2)
		fatal_error(M_NOCONV);
	return cp < 0 ? (long)BADCHAR : cp;
}

/*
 * One Shift-JIS character of n bytes (1, or 2 with a lead byte first)
 * as Unicode: ASCII as it is, half-width katakana in the half-width
 * forms, the byte 0xA0 that guards a trailing "!" as the blank the
 * screen shows for it (NO-BREAK SPACE, which --utf8 reads back as
 * 0xA0), any other byte that is no character U+FFFD.
 */
long sjis_unicode(const u8 *c, int n)
{
	if (n == 1) {
		if (c[0] < 0x80)
			return c[0];
		if (c[0] >= 0xA1 && c[0] <= 0xDF)
			return 0xFF61 + (c[0] - 0xA1);
		if (c[0] == 0xA0)
			return 0xA0;
		return BADCHAR;
	}
	unsigned code = (unsigned)c[0] << 8 | c[1];
	if (ucs_cache[code] == UNSEEN)
		ucs_cache[code] = (u32)double_ucs(code);
	return (long)ucs_cache[code];
}

/* ---------------------------------------------------------------------
 * Writing the UTF-8 output
 */

static int lead = -1; /* a lead byte waiting for its second byte */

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
 * n bytes of Shift-JIS text in UTF-8 to f, "\n" as CR LF, written past
 * the terminal's own conversion.  A lead byte at the end of one call waits
 * for the next; one followed by a byte that cannot end a character is
 * U+FFFD, and that byte stands on its own.
 */
void utf8_put(const u8 *p, size_t n, hfile *f)
{
	char buf[1024];
	size_t k = 0;

	for (size_t i = 0; i < n; i++) {
		u8 c = p[i];
		if (k > sizeof buf - 8) {
			hwrite_raw(buf, k, f);
			k = 0;
		}
		if (lead >= 0) {
			u8 two[2] = { (u8)lead, c };
			lead = -1;
			if (is_trail(c)) {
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
		else if (is_lead(c))
			lead = c;
		else
			k += put_ucs(sjis_unicode(&c, 1), buf + k);
	}
	if (k)
		hwrite_raw(buf, k, f);
}

/* The output ends: a lead byte still waiting is U+FFFD to f (none: dropped). */
void utf8_put_end(hfile *f)
{
	char buf[4];

	if (lead < 0)
		return;
	lead = -1;
	if (f)
		hwrite_raw(buf, put_ucs(BADCHAR, buf), f);
}
