/*
 * convert.cpp - the in-place conversion of codes in one line: NEC and
 * JIS ruled lines and NEC half-width codes to what other terminals show.
 */
#include <string.h>

#include "run/run.h"
#include "text/text.h"

/* =====================================================================
 * Code tables
 */

/* the code ranges converted, lead byte * 256 + second byte */
enum {
	NEC_RULE_LO = 0x86A2,
	NEC_RULE_HI = 0x86ED, /* NEC full-width ruled lines */
	JIS_RULE_LO = 0x849F,
	JIS_RULE_HI = 0x84BE, /* JIS ruled lines */
	HALF_RULE_LO = 0x8643,
	HALF_RULE_HI = 0x868F, /* NEC half-width ruled lines */
	HALF_CHAR_LO = 0x8540,
	HALF_CHAR_HI = 0x85DD /* NEC half-width characters */
};

/* NEC full-width ruled lines: second byte of the JIS ruled line (0x84xx). */
static const u8 nec_to_jis[NEC_RULE_HI - NEC_RULE_LO + 1] = {
	0x9F, 0xAA, 0xA0, 0xAB,				/* 0x86A2-0x86A5 ─ ━ │ ┃ */
	0x9F, 0xAA, 0xA0, 0xAB,				/* 0x86A6-0x86A9 ─ ━ │ ┃ */
	0x9F, 0xAA, 0xA0, 0xAB,				/* 0x86AA-0x86AD ─ ━ │ ┃ */
	0xA1, 0xA1, 0xA1, 0xAC,				/* 0x86AE-0x86B1 ┌ ┌ ┌ ┏ */
	0xA2, 0xA2, 0xA2, 0xAD,				/* 0x86B2-0x86B5 ┐ ┐ ┐ ┓ */
	0xA4, 0xA4, 0xA4, 0xAF,				/* 0x86B6-0x86B9 └ └ └ ┗ */
	0xA3, 0xA3, 0xA3, 0xAE,				/* 0x86BA-0x86BD ┘ ┘ ┘ ┛ */
	0xA5, 0xBA, 0xA5, 0xA5, 0xB5, 0xA5, 0xA5, 0xB0, /* 0x86BE-0x86C5 ├ ┝ ├ ├ ┠ ├ ├ ┣ */
	0xA7, 0xBC, 0xA7, 0xA7, 0xB7, 0xA7, 0xA7, 0xB2, /* 0x86C6-0x86CD ┤ ┥ ┤ ┤ ┨ ┤ ┤ ┫ */
	0xA6, 0xA6, 0xA6, 0xB6, 0xBB, 0xA6, 0xA6, 0xB1, /* 0x86CE-0x86D5 ┬ ┬ ┬ ┯ ┰ ┬ ┬ ┳ */
	0xA8, 0xA8, 0xA8, 0xB8, 0xBD, 0xA8, 0xA8, 0xB3, /* 0x86D6-0x86DD ┴ ┴ ┴ ┷ ┸ ┴ ┴ ┻ */
	0xA9, 0xA9, 0xA9, 0xB9, 0xA9, 0xA9, 0xBE,	/* 0x86DE-0x86E4 ┼ ┼ ┼ ┿ ┼ ┼ ╂ */
	0xA9, 0xA9, 0xA9, 0xA9, 0xA9, 0xA9, 0xA9, 0xA9, /* 0x86E5-0x86EC ┼ */
	0xB4,						/* 0x86ED ╋ */
};

/* JIS ruled lines: second byte of the NEC ruled line (0x86xx). */
static const u8 jis_to_nec[JIS_RULE_HI - JIS_RULE_LO + 1] = {
	0xA2, 0xA4, 0xAE, 0xB2, 0xBA, 0xB6, 0xBE, 0xCE, /* 0x849F-0x84A6 ─ │ ┌ ┐ ┘ └ ├ ┬ */
	0xC6, 0xD6, 0xDE, 0xA3, 0xA5, 0xB1, 0xB5, 0xBD, /* 0x84A7-0x84AE ┤ ┴ ┼ ━ ┃ ┏ ┓ ┛ */
	0xB9, 0xC5, 0xD5, 0xCD, 0xDD, 0xED, 0xC2, 0xD1, /* 0x84AF-0x84B6 ┗ ┣ ┳ ┫ ┻ ╋ ┠ ┯ */
	0xCA, 0xD9, 0xE1, 0xBF, 0xD2, 0xC7, 0xDA, 0xE4, /* 0x84B7-0x84BE ┨ ┷ ┿ ┝ ┰ ┥ ┸ ╂ */
};

