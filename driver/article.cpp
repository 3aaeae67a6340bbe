/*
 * article.cpp - the run of one article: the date counters, the counting
 * passes when macros are in use, the final pass that writes the output
 * with its page breaks, and the summary.
 */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "console/console.h"
#include "driver/driver.h"
#include "preview/preview.h"
#include "join/join.h"
#include "macro/macro.h"
#include "settings/settings.h"
#include "text/text.h"

in_mark article_start;
long in_size = -1;

static int counted; /* this article had counting passes */

static void expand_placed(char *line);

/*
 * The paragraphs a pass moved whole to the next page, each by where it
 * is read (the signature's after the body's), in the order read: this
 * pass's, and the last pass's, which the macros of the next follow.
 */
struct moved_list {
	unsigned long long *at;
	u32 n, room;
};
static moved_list moved, last_moved;
static u32 move_seen; /* the first of last_moved not yet read past */

/* Where the paragraph being read is, as the lists keep it. */
static unsigned long long para_at(void)
{
	return (unsigned long long)(cur_section == 1) << 32 | cur_line_no;
}

/* The paragraph being read is moved to the next page in this pass. */
static void note_move(void)
{
	if (moved.n == moved.room) {
		u32 room = moved.room ? moved.room * 2 : 64;
		void *more = realloc(moved.at, room * sizeof *moved.at);
		if (!more)
			fatal_error(M_NOMEM);
		moved.at = (unsigned long long *)more;
		moved.room = room;
	}
	moved.at[moved.n++] = para_at();
}

/*
 * The pages of the last pass when it moved a paragraph to the next page:
 * the lines of each, and how many there were.
 */
static u8 *sizes;
static u32 sizes_room, sizes_n, last_sizes_n;
static u32 last_pages;

/*
 * What a counting pass found in the body of the article: the body gives
 * the same count in every pass while no macro changes a line of it and
 * no page is broken, so that the passes after it read only what a macro
 * may change.
 */
static struct {
	int ok;
	long start;  /* the article it counted */
	u32 lines;   /* its body lines */
	u32 line_no; /* cur_line_no at its end */
	u8 end;	     /* article_end at its end */
} body_seen;

void mark_input(hfile *f)
{
	article_start.pos = htell(f);
	article_start.line_no = cur_line_no;
}

void rewind_input(hfile *f)
{
	hclearerr(f);
	hseek(f, article_start.pos);
	cur_line_no = article_start.line_no;
}

/* The date counters count this article run. */
static void count_run(void)
{
	htime t;

	hnow(&t);
	count_stamp(&t);
	article_no++;
}

/* The current article from article_start; 1 when it reported an error. */
int run_article(void)
{
	char msg[128];

	if (!hrereadable(in_stream))
		fatal_error(M_CHARDEV);
	if (hisdevice(out_stream)) {
		hunbuffer(out_stream);
		option_set.join_mode = 0;
	}
	count_run();
	ib_expand = expand_placed; /* the macros of the lines the refill reads */
	last_moved.n = 0;
	if (option_set.macro_scope) {
		counted = 1;
		body_seen.ok = 0; /* a new article: its body not counted yet */
		settle_macros();
	} else {
		counted = 0;
		page_lines = body_limit ? body_limit : 65535;
	}
	emit_enabled = 1;
	u32 n = emit_article();
	pv_pass_end();
	/* nothing is reported as done that did not reach the output */
	if (hflush(out_stream) || herror(out_stream))
		fatal_error(M_OUTERR);
	/* an input cut or grown while it was read gave no whole article */
	if (in_size >= 0 && hsize(in_stream) != in_size)
		fatal_error(M_READERR);
	if (!option_set.split_mode && body_limit && n > body_limit) {
		snprintf(msg, sizeof msg, M_BODYLIM, body_limit);
		report_error(msg);
		snprintf(msg, sizeof msg, H_DV1, body_limit);
		report_hint(msg);
	}
	print_summary(n);
	return error_count ? 1 : 0;
}

/*
 * Whether a counting pass must check the line: only the check's move of
 * a trailing "!" to the next line changes what the pass counts, and the
 * rest of its work is on a line that will not be written.
 */
static int count_needs_check(const char *buf, const line_rec *r)
{
	return emit_enabled || !fast_paths || bang_may_move(buf, r->len);
}

static u32 page_size(u32 p);
static void note_size(void);

/*
 * The current page, of page_fill lines, is closed, and the next one
 * begun when lines are left for it.  The part being read (body or
 * signature) goes on after the new page's title.
 */
