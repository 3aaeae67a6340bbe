/*
 * expand.cpp - macros written between dollar signs: their syntax, the
 * table of names with their values and default formats, and the
 * expansion of a line in place.  What a value is written as, and the
 * bounds of the writing, are format.cpp's.
 */
#include <stdio.h>
#include <string.h>

#include "console/console.h"
#include "run/run.h"
#include "macro/local.h"
#include "macro/macro.h"
#include "settings/settings.h"
#include "text/text.h"

/* =====================================================================
 * Name tables
 */

/* Japanese weekday names, Sunday first */
static const char *const jp_wday[7] = {
	"日", "月", "火", "水", "木", "金", "土"
};

/* English weekday names, short and long */
static const char *const en_wday[7] = {
	"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"
};
static const char *const en_wday_long[7] = {
	"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday",
	"Saturday"
};

/* English month names, short and long, January first */
static const char *const en_month[12] = {
	"Jan", "Feb", "Mar", "Apr", "May", "Jun",
	"Jul", "Aug", "Sep", "Oct", "Nov", "Dec"
};
static const char *const en_month_long[12] = {
	"January", "February", "March", "April", "May", "June",
	"July", "August", "September", "October", "November", "December"
};

/* Morning and afternoon marks, indexed by hour >= 12 */
static const char *const jp_ampm[2] = { "午前", "午後" };
static const char *const en_ampm[2] = { "a", "p" };
static const char *const en_ampm_up[2] = { "A", "P" };

/*
 * Entry i of a name table of n entries, or an empty text when the
 * stored date holds a value outside it.
 */
static const char *name_at(const char *const *table, int n, int i)
{
	return i >= 0 && i < n ? table[i] : "";
}

/* =====================================================================
 * The macro table
 */

enum { K_NUM,
	K_TEXT,
	K_DATE,
	K_TIME,
	K_ENV };

struct macro_val {
	int kind;
	const char *fmt; /* default format */
	u16 num;
	const char *text;
};

/* The parts of a path as split_path cuts it: drive, name.ext, base, ext. */
struct path_parts {
	char drv[DRVSZ], dir[DIRSZ], name[NAMESZ], ext[EXTSZ];
	char file[NAMESZ + EXTSZ];
};

static path_parts path_buf;

/* Split path into path_buf and give the part that letter names. */
static const char *path_piece(const char *path, int letter)
{
	split_path(path, path_buf.drv, path_buf.dir, path_buf.name, path_buf.ext);
	strcpy(path_buf.file, path_buf.name);
	strcat(path_buf.file, path_buf.ext);
	switch (letter) {
	case 'd':
		return path_buf.drv;
	case 'f':
		return path_buf.file;
	case 'b':
		return path_buf.name;
	case 'e':
		return path_buf.ext;
	}
	return path;
}

static int geta_told; /* the line being expanded has had the 〓 warning */

/*
 * A text from the system (a file name, an environment value) as the
 * article takes it: when it is UTF-8 with a character beyond ASCII, its
 * Shift-JIS form in buf (size bytes), a character without one as 〓
 * with the warning, once a line; else, or when it does not fit, s
 * itself.
 */
static const char *article_text(const char *s, char *buf, size_t size)
{
	if (!hutf8_wide(s) || strlen(s) >= size)
		return s;
	if (utf8_to_sjis(s, buf) && !geta_told) {
		geta_told = 1;
		report_error(M_NOSJIS);
	}
	return buf;
}

/* The part of path that letter names, as the article takes it. */
static const char *path_part(const char *path, int letter)
{
	static char sjis[PATHSZ];

	return article_text(path_piece(path, letter), sjis, sizeof sjis);
}

/* A macro name of one or two letters as one number, for the switch below. */
#define MC(a, b) ((a) << 8 | (b))

/* A number value with its default format. */
static void num_val(macro_val *v, const char *fmt, unsigned num)
{
	v->kind = K_NUM;
	v->fmt = fmt;
	v->num = (u16)num;
}

/* A text value; its default format is "%s". */
static void text_val(macro_val *v, const char *text)
{
	v->kind = K_TEXT;
	v->fmt = "%s";
	v->text = text;
}

/*
 * The value of the macro called name (one or two letters) into v;
 * 0 when no macro has that name.
 */