/* NEC half-width ruled lines: the one byte each becomes. */
static const u8 half_rule[HALF_RULE_HI - HALF_RULE_LO + 1] = {
	'-', '-',				/* 0x8643-0x8644 */
	'|', '|',				/* 0x8645-0x8646 */
	'-', '-',				/* 0x8647-0x8648 */
	'|', '|',				/* 0x8649-0x864A */
	'-', '-',				/* 0x864B-0x864C */
	'|', '|',				/* 0x864D-0x864E */
	'+', '+', '+', '+', '+', '+', '+', '+', /* 0x864F-0x8656 */
	'+', '+', '+', '+', '+', '+', '+', '+', /* 0x8657-0x865E */
	'+', '+', '+', '+', '+', '+', '+', '+', /* 0x865F-0x8666 */
	'+', '+', '+', '+', '+', '+', '+', '+', /* 0x8667-0x866E */
	'+', '+', '+', '+', '+', '+', '+', '+', /* 0x866F-0x8676 */
	'+', '+', '+', '+', '+', '+', '+', '+', /* 0x8677-0x867E */
	' ',					/* 0x867F */
	'+', '+', '+', '+', '+', '+', '+', '+', /* 0x8680-0x8687 */
	'+', '+', '+', '+', '+', '+', '+', '+', /* 0x8688-0x868F */
};

/* NEC half-width characters: the one byte each becomes. */
static const u8 half_char[HALF_CHAR_HI - HALF_CHAR_LO + 1] = {
	0x21, 0x22, 0x23, 0x24, 0x25, 0x26, 0x27, 0x28, 0x29, 0x2A, 0x2B, 0x2C, 0x2D, 0x2E, 0x2F, 0x30, /* 0x8540-0x854F */
	0x31, 0x32, 0x33, 0x34, 0x35, 0x36, 0x37, 0x38, 0x39, 0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F, 0x40, /* 0x8550-0x855F */
	0x41, 0x42, 0x43, 0x44, 0x45, 0x46, 0x47, 0x48, 0x49, 0x4A, 0x4B, 0x4C, 0x4D, 0x4E, 0x4F, 0x50, /* 0x8560-0x856F */
	0x51, 0x52, 0x53, 0x54, 0x55, 0x56, 0x57, 0x58, 0x59, 0x5A, 0x5B, 0x5C, 0x5D, 0x5E, 0x5F,	/* 0x8570-0x857E */
	0x20,												/* 0x857F */
	0x60, 0x61, 0x62, 0x63, 0x64, 0x65, 0x66, 0x67, 0x68, 0x69, 0x6A, 0x6B, 0x6C, 0x6D, 0x6E, 0x6F, /* 0x8580-0x858F */
	0x70, 0x71, 0x72, 0x73, 0x74, 0x75, 0x76, 0x77, 0x78, 0x79, 0x7A, 0x7B, 0x7C, 0x7D, 0x7E,	/* 0x8590-0x859E */
	0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6, 0xA7, 0xA8, 0xA9, 0xAA, 0xAB, 0xAC, 0xAD, 0xAE, 0xAF, 0xB0, /* 0x859F-0x85AE */
	0xB1, 0xB2, 0xB3, 0xB4, 0xB5, 0xB6, 0xB7, 0xB8, 0xB9, 0xBA, 0xBB, 0xBC, 0xBD, 0xBE, 0xBF, 0xC0, /* 0x85AF-0x85BE */
	0xC1, 0xC2, 0xC3, 0xC4, 0xC5, 0xC6, 0xC7, 0xC8, 0xC9, 0xCA, 0xCB, 0xCC, 0xCD, 0xCE, 0xCF, 0xD0, /* 0x85BF-0x85CE */
	0xD1, 0xD2, 0xD3, 0xD4, 0xD5, 0xD6, 0xD7, 0xD8, 0xD9, 0xDA, 0xDB, 0xDC, 0xDD, 0xDE, 0xDF,	/* 0x85CF-0x85DD */
};

static_assert(sizeof nec_to_jis == 76, "76 NEC ruled lines");
static_assert(sizeof jis_to_nec == 32, "32 JIS ruled lines");
static_assert(sizeof half_rule == 77, "77 half-width ruled-line positions");
static_assert(sizeof half_char == 158, "158 half-width character positions");

