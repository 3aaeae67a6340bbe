/*
 * check.cpp - the checks every output line passes before it is joined:
 * control bytes become blanks, gaiji and machine-dependent characters
 * are reported, a line that starts like a host prompt or command is
 * neutralised, the spaces of a mixed line are normalised, and a trailing
 * "!" of a mixed line, which the host would drop, is guarded or moved.
 */
#include <string.h>

#include "console/console.h"
#include "run/run.h"
#include "text/text.h"

enum { ROW = 80 }; /* host columns of one terminal row */

struct code_range {
	u16 lo, hi; /* lead byte * 256 + second byte, inclusive */
};

static const code_range gaiji_codes[] = {
	{ 0xEB9F, 0xED3F }, /* user-defined characters, JIS rows 86-88 */
};

static const code_range machdep_codes[] = {
	{ 0x81B8, 0x81FC }, /* JIS row 2, from the element sign to the big circle */
	{ 0x849F, 0x879C }, /* JIS ruled lines, NEC rows 9-12 and the specials of row 13 */
	{ 0xEA9F, 0xEAA2 }, /* row 84: 堯 槇 遙 瑤 */
	{ 0xED40, 0xEEFC }, /* NEC extended kanji and symbols, rows 89-92 */
};

static const size_t n_gaiji = sizeof gaiji_codes / sizeof gaiji_codes[0];
static const size_t n_machdep = sizeof machdep_codes / sizeof machdep_codes[0];

/*
 * Whether the code of lead and second byte may lie in the ranges above:
 * 0x81B8 and up with lead byte 0x81, any with 0x84-0x87 or 0xEA-0xEE.
 * Codes of any other lead byte are in none.
 */
static int may_be_marked(u8 lead, u8 second)
{
	if (lead == 0x81)
		return second >= 0xB8;
	return (lead >= 0x84 && lead <= 0x87) || (lead >= 0xEA && lead <= 0xEE);
}

/* The ASCII white space that may follow a host command word. */
static int is_space(int c)
{
	return c == ' ' || (c >= 0x09 && c <= 0x0D);
}

/* 1 when code lies in one of the n ranges. */
static int in_ranges(u16 code, const code_range *r, size_t n)
{
	for (size_t i = 0; i < n; i++)
		if (code >= r[i].lo && code <= r[i].hi)
			return 1;
	return 0;
}

/*
 * What the host cannot show of a double-byte code: LF_GAIJI for a
 * user-defined character, LF_MACHDEP for a machine-dependent one, else 0.
 */
u16 code_flags(unsigned code)
{
	if (in_ranges((u16)code, gaiji_codes, n_gaiji))
		return LF_GAIJI;
	if (in_ranges((u16)code, machdep_codes, n_machdep))
		return LF_MACHDEP;
	return 0;
}

/* ---------------------------------------------------------------------
 * The three checks
 */

/*
 * Control bytes other than the tab become blanks; gaiji (unless /SW8)
 * and, under /K1, machine-dependent characters are reported.  A lone
 * lead byte at the end is no character and is left to trim_right; one
 * followed by a byte that cannot be a second byte (an escape, say) is
 * passed over alone, so that byte is checked as any other.
 */
u16 control_check(char *s)
{
	int gaiji = 0, ctrl = 0, machdep = 0;
	u16 flags = 0;
	u8 *p = (u8 *)s;

	while (*p) {
		if (is_lead(*p)) {
			if (!p[1])
				break;
			if (!is_trail(p[1])) {
				p++;
				continue;
			}
			if (fast_paths && !may_be_marked(p[0], p[1])) {
				/* the double-byte characters that follow, at one look each */
				p += 2;
				while (is_lead(p[0]) && is_trail(p[1]) && !may_be_marked(p[0], p[1]))
					p += 2;
				continue;
			}
			u16 code = (u16)(p[0] << 8 | p[1]);
			if (in_ranges(code, gaiji_codes, n_gaiji))
				gaiji = 1;
			if (in_ranges(code, machdep_codes, n_machdep))
				machdep = 1;
			p += 2;
			continue;
		}
		if (*p < 0x20 && *p != 0x09) {
			*p = ' ';
			ctrl = 1;
		}
		p++;
	}
	if (gaiji && !(option_set.sw_bits & SW_NOGAIJI))
		flags |= LF_GAIJI;
	if (ctrl)
		flags |= LF_CTRL;
	if (machdep && option_set.machdep_check)
		flags |= LF_MACHDEP;
	return flags;
}

/* 1 when s starts with word and what follows it ends a command word. */
static int is_command(const char *s, const char *word)
{
	size_t n = strlen(word);

	return !strncmp(s, word, n) && (!s[n] || is_space((u8)s[n]));
}

