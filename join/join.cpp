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

/*
 * The measures of each held line as it stands, so that none is measured
 * again: its bytes, and its host width and last_char_kind while the
 * width is 0 or more.  The plain way (fast_paths 0) measures the text.
 */
static size_t held_len[3];
static int held_width[3];
static u8 held_last[3];

enum { ROW = 80 }; /* host columns of one terminal row */

/* ---------------------------------------------------------------------
 * Held lines
 */

/* The warnings of held line i under its own file and line. */
static void report_held(int i)
{
	const char *name = cur_file_name;
	u32 line = cur_line_no;

	cur_file_name = held_file[i];
	cur_line_no = held_line_no[i];
	report_flags(held_flags[i]);
	cur_file_name = name;
	cur_line_no = line;
}

/* Where held line i came from, and its warnings; most lines have none. */
static inline void note_held(int i)
{
	if (pv_on)
		pv_from(held_file[i], held_line_no[i]);
	if (held_flags[i])
		report_held(i);
}

/* The bytes of held line i. */
static size_t hlen(int i)
{
	return fast_paths ? held_len[i] : strlen(held_text[i]);
}

/* Held line i is the n bytes of its text now: its other measures are gone. */
static void held_changed(int i, size_t n)
{
	held_len[i] = n;
	held_kind[i] = -1;
	held_width[i] = -1;
}

/*
 * Set held line i to text as it stands, measured afresh; the flags and
 * the place it came from stay.
 */
void hold_text(int i, const char *text)
{
	size_t n = strnlen(text, HELDSZ - 1);

	memcpy(held_text[i], text, n);
	held_text[i][n] = 0;
	held_changed(i, n);
}

/* The host width of held line i, and in *e its last_char_kind. */
static int held_shape(int i, int *e)
{
	const char *t = held_text[i];

	if (!fast_paths) {
		*e = last_char_kind(t);
		return disp_width(t);
	}
	if (held_width[i] < 0) {
		line_rec r;
		r.len = held_len[i];
		r.kind = held_kind[i];
		if (!shape_of_kind(t, &r))
			line_shape(t, &r);
		held_kind[i] = r.kind;
		held_width[i] = r.width;
		held_last[i] = r.last;
	}
	*e = held_last[i];
	return held_width[i];
}

/*
 * Print the warnings of held line i under its own file and line, then
 * write its text to out_stream without a newline.
 */
void write_held(int i)
{
	note_held(i);
	out_put(held_text[i], hlen(i));
}

/* write_held, then the end of the physical line, as one piece of output. */
static void write_last(int i)
{
	char t[HELDSZ + 1];
	size_t n = hlen(i);

	note_held(i);
	memcpy(t, held_text[i], n);
	t[n] = '\n';
	out_put(t, n + 1);
}

/* write_row piece by piece, as out_put takes them; out of the common way. */
__attribute__((noinline)) static void write_pieces(int from, int to)
{
	for (int i = from; i < to - 1; i++)
		write_held(i);
	write_last(to - 1);
}

/*
 * Held lines from to to - 1 as one physical line, each one's warnings
 * first.  The fast way puts the line with its line end straight into
 * the output's block, one copy of each held line; else (the plain way,
 * or an output that takes its bytes another way) piece by piece.
 */
static void write_row(int from, int to)
{
	size_t n = 2;
	char *w;

	/* a message between the pieces would go into the block on their stream */
	if (fast_paths && out_stream != msg_stream) {
		for (int i = from; i < to; i++)
			n += held_len[i];
		if ((w = out_room(n)) != 0) {
			for (int i = from; i < to; i++) {
				note_held(i);
				memcpy(w, held_text[i], held_len[i]);
				w += held_len[i];
			}
			w[0] = '\r';
			w[1] = '\n';
			return;
		}
	}
	write_pieces(from, to);
}

