/*
 * files.cpp - the loop over the input files: the input list each in_file
 * names, the checks made before anything is written (the output's and
 * the preview's directories, no output over an input, no clash with the
 * preview's page), and the run of one input file, one article or every
 * article of a ".." file.
 */
#include <stdlib.h>
#include <string.h>

#include "console/console.h"
#include "driver/driver.h"
#include "join/join.h"
#include "preview/preview.h"
#include "settings/optarea.h"
#include "settings/settings.h"
#include "text/text.h"

char in_drive[DRVSZ], in_dir[DIRSZ], in_name[NAMESZ], in_ext[EXTSZ];
char out_drive[DRVSZ], out_dir[DIRSZ], out_name[NAMESZ], out_ext[EXTSZ];
in_node *input_list;
in_node *cur_node;
hident sig_ident;

/* A node of the input list holding a copy of name, in one block with it. */
static in_node *input_node(const char *name)
{
	size_t k = strlen(name) + 1;
	in_node *n = (in_node *)malloc(sizeof *n + k);

	if (!n)
		fatal_error(M_NOMEM);
	n->name = (char *)(n + 1);
	memcpy(n->name, name, k);
	n->id.dev = NO_DEV;
	n->next = 0;
	return n;
}

/*
 * The input list: every file (no directory) that in_file names, or the
 * one input "-" that is standard input.
 */
in_node *find_input_files(const char *pattern)
{
	in_node *head = 0, **tail = &head;
	hfind f;

	if (!strcmp(pattern, "-"))
		return input_node(pattern);
	if (hfind_first(pattern, HA_RDONLY | HA_HIDDEN | HA_SYSTEM | HA_ARCH, &f))
		return 0;
	do {
		*tail = input_node(f.name);
		(*tail)->id = f.id;
		tail = &(*tail)->next;
	} while (!hfind_next(&f));
	hfind_close(&f);
	return head;
}

/*
 * An out_file naming a directory gets "\*.*": each output is named after
 * its input there.  A name with wildcards is a template, whatever
 * directory it may also match.
 */
void expand_out_dir(char *path)
{
	size_t n = strlen(path);
	hfind f;
	int dir = 0;

	if (strpbrk(path, "*?"))
		return;
	if (n && (path[n - 1] == '\\' || path[n - 1] == '/'))
		dir = hisdir(path);
	else if (!hfind_first(path, 0x37, &f)) {
		dir = (f.attr & HA_DIR) != 0;
		hfind_close(&f);
	}
	if (!dir)
		return;
	const char *add = n && (path[n - 1] == '\\' || path[n - 1] == '/') ? "*.*" : "/*.*";
	if (n + strlen(add) < PATHSZ)
		strcat(path, add);
}

/*
 * 1 when the input's first line is exactly "..", the mark of a file of
 * several articles; either way article_start is set.
 */
int starts_with_dotdot(hfile *f)
{
	char buf[10];

	hclearerr(f);
	hseek(f, 0);
	if (hgets(buf, sizeof buf, f) && !strcmp(buf, "..\n")) {
		cur_line_no = 1;
		mark_input(f);
		return 1;
	}
	hclearerr(f);
	hseek(f, 0);
	article_start.pos = 0;
	article_start.line_no = 0;
	cur_line_no = 0;
	return 0;
}

/*
 * Standard input copied into a temporary, so that it can be read again
 * from its start; 0 when it could not be read.
 */
static hfile *spool_input(void)
{
	hfile *t = htemp();

	if (!t)
		fatal_error(M_NOTEMP);
	int r = hspool(hin, t);
	if (r == -2)
		fatal_error(M_NOTEMP);
	if (r) {
		hclose(t);
		return 0;
	}
	return t;
}

static hfile *next_output(void)
{
	return open_output(out_path, out_drive, out_dir, out_name, out_ext,
	    cur_node->name);
}

/*
 * One input file: one article, or every article of a ".." file.  The
 * pages of its last article count into page_offset like all others, so
 * the next file's page files do not take their numbers.
 */
