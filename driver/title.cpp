/*
 * title.cpp - the title line.  The article's first line and the first
 * line of the signature file make one line that fits the width the host
 * lists titles in (60 columns, 40 for mail): the signature text follows
 * the title, or stays at the column its own leading blanks give it.  A
 * title cut to fit leaves its rest in the input as the next body line.
 */
#include <string.h>

#include "console/console.h"
#include "driver/driver.h"
#include "preview/preview.h"
#include "join/join.h"
#include "macro/macro.h"
#include "settings/settings.h"
#include "text/text.h"

char title_line[LINESZ], sig_title[LINESZ];
u32 title_line_no;

enum {
	SHORTEST = 10,	  /* fewest bytes of title kept when it is cut */
	APPEND_BLANKS = 5 /* fewer leading blanks: follow the title */
};

/* The state of inbuf, kept across a trial composition. */
struct in_state {
	char buf[LINESZ];
	int cursor;
};

/* Host columns of a title: the host lists mail titles narrower. */
static int title_width(void)
{
	return option_set.post_mode == 2 ? 40 : 60;
}

/*
 * Copy at most n bytes of src to dst and terminate it, never ending in
 * the first half of a double-byte character; returns the position in
 * src just after the bytes kept.
 */
const char *copy_whole_chars(char *dst, const char *src, int n)
{
	int i = 0;

	while (i < n && src[i]) {
		if (is_lead(src[i])) {
			if (i + 1 >= n || !src[i + 1])
				break;
			dst[i] = src[i];
			i++;
		}
		dst[i] = src[i];
		i++;
	}
	dst[i] = 0;
	return src + i;
}

/* A title message, under the input file and the title's line. */
static void title_message(const char *text)
{
	const char *name = cur_file_name;
	u32 line = cur_line_no;

	cur_file_name = in_path;
	cur_line_no = title_line_no;
	report_error(text);
	cur_file_name = name;
	cur_line_no = line;
}

/*
 * check_line on a composed text that ibgets did not deliver.  A trailing
 * "!" that it moves goes back in front of the unread input, stepping
 * over consumed bytes; when too few are consumed, the unread rest is
 * moved up first to make room for the run and its newline.
 */
static u16 title_check(char *o)
{
	int need = 1;

	for (const char *p = o; *p; p++)
		if (*p == '!')
			need++;
	if (need > 1 && ib_cursor < need) {
		size_t rest = strlen(inbuf + ib_cursor);
		if (need + rest < LINESZ) {
			memmove(inbuf + need, inbuf + ib_cursor, rest + 1);
			ib_cursor = need;
		}
	}
	return check_line(o);
}

/* o = a followed by b; a title that long cannot go back into inbuf. */
static void join_texts(char *o, const char *a, const char *b)
{
	size_t la = strlen(a), lb = strlen(b);

	if (la + lb >= LINESZ)
		fatal_error(M_INBUFOVF);
	memmove(o, a, la);
	memcpy(o + la, b, lb + 1);
}

/*
 * Put text back in front of the input and read it again as a line of at
 * most the title width, so a composition too wide is broken there and
 * its rest stays in the input.
 */
static u16 reread(char *o, const char *text)
{
	ibpush(text);
	return (u16)ibgets(in_stream, o, title_width());
}

/*
 * Try the first n, n - 1, ... bytes of t (at least 10) followed by the
 * signature part: all of s (append mode), or s from the column where the
 * title part ends (fixed position).  A trial that does not fit leaves
 * inbuf as it was; the one that fits puts the cut rest of t back into
 * the input.  0 when none fits.
 */
