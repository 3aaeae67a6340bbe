/*
 * charset.cpp - the host's conversion tables: the Shift-JIS form of a
 * Unicode character, as the C library's iconv knows it (CP932, the
 * Windows flavour, which holds the NEC rows the PC-98 has).
 */
#include <iconv.h>
#include <string.h>

#include "host/host.h"

static iconv_t to_sjis = (iconv_t)-1;
static int tried;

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
	memcpy(out, buf, n);
	return (int)n;
}