int process_file(void)
{
	int r = 0, c;

	if (!starts_with_dotdot(in_stream)) {
		r = run_article();
		page_offset += page_no;
		return r;
	}
	if (!option_set.split_mode) {
		option_set.end_marker = 1;
		int e = emit_enabled;
		emit_enabled = 1;
		put_marker();
		emit_enabled = e;
	}
	for (;;) {
		r |= run_article();
		mark_input(in_stream);
		if (!article_end || (c = hgetc(in_stream)) < 0)
			break;
		hungetc(c, in_stream);
		if (option_set.split_mode && out_file && !out_dev) {
			out_end();
			if (hclose(out_stream))
				fatal_error(M_OUTERR);
		}
		page_offset += page_no;
		page_no = 1;
		total_lines = 0;
		if (option_set.split_mode)
			out_stream = next_output();
		page_fill = 0;
	}
	page_offset += page_no;
	return r;
}

/*
 * The in_files of the run: the one in_file, or every name before a
 * directory that ends a command line of three names or more.
 */
static const char **in_files;
static int in_count;
static in_node **in_lists; /* the input list of each, kept as the list is */
static int checked_any;	   /* a file of the run ran under --check */

/* The name taken as one more in_file of the run. */
void add_in_file(const char *name)
{
	const char **n = (const char **)realloc(in_files, (in_count + 1) * sizeof *n);

	if (!n)
		fatal_error(M_NOMEM);
	in_files = n;
	in_files[in_count++] = name;
}

/*
 * The directory of an output (the out_file, the preview's page) must be
 * there: refused before any input is read, naming the directory as
 * written.
 */
static void check_out_dir(const char *drv, const char *d)
{
	char dir[PATHSZ];

	if (!d[0])
		return;
	merge_path(dir, drv, d, "", "");
	if (hisdir(dir))
		return;
	size_t n = strlen(d);
	snprintf(dir, sizeof dir, "%s", d);
	if (n > 1 && (dir[n - 1] == '/' || (dir[n - 1] == '\\' &&
					       nth_byte_class(dir, (int)n - 1) != 2)))
		dir[n - 1] = 0;
	fatal_name(M_NOOUTDIR, dir);
}

/* What standard error is, asked once a run (the run does not move it). */
static hident err_id;
static int err_known;

/* One input file, the current node: its output written, the status. */
static int one_file(void)
{
	int status;

	/*
	 * nothing of this file is read yet: its messages name no line of
	 * the last, and after the first input of a wildcard they name this
	 * one, not the last
	 */
	cur_line_no = 0;
	merge_path(in_path, in_drive, in_dir, cur_node->name, "");
	restore_options();
	pattern_options(cur_node->name);
	if (option_set.signature_file[0]) {
		print_note(N_SIG1);
		print_name(option_set.signature_file);
		print_note(N_SIG2);
		sig_stream = open_fallback(option_set.signature_file, "r");
		/* read from its start on every page: a regular file only */
		if (sig_stream && !hrereadable(sig_stream)) {
			hclose(sig_stream);
			sig_stream = 0;
		}
		if (!sig_stream)
			fatal_error(M_SIGOPEN);
		/* the file itself: a converted copy may stand in for it below */
		if (hident_of(sig_stream, &sig_ident))
			sig_ident = hident();
		if (pv_on && hident_is(preview_path, &sig_ident))
			fatal_error(M_SAMEFILE);
		sig_stream = utf8_open(sig_stream, option_set.signature_file, UT_SIG);
	}
	msg_stream = option_set.msg_to_stdout ? hout : herr;
	out_drop = long_set.check;
	out_utf8 = long_set.out_utf8;
	checked_any |= long_set.check;
	if (option_set.split_mode == 2 && strchr(out_name, '*'))
		fatal_error(M_DV2STAR);
	/* the preview's page never takes an input's place */
	if (pv_on && same_file(preview_path, in_path))
		fatal_error(M_SAMEFILE);
	in_stream = strcmp(in_file, "-") ? hopen(in_path, "r") : spool_input();
	if (!in_stream)
		fatal_error(M_INOPEN);
	/* a device or a pipe is refused before any output is opened */
	if (!hrereadable(in_stream))
		fatal_error(M_CHARDEV);
	/* console output sent into the input would be read back without end */
	if ((!out_file && hsame_stream(in_stream, hout)) ||
	    (err_known && hstream_is(in_stream, &err_id)))
		fatal_error(M_SAMEFILE);
	in_stream = utf8_open(in_stream, in_path, UT_INPUT);
	in_size = hsize_opened(in_stream);
	page_no = 1;
	total_lines = 0;
	out_stream = next_output();
	cur_file_name = in_path;
	status = process_file();
	out_end();
	hclose(in_stream);
	in_stream = hin;
	in_size = -1;
	if (out_file) {
		if (hclose(out_stream))
			fatal_error(M_OUTERR);
		out_stream = hout;
	}
	if (sig_stream) {
		hclose(sig_stream);
		sig_stream = 0;
	}
	return status;
}

