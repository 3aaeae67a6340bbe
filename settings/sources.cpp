/*
 * sources.cpp - where options come from besides the command line:
 * response files, the /D+ definitions and their export into the
 * environment, and the per-file pattern variables MOXELF0..MOXELF9 with
 * their option variables MOXELO0..MOXELO9.
 */
#include <stdlib.h>
#include <string.h>

#include "console/console.h"
#include "run/run.h"
#include "settings/settings.h"
#include "text/text.h"

def_node *definitions;
static int exported;		/* the definitions are in the environment */

/* =====================================================================
 * Response files
 */

/* The response files read, so that no output is ever written over one. */
static hident *res_ids;
static int res_count;

static void keep_ident(hfile *f)
{
	hident id;

	if (hident_of(f, &id))
		return;
	hident *n = (hident *)realloc(res_ids, (res_count + 1) * sizeof *n);
	if (!n)
		fatal_error(M_NOMEM);
	res_ids = n;
	res_ids[res_count++] = id;
}

/* Whether name is one of the response files read this run. */
int is_response_file(const char *name)
{
	for (int i = 0; i < res_count; i++)
		if (hident_is(name, &res_ids[i]))
			return 1;
	return 0;
}

/*
 * The most a response file may hold, in bytes: far more than any list
 * of options and names a person writes (40,000 definitions fit many
 * times over), and a bound on what a wrong file can cost.
 */
enum { RESPONSE_MAX = 16L << 20 };

/* The response file cannot be used: closed, and the run ends. */
[[noreturn]] static void response_refused(hfile *f)
{
	hclose(f);
	fatal_error(M_RESOPEN);
}

/*
 * Every line of the file is options or a file name; the first two names
 * become in_file and out_file, later ones are ignored.  A last line
 * without a line end is not used.  Only a regular file is read (a
 * device or a FIFO may never end), and only up to RESPONSE_MAX bytes.
 */
void read_response_file(const char *name)
{
	hfile *f = open_fallback(name, "r");
	long used = 0;

	if (!f)
		fatal_error(M_RESOPEN);
	if (!hrereadable(f) || hsize(f) > RESPONSE_MAX)
		response_refused(f);
	keep_ident(f);
	f = utf8_open(f, name, UT_RESPONSE);
	for (;;) {
		if (!hgets(inbuf, LINESZ, f) || heof(f) || herror(f))
			break;
		used += (long)strlen(inbuf) + 1;
		if (used > RESPONSE_MAX)
			response_refused(f);
		trim_right(inbuf);
		if (parse_options(inbuf) || (in_file && out_file))
			continue;
		char *copy = strdup(inbuf);
		if (!copy)
			fatal_error(M_NOMEM);
		if (!in_file) {
			in_file = copy;
			cur_file_name = in_file;
		} else
			out_file = copy;
	}
	hclose(f);
}

/* =====================================================================
 * Definitions
 */

/* Put one NAME=VALUE into the program's environment; fatal when it is full. */
static void put_env(const char *text)
{
	if (text[0] == '=')
		return;		/* no name: nothing could ever look it up */
	if (hputenv(text))
		fatal_error(M_ENVERR);
}

/*
 * Add NAME=VALUE to the definitions, or replace the one of the same name
 * where it stands.  A text without "=" is ignored.  Once the list has
 * been exported, a definition goes into the environment at once.
 */
void define_var(const char *text)
{
	const char *eq;
	def_node *d, **tail = &definitions;

	if (!*text || !(eq = strchr(text, '=')))
		return;
	if (exported) {
		put_env(text);
		return;
	}
	size_t n = (size_t)(eq - text) + 1;
	char *copy = strdup(text);
	if (!copy)
		fatal_error(M_NOMEM);
	for (d = definitions; d; tail = &d->next, d = d->next)
		if (!strncmp(d->text, text, n)) {
			free(d->text);
			d->text = copy;
			return;
		}
	if (!(d = (def_node *)malloc(sizeof *d)))
		fatal_error(M_NOMEM);
	d->text = copy;
	d->next = 0;
	*tail = d;
}

