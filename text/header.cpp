/*
 * header.cpp - macro files for the autopilots: the PC-AUTO header that
 * runs up to a "//" line, the WAPVAN header of keyword lines that ends
 * at an empty line, and the empty lines that stand before the title.
 * Headers and empty lines go to the output as they were read.
 */
#include <string.h>

#include "console/console.h"
#include "run/run.h"
#include "text/text.h"

/* bits of file_kind */
enum { FK_PCAUTO = 0x01,
	FK_WAPVAN = 0x02 };

/* ASCII 0..9 */
static int is_digit(int c)
{
	return c >= '0' && c <= '9';
}

/* ASCII A..Z */
static int is_upper(int c)
{
	return c >= 'A' && c <= 'Z';
}

/* blank, tab and the line-end controls 0x09..0x0D */
static int is_white(int c)
{
	return c == ' ' || (c >= 0x09 && c <= 0x0d);
}

/* The stream has met its end or failed: nothing more to scan. */
static int at_end(hfile *f)
{
	return heof(f) || herror(f);
}

/*
 * One raw line of at most 1023 bytes into inbuf, NUL-terminated; the
 * number of bytes read (NUL bytes in the line included), 0 when nothing
 * was left.  A longer line comes in pieces.
 */
static int read_raw(hfile *f)
{
	int n = 0, c;

	while (n < LINESZ - 1 && (c = hgetc(f)) >= 0) {
		inbuf[n++] = (char)c;
		if (c == '\n')
			break;
	}
	inbuf[n] = 0;
	return n;
}

/* 1 when the piece in inbuf ends its line (or the input). */
static int ends_line(int n)
{
	return n < LINESZ - 1 || inbuf[n - 1] == '\n';
}

/* Read past the other pieces of a line longer than a piece. */
static void skip_rest(hfile *f, int n)
{
	while (n && !ends_line(n))
		n = read_raw(f);
}

/*
 * 1 when the line has the form of a WAPVAN header line: "AD", "BC" or
 * "CC" alone, "F0" with a run of 9..18 digits or "-" (from the "0")
 * before a ",", or a 5..8 character keyword of capitals and digits
 * followed by white space.
 */
int is_header_line(const char *line)
{
	int n = 0;

	if (!strncmp(line, "AD", 2) || !strncmp(line, "BC", 2) ||
	    !strncmp(line, "CC", 2))
		return line[2] == '\n';
	if (!strncmp(line, "F0", 2)) {
		const char *p = line + 1;
		while (n < 19 && (is_digit((u8)p[n]) || p[n] == '-'))
			n++;
		return n >= 9 && n <= 18 && p[n] == ',';
	}
	while (n < 9 && (is_upper((u8)line[n]) || is_digit((u8)line[n])))
		n++;
	return n >= 5 && n <= 8 && is_white((u8)line[n]);
}

/* Lines up to and including the first "//" line; 0 when there is none. */
static int scan_pcauto(hfile *f)
{
	int count = 0;

	while (!at_end(f)) {
		int n = read_raw(f);
		count++;
		if (!strcmp(inbuf, "//\n"))
			return count;
		skip_rest(f, n);
	}
	return 0;
}

/* Header lines up to and including the first empty line; 0 when not a header. */
static int scan_wapvan(hfile *f)
{
	int count = 0;

	while (!at_end(f)) {
		int n = read_raw(f);
		count++;
		if (inbuf[0] == '\n')
			return count;
		if (!is_header_line(inbuf))
			return 0;
		skip_rest(f, n);
	}
	return 0;
}

/*
 * Look for the header that file_kind asks for and copy it to the output
 * unchanged; without one the file is read as text from its start, with
 * an error when a particular kind was asked for.  A WAPVAN header turns
 * line joining off for this file unless SW_WAPJOIN is set.  A header
 * line longer than a piece is judged by its first piece and counts as
 * one line.
 */
void skip_macro_header(void)
{
	int count = 0;

	if (option_set.file_kind & FK_PCAUTO) {
		rewind_input(in_stream);
		count = scan_pcauto(in_stream);
	}
	if (!count && (option_set.file_kind & FK_WAPVAN)) {
		rewind_input(in_stream);
		count = scan_wapvan(in_stream);
		if (count && !(option_set.sw_bits & SW_WAPJOIN))
			option_set.join_mode = 0;
	}
	inbuf[0] = 0;
	if (emit_enabled || !count)
		rewind_input(in_stream);
	if (!emit_enabled)
		return;
	if (!count) {
		if (option_set.file_kind == 1)
			report_error(M_NOSLASH);
		else if (option_set.file_kind == 2)
			report_error(M_WAPVAN);
		return;
	}
	cur_line_no += count;
	while (count > 0 && !at_end(in_stream)) {
		int n = read_raw(in_stream);
		if (!n)
			break;
		out_put(inbuf, (size_t)n);
		if (ends_line(n))
			count--;
	}
	inbuf[0] = 0;
}

/*
 * Copy the empty lines before the title to the output (only while
 * output is written) and count them; the stream is left at the first
 * byte of the first line that is not empty.
 */
void skip_blank_lines(void)
{
	int c;

	while (!at_end(in_stream)) {
		if ((c = hgetc(in_stream)) != '\n') {
			hungetc(c, in_stream);
			return;
		}
		cur_line_no++;
		if (emit_enabled)
			out_put("\n", 1);
	}
}
