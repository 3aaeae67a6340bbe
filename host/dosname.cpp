/*
 * dosname.cpp - the pieces of a DOS name: its separators, the bytes of
 * its double-byte characters, the length of a piece and the last one,
 * the bare names of devices, and two names compared as DOS compares
 * them, without regard to case.  A name that is UTF-8 throughout is
 * taken as UTF-8: no byte of its characters is a separator or a letter.
 */
#include <string.h>
#include <strings.h>

#include "host/host.h"
#include "host/local.h"

int hn_sep(char c)
{
	return c == '\\' || c == '/';
}

/*
 * A Shift-JIS lead byte: 0x81-0x9F and 0xE0-0xFC.  The text layer's class
 * table sits above this one, so names are classed by the ranges here.
 */
int hn_lead(char c)
{
	u8 b = (u8)c;

	return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
}

/* A byte that may follow a lead byte: 0x40-0x7E and 0x80-0xFC. */
int hn_trail(char c)
{
	u8 b = (u8)c;

	return (b >= 0x40 && b <= 0x7E) || (b >= 0x80 && b <= 0xFC);
}

/*
 * The length of the name piece at p, up to a separator or the end; the
 * second byte of a double-byte character (a 0x5C among them) is never a
 * separator, but a "/" after a lead byte is no second byte and is one.
 * In a UTF-8 name every "\\" and "/" separates.
 */
size_t hn_piece_len(const char *p)
{
	size_t k = 0;

	if (hutf8_text(p))
		return strcspn(p, "\\/");
	while (p[k] && !hn_sep(p[k]))
		k += hn_lead(p[k]) && hn_trail(p[k + 1]) ? 2 : 1;
	return k;
}

/* The last name piece of p: what follows its last separator. */
const char *hn_last_piece(const char *p)
{
	const char *last = p;

	while (*p) {
		p += hn_piece_len(p);
		while (hn_sep(*p))
			last = ++p;
	}
	return last;
}

/*
 * Whether a last name piece is the DOS device dev.  Only the bare name
 * counts: "nul.txt" is an ordinary file here, so no output is lost to it.
 */
int hn_device(const char *piece, const char *dev)
{
	size_t n = strlen(dev);

	return !strncasecmp(piece, dev, n) && piece[n] == 0;
}

/* An ASCII letter in upper case; any other byte as it is. */
int hn_fold(char c)
{
	u8 b = (u8)c;

	return b >= 'a' && b <= 'z' ? b - 32 : b;
}

/*
 * Whether two names are equal without regard to the case of ASCII
 * letters, as DOS compares them: the second byte of a double-byte
 * character is compared exactly.  Two UTF-8 names differ only in the
 * case of their ASCII letters, every other byte being part of a
 * character beyond ASCII.
 */
int hn_same_name(const char *a, const char *b)
{
	if (hutf8_text(a) && hutf8_text(b)) {
		while (*a && hn_fold(*a) == hn_fold(*b))
			a++, b++;
		return *a == *b;
	}
	while (*a && *b) {
		if (hn_lead(*a)) {
			if (*a != *b || a[1] != b[1])
				return 0;
			if (!a[1])
				return 1;
			a += 2;
			b += 2;
			continue;
		}
		if (hn_fold(*a) != hn_fold(*b))
			return 0;
		a++;
		b++;
	}
	return *a == *b;
}