static int macro_value(const char *name, macro_val *v)
{
	const stamp_rec *r = &run_stamp;
	int pm = r->last_hour >= 12;

	switch (MC((u8)name[0], (u8)name[1])) {
	case MC('d', 0):
		v->kind = K_DATE;
		break;
	case MC('t', 0):
		v->kind = K_TIME;
		break;
	case MC('d', 'y'):
		num_val(v, "%02u", r->last_year % 100);
		break;
	case MC('d', 'Y'):
		num_val(v, "%u", r->last_year - 1988u);
		break;
	case MC('d', 'm'):
		num_val(v, "%u", r->last_month);
		break;
	case MC('d', 'd'):
		num_val(v, "%u", r->last_day);
		break;
	case MC('d', 'w'):
		text_val(v, name_at(jp_wday, 7, r->last_wday));
		break;
	case MC('t', 'h'):
		num_val(v, "%u", r->last_hour);
		break;
	case MC('t', 'H'):
		num_val(v, "%u", r->last_hour % 12);
		break;
	case MC('t', 'm'):
		num_val(v, "%02u", r->last_minute);
		break;
	case MC('t', 's'):
		num_val(v, "%02u", r->last_second);
		break;
	case MC('t', 'z'):
		text_val(v, jp_ampm[pm]);
		break;
	case MC('e', 'z'):
		text_val(v, en_ampm[pm]);
		break;
	case MC('e', 'Z'):
		text_val(v, en_ampm_up[pm]);
		break;
	case MC('e', 'w'):
		text_val(v, name_at(en_wday, 7, r->last_wday));
		break;
	case MC('e', 'W'):
		text_val(v, name_at(en_wday_long, 7, r->last_wday));
		break;
	case MC('e', 'm'):
		text_val(v, name_at(en_month, 12, r->last_month - 1));
		break;
	case MC('e', 'M'):
		text_val(v, name_at(en_month_long, 12, r->last_month - 1));
		break;
	case MC('n', 'p'):
		num_val(v, "%u", article_no);
		break;
	case MC('n', 'd'):
		num_val(v, "%u", r->day_count);
		break;
	case MC('n', 'm'):
		num_val(v, "%u", r->month_count);
		break;
	case MC('n', 'y'):
		num_val(v, "%u", r->year_count);
		break;
	case MC('p', 0):
		num_val(v, "%u", page_no);
		break;
	case MC('l', 0):
		num_val(v, "%u", page_lines);
		break;
	case MC('t', 'l'):
		num_val(v, "%u", total_lines);
		break;
	case MC('t', 'p'):
		num_val(v, "%u", total_pages);
		break;
	case MC('i', 'p'):
	case MC('i', 'd'):
	case MC('i', 'f'):
	case MC('i', 'b'):
	case MC('i', 'e'):
		text_val(v, path_part(in_path, name[1]));
		break;
	case MC('o', 'p'):
	case MC('o', 'd'):
	case MC('o', 'f'):
	case MC('o', 'b'):
	case MC('o', 'e'):
		text_val(v, path_part(out_path, name[1]));
		break;
	case MC('e', 'v'):
		v->kind = K_ENV;
		break;
	default:
		return 0;
	}
	return 1;
}

/* =====================================================================
 * Syntax and expansion
 */

