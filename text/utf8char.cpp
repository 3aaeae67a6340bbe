/*
 * utf8char.cpp - a UTF-8 character and its Shift-JIS form: the code a
 * character has (iconv's table, the alternates editors write, none for
 * the private-use area), the kana a combining sound mark makes with the
 * kana before it, the 〓 for a character without a form, and the quick
 * run of text whose characters were looked up before.
 */
#include <string.h>

#include "console/console.h"
#include "text/text.h"
#include "text/utf8.h"
#include "text/vec.h"

enum {
	NONE = 0xFFFF, /* sjis_cache: no Shift-JIS form */
	GETA = 0x81AC  /* 〓, in place of a character without one */
};

/*
 * Characters that editors write for the Shift-JIS symbols in more than
 * one way, each with the symbol it stands for, whatever iconv's table;
 * and the blank that --output-utf8 writes for the byte 0xA0.
 */
static const struct {
	u16 cp, sjis;
} alternates[] = {
	{ 0x00A0, 0x00A0 }, /* NO-BREAK SPACE: the blank byte 0xA0 */
	{ 0x00A2, 0x8191 }, /* CENT SIGN: ¢ */
	{ 0x00A3, 0x8192 }, /* POUND SIGN: £ */
	{ 0x00AC, 0x81CA }, /* NOT SIGN: ¬ */
	{ 0x2014, 0x815C }, /* EM DASH: ― */
	{ 0x2015, 0x815C }, /* HORIZONTAL BAR: ― */
	{ 0x2016, 0x8161 }, /* DOUBLE VERTICAL LINE: ∥ */
	{ 0x2212, 0x817C }, /* MINUS SIGN: － */
	{ 0x301C, 0x8160 }, /* WAVE DASH: ～ */
	{ 0xFF5E, 0x8160 }, /* FULLWIDTH TILDE: ～ */
};

/* Shift-JIS codes of the BMP as looked up so far; 0 not yet, NONE none. */
static u16 sjis_cache[0x10000];

/*
 * The same as bytes in order: one byte and a 0, or the two of a
 * double-byte code (whose second byte is never 0); 0 0 for none.  The
 * characters of two UTF-8 bytes by their code point; those of three by
 * their bytes as they stand, the lead's low four bits and the two
 * others (three_at), so that the quick run reads the place without
 * making the code point.  Only the pages of characters met are touched.
 */
static u8 two_pair[0x800][2];
static u8 three_pair[16 << 16][2];

/* The place in three_pair of the three bytes at the bottom of x, the lead lowest. */
static inline unsigned three_at(unsigned x)
{
	return __builtin_bswap32(x) >> 8 & 0xFFFFF;
}

/* The bytes of the Shift-JIS form of cp, U+0080 to U+FFFF, as the quick run reads them. */
static u8 *pair_of(long cp)
{
	if (cp < 0x800)
		return two_pair[cp];
	unsigned c = 0xE0 | (unsigned)(cp >> 12), b = 0x80 | (unsigned)(cp >> 6 & 0x3F),
		 d = 0x80 | (unsigned)(cp & 0x3F);
	return three_pair[three_at(c | b << 8 | d << 16)];
}

/*
 * The Shift-JIS code of a character beyond ASCII; NONE when it has none.
 * The private-use area U+E000-U+F8FF has none here: iconv would give it
 * the user-defined rows F040-F9FC, which a PC-98 shows nothing for.
 */