static int fit_title(char *o, const char *t, const char *s, int n, int fixed,
    u16 *flags)
{
	in_state keep;

	for (; n >= SHORTEST; n--) {
		const char *q = copy_whole_chars(o, t, n);
		strcat(o, fixed ? s + (q - t) : s);
		memcpy(keep.buf, inbuf, LINESZ);
		keep.cursor = ib_cursor;
		*flags = title_check(o);
		if (disp_width(o) <= title_width()) {
			if (*q) {
				ibpush(q);
				title_message(M_TITLEWIDE);
			}
			return 1;
		}
		memcpy(inbuf, keep.buf, LINESZ);
		ib_cursor = keep.cursor;
	}
	return 0;
}

/* ---------------------------------------------------------------------
 * Reading and writing the title
 */

/*
 * Read the first line of the signature into sig_title, reporting its
 * warnings under the signature file's name, and the article's title
 * line into title_line.  Either missing is fatal.
 */
void read_title(void)
{
	cur_section = 99;
	if (sig_stream) {
		const char *name = cur_file_name;
		u32 line = cur_line_no;
		u16 flags;

		cur_file_name = option_set.signature_file;
		cur_line_no = 0;
		hclearerr(sig_stream);
		hseek(sig_stream, 0);
		/* the columns bound the bytes: a line and its NUL fit */
		flags = (u16)ibgets(sig_stream, sig_title, LINESZ - 1);
		if (flags & IB_END)
			fatal_error(M_SIGEMPTY);
		flags |= check_line(sig_title);
		report_flags(flags & (u16)~LF_FORCED);
		cur_file_name = name;
		cur_line_no = line;
	}
	ib_reset();
	if (ibgets(in_stream, title_line, LINESZ - 1) & IB_END)
		fatal_error(M_INEMPTY);
	title_line_no = cur_line_no;
}

/*
 * Compose the title line from title_line and sig_title and write it as
 * a physical line of its own; a cut rest of the title goes back into the
 * input.  Run at the start of the article and of every further page.
 */
void emit_title(void)
{
	char t[LINESZ], s[LINESZ], o[LINESZ];
	const int w = title_width();
	u16 flags;

	/* the title is no body line, also at a page break inside the body */
	cur_section = 99;
	strcpy(t, title_line);
	if (option_set.macro_scope >= 2)
		expand_macros(t);
	/* both lines had their codes converted when they were read */
	expand_tabs(t);
	trim_right(t);
	if (!sig_stream || !sig_title[0]) {
		flags = reread(o, t);
		if (flags & LF_FORCED)
			title_message(M_TITLEWIDE);
	} else {
		strcpy(s, sig_title);
		if (option_set.macro_scope)
			expand_macros(s);
		expand_tabs(s);
		trim_right(s);
		title_check(s);
		if (disp_width(s) > w)
			fatal_error(M_SIGWIDE);
		wide_to_spaces(s);
		int b = (int)strspn(s, " ");
		if (b < APPEND_BLANKS) {
			/* check_line may trim or move a "!" run: a part wider
			 * than w can still fit; o keeps room for its marks */
			int k = (int)strlen(t);
			int most = LINESZ - 4 - (int)strlen(s);
			if (k > most)
				k = most;
			if (!fit_title(o, t, s, k, 0, &flags)) {
				join_texts(o, t, s);
				flags = reread(o, o);
				if (flags & LF_FORCED)
					title_message(M_TITLEWIDE);
			}
		} else {
			int n = b;
			const char *p = s + b;
			if (option_set.sw_bits & SW_SIGBLANK) {
				n--;
				p--;
			}
			if (!fit_title(o, t, s, n, 1, &flags)) {
				join_texts(o, t, p);
				flags = reread(o, o);
				title_message(M_SIGPOS);
			}
		}
	}
	flags |= title_check(o);
	/* its warnings name the title's line, on every page */
	const char *name = cur_file_name;
	u32 line = cur_line_no;
	cur_file_name = in_path;
	cur_line_no = title_line_no;
	pv_title();
	put_line(o, flags & (u16)(~(LF_FORCED | IB_END)));
	while (flush_joined() > 0)
		;
	cur_file_name = name;
	cur_line_no = line;
}