/*
 * No output is written over an input of the run, whatever its turn: the
 * inputs are noted for the test of every output opened.  An output that
 * is known now (no page files) and is another input is refused before
 * anything is written: one fixed out_file that is also an input after
 * the first, or a template that names one (x into x.txt under "*.txt").
 * An input that is its own output is refused at its turn as ever.
 */
static void refuse_later_input(void)
{
	char drv[DRVSZ], dir[DIRSZ], name[NAMESZ], ext[EXTSZ];
	int first = 1;

	if (!out_file || !strcmp(out_file, "-") || out_dev)
		return;
	int fixed = !strpbrk(out_path, "*?");
	size_t n = 0;
	for (int k = 0; k < in_count; k++)
		for (in_node *p = in_lists[k]; p; p = p->next)
			n++;
	reserve_inputs(n);
	for (int pass = 0; pass < 2; pass++, first = 1)
		for (int k = 0; k < in_count; k++) {
			split_path(in_files[k], drv, dir, name, ext);
			for (in_node *p = in_lists[k]; p; p = p->next, first = 0) {
				if (!strcmp(p->name, "-"))
					continue;
				merge_path(in_path, drv, dir, p->name, "");
				if (!pass) {
					note_input(p, in_path);
					continue;
				}
				if (option_set.split_mode || (fixed && first))
					continue;
				if (fixed ? same_file(in_path, out_path) : output_is_input(in_path, p->name)) {
					cur_file_name = in_path;
					fatal_error(M_SAMEFILE);
				}
			}
		}
	in_path[0] = 0;
}

/*
 * The preview's page is written after the run: an input or an output of
 * the run at its place is refused before anything is written, not when
 * the run comes to it.
 */
static void refuse_preview_clash(void)
{
	char drv[DRVSZ], dir[DIRSZ], name[NAMESZ], ext[EXTSZ];

	for (int k = 0; k < in_count; k++) {
		split_path(in_files[k], drv, dir, name, ext);
		for (in_node *p = in_lists[k]; p; p = p->next) {
			if (!strcmp(p->name, "-"))
				continue;
			merge_path(in_path, drv, dir, p->name, "");
			if (same_file(preview_path, in_path) ||
			    (out_file && strcmp(out_file, "-") && may_be_output(preview_path, p->name))) {
				cur_file_name = in_path;
				fatal_error(M_SAMEFILE);
			}
		}
	}
	in_path[0] = 0;
}

/*
 * What each input's own options (MOXELO0..9) will give, looked at before
 * anything is written: a signature or a page file that is the preview's
 * page, or messages on standard output (/E1) while the page goes there,
 * is refused before the first input is read, not at that input's turn.
 */