static void new_page(void)
{
	int section = cur_section;

	while (flush_joined() > 0)
		;
	if (option_set.end_marker)
		put_marker();
	note_size();
	page_no++;
	if (counted) {
		lines_left -= page_fill;
		u32 size = page_size(page_no);
		page_lines = (u16)(lines_left < size ? lines_left : size);
	} else
		page_lines = body_limit;
	if (page_lines) {
		if (emit_enabled) {
			out_end();
			if (herror(out_stream) || (out_file && !out_dev && hclose(out_stream)))
				fatal_error(M_OUTERR);
			out_stream = open_output(out_path, out_drive, out_dir,
			    out_name, out_ext, cur_node->name);
		}
		emit_title();
	}
	cur_section = section;
	page_fill = 0;
}

/*
 * Put one body line on the page (r: its record as the check left it, or
 * 0 when it has none) and see whether the page is full.
 */
static void place(char *buf, u16 flags, line_rec *r)
{
	if (r)
		put_line_rec(buf, flags, r);
	else
		put_line(buf, flags);
	page_fill++;
	pass_lines++;
	/* pages that are not split, in the pass that writes: nothing to see */
	if (!emit_enabled || (option_set.split_mode && body_limit))
		page_check();
}

/*
 * With --fold and page files, a folded paragraph that starts in a page's
 * last KEEP lines and would run over its end goes whole to the next
 * page: its lines are held back here until the paragraph ends (they go
 * on the page) or the page is full (the page ends before them).
 */
enum { KEEP = 20 };

static char kept_text[KEEP][LINESZ];
static u16 kept_flags[KEEP];
static u32 kept_no[KEEP];
static int kept_n;

/* Whether paragraphs are kept whole at page ends. */
static int keeping(void)
{
	return long_set.fold && option_set.split_mode && body_limit;
}

/* Hold a line of the paragraph back. */
static void keep_line(const char *buf, u16 flags)
{
	strcpy(kept_text[kept_n], buf);
	kept_flags[kept_n] = flags;
	kept_no[kept_n] = cur_line_no;
	kept_n++;
}

/* The lines held back go on the page, each under its own line number. */
static void release(void)
{
	u32 line = cur_line_no;

	for (int i = 0; i < kept_n; i++) {
		cur_line_no = kept_no[i];
		place(kept_text[i], kept_flags[i], 0);
	}
	kept_n = 0;
	cur_line_no = line;
}

/*
 * The page ends before the paragraph held back; on the next one, after
 * the title and the cut rest of a wide title, come the paragraph and
 * buf, its line that did not fit.  What the check of the title's rest
 * moves to the next line goes before the input not read yet.
 */
static void move_kept(hfile *f, char *buf, u16 flags)
{
	char rest[LINESZ], line[LINESZ];

	ib_take(rest);
	new_page();
	note_move();
	while (strchr(inbuf + ib_cursor, '\n')) {
		line_rec r;
		u16 fl = (u16)ibgets_rec(f, line, 80, &r);
		if (count_needs_check(line, &r))
			fl |= check_rec(line, &r);
		place(line, fl, &r);
	}
	ib_append(rest);
	release();
	place(buf, flags, 0);
}

/* Body or signature lines from f until its end or a ".." line. */
static void body_loop(hfile *f, char *buf)
{
	int keep = keeping(), any = 0;
	u32 last = 0;

	for (;;) {
		line_rec r;
		char *line;
		if (!keep) {
			/* the line is put before the next is read: it may stay in inbuf */
			u16 flags = (u16)ibgets_lend(f, buf, 80, &r, &line);
			if (flags & IB_END)
				break;
			if (count_needs_check(line, &r))
				flags |= check_rec(line, &r);
			place(line, flags, &r);
			continue;
		}
		u16 flags = (u16)ibgets_rec(f, buf, 80, &r);
		if (flags & IB_END)
			break;
		if (count_needs_check(buf, &r))
			flags |= check_rec(buf, &r);
		/* a paragraph is a line of the file, folded into display lines */
		int starts = !any || cur_line_no != last;
		any = 1;
		last = cur_line_no;
		if (starts)
			release();
		if (kept_n && page_fill + kept_n >= body_limit)
			move_kept(f, buf, flags);
		else if (kept_n || (starts && page_fill + KEEP >= body_limit))
			keep_line(buf, flags);
		else
			place(buf, flags, 0);
		/*
		 * a paragraph that has ended goes on the page before the next
		 * line is read, so that a page it fills ends first and the
		 * next line's macros see the next page
		 */
		if (kept_n && !inbuf[ib_cursor] && !fold_more(f))
			release();
	}
	release();
}

/*
 * The macros of a line the refill reads.  A paragraph that the last
 * pass moved whole to the next page is read while the page before is
 * still the current one: until it is moved, its macros see the page it
 * goes on, its number and its lines, after what is still held for the
 * page before.
 */
