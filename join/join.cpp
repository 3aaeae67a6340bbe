/*
 * join.cpp - the join queue.  Up to three display lines are held and
 * written as one physical line, every held line but the last padded to
 * the 80-column boundary, so that each still starts a new row on an
 * 80-column terminal; each line's warnings are printed as it is written,
 * under the file name and line number it came from.
 */
#include <string.h>

#include "console/console.h"
#include "run/run.h"
#include "join/join.h"
#include "preview/preview.h"
#include "settings/settings.h"
#include "text/text.h"

u8 held_count;
char held_text[3][HELDSZ];
u16 held_flags[3];
u32 held_line_no[3];
const char *held_file[3];

/*
 * The line_kind of each held line as it was put, or -1 when it is not
 * known or the line has changed since (padded, trimmed).
 */
static int held_kind[3];

enum { ROW = 80 }; /* host columns of one terminal row */

/* ---------------------------------------------------------------------
 * Held lines
 */

/* Where held line i came from, and its warnings under its own file and line. */
static void note_held(int i)
{
	pv_from(held_file[i], held_line_no[i]);
	if (held_flags[i]) {
		const char *name = cur_file_name;
		u32 line = cur_line_no;

		cur_file_name = held_file[i];
		cur_line_no = held_line_no[i];
		report_flags(held_flags[i]);
		cur_file_name = name;
		cur_line_no = line;
	}
}

/*
 * Print the warnings of held line i under its own file and line, then
 * write its text to out_stream without a newline.
 */
void write_held(int i)
{
	note_held(i);
	out_puts(held_text[i]);
}

/* write_held, then the end of the physical line, as one piece of output. */
static void write_last(int i)
{
	char t[HELDSZ + 1];
	size_t n = strnlen(held_text[i], HELDSZ - 1);

	note_held(i);
	memcpy(t, held_text[i], n);
	t[n] = '\n';
	out_put(t, n + 1);
}

/* Copy held line from (text, flags, line and file) to position to. */
void move_held(int to, int from)
{
	memmove(held_text[to], held_text[from], HELDSZ);
	held_flags[to] = held_flags[from];
	held_line_no[to] = held_line_no[from];
	held_file[to] = held_file[from];
	held_kind[to] = held_kind[from];
}

/* Trim the fill off held line i, write it and end the physical line. */
static void write_alone(int i)
{
	trim_right(held_text[i]);
	held_kind[i] = -1;
	write_last(i);
}

/* ---------------------------------------------------------------------
 * Padding
 */

/*
 * Pad held line i in place up to the 80-column boundary, with blanks or
 * full-width spaces of the physical line's kind; next is the first byte
 * of the line that will follow it.  0 when the fill cannot be made.
 *
 * A line can already be past the boundary: a piece of a long line is
 * cut at 80 columns before its spaces are normalised, and when it starts
 * with an odd run of blanks (control bytes among them become blanks)
 * before a double-byte character, the check makes the run full-width
 * spaces and one blank, a change of kind that costs two more columns.
 * Such a line cannot be padded; it ends its physical line as it is.
 */
int fill_space(int i, int next_first)
{
	char *t = held_text[i];
	int n = ROW - disp_width(t);

	held_kind[i] = -1; /* the fill changes it */
	int f = char_kind(t[0]);
	int e = last_char_kind(t);
	size_t len;

	if (n < 0)
		return 0;
	if (!(option_set.sw_bits & SW_JOINKIND)) {
		int g = char_kind(held_text[0][0]);
		if (g != f)
			n -= 2;
		f = g;
		if (n < 0)
			return 0;
	}
	len = strlen(t);
	if (f == 2) {
		if (e == 1) {
			if (n < 3)
				return 0;
			n -= 2;
		}
		memset(t + len, ' ', n);
		t[len + n] = 0;
		return 1;
	}
	if (n & 1) {
		if (e == 1)
			n -= 2;
		if (n < 3)
			return 0;
		t[len++] = ' ';
		t[len] = 0;
		n--;
		e = 2;
	}
	if (e == 2) {
		if (n < 2 || (!is_lead(next_first) && n == 2)) {
			trim_right(t);
			return 0;
		}
		n -= 2;
	}
	for (int k = 0; k < n / 2; k++) {
		t[len++] = (char)0x81;
		t[len++] = 0x40;
	}
	t[len] = 0;
	return 1;
}

/*
 * Make the indentation of a new line the kind of the held line before
 * it: a leading full-width space becomes two blanks (kind 2) or two
 * leading blanks one full-width space (kind 1).  1 when it was rewritten.
 */