static unsigned sjis_code(long cp)
{
	u8 b[2];
	int n;
	size_t i;

	if (cp > 0xFFFF)
		return NONE; /* Shift-JIS has nothing beyond the BMP */
	if (sjis_cache[cp])
		return sjis_cache[cp];
	for (i = 0; i < sizeof alternates / sizeof alternates[0]; i++)
		if (alternates[i].cp == cp)
			break;
	if (i < sizeof alternates / sizeof alternates[0]) {
		unsigned code = alternates[i].sjis;
		u8 *q = pair_of(cp);
		q[0] = (u8)(code > 0xFF ? code >> 8 : code);
		q[1] = (u8)(code > 0xFF ? code : 0);
		return sjis_cache[cp] = (u16)code;
	}
	if (cp >= 0xE000 && cp <= 0xF8FF)
		return sjis_cache[cp] = NONE;
	n = hsjis_of((unsigned long)cp, b);
	if (n < 0)
		fatal_error(M_NOCONV);
	sjis_cache[cp] = n == 2 ? (u16)(b[0] << 8 | b[1]) : n == 1 ? b[0]
								   : (u16)NONE;
	if (n > 0)
		memcpy(pair_of(cp), b, (size_t)n);
	return sjis_cache[cp];
}

/*
 * The precomposed kana of a kana and a combining voiced (U+3099) or
 * semi-voiced (U+309A) sound mark; 0 when the two make none.  A
 * katakana is the hiragana 0x60 below it, but for ヷ..ヺ.
 */
static long compose_kana(long base, long mark)
{
	long off = base >= 0x30A1 && base <= 0x30FE ? 0x60 : 0, k = base - off;

	if (mark == 0x309A)
		return k >= 0x306F && k <= 0x307B && (k - 0x306F) % 3 == 0 ? base + 2 : 0;
	if (mark != 0x3099)
		return 0;
	if (off && base >= 0x30EF && base <= 0x30F2)
		return base + 8; /* ワ ヰ ヱ ヲ */
	if ((k >= 0x304B && k <= 0x3061 && (k - 0x304B) % 2 == 0) || k == 0x3064 ||
	    k == 0x3066 || k == 0x3068 || (k >= 0x306F && k <= 0x307B && (k - 0x306F) % 3 == 0) ||
	    k == 0x309D)
		return base + 1;	       /* か..ち, つ て と, は..ほ, ゝ */
	return k == 0x3046 ? 0x3094 + off : 0; /* う */
}

/*
 * The character at p (e the end) as the conversion takes it, its bytes
 * in *n: a kana and a combining sound mark after it, as decomposed
 * (NFD) text writes them apart, are the precomposed kana when Shift-JIS
 * has it.  -2, as for a cut character, when the text ends after a kana
 * and more is to come: the mark may be there.
 */
long utf8_next_char(const u8 *p, const u8 *e, int *n, int more)
{
	long cp = hutf8_char(p, e, n);
	int m;

	if (cp < 0x3040 || cp > 0x30FE)
		return cp;
	long mk = p + *n < e ? hutf8_char(p + *n, e, &m) : -2;
	if (mk == -2 && more)
		return -2;
	long both = mk >= 0 ? compose_kana(cp, mk) : 0;
	if (!both || sjis_code(both) == NONE)
		return cp;
	*n += m;
	return both;
}

/* The Shift-JIS bytes of the character cp into out, 1 or 2; *geta set for a 〓. */
size_t utf8_put_sjis(long cp, u8 *out, int *geta)
{
	unsigned code = sjis_code(cp);

	if (code == NONE) {
		code = GETA;
		*geta = 1;
	}
	if (code > 0xFF) {
		out[0] = (u8)(code >> 8);
		out[1] = (u8)code;
		return 2;
	}
	out[0] = (u8)code;
	return 1;
}

typedef unsigned long long u64;

/*
 * The n bytes at p (3 to 8) as a word, the first the lowest; the bytes
 * after them, up to p + 7, may be read and are then in the word.
 */
static inline u64 load_n(const u8 *p, int n)
{
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
	if (n > 4) {
		u64 x;
		memcpy(&x, p, sizeof x);
		return x;
	}
	unsigned x;
	memcpy(&x, p, sizeof x);
	return x;
#else
	u64 x = 0;
	for (int i = n; i--;)
		x = x << 8 | p[i];
	return x;
#endif
}