static void expand_placed(char *line)
{
	unsigned long long at = para_at();

	while (move_seen < last_moved.n && last_moved.at[move_seen] < at)
		move_seen++;
	if (!counted || move_seen == last_moved.n || last_moved.at[move_seen] != at ||
	    (moved.n && moved.at[moved.n - 1] == at)) {
		expand_macros(line);
		return;
	}
	u16 no = page_no, lines = page_lines;
	/* held lines of this paragraph go with it; an earlier one's stay */
	u32 stays = kept_n && kept_no[0] == cur_line_no ? 0 : (u32)kept_n;
	u32 left = lines_left - page_fill - stays, size = page_size(page_no + 1);
	page_no++;
	page_lines = (u16)(left < size ? left : size);
	expand_macros(line);
	page_no = no;
	page_lines = lines;
}

/*
 * The lines of page p (from 1) as the last pass put them, when it moved
 * a paragraph; else a full page.
 */
static u32 page_size(u32 p)
{
	return last_moved.n && p - 1 < last_sizes_n ? sizes[p - 1] : body_limit;
}

/* Note that the current page (page_no) got page_fill lines. */
static void note_size(void)
{
	if (!keeping() || !page_no)
		return;
	if (page_no > sizes_room) {
		u32 room = sizes_room ? sizes_room * 2 : 256;
		while (room < page_no)
			room *= 2;
		u8 *more = (u8 *)realloc(sizes, room);
		if (!more)
			fatal_error(M_NOMEM);
		sizes = more;
		sizes_room = room;
	}
	sizes[page_no - 1] = (u8)page_fill;
	if (page_no > sizes_n)
		sizes_n = page_no;
}

/* Whether the body's count of this counting pass can serve the next. */
static int body_stays(u32 macro_lines)
{
	return !emit_enabled && fast_paths && ib_macro_lines == macro_lines &&
	       !(option_set.split_mode && body_limit) && !utf8_marked;
}

/*
 * The body of a counting pass, counted already: the pass's counters and
 * its progress on the console as reading it gave them.
 */
static void body_again(void)
{
	for (u32 k = 8; k <= body_seen.lines; k += 8)
		show_progress((u16)k);
	pass_lines = body_seen.lines;
	page_fill = (u16)body_seen.lines;
	cur_line_no = body_seen.line_no;
	article_end = body_seen.end;
	ib_reset();
}

/* One pass over the article; the number of body lines it put. */
u32 emit_article(void)
{
	char buf[LINESZ];

	held_count = 0;
	error_count = 0;
	rewind_input(in_stream);
	ib_reset();
	cur_section = 99;
	if (option_set.file_kind)
		skip_macro_header();
	skip_blank_lines();
	/* the pages of a pass that moved a paragraph are counted as it made them */
	if (counted && last_moved.n) {
		total_pages = (u16)last_pages;
		u32 size = page_size(1);
		page_lines = (u16)(lines_left < size ? lines_left : size);
	}
	read_title();
	emit_title();
	pass_lines = 0;
	page_fill = 0;
	cur_section = 3;
	sizes_n = 0;
	moved.n = move_seen = 0;
	/* a counting pass reads the lines of 80 columns only to count them */
	ib_count_cols = !emit_enabled && fast_paths && !long_set.fold ? 80 : 0;
	if (!emit_enabled && body_seen.ok && body_seen.start == article_start.pos)
		body_again();
	else {
		u32 m = ib_macro_lines;
		body_loop(in_stream, buf);
		body_seen.ok = body_stays(m);
		body_seen.start = article_start.pos;
		body_seen.lines = pass_lines;
		body_seen.line_no = cur_line_no;
		body_seen.end = article_end;
	}
	if (sig_stream) {
		const char *name = cur_file_name;
		u32 line = cur_line_no;
		u8 end = article_end;
		cur_section = 1;
		cur_file_name = option_set.signature_file;
		cur_line_no = 1;
		body_loop(sig_stream, buf);
		cur_file_name = name;
		cur_line_no = line;
		article_end = end;
	}
	ib_count_cols = 0;
	while (flush_joined() > 0)
		;
	/*
	 * With splitting, a page break on the last line that opened no
	 * further page has written the ".." already.
	 */
	if (option_set.end_marker && (!option_set.split_mode || page_lines ||
					 page_fill || !pass_lines))
		put_marker();
	if (!emit_enabled)
		show_progress((u16)pass_lines);
	note_size();
	moved_list t = last_moved;
	last_moved = moved;
	moved = t;
	last_sizes_n = sizes_n;
	last_pages = page_no - (page_no > 1 && !page_fill);
	return pass_lines;
}

/*
 * After every body or signature line: a full page is closed and the next
 * one begun.
 */
void page_check(void)
{
	if (!emit_enabled && pass_lines % 8 == 0)
		show_progress((u16)pass_lines);
	if (!option_set.split_mode || !body_limit || page_fill < body_limit)
		return;
	new_page();
}