/* 1 when the line starts like a host prompt or command. */
static int looks_harmful(const char *s)
{
	/* the first bytes of the patterns: V \ ★ 番 #, ★ and 番 by both bytes */
	if (fast_paths && s[0] != 'V' && s[0] != '\\' && s[0] != '#' &&
	    ((u8)s[0] != 0x81 || (u8)s[1] != 0x9A) && ((u8)s[0] != 0x94 || (u8)s[1] != 0xD4))
		return 0;
	if (is_command(s, "VANPCNEC02"))
		return 1;
	if (s[0] == '\\' && (is_command(s + 1, "DIS") || is_command(s + 1, "CON")))
		return 1;
	if (!strncmp(s, "★タイトル", strlen("★タイトル")) ||
	    !strncmp(s, "★内容", strlen("★内容")))
		return 1;
	if (!strncmp(s, "番号またはコマンド", strlen("番号またはコマンド")))
		return 1;
	return s[0] == '#' && s[1] >= '0' && s[1] <= '9';
}

/*
 * A line that starts like a host prompt or command gets a ">" (or a
 * full-width one) in front, or, when there is no room for it, its first
 * character replaced by "*" (or a white star).  Off with /SW2.
 */
u16 harmful_check(char *s)
{
	if (!*s || (option_set.sw_bits & SW_NOHARM) || !looks_harmful(s))
		return 0;
	if (disp_width(s) + 2 <= ROW) {
		if (is_lead(s[0])) {
			memmove(s + 2, s, strlen(s) + 1);
			memcpy(s, "＞", 2);
		} else {
			memmove(s + 1, s, strlen(s) + 1);
			s[0] = '>';
		}
	} else if (is_lead(s[0]))
		memcpy(s, "☆", 2);
	else
		s[0] = '*';
	return LF_HARMFUL;
}

/*
 * harmful_check, passed by at a look when the line starts none of the
 * patterns: its first byte is not "#", "V", "\\" or a lead byte of ★ or
 * 番 (the bits of a map of the byte values), or its first two are not
 * ★ or 番 (may_harm).
 */
static inline int may_harm(const char *s)
{
	static const u64 firsts[4] = { 1ull << '#', 1ull << ('V' - 64) | 1ull << ('\\' - 64),
		1ull << (0x81 - 128) | 1ull << (0x94 - 128), 0 };
	u8 c = (u8)s[0];

	if (!(firsts[c >> 6] >> (c & 63) & 1))
		return 0;
	if (c == 0x81)
		return (u8)s[1] == 0x9A;
	return c != 0x94 || (u8)s[1] == 0xD4;
}

static inline u16 harm_of(char *s)
{
	if (fast_paths && !may_harm(s))
		return 0;
	return harmful_check(s);
}

/*
 * A mixed line that ends in "!" keeps it behind a guard byte 0xA0 when
 * there is room and /SW16 is off; otherwise the run of "!" is pushed
 * back into the input to come out as the next line, and LF_BANG is set.
 */
u16 bang_check(char *s)
{
	size_t n = strlen(s), k;

	if (!n || s[n - 1] != '!' || line_kind(s) != 3)
		return 0;
	if (!(option_set.sw_bits & SW_NOA0) && disp_width(s) + 1 <= ROW) {
		s[n] = (char)0xA0;
		s[n + 1] = 0;
		return 0;
	}
	ibungetc2('\n');
	for (k = n; k > 0 && s[k - 1] == '!'; k--)
		ibungetc2('!');
	s[k] = 0;
	return LF_BANG;
}

/* ---------------------------------------------------------------------
 * The line check
 */

/*
 * Repair one output line in place and return its warning bits.  The
 * buffer needs two bytes of room beyond the line; the line must be the
 * one ibgets has just read, as a trailing "!" may go back to the input.
 */
u16 check_line(char *s)
{
	line_rec r;

	if (!fast_paths) {
		r.len = strlen(s);
		r.bits = LR_ALL;
		r.kind = r.width = -1;
	} else
		line_scan(s, &r);
	return check_rec(s, &r);
}

/* line_kind of s, of n bytes: by its runs, or walked as the plain way does. */
static int kind_of(const char *s, size_t n)
{
	return fast_paths ? line_kind_n(s, n) : line_kind(s);
}

/*
 * Whether control_check could change the line or report it: a control
 * byte, or a byte that may start a character it reports.
 */
static int control_needed(unsigned bits)
{
	if (bits & LR_CTRL)
		return 1;
	if ((bits & LR_GAIJI) && !(option_set.sw_bits & SW_NOGAIJI))
		return 1;
	return (bits & LR_MARK) && option_set.machdep_check;
}

/*
 * What control_check reports of a line of n bytes without a control
 * byte when only its gaiji are asked for: LF_GAIJI when a lead byte
 * 0xEB-0xED at a character's start has a second byte that makes a
 * user-defined code.  Those lead bytes are searched for, and only where
 * one stands is the line walked back for its character starts.
 */
