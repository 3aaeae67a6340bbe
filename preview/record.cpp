/*
 * record.cpp - the preview's record of the run: the bytes of every
 * output as it was written (or would have been, under --check), where
 * each display line in it came from, the title line, every warning and
 * each article's summary.  It is kept in memory from the first output
 * to the end of the run, when page.cpp draws it.
 */
#include <stdlib.h>
#include <string.h>

#include "console/console.h"
#include "preview/preview.h"
#include "run/run.h"

int pv_on;
pv_record pv;

static int in_held = -1; /* the display line being written, its warnings first */
static int next_title;	 /* the next display line is the title */
static int after_pass;	 /* the article's lines are all written */

/* Room for one more of n items of size bytes in *a, which holds *room. */
static void *grow(void *a, size_t n, size_t *room, size_t size)
{
	if (n < *room)
		return a;
	size_t r = *room ? *room * 2 : 64;
	void *b = realloc(a, r * size);
	if (!b)
		fatal_error(M_NOMEM);
	*room = r;
	return b;
}

/* A copy of the text, kept for the page. */
static char *copy(const char *s)
{
	char *c = strdup(s ? s : "NULL");

	if (!c)
		fatal_error(M_NOMEM);
	return c;
}

/*
 * A file name as the record keeps it: the names of a run are few (the
 * inputs, the signature), so the last ones are looked up first.
 */
static const char *name_of(const char *name)
{
	static char **names;
	static size_t n, room;

	if (!name)
		name = "NULL";
	for (size_t i = n; i-- > 0;)
		if (!strcmp(names[i], name))
			return names[i];
	names = (char **)grow(names, n, &room, sizeof *names);
	names[n] = copy(name);
	return names[n++];
}

/* The bytes of the output, as out_put passes them. */
void pv_bytes(const char *s, size_t n)
{
	if (!pv.nfile)
		return;
	while (pv.len + n + 1 > pv.room) {
		size_t r = pv.room ? pv.room * 2 : 65536;
		char *b = (char *)realloc(pv.log, r);
		if (!b)
			fatal_error(M_NOMEM);
		pv.log = b;
		pv.room = r;
	}
	memcpy(pv.log + pv.len, s, n);
	pv.len += n;
	if (n)
		in_held = -1;
}

/*
 * An output begins: name is its path, or "-" for standard output;
 * checked under --check, when nothing is written.
 */
void pv_file(const char *name, int checked)
{
	if (!pv_on)
		return;
	pv.file = (pv_out *)grow(pv.file, pv.nfile, &pv.fileroom, sizeof *pv.file);
	pv_out *f = &pv.file[pv.nfile++];
	f->name = copy(name);
	f->at = pv.len;
	f->art = pv.nart;
	f->state = checked ? PV_CHECKED : PV_WRITTEN;
	in_held = -1;
	after_pass = 0;
}

/* The output just begun is not written: the older file of its name stays. */
void pv_kept(void)
{
	if (pv_on && pv.nfile)
		pv.file[pv.nfile - 1].state = PV_KEPT;
}

/* The next display line written is the title line. */
void pv_title(void)
{
	next_title = 1;
}

/* A display line of the output starts here; it came from file, line. */
void pv_from(const char *file, u32 line)
{
	if (!pv_on || !pv.nfile)
		return;
	pv.src = (pv_src *)grow(pv.src, pv.nsrc, &pv.srcroom, sizeof *pv.src);
	pv_src *s = &pv.src[pv.nsrc];
	s->at = pv.len;
	s->file = name_of(file);
	s->line = line;
	s->title = next_title;
	next_title = 0;
	in_held = (int)pv.nsrc++;
}

/*
 * A warning as it is printed, named by cur_file_name and cur_line_no:
 * one printed while a display line is written belongs to it; the
 * others find their line when the page is drawn.
 */
void pv_msg(const char *text)
{
	if (!pv_on || !pv.nfile)
		return;
	pv.msg = (pv_note *)grow(pv.msg, pv.nmsg, &pv.msgroom, sizeof *pv.msg);
	pv_note *m = &pv.msg[pv.nmsg++];
	m->out = pv.nfile - 1;
	m->at = pv.len;
	m->file = name_of(cur_file_name);
	m->line = cur_line_no;
	m->text = copy(text);
	m->src = in_held;
	m->loose = after_pass || !emit_enabled;
}

/* The article's lines are all written: later warnings are about all of it. */
void pv_pass_end(void)
{
	after_pass = 1;
}

/* The summary box of an article: its body lines and its warnings. */
void pv_summary(u32 lines, unsigned errors)
{
	if (!pv_on)
		return;
	pv.art = (pv_sum *)grow(pv.art, pv.nart, &pv.artroom, sizeof *pv.art);
	pv.art[pv.nart].lines = lines;
	pv.art[pv.nart].errors = errors;
	pv.nart++;
	after_pass = 0;
}