/* A three-byte character's form, its lead 0xE0-0xEF, in the low 24 bits of a word. */
enum { THREE_MASK = 0xC0C0F0,
	THREE = 0x8080E0 };

/* Its Shift-JIS bytes into w and w past them. */
static inline u8 *put_pair(u8 *w, const u8 *q)
{
	memcpy(w, q, 2); /* out has a byte to spare */
	return w + (q[1] ? 2 : 1);
}

/*
 * The run of characters from p (e the end) that need none of
 * utf8_next_char's care, converted into out; the end of the run is returned,
 * and *o moved past its bytes.  Such a character is ASCII, or valid
 * UTF-8 of two or three bytes that ends at least three bytes before e,
 * is not followed by a sound mark, and was looked up before with a
 * Shift-JIS form.  ASCII goes sixteen bytes a look, three-byte
 * characters two a look where they come in pairs: their form is tested
 * by one load, and their bytes find their Shift-JIS form.  The overlong
 * forms under 0xE0 and the surrogates under 0xED have no code point
 * that is looked up, so no form in the table: utf8_next_char takes them.
 */
const u8 *utf8_quick_run(const u8 *p, const u8 *e, u8 **o)
{
	const u8 *end = p + (e - p > 6 ? e - p - 6 : 0), *end2 = e - p > 8 ? e - 8 : p;
	u8 *w = *o;
	const u8 *q;

	while (p < end) {
		/* a sound mark's third byte after either of a pair: one at a time */
		u64 x;
		while (p < end2 &&
		       ((x = load_n(p, 6)) & ((u64)THREE_MASK << 24 | THREE_MASK)) ==
			   ((u64)THREE << 24 | THREE) &&
		       p[5] - 0x99u > 1 && p[8] - 0x99u > 1) {
			const u8 *qa = three_pair[three_at((unsigned)x)],
				 *qb = three_pair[three_at((unsigned)(x >> 24))];
			if (!qa[0] || !qb[0])
				break;
			w = put_pair(put_pair(w, qa), qb);
			p += 6;
		}
		if (p >= end)
			break;
		unsigned c = p[0];
		if (c < 0x80) {
			/* out has room for sixteen wherever the text has them */
			while (end - p >= 16) {
				unsigned m = v16_high(v16_load(p, 16, 0));
				memcpy(w, p, 16);
				if (m) {
					unsigned k = (unsigned)__builtin_ctz(m);
					p += k;
					w += k;
					break;
				}
				p += 16;
				w += 16;
			}
			if (p < end && *p < 0x80)
				*w++ = *p++;
			continue;
		}
		unsigned t = (unsigned)load_n(p, 3);
		if ((t & THREE_MASK) == THREE) {
			/* U+3099 or U+309A after it: the rare third byte first */
			if (p[5] - 0x99u <= 1 && p[4] == 0x82 && p[3] == 0xE3)
				break;
			q = three_pair[three_at(t)];
			if (!q[0])
				break;
			p += 3;
		} else if (c - 0xC2 < 0xE0 - 0xC2 && (p[1] ^ 0x80) < 0x40) {
			q = two_pair[(c & 0x1F) << 6 | (p[1] & 0x3F)];
			if (!q[0])
				break;
			p += 2;
		} else
			break;
		w = put_pair(w, q);
	}
	*o = w;
	return p;
}

/*
 * The Shift-JIS form of the UTF-8 text s into out (never longer than
 * s); 1 when a character had none and became 〓.
 */
int utf8_to_sjis(const char *s, char *out)
{
	const u8 *p = (const u8 *)s, *end = p + strlen(s);
	u8 *o = (u8 *)out;
	int geta = 0, n;

	while (p < end) {
		long cp = utf8_next_char(p, end, &n, 0);
		if (cp < 0x80)
			*o++ = cp < 0 ? '?' : (u8)cp; /* a byte not UTF-8: never here */
		else
			o += utf8_put_sjis(cp, o, &geta);
		p += n;
	}
	*o = 0;
	return geta;
}