/* Every definition into the environment, in order; the list is emptied. */
void export_definitions(void)
{
	def_node *d, *next;

	for (d = definitions; d; d = d->next)
		put_env(d->text);
	for (d = definitions; d; d = next) {
		next = d->next;
		free(d->text);
		free(d);
	}
	definitions = 0;
	exported = 1;
}

/* =====================================================================
 * Per-file options
 */

/*
 * The options of every MOXELOd whose MOXELFd matches the input's name,
 * digits 0 to 9 in turn.  The name is compared upper-cased; the input
 * list keeps it as found, since on this system another case may name
 * another file.
 */
void pattern_options(char *name)
{
	char var[] = "MOXELF0";
	char *up = strdup(name);

	if (!up)
		fatal_error(M_NOMEM);
	upcase_name(up);
	for (int d = 0; d < 10; d++) {
		var[5] = 'F';
		var[6] = (char)('0' + d);
		if (!pattern_list_match(up, var))
			continue;
		var[5] = 'O';
		const char *opts = hgetenv(var);
		if (!opts)
			continue;
		/* a copy: a /D+ among the options may replace the variable */
		char *copy = strdup(opts);
		if (!copy)
			fatal_error(M_NOMEM);
		parse_options(copy);
		free(copy);
	}
	free(up);
}

/*
 * Whether the name matches one pattern of the ";"-separated list in the
 * variable.  A directory before a pattern is ignored; the pattern is
 * compared whole and without regard to case.
 */
int pattern_list_match(const char *name, const char *var)
{
	const char *v = hgetenv(var);
	int hit = 0;

	if (!v)
		return 0;
	while (*v && !hit) {
		size_t n = strcspn(v, ";");
		const char *pat = v;
		for (size_t i = 0; i < n; i++) {
			if (is_lead(v[i]) && i + 1 < n)
				i++;	/* a second byte 5Ch is no "\" */
			else if (v[i] == '\\' || v[i] == '/')
				pat = v + i + 1;
		}
		size_t k = n - (size_t)(pat - v);
		if (k) {
			char *p = (char *)malloc(k + 1);
			if (!p)
				fatal_error(M_NOMEM);
			memcpy(p, pat, k);
			p[k] = 0;
			hit = match_name(name, upcase_name(p));
			free(p);
		}
		v += n;
		if (*v == ';')
			v++;
	}
	return hit;
}

/* The end of a base name or an extension. */
static int part_end(const char *s)
{
	return !*s || *s == '.';
}

/*
 * One part of a name (base or extension) against the same part of a
 * pattern; the cursors are left where the comparison stopped.  "*"
 * takes the rest, "?" one byte or, past the end of the name's part,
 * the empty place there.
 */
static int match_part(const char **np, const char **pp, int stop_dot)
{
	const char *n = *np, *p = *pp;
	int ok;

	for (;;) {
		int ne = stop_dot ? part_end(n) : !*n;
		int pe = stop_dot ? part_end(p) : !*p;
		if (ne && pe) {
			ok = 1;
			break;
		}
		if (*p == '*') {
			ok = 1;
			break;
		}
		if (*p == '?') {
			p++;
			if (!ne)
				n++;
			continue;
		}
		if (pe || ne || *p != *n) {
			ok = 0;
			break;
		}
		p++;
		n++;
	}
	*np = n;
	*pp = p;
	return ok;
}

/*
 * Whether an upper-cased name matches an upper-cased wildcard pattern of
 * base and extension.  A pattern without "." takes any extension, one
 * that begins with "." any base.
 */
int match_name(const char *name, const char *pat)
{
	const char *n = name, *p = pat;

	if (*p != '.' && !match_part(&n, &p, 1))
		return 0;
	n += strcspn(n, ".");
	if (*n)
		n++;
	const char *dot = strchr(p, '.');
	if (!dot)
		return 1;
	p = dot + 1;
	return match_part(&n, &p, 0);
}
