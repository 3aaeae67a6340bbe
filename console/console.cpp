/*
 * console.cpp - the console primitives: the fatal error that ends the
 * run, the counted error line, highlighted notes, the warnings of a
 * line's flags, the progress counter and the summary box.
 */
#include <stdlib.h>
#include <string.h>

#include "console/console.h"
#include "run/run.h"

const char *cur_file_name;
u32 cur_line_no;
hfile *msg_stream;
u16 error_count;
int emit_enabled = 1;

static const char *const summary_faces[6] = {
	"(^_^)\\", "(^_-;", "(~_~;", "(;_;)", "(>_<)", "(*_*)"
};

static const char *shown_name(void)
{
	return cur_file_name ? cur_file_name : "NULL";
}

/*
 * Messages on f without colour: NO_COLOR set and not empty, or f a log
 * in the locale's character set, which takes no escape sequences.
 */
static int color_env = -1; /* NO_COLOR set and not empty; -1: not read yet */

static int no_color(hfile *f)
{
	if (hlog(f))
		return 1;
	if (color_env < 0) {
		const char *v = hgetenv("NO_COLOR");
		color_env = v && v[0];
	}
	return color_env;
}

/* A run begins: the environment is read afresh for its messages. */
void console_begin(void)
{
	color_env = -1;
}

/* Whether s has no byte beyond ASCII: a name that goes out as any text. */
static int ascii_only(const char *s, size_t n)
{
	for (size_t i = 0; i < n; i++)
		if ((u8)s[i] >= 0x80)
			return 0;
	return 1;
}

/*
 * One message line "name(line) : kind : text" on f, in the colour given
 * (none when 0).  The file name goes out as a name: a terminal shows a
 * UTF-8 name as it is; so does the name given (0: none) that text
 * holds at its "%s".
 */
static void message_line(hfile *f, const char *color, const char *kind,
    const char *text, const char *name)
{
	const char *at = name ? strstr(text, "%s") : 0, *shown = shown_name();
	char buf[1024], num[24];
	size_t k = sizeof num, nk = strlen(kind), nt = at ? (size_t)(at - text) : strlen(text);
	size_t nc = color ? strlen(color) : 0, ns = strlen(shown), len = 0;
	unsigned long n = cur_line_no;

	do
		num[--k] = (char)('0' + n % 10);
	while (n /= 10);
	size_t nn = sizeof num - k;
	/*
	 * "(line) : kind : text", made by hand: a dirty file has one a line.
	 * With a name of ASCII, which goes out as any text does, the whole
	 * line is one write.
	 */
	int whole = !at && ascii_only(shown, ns) && nc + ns + nn + nk + nt + 16 <= sizeof buf;
	if (whole) {
		if (color)
			memcpy(buf, color, nc);
		memcpy(buf + nc, shown, ns);
		len = nc + ns;
	} else {
		if (color)
			hputs(color, f);
		hputname(shown, f);
	}
	if (nn + nk + nt + 8 > sizeof buf - len) {
		hprintf(f, "(%lu) : %s : %.*s", cur_line_no, kind, (int)nt, text);
	} else {
		buf[len++] = '(';
		memcpy(buf + len, num + k, nn);
		len += nn;
		memcpy(buf + len, ") : ", 4);
		len += 4;
		memcpy(buf + len, kind, nk);
		len += nk;
		memcpy(buf + len, " : ", 3);
		len += 3;
		memcpy(buf + len, text, nt);
		len += nt;
		if (whole) {
			if (color) {
				memcpy(buf + len, "\033[0m", 4);
				len += 4;
			}
			buf[len++] = '\n';
			hputn(buf, len, f);
			return;
		}
		hputn(buf, len, f);
	}
	if (at) {
		hputname(name, f);
		hputs(at + 2, f);
	}
	if (color)
		hputs("\033[0m", f);
	hputc('\n', f);
}

/*
 * Print the message on standard error, yellow reversed, and end the
 * process with status 2; exit flushes and closes the open streams.  An
 * output not yet complete is dropped, and the older file of its name
 * stays.
 */
void fatal_error(const char *text)
{
	fatal_begin(text);
	fatal_end();
}