/* Copy held line from (text, flags, line and file) to position to. */
void move_held(int to, int from)
{
	memmove(held_text[to], held_text[from], HELDSZ);
	held_flags[to] = held_flags[from];
	held_line_no[to] = held_line_no[from];
	held_file[to] = held_file[from];
	held_kind[to] = held_kind[from];
	held_len[to] = held_len[from];
	held_width[to] = held_width[from];
	held_last[to] = held_last[from];
}

/* Trim the fill off held line i. */
static void trim_held(int i)
{
	size_t n;

	if (fast_paths)
		n = trim_end(held_text[i], held_len[i]);
	else {
		trim_right(held_text[i]);
		n = strlen(held_text[i]);
	}
	held_changed(i, n);
}

/* Trim the fill off held line i, write it and end the physical line. */
static void write_alone(int i)
{
	trim_held(i);
	write_row(i, i + 1);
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
	int e, n = ROW - held_shape(i, &e);
	int f = char_kind(t[0]);
	size_t len;

	held_kind[i] = -1; /* the fill changes it */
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
	len = hlen(i);
	if (f == 2) {
		if (e == 1) {
			if (n < 3)
				return 0;
			n -= 2;
		}
		memset(t + len, ' ', n);
		t[len + n] = 0;
		held_changed(i, len + n);
		return 1;
	}
	if (n & 1) {
		if (e == 1)
			n -= 2;
		if (n < 3)
			return 0;
		t[len++] = ' ';
		t[len] = 0;
		held_changed(i, len);
		n--;
		e = 2;
	}
	if (e == 2) {
		if (n < 2 || (!is_lead(next_first) && n == 2)) {
			trim_held(i);
			return 0;
		}
		n -= 2;
	}
	for (int k = 0; k < n / 2; k++) {
		t[len++] = (char)0x81;
		t[len++] = 0x40;
	}
	t[len] = 0;
	held_changed(i, len);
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

/* The line_kind of the n bytes at s, measured the fast or the plain way. */
static int kind_now(const char *s, size_t n)
{
	return fast_paths ? line_kind_n(s, n) : line_kind(s);
}

/*
 * Whether text may follow the last held line on its physical line under
 * the joining mode; may rewrite text's indentation (risky joining).
 * r: text's record; its kind is measured when it decides and was not
 * known, and its kind and shape are dropped when text is rewritten.
 */
static int may_join(char *text, line_rec *r)
{
	const char *p;
	int h = held_count - 1;

	/* an empty line (kind 0) joins nothing */
	if (!r->len || !held_count)
		return 0;
	p = held_text[h];
	if (hlen(h) < option_set.join_min)
		return 0;
	switch (option_set.join_mode) {
	case 1: {
		int k = fast_paths ? held_kind[h] : -1;
		if (k < 0)
			k = held_kind[h] = kind_now(p, hlen(h));
		if (k != 1 && k != 2)
			return 0; /* nor may a line follow a mixed one */
		if (r->kind < 0)
			r->kind = kind_now(text, r->len);
		return k == r->kind; /* a mixed line joins nothing */
	}
	case 2:
		if (!(option_set.sw_bits & SW_JOINKIND))
			return 1;
		if (char_kind(text[0]) == char_kind(p[0]))
			return 1;
		r->kind = r->width = -1; /* its indentation may be rewritten */
		return match_indent(text, char_kind(p[0]));
	default:
		return 0;
	}
}

/* Held lines 0 and 1, the fill of 1 trimmed off, exceed one row in bytes. */
static int pair_too_long(void)
{
	char t[HELDSZ];
	size_t n;

	if (fast_paths) {
		memcpy(t, held_text[1], held_len[1] + 1);
		n = trim_end(t, held_len[1]);
	} else {
		strcpy(t, held_text[1]);
		trim_right(t);
		n = strlen(t);
	}
	return n + hlen(0) > ROW;
}

/*
 * The held lines would make a physical line too short in bytes for its
 * rows: the first two go on one when they are long enough, else the
 * first alone, or the first two each alone when their kinds differ.
 * Kept out of the common way (one call, no registers of its own there).
 */
__attribute__((noinline)) static void flush_short(void)
{
	if (held_count == 3 && pair_too_long()) {
		trim_held(1);
		write_row(0, 2);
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
}

/* The one held line is written: the way most lines go, a physical line of one. */
static inline void write_one(void)
{
	write_row(0, 1);
	held_count = 0;
	if (herror(out_stream))
		fatal_error(M_WRITEERR);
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
	if (held_count == 1) {
		write_one();
		return 0;
	}
	for (int i = 0; i < held_count && i < 3; i++)
		sum += (int)hlen(i);
	if (held_count == 1 || sum > ROW * (held_count - 1)) {
		write_row(0, held_count);
		held_count = 0;
	} else
		flush_short();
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
	line_rec r;

	r.len = strlen(text);
	r.kind = kind;
	r.width = -1;
	put_line_rec(text, flags, &r);
}

/*
 * put_line_rec the general way: the held lines that the line does not
 * join are written, then it is held.
 */
static __attribute__((noinline)) void put_held(char *text, u16 flags, line_rec *r)
{
	int lim = option_set.join_lines;
	int join, h;

	if (!fast_paths)
		r->len = strlen(text);
	if (lim < 1)
		lim = 1;
	if (lim > 3)
		lim = 3;
	while (held_count >= lim)
		flush_joined();
	join = may_join(text, r);
	if (join && !fill_space(held_count - 1, (u8)text[0]))
		join = 0;
	if (join) {
		int p = held_count - 1;
		if ((held_flags[p] & LF_FORCED) && hlen(p) == ROW)
			held_flags[p] &= (u16)~LF_FORCED;
	} else
		while (flush_joined() > 0)
			;
	h = held_count++;
	size_t n = r->len < HELDSZ - 1 ? r->len : HELDSZ - 1;
	memcpy(held_text[h], text, n);
	held_text[h][n] = 0;
	held_flags[h] = flags;
	held_line_no[h] = cur_line_no;
	held_file[h] = cur_file_name;
	held_changed(h, n);
	if (n < r->len)
		return; /* a cut line is another */
	held_kind[h] = r->kind;
	if (r->width >= 0) {
		held_width[h] = r->width;
		held_last[h] = r->last;
	}
}

/*
 * Whether the one held line is one that the line whose record is r
 * cannot join, as may_join would find without measuring anything.
 */
static int joins_not(const line_rec *r)
{
	if (option_set.join_mode == 0 || option_set.join_lines <= 1 || !r->len)
		return 1;
	if (option_set.join_mode != 1)
		return 0;
	if (held_len[0] < option_set.join_min)
		return 1;
	int k = held_kind[0];
	return k == 0 || k == 3 || ((k == 1 || k == 2) && r->kind >= 0 && r->kind != k);
}

/*
 * put_line of a line whose record r is the line's as it stands (its
 * length; its kind and shape when known).  r may change.  The fast way
 * takes the common line by itself: the one held line that it does not
 * join is written, and it is held in the first slot.
 */
void put_line_rec(char *text, u16 flags, line_rec *r)
{
	if (!emit_enabled)
		return;
	if (!fast_paths) {
		put_held(text, flags, r);
		return;
	}
	if (held_count == 1 && joins_not(r))
		write_one();
	size_t n = r->len;
	if (held_count || n > HELDSZ - 1) {
		put_held(text, flags, r);
		return;
	}
	memcpy(held_text[0], text, n);
	held_text[0][n] = 0;
	held_count = 1;
	held_flags[0] = flags;
	held_line_no[0] = cur_line_no;
	held_file[0] = cur_file_name;
	held_len[0] = n;
	held_kind[0] = r->kind;
	held_width[0] = r->width;
	held_last[0] = r->last;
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