int match_indent(char *text, int kind)
{
	if (kind == 2 && (u8)text[0] == 0x81 && text[1] == 0x40) {
		if (is_lead(text[2]) && disp_width(text) > ROW - 2)
			return 0;
		text[0] = text[1] = ' ';
		return 1;
	}
	if (kind == 1 && text[0] == ' ' && text[1] == ' ') {
		if (!is_lead(text[2]) && disp_width(text) > ROW - 2)
			return 0;
		text[0] = (char)0x81;
		text[1] = 0x40;
		return 1;
	}
	return 0;
}

/* ---------------------------------------------------------------------
 * Queue
 */

/*
 * Whether text may follow the last held line on its physical line under
 * the joining mode; may rewrite text's indentation (risky joining).
 * *kp: text's line_kind or -1, on return its kind as it stands or -1.
 */
static int may_join(char *text, int *kp)
{
	int a = *kp >= 0 ? *kp : line_kind(text);
	const char *p;

	*kp = a;
	if (!a || !held_count)
		return 0;
	p = held_text[held_count - 1];
	if (strlen(p) < option_set.join_min)
		return 0;
	switch (option_set.join_mode) {
	case 1: {
		if (a == 3)
			return 0; /* a mixed line joins nothing */
		int k = held_kind[held_count - 1];
		if (k < 0)
			k = line_kind(p);
		return (k == 1 || k == 2) && k == a;
	}
	case 2:
		if (!(option_set.sw_bits & SW_JOINKIND))
			return 1;
		if (char_kind(text[0]) == char_kind(p[0]))
			return 1;
		*kp = -1; /* its indentation may be rewritten */
		return match_indent(text, char_kind(p[0]));
	default:
		return 0;
	}
}

/* Held lines 0 and 1, the fill of 1 trimmed off, exceed one row in bytes. */
static int pair_too_long(void)
{
	char t[HELDSZ];

	strcpy(t, held_text[1]);
	trim_right(t);
	return strlen(t) + strlen(held_text[0]) > ROW;
}

/*
 * Write the held lines as one physical line, or only the first of them
 * when the line would be too short in bytes for its rows (lines rich in
 * kind changes).  Returns the number of lines still held.
 */
int flush_joined(void)
{
	int sum = 0;

	if (!emit_enabled || !held_count)
		return 0;
	for (int i = 0; i < held_count; i++)
		sum += (int)strlen(held_text[i]);
	if (held_count == 1 || sum > ROW * (held_count - 1)) {
		for (int i = 0; i < held_count - 1; i++)
			write_held(i);
		write_last(held_count - 1);
		held_count = 0;
	} else if (held_count == 3 && pair_too_long()) {
		trim_right(held_text[1]);
		held_kind[1] = -1;
		write_held(0);
		write_last(1);
		move_held(0, 2);
		held_count = 1;
	} else if (char_kind(held_text[0][0]) == char_kind(held_text[1][0])) {
		write_alone(0);
		held_count--;
		for (int i = 0; i < held_count; i++)
			move_held(i, i + 1);
	} else {
		write_alone(0);
		write_alone(1);
		held_count -= 2;
		if (held_count)
			move_held(0, 2);
	}
	if (herror(out_stream))
		fatal_error(M_WRITEERR);
	return held_count;
}

/*
 * Hand one display line (at most 80 columns) and its warnings to the
 * joiner: it joins the held ones when the settings allow and the fill
 * can be made, else the held ones are written first.
 */
void put_line(char *text, u16 flags)
{
	put_line_kind(text, flags, -1);
}

/* put_line of a line whose kind (line_kind) is known, or -1. */
void put_line_kind(char *text, u16 flags, int kind)
{
	int lim = option_set.join_lines;
	int join;

	if (!emit_enabled)
		return;
	if (lim < 1)
		lim = 1;
	if (lim > 3)
		lim = 3;
	while (held_count >= lim)
		flush_joined();
	join = may_join(text, &kind);
	if (join && !fill_space(held_count - 1, (u8)text[0]))
		join = 0;
	if (join) {
		int p = held_count - 1;
		if ((held_flags[p] & LF_FORCED) && strlen(held_text[p]) == ROW)
			held_flags[p] &= (u16)~LF_FORCED;
	} else
		while (flush_joined() > 0)
			;
	size_t n = strnlen(text, HELDSZ - 1);
	memcpy(held_text[held_count], text, n);
	held_text[held_count][n] = 0;
	held_flags[held_count] = flags;
	held_line_no[held_count] = cur_line_no;
	held_file[held_count] = cur_file_name;
	held_kind[held_count] = n < HELDSZ - 1 ? kind : -1; /* a cut line is another */
	held_count++;
}

/*
 * The end marker: the held lines are written, then "..", with a newline
 * only when end_marker is 1.
 */
void put_marker(void)
{
	if (!emit_enabled)
		return;
	while (flush_joined() > 0)
		;
	out_puts("..");
	if (option_set.end_marker == 1)
		out_put("\n", 1);
}