/*
 * The fatal line alone, every output not yet complete dropped; the
 * lines that follow it come as pieces, and fatal_end ends the run.
 */
void fatal_begin(const char *text)
{
	fatal_begin_name(text, 0);
}

/*
 * fatal_begin for a text that names a file or a word the user wrote at
 * its "%s", shown as the file names of the messages are.
 */
void fatal_begin_name(const char *text, const char *name)
{
	hdrop_all();
	message_line(herr, no_color(herr) ? 0 : "\033[33;7m", "fatal error", text, name);
}

/* The fatal error of a text that names name at its "%s". */
void fatal_name(const char *text, const char *name)
{
	fatal_begin_name(text, name);
	fatal_end();
}

/* A plain piece of the lines after a fatal line: a text, or a file name. */
void fatal_piece(const char *text, int name)
{
	if (name)
		hputname(text, herr);
	else
		hputs(text, herr);
}

/* The end of a fatal error: status 2, the streams flushed by exit. */
void fatal_end(void)
{
	hflush(herr);
	exit(2);
}

/* A fatal line and a line telling what to do instead. */
void fatal_hint(const char *text, const char *hint)
{
	fatal_begin(text);
	fatal_piece(hint, 0);
	fatal_end();
}

/*
 * The error line itself, coloured unless the messages go to standard
 * output; counted for the article's summary.
 */
void report_always(const char *text)
{
	hfile *f = msg_stream ? msg_stream : herr;
	int color = !option_set.msg_to_stdout && !no_color(f);

	message_line(f, color ? "\033[36;7m" : 0, "error", text, 0);
	error_count++;
	pv_msg(text);
}

/* A warning: printed and counted only while output is written. */
void report_error(const char *text)
{
	if (!emit_enabled)
		return;
	report_always(text);
}

/* A plain line after an error line, telling what to do; while output is written. */
void report_hint(const char *text)
{
	if (emit_enabled)
		hputs(text, msg_stream ? msg_stream : herr);
}

/* A text, or a file name, highlighted on standard error unless colour is off. */
static void highlighted(const char *text, int name)
{
	int color = !no_color(herr);

	if (color)
		hputs("\033[37;7m", herr);
	if (name)
		hputname(text, herr);
	else
		hputs(text, herr);
	if (color)
		hputs("\033[0m", herr);
}

/* One highlighted piece of a note, always on standard error. */
void print_note(const char *text)
{
	highlighted(text, 0);
	/*
	 * Standard error is buffered when it is no terminal; a note that ends
	 * its line goes out at once with what came before it (the last
	 * article's summary too), so that what a run has begun is seen even
	 * if the run is killed.
	 */
	if (strchr(text, '\n'))
		hflush(herr);
}

/* A file name as a piece of a note. */
void print_name(const char *name)
{
	highlighted(name, 1);
}

/* One error line for each warning bit of a display line, in bit order. */
void report_flags(u16 flags)
{
	for (int i = 0; i < 7; i++)
		if ((flags & (1 << i)) && flag_texts[i])
			report_error(flag_texts[i]);
}

/*
 * The count of a counting pass, overwritten in place by the next one;
 * a log, which cannot be written over, goes without it.
 */
void show_progress(u16 count)
{
	if (hlog(herr))
		return;
	/* "%5u\033[5D", made by hand: a counting pass shows it every 8 lines */
	char buf[16] = "     \033[5D";
	unsigned n = count;

	for (int i = 4; i >= 0; i--) {
		buf[i] = (char)('0' + n % 10);
		if (!(n /= 10))
			break;
	}
	hputs(buf, herr);
}

/* The face of the summary box for that many warnings. */
const char *summary_face(unsigned errors)
{
	return summary_faces[errors < 5 ? errors : 5];
}

/* The box that closes each article. */
void print_summary(u32 lines)
{
	char buf[1024];

	snprintf(buf, sizeof buf,
	    "----------------------------------\n"
	    "  Total Lines    : Title + %lu\n"
	    "  Total Error(s) : %u\n"
	    "  Status         : %s\n"
	    "----------------------------------\n",
	    lines, error_count, summary_face(error_count));
	hputs(buf, herr);
	pv_summary(lines, error_count);
}