/* Macro names are made of the ASCII letters only. */
static int is_letter(int c)
{
	return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

/*
 * The length of the well-formed macro at the "$" of text, both dollar
 * signs included, or 0 when none starts there.
 */
int macro_length(const char *text)
{
	const char *p = text + 1;
	int depth = 1;

	if (*p == '$')
		return 2;
	if (!is_letter((u8)*p))
		return 0;
	p++;
	if (is_letter((u8)*p))
		p++;
	if (*p == '$')
		return (int)(p - text) + 1;
	if (*p != '(')
		return 0;
	for (p++; *p && depth; p++)
		if (*p == '(')
			depth++;
		else if (*p == ')')
			depth--;
	if (depth || *p != '$')
		return 0;
	return (int)(p - text) + 1;
}

/*
 * 1 when the line has the shape of a line of encoded data: it does not
 * open with a lead byte, is 78 or 79 bytes long without its newline,
 * and holds no blank, tab or full-width space.
 */
int is_ish_line(const char *line)
{
	size_t n = strlen(line);

	if (is_lead((u8)line[0]))
		return 0;
	if (n && line[n - 1] == '\n')
		n--;
	if (n != 78 && n != 79)
		return 0;
	for (const char *p = line; *p; p++)
		if (*p == ' ' || *p == '\t' || ((u8)p[0] == 0x81 && p[1] == 0x40))
			return 0;
	return 1;
}

/* The fatal message for an undefined macro, with its one or two letters. */
[[noreturn]] static void undefined_macro(const char *name)
{
	char msg[128];
	const char *at = strstr(M_UNDEFMAC, "%c%c");
	size_t head = at ? (size_t)(at - M_UNDEFMAC) : strlen(M_UNDEFMAC);

	snprintf(msg, sizeof msg, "%.*s%s%s", (int)head, M_UNDEFMAC, name,
	    at ? at + 4 : "");
	fatal_error(msg);
}

/*
 * $ev$: the argument, its macros expanded, names a variable of the
 * environment whose value is written as the article takes it: a UTF-8
 * value the shell set in its Shift-JIS form, but as it stands under
 * --sjis, which takes every text for Shift-JIS.
 */
static void put_env(char **cur, char *end, char *arg, int has_arg)
{
	char msg[LINESZ + 128], sjis[LINESZ];

	if (!has_arg)
		return;
	int told = geta_told; /* the argument is expanded as a line of its own */
	expand_macros(arg);
	geta_told |= told;
	const char *val = arg[0] ? hgetenv(arg) : 0;
	if (val) {
		put_text(cur, end, long_set.sjis ? val : article_text(val, sjis, sizeof sjis));
		return;
	}
	if (option_set.sw_bits & SW_ENVWARN) {
		snprintf(msg, sizeof msg, M_UNDEFENV, arg);
		report_error(msg);
	}
}

/*
 * Write the value of the macro of len bytes at text at the cursor and
 * move the cursor past it; the text must end before end.
 */
void expand_one(char **cur, char *end, const char *text, int len)
{
	char name[3] = { 0, 0, 0 }, arg[LINESZ];
	const stamp_rec *r = &run_stamp;
	macro_val v = {};
	int nl = 1, has_arg = 0;

	if (len == 2) {
		put_bytes(cur, end, "$", 1);
		return;
	}
	name[0] = text[1];
	if (is_letter((u8)text[2]))
		name[nl++] = text[2];
	arg[0] = 0;
	if (text[1 + nl] == '(') {
		int n = len - nl - 4; /* "$", name, "(" ... ")$" */
		if (n >= LINESZ)
			n = LINESZ - 1;
		memcpy(arg, text + nl + 2, (size_t)n);
		arg[n] = 0;
		has_arg = 1;
	}
	if (!macro_value(name, &v))
		undefined_macro(name);
	switch (v.kind) {
	case K_DATE:
		advance(cur, end,
		    snprintf(*cur, (size_t)(end - *cur) + 1,
			"%u-%02u-%02u (%s)", r->last_year, r->last_month,
			r->last_day, name_at(jp_wday, 7, r->last_wday)));
		break;
	case K_TIME:
		advance(cur, end,
		    snprintf(*cur, (size_t)(end - *cur) + 1, "%u:%02u:%02u",
			r->last_hour, r->last_minute, r->last_second));
		break;
	case K_ENV:
		put_env(cur, end, arg, has_arg);
		break;
	default:
		put_value(cur, end, has_arg ? arg : v.fmt,
		    v.kind == K_TEXT ? T_TEXT : T_NUM, v.num, v.text);
		break;
	}
}

/*
 * Replace every macro of the line, held in a buffer of LINESZ bytes, by
 * its value.  Body lines shaped like encoded data are left alone.  The
 * line gets one 〓 warning however many of its macros put a 〓 there.
 */
void expand_macros(char *line)
{
	char copy[LINESZ];
	char *cur = line, *end = line + LINESZ - 1;
	size_t n = strnlen(line, LINESZ - 1);

	if (cur_section == 3 && is_ish_line(line))
		return;
	geta_told = 0;
	memcpy(copy, line, n);
	copy[n] = 0;
	for (const char *p = copy; *p;) {
		int len = *p == '$' ? macro_length(p) : 0;
		if (len) {
			expand_one(&cur, end, p, len);
			p += len;
		} else
			put_bytes(&cur, end, p++, 1);
	}
	*cur = 0;
}
