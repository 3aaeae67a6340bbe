/*
 * charset.cpp - character sets: the characters of a UTF-8 text, and the
 * Shift-JIS form of a Unicode character as the C library's iconv knows
 * it (CP932, the Windows flavour, which holds the NEC rows the PC-98
 * has), in the PC-98's own rows where the library would pick IBM's.
 */
#include <iconv.h>
#include <string.h>

#include "host/host.h"

static iconv_t to_sjis = (iconv_t)-1;
static int tried;

/*
 * Where the library gives a code of the IBM rows FA40-FC4B, which no
 * PC-98 has, the same character stands in the NEC rows that it does
 * have: row 13 (8740-879C) or the NEC-selected rows 89-92 (ED40-EEFC),
 * which the machine-dependent check reports.  The NEC code of cp, or 0.
 */
static unsigned nec_code(unsigned long cp)
{
	static struct {
		u32 cp;
		u16 sjis;
	} rows[640];
	static int n = -1;

	if (n < 0) {
		n = 0;
		iconv_t from = iconv_open("UTF-32LE", "CP932");
		if (from == (iconv_t)-1)
			return 0;
		for (unsigned c = 0x8740; c <= 0xEEFC && n < 640; c++) {
			if (c == 0x879D)
				c = 0xED40;
			if ((c & 0xFF) < 0x40 || (c & 0xFF) == 0x7F || (c & 0xFF) > 0xFC)
				continue;
			char in[2] = { (char)(c >> 8), (char)(c & 0xFF) };
			u8 u[8];
			char *ip = in, *op = (char *)u;
			size_t il = 2, ol = sizeof u;
			iconv(from, 0, 0, 0, 0);
			if (iconv(from, &ip, &il, &op, &ol) == (size_t)-1 || ol != 4)
				continue;
			rows[n].cp = (u32)u[0] | (u32)u[1] << 8 | (u32)u[2] << 16 | (u32)u[3] << 24;
			rows[n++].sjis = (u16)c;
		}
		iconv_close(from);
	}
	for (int i = 0; i < n; i++)
		if (rows[i].cp == cp)
			return rows[i].sjis;
	return 0;
}

int hsjis_of(unsigned long cp, u8 *out)
{
	char in[4], buf[8], *ip = in, *op = buf;
	size_t il = sizeof in, ol = sizeof buf;

	if (!tried) {
		tried = 1;
		to_sjis = iconv_open("CP932", "UTF-32LE");
	}
	if (to_sjis == (iconv_t)-1)
		return -1;
	in[0] = (char)(cp & 0xff);
	in[1] = (char)(cp >> 8 & 0xff);
	in[2] = (char)(cp >> 16 & 0xff);
	in[3] = (char)(cp >> 24 & 0xff);
	iconv(to_sjis, 0, 0, 0, 0);
	if (iconv(to_sjis, &ip, &il, &op, &ol) == (size_t)-1)
		return 0;
	size_t n = sizeof buf - ol;
	if (n < 1 || n > 2)
		return 0;
	unsigned nec = n == 2 && (u8)buf[0] >= 0xFA ? nec_code(cp) : 0;
	if (nec) {
		buf[0] = (char)(nec >> 8);
		buf[1] = (char)(nec & 0xFF);
	}
	memcpy(out, buf, n);
	return (int)n;
}

/*
 * The Unicode character of one Shift-JIS character of n bytes (1 or
 * 2), as the library's CP932 table reads it: -1 when it has none, -2
 * when this host cannot convert at all.
 */
long hunicode_of(const u8 *c, int n)
{
	static iconv_t from = (iconv_t)-1;
	static int opened;
	char in[2], *ip = in, *op;
	u8 u[8];
	size_t il = (size_t)n, ol = sizeof u;

	if (!opened) {
		opened = 1;
		from = iconv_open("UTF-32LE", "CP932");
	}
	if (from == (iconv_t)-1)
		return -2;
	if (n < 1 || n > 2)
		return -1;
	memcpy(in, c, (size_t)n);
	op = (char *)u;
	iconv(from, 0, 0, 0, 0);
	if (iconv(from, &ip, &il, &op, &ol) == (size_t)-1 || il || ol != sizeof u - 4)
		return -1;
	return (long)((u32)u[0] | (u32)u[1] << 8 | (u32)u[2] << 16 | (u32)u[3] << 24);
}

/*
 * The character at p (end is the end of the text): its code point with
 * its length in *len; -1 when the bytes are not UTF-8 (overlong forms
 * and surrogates included), -2 when the text ends inside a character
 * that was well begun.
 */
long hutf8_char(const u8 *p, const u8 *end, int *len)
{
	u8 c = p[0], lo = 0x80, hi = 0xBF;
	long cp;
	int n;

	*len = 1;
	if (c < 0x80)
		return c;
	if (c < 0xC2 || c > 0xF4)
		return -1;
	if (c < 0xE0) {
		n = 2;
		cp = c & 0x1F;
	} else if (c < 0xF0) {
		n = 3;
		cp = c & 0x0F;
		if (c == 0xE0)
			lo = 0xA0;
		else if (c == 0xED)
			hi = 0x9F;
	} else {
		n = 4;
		cp = c & 0x07;
		if (c == 0xF0)
			lo = 0x90;
		else if (c == 0xF4)
			hi = 0x8F;
	}
	for (int i = 1; i < n; i++) {
		if (p + i >= end)
			return -2;
		u8 d = p[i];
		if (d < lo || d > hi)
			return -1;
		lo = 0x80;
		hi = 0xBF;
		cp = cp << 6 | (d & 0x3F);
	}
	*len = n;
	return cp;
}

/* Whether s is UTF-8 throughout; *wide tells whether a character is beyond ASCII. */
static int utf8_kind(const char *s, int *wide)
{
	const u8 *p = (const u8 *)s, *end = p + strlen(s);
	int n;

	*wide = 0;
	while (p < end) {
		if (*p < 0x80) {
			p++;
			continue;
		}
		if (hutf8_char(p, end, &n) < 0)
			return 0;
		*wide = 1;
		p += n;
	}
	return 1;
}

int hutf8_text(const char *s)
{
	int wide;

	return utf8_kind(s, &wide);
}

int hutf8_wide(const char *s)
{
	int wide;

	return utf8_kind(s, &wide) && wide;
}