static u16 gaiji_flags(const char *s, size_t n)
{
	for (int lead = 0xEB; lead <= 0xED; lead++)
		for (const char *p = s; (p = (const char *)memchr(p, lead, n - (size_t)(p - s))) != 0;
		     p++) {
			unsigned code = (unsigned)lead << 8 | (u8)p[1];
			if (is_trail(p[1]) && in_ranges((u16)code, gaiji_codes, n_gaiji) &&
			    char_starts(s, (size_t)(p - s)))
				return LF_GAIJI;
		}
	return 0;
}

/*
 * The rest of check_rec for a line as the refill left it, with no
 * control byte: it is trimmed, and converting its pairs of blanks to
 * full-width spaces, those back, and the pairs by double-byte text
 * again gives the same bytes (a ">" or star that the harmful check puts
 * first changes no pair's neighbour), so only a trailing "!" is left.
 * kind: the line's kind from its record, or -1.
 */
static u16 settled_check(char *s, line_rec *r, int kind, int width)
{
	size_t n = r->len;
	u16 flags = 0, harm;

	if (control_needed(r->bits))
		/* it reports only: when machine-dependent codes are not asked for, gaiji alone */
		flags = (r->bits & LR_MARK) && option_set.machdep_check ? control_check(s)
									: gaiji_flags(s, n);
	if ((harm = harm_of(s)) != 0) {
		flags |= harm;
		r->len = n = strlen(s);
		kind = -1;
	} else
		r->width = width; /* the line stays as its record says */
	if (kind < 0)
		kind = kind_of(s, n);
	r->kind = kind;
	if (kind != 3 || !n || s[n - 1] != '!')
		return flags;
	r->kind = r->width = -1;
	flags |= bang_check(s);
	r->len = strlen(s);
	return flags;
}

/* check_rec of a line that may need a step: kept apart, so that the common line pays for none of its state. */
static __attribute__((noinline)) u16 check_steps(char *s, line_rec *r)
{
	size_t n = r->len;
	unsigned bits = fast_paths ? r->bits : (unsigned)LR_ALL;
	int kind = fast_paths ? r->kind : -1, width = r->width;
	u16 flags = 0, harm;
	int marks;

	r->kind = -1;
	r->width = -1;
	if (!(bits & (LR_TAB | LR_CTRL | LR_HIGH))) {
		/* no control byte, no double-byte character: never mixed */
		n = trim_end(s, n);
		if ((harm = harm_of(s)) != 0)
			n = strlen(s);
		r->len = n;
		r->kind = n ? 2 : 0;
		r->width = (int)n; /* a column a byte */
		r->first = r->last = 2;
		return harm;
	}
	if ((bits & LR_SETTLED) && !(bits & LR_CTRL))
		return settled_check(s, r, kind, width);
	/* a control byte becomes a blank: no byte's kind changes */
	if (control_needed(bits))
		flags = control_check(s); /* the length stays */
	if ((n = trim_end(s, n)) != r->len)
		kind = -1;
	if ((harm = harm_of(s)) != 0) {
		flags |= harm;
		n = strlen(s);
		kind = -1;
	}
	/* the conversions of spaces keep the length */
	r->len = n;
	if ((r->kind = kind >= 0 ? kind : kind_of(s, n)) != 3)
		return flags;
	if (bits & LR_CTRL)
		marks = space_marks(s); /* the blanks it made */
	else
		marks = (bits & LR_PAIR ? (int)SP_PAIR : 0) | (bits & LR_WIDE ? (int)SP_WIDE : 0);
	if (!marks) {
		if (!n || s[n - 1] != '!')
			return flags; /* no space to convert, no "!" to keep */
		r->kind = -1;
		flags |= bang_check(s);
		r->len = strlen(s);
		return flags;
	}
	/* a conversion that changed nothing leaves the kind as it was */
	if (spaces_to_wide_n(s, n) && (r->kind = kind_of(s, n)) != 3)
		return flags;
	if (wide_to_spaces_n(s, n) && (r->kind = kind_of(s, n)) != 3)
		return flags;
	r->kind = -1;
	lead_spaces_mixed(s, n);
	if (n && s[n - 1] == '!') {
		flags |= bang_check(s); /* it looks at a last "!" alone */
		r->len = strlen(s);
	}
	return flags;
}

/*
 * check_line of a line whose record is r: the steps that its record
 * says find nothing are passed by, and the kind of the line checked goes
 * into the record when it is known (else -1).  A kind the record has is
 * the line's as long as no step changes its kinds of bytes.  The common
 * line, settled, of a known kind, with nothing to report or guard and no
 * "!" to keep, comes out as it went in, its record as it was.
 */
u16 check_rec(char *s, line_rec *r)
{
	unsigned bits = r->bits;
	size_t n = r->len;

	if (fast_paths && (bits & LR_SETTLED) && (bits & (LR_TAB | LR_HIGH)) && !(bits & LR_CTRL) &&
	    r->kind >= 0 && !control_needed(bits) && !may_harm(s) &&
	    (r->kind != 3 || !n || s[n - 1] != '!'))
		return 0;
	return check_steps(s, r);
}