/* What a ruled line becomes with the value 1 (full width) or 3 (half width). */
struct shape {
	u16 wide;	    /* double-byte symbol */
	const char *narrow; /* single-byte text */
};

static const shape shapes[3] = {
	{ 0x815C, "--" }, /* horizontal: ― */
	{ 0x8162, "|" },  /* vertical: ｜ */
	{ 0x817B, "+" },  /* corner, tee or cross: ＋ */
};

/* The shape of a JIS ruled line given by its second byte. */
static const shape *shape_of(u8 jis)
{
	if (jis == 0x9F || jis == 0xAA) /* ─ ━ */
		return &shapes[0];
	if (jis == 0xA0 || jis == 0xAB) /* │ ┃ */
		return &shapes[1];
	return &shapes[2];
}

/*
 * Write the target of a ruled line under rule (1 symbol, 2 the other
 * family's ruled line given as other, 3 ASCII) to out; the number of
 * bytes, or 0 when the rule leaves it unchanged.
 */
static int ruled(int rule, u8 jis, u16 other, u8 *out)
{
	const shape *sh = shape_of(jis);
	int n;

	switch (rule) {
	case 1:
		out[0] = (u8)(sh->wide >> 8);
		out[1] = (u8)sh->wide;
		return 2;
	case 2:
		out[0] = (u8)(other >> 8);
		out[1] = (u8)other;
		return 2;
	case 3:
		for (n = 0; sh->narrow[n]; n++)
			out[n] = (u8)sh->narrow[n];
		return n;
	}
	return 0;
}

/*
 * Write the converted form of one double-byte code to out under the
 * current settings; the number of bytes, or 0 when the code stays.
 */
static int convert_one(unsigned code, u8 *out)
{
	if (option_set.nec_half_rule && code >= HALF_RULE_LO && code <= HALF_RULE_HI) {
		out[0] = half_rule[code - HALF_RULE_LO];
		return 1;
	}
	if (option_set.nec_half_char && code >= HALF_CHAR_LO && code <= HALF_CHAR_HI) {
		out[0] = half_char[code - HALF_CHAR_LO];
		return 1;
	}
	if (code >= NEC_RULE_LO && code <= NEC_RULE_HI) {
		u8 jis = nec_to_jis[code - NEC_RULE_LO];
		return ruled(option_set.nec_rule, jis, 0x8400 | jis, out);
	}
	if (code >= JIS_RULE_LO && code <= JIS_RULE_HI)
		return ruled(option_set.jis_rule, (u8)code,
		    0x8600 | jis_to_nec[code - JIS_RULE_LO], out);
	return 0;
}

/*
 * What a NEC ruled line or half-width code shows, as a code of the
 * common rows: the JIS ruled line of its shape, or the one byte of a
 * half-width character or ruled line; 0 for any other code.
 */
unsigned nec_shown(unsigned code)
{
	if (code >= HALF_RULE_LO && code <= HALF_RULE_HI)
		return half_rule[code - HALF_RULE_LO];
	if (code >= HALF_CHAR_LO && code <= HALF_CHAR_HI)
		return half_char[code - HALF_CHAR_LO];
	if (code >= NEC_RULE_LO && code <= NEC_RULE_HI)
		return 0x8400 | nec_to_jis[code - NEC_RULE_LO];
	return 0;
}

/*
 * Convert NEC and JIS ruled lines and NEC half-width codes as /CK, /CJ,
 * /CH and /CA ask, in place; the line never grows.
 */
void convert_codes(char *s)
{
	convert_some(s);
}

/* convert_codes; 1 when a code was converted. */
int convert_some(char *s)
{
	u8 *r = (u8 *)s, *w = (u8 *)s, t[2];
	int n, changed = 0;

	if (!(option_set.nec_rule | option_set.jis_rule |
		option_set.nec_half_rule | option_set.nec_half_char))
		return 0;
	while (*r) {
		u8 c = r[0], d = r[1];
		if (!is_lead(c) || !d) {
			*w++ = *r++;
			continue;
		}
		r += 2;
		if (c >= 0x84 && c <= 0x86 && (n = convert_one(c << 8 | d, t)) > 0) {
			memcpy(w, t, n);
			w += n;
			changed = 1;
		} else {
			w[0] = c;
			w[1] = d;
			w += 2;
		}
	}
	*w = 0;
	return changed;
}
