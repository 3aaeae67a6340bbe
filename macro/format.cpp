/*
 * format.cpp - what a macro writes into the line: bounded writes at a
 * cursor, and the values put through a format.  A user's format reaches
 * the formatter only after it has been checked to take exactly the one
 * value the macro has; every write is bounded by the end of the line
 * buffer.
 */
#include <stdio.h>
#include <string.h>

#include "console/console.h"
#include "macro/local.h"

/* =====================================================================
 * Bounded output.  The cursor runs over a buffer whose text must end
 * before end; *end is kept for the terminating NUL.
 */

/* Account for n bytes written at the cursor; a line that would not fit is fatal. */
void advance(char **cur, char *end, long n)
{
	if (n < 0 || n > end - *cur)
		fatal_error(M_MACROVF);
	*cur += n;
}

/* Write n bytes of text at the cursor. */
void put_bytes(char **cur, char *end, const char *text, size_t n)
{
	if ((long)n > end - *cur)
		fatal_error(M_MACROVF);
	memcpy(*cur, text, n);
	*cur += n;
}

/* Write a whole text at the cursor. */
void put_text(char **cur, char *end, const char *text)
{
	put_bytes(cur, end, text, strlen(text));
}

/* =====================================================================
 * Formats.  A format is applied only when it holds exactly one
 * conversion of the value's type: for a number one of "diuoxXc", for a
 * text "s", with flags, a decimal width and a decimal precision; "%%"
 * stands for a percent sign.  Anything else is written as literal text.
 */

/*
 * Widths and precisions are held at this ceiling: any width or number
 * precision of 1024 or more overflows the line buffer either way, and
 * no text a macro gives (a path of PATHSZ bytes at most) is this long.
 */
enum { FMT_CEIL = 9999 };

struct conv_form {
	char flags[6];	 /* each of "-+ #0" at most once */
	int width, prec; /* -1 when not given */
	char conv;
};

/*
 * Parse the conversion after a "%" at p into s; the byte after it, or
 * 0 when the conversion is none this program accepts.
 */
static const char *parse_conv(const char *p, conv_form *s)
{
	int nf = 0;

	s->width = s->prec = -1;
	for (; *p && strchr("-+ #0", *p); p++)
		if (!memchr(s->flags, *p, nf))
			s->flags[nf++] = *p;
	s->flags[nf] = 0;
	if (*p >= '0' && *p <= '9')
		for (s->width = 0; *p >= '0' && *p <= '9'; p++)
			if ((s->width = s->width * 10 + (*p - '0')) > FMT_CEIL)
				s->width = FMT_CEIL;
	if (*p == '.')
		for (s->prec = 0, p++; *p >= '0' && *p <= '9'; p++)
			if ((s->prec = s->prec * 10 + (*p - '0')) > FMT_CEIL)
				s->prec = FMT_CEIL;
	if (!*p || !strchr("diuoxXcs", *p))
		return 0;
	s->conv = *p;
	return p + 1;
}

/* 1 when fmt holds exactly one conversion, and one of type type. */
static int format_fits(const char *fmt, int type)
{
	conv_form s;
	int n = 0;

	for (const char *p = fmt; *p;) {
		if (*p++ != '%')
			continue;
		if (*p == '%') {
			p++;
			continue;
		}
		if (!(p = parse_conv(p, &s)) || (s.conv == 's') != (type == T_TEXT))
			return 0;
		n++;
	}
	return n == 1;
}

/*
 * Write the one conversion s of num or text at the cursor.  The conversion is
 * made anew from the parsed pieces, leaving out the combinations whose
 * meaning C does not define ("#" but for o, x and X; "0" on a text or
 * a character; a precision on a character).
 */
static void put_conv(char **cur, char *end, const conv_form *s, u16 num,
    const char *text)
{
	char conv[32], *q = conv;
	long n;

	*q++ = '%';
	for (const char *f = s->flags; *f; f++) {
		if (*f == '#' && !strchr("oxX", s->conv))
			continue;
		if (*f == '0' && strchr("cs", s->conv))
			continue;
		*q++ = *f;
	}
	if (s->width >= 0)
		q += snprintf(q, 8, "%d", s->width);
	if (s->prec >= 0 && s->conv != 'c')
		q += snprintf(q, 8, ".%d", s->prec);
	*q++ = s->conv;
	*q = 0;
	size_t room = (size_t)(end - *cur) + 1;
	switch (s->conv) {
	case 'd':
	case 'i':
		n = snprintf(*cur, room, conv, (int)(short)num);
		break;
	case 'c':
		if (!(u8)num) {
			/* a NUL would end the line here: only the padding is written */
			q[-1] = 's';
			n = snprintf(*cur, room, conv, "");
		} else
			n = snprintf(*cur, room, conv, (int)(u8)num);
		break;
	case 's':
		n = snprintf(*cur, room, conv, text);
		break;
	default:
		n = snprintf(*cur, room, conv, (unsigned)num);
		break;
	}
	advance(cur, end, n);
}

/*
 * Write the value (num or text, after type) formatted with fmt, or fmt
 * as it stands when it does not fit the value.
 */
void put_value(char **cur, char *end, const char *fmt, int type,
    u16 num, const char *text)
{
	conv_form s;

	if (!format_fits(fmt, type)) {
		put_text(cur, end, fmt);
		return;
	}
	for (const char *p = fmt; *p;) {
		if (*p != '%') {
			put_bytes(cur, end, p++, 1);
			continue;
		}
		if (p[1] == '%') {
			put_bytes(cur, end, p, 1);
			p += 2;
			continue;
		}
		p = parse_conv(p + 1, &s);
		put_conv(cur, end, &s, num, text);
	}
}