static void refuse_file_clash(void)
{
	char drv[DRVSZ], dir[DIRSZ], name[NAMESZ], ext[EXTSZ];
	char sig[sizeof option_set.signature_file] = "";
	hident id;
	int pv_out = !hident_of(hout, &id) && hident_is(preview_path, &id);

	for (int k = 0; k < in_count; k++) {
		split_path(in_files[k], drv, dir, name, ext);
		for (in_node *p = in_lists[k]; p; p = p->next) {
			cur_file_name = in_file = in_files[k];
			peek_pattern_options(p->name);
			merge_path(in_path, drv, dir, p->name, "");
			cur_file_name = in_path;
			if (pv_out && option_set.msg_to_stdout)
				fatal_error(M_PVMSGOUT);
			/* page files that only the input's own /DV makes */
			if (out_file && strcmp(out_file, "-") && option_set.split_mode &&
			    may_be_output(preview_path, p->name))
				fatal_error(M_SAMEFILE);
			/* each signature once, as the run opens it */
			if (!option_set.signature_file[0] ||
			    !strcmp(sig, option_set.signature_file))
				continue;
			memcpy(sig, option_set.signature_file, sizeof sig);
			hfile *f = open_fallback(sig, "r");
			int same = f && !hident_of(f, &id) && hident_is(preview_path, &id);
			if (f)
				hclose(f);
			if (same)
				fatal_error(M_SAMEFILE);
		}
	}
	restore_options();
	in_path[0] = 0;
}

/*
 * Every input file of every in_file in turn, with the settings restored
 * for each.  Every in_file must match a file before the first is read.
 */
int file_loop(void)
{
	int status = 0;
	in_node **lists = in_lists = (in_node **)malloc(in_count * sizeof *lists);

	if (!lists)
		fatal_error(M_NOMEM);
	/* a page for the null device is one that nobody sees: none is made */
	pv_on = preview_path != 0 && !hisnull(preview_path);
	if (pv_on) {
		char drv[DRVSZ], dir[DIRSZ], name[NAMESZ], ext[EXTSZ];
		split_path(preview_path, drv, dir, name, ext);
		check_out_dir(drv, dir);
		hfile *t = hopen_check(preview_path);
		if (!t)
			fatal_error(M_OUTOPEN);
		hclose(t);
		/* the article's own standard output takes no page after it */
		hident out_id;
		if (!out_file && !long_set.check && !hident_of(hout, &out_id) &&
		    hident_is(preview_path, &out_id))
			fatal_error(M_PVSTDOUT);
		/* nor a file the run reads: a response file, the program itself */
		if (is_response_file(preview_path) || hsame_file(preview_path, own_exe_path))
			fatal_error(M_SAMEFILE);
	}
	export_definitions();
	for (int k = 0; k < in_count; k++)
		if (!(lists[k] = find_input_files(in_files[k]))) {
			cur_file_name = in_file = in_files[k];
			fatal_error(M_NOINPUT);
		}
	out_path[0] = 0;
	if (out_file) {
		if (strlen(out_file) >= sizeof out_path)
			fatal_error(M_OUTOPEN);
		snprintf(out_path, sizeof out_path, "%s", out_file);
		expand_out_dir(out_path);
	}
	/* a device, a FIFO or a descriptor is one stream: no page file is named after it */
	out_dev = out_file && !strpbrk(out_path, "*?") &&
		  (hisstream(out_path) || hheld_out(out_path));
	split_path(out_path, out_drive, out_dir, out_name, out_ext);
	/* a piece longer than a host name can be is cut: that name is no output */
	if (strlen(out_drive) + strlen(out_dir) + strlen(out_name) + strlen(out_ext) !=
	    strlen(out_path + strspn(out_path, " ")))
		fatal_error(M_OUTOPEN);
	check_out_dir(out_drive, out_dir);
	refuse_later_input();
	if (pv_on)
		refuse_preview_clash();
	if (!out_file)
		harticle(hout); /* the article's bytes, whatever messages join them */
	page_offset = 0;
	save_options();
	if (pv_on)
		refuse_file_clash();
	err_known = !hident_of(herr, &err_id);

	for (int k = 0; k < in_count; k++) {
		cur_file_name = in_file = in_files[k];
		split_path(in_file, in_drive, in_dir, in_name, in_ext);
		for (cur_node = input_list = lists[k]; cur_node; cur_node = cur_node->next)
			status |= one_file();
	}
	if (option_set.embed_mode >= 2) {
		/* a check leaves the option area as it was: its counters too */
		long_set.check |= (u8)checked_any;
		write_counters();
	}
	if (pv_on)
		pv_write(preview_path);
	return status;
}
