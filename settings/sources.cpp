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
static int exported; /* the definitions are in the environment */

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
 * A line of a response file without its trailing blanks.  Those of a
 * UTF-8 file are the ASCII ones, which no character holds.
 */
static void trim_line(char *s)
{
	size_t n = strlen(s);

	if (!utf8_values) {
		trim_right(s);
		return;
	}
	while (n && s[n - 1] && strchr(" \t\n\v\f\r", s[n - 1]))
		s[--n] = 0;
}

/*
 * Every line of the file is options or a file name; the first two names
 * become in_file and out_file, later ones are ignored.  A last line
 * without a line end is not used.  Only a regular file is read (a
 * device or a FIFO may never end), and only up to RESPONSE_MAX bytes.
 * The lines are taken as the file has them: in a UTF-8 file the names
 * keep their bytes, as the disk has them too, and define_var converts
 * the /D+ values; a byte-order mark before its first line is skipped.
 */
void read_response_file(const char *name)
{
	hfile *f = open_fallback(name, "r");
	long used = 0;
	u32 line = 0;
	int whole = 1; /* the last piece read ended its line */

	if (!f)
		fatal_error(M_RESOPEN);
	if (!hrereadable(f) || hsize(f) > RESPONSE_MAX)
		response_refused(f);
	keep_ident(f);
	f = utf8_open(f, name, UT_RESPONSE);
	for (;;) {
		if (!hgets(inbuf, LINESZ, f) || heof(f) || herror(f))
			break;
		line += whole;
		if (!used && utf8_values && !memcmp(inbuf, "\xEF\xBB\xBF", 3))
			memmove(inbuf, inbuf + 3, strlen(inbuf + 3) + 1); /* a byte-order mark */
		whole = strchr(inbuf, '\n') != 0;
		used += (long)strlen(inbuf) + 1;
		if (used > RESPONSE_MAX)
			response_refused(f);
		trim_line(inbuf);
		opt_from.kind = OF_RESPONSE;
		opt_from.name = name;
		opt_from.num = line;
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

/*
 * The definitions by name, so that a definition finds the one it
 * replaces at once: an open hash table of the list's nodes, with the
 * list's last node.  It follows the list from its head; a list that
 * another hand has changed (a new head) is indexed again.
 */
static struct {
	def_node **slot; /* size entries, a power of two */
	size_t size, count;
	def_node *head, *tail;
} def_index;

/* The bytes of a definition's name, with its "=". */
static size_t name_len(const char *text)
{
	return (size_t)(strchr(text, '=') - text) + 1;
}

static size_t name_hash(const char *text, size_t n)
{
	size_t h = 2166136261u;

	for (size_t i = 0; i < n; i++)
		h = (h ^ (u8)text[i]) * 16777619u;
	return h;
}

/* The slot of the name of text: its node, or the empty slot it would take. */
static def_node **name_slot(const char *text, size_t n)
{
	size_t mask = def_index.size - 1;

	for (size_t i = name_hash(text, n) & mask;; i = (i + 1) & mask) {
		def_node *d = def_index.slot[i];
		if (!d || !strncmp(d->text, text, n))
			return &def_index.slot[i];
	}
}

/* Room for one more node; the table doubles when half full. */
static void index_room(void)
{
	if (2 * (def_index.count + 1) <= def_index.size)
		return;
	size_t old = def_index.size;
	def_node **was = def_index.slot;
	def_index.size = old ? 2 * old : 64;
	def_index.slot = (def_node **)calloc(def_index.size, sizeof *def_index.slot);
	if (!def_index.slot)
		fatal_error(M_NOMEM);
	for (size_t i = 0; i < old; i++)
		if (was[i])
			*name_slot(was[i]->text, name_len(was[i]->text)) = was[i];
	free(was);
}

/* Forget the index; the list stays as it is. */
static void index_clear(void)
{
	free(def_index.slot);
	memset(&def_index, 0, sizeof def_index);
}

/* The index, made again from the list when the list has a new head. */
static void index_follow(void)
{
	if (def_index.head == definitions && definitions)
		return;
	index_clear();
	for (def_node *d = definitions; d; d = d->next) {
		index_room();
		def_node **s = name_slot(d->text, name_len(d->text));
		if (!*s) {
			*s = d;
			def_index.count++;
		}
		def_index.tail = d;
	}
	def_index.head = definitions;
}

/*
 * Whether the definition text sets a per-file variable, MOXELF0-9 or
 * MOXELO0-9: a list of name patterns, or options that are converted
 * when they are applied; either keeps its bytes.
 */
static int per_file_var(const char *text)
{
	return !strncmp(text, "MOXEL", 5) && (text[5] == 'F' || text[5] == 'O') &&
	       text[6] >= '0' && text[6] <= '9' && text[7] == '=';
}

/*
 * The Shift-JIS form of a definition whose name or value is UTF-8, in
 * new memory, or 0 when it stays as it is; the name too, so that $ev$
 * in the text, which is Shift-JIS, finds it.  The per-file variables
 * stay as they are.  A name or value from a response file is UTF-8 when
 * its file is; one from the command line or an environment variable
 * when it is UTF-8 throughout and holds a character beyond ASCII.  A
 * character without a Shift-JIS form becomes 〓 and is warned about,
 * under the response file's name and line, or before any file under
 * the name of the variable.
 */
static char *sjis_definition(const char *text)
{
	const char *v = strchr(text, '=') + 1;
	int from_file = opt_from.kind == OF_RESPONSE, geta = 0;
	size_t n = (size_t)(v - text);

	if (per_file_var(text))
		return 0;
	char *name = (char *)malloc(n);
	if (!name)
		fatal_error(M_NOMEM);
	memcpy(name, text, n - 1);
	name[n - 1] = 0;
	int wide_name = hutf8_wide(name), wide_val = hutf8_wide(v);
	if ((!wide_name && !wide_val) || (from_file && !utf8_values)) {
		free(name);
		return 0;
	}
	char *conv = (char *)malloc(strlen(text) + 1);
	if (!conv)
		fatal_error(M_NOMEM);
	if (wide_name)
		geta = utf8_to_sjis(name, conv);
	else
		strcpy(conv, name);
	free(name);
	n = strlen(conv);
	conv[n++] = '=';
	if (wide_val)
		geta |= utf8_to_sjis(v, conv + n);
	else
		strcpy(conv + n, v);
	if (geta) {
		const char *fname = cur_file_name;
		u32 fline = cur_line_no;
		if (from_file) {
			cur_file_name = opt_from.name;
			cur_line_no = opt_from.num;
		} else if (!fname) {
			/* before any file: the name of the variable defined */
			conv[n - 1] = 0;
			cur_file_name = conv;
			cur_line_no = 0;
		}
		report_error(M_NOSJIS);
		conv[n - 1] = '=';
		utf8_warned = 1;
		cur_file_name = fname;
		cur_line_no = fline;
	}
	return conv;
}

/*
 * Add NAME=VALUE to the definitions, or replace the one of the same name
 * where it stands.  A text without "=" is ignored.  Once the list has
 * been exported, a definition goes into the environment at once.
 */
static int peeking; /* options only looked at: no definition is made */

void define_var(const char *text)
{
	char *conv = 0;

	if (peeking || !*text || !strchr(text, '='))
		return;
	if ((conv = sjis_definition(text)))
		text = conv;
	if (exported) {
		if (text[0] != '=' && hputenv(text))
			fatal_error(M_ENVERR);
		free(conv);
		return;
	}
	char *copy = conv ? conv : strdup(text);
	if (!copy)
		fatal_error(M_NOMEM);
	index_follow();
	index_room();
	def_node **s = name_slot(text, name_len(text)), *d = *s;
	if (d) {
		free(d->text);
		d->text = copy;
		return;
	}
	if (!(d = (def_node *)malloc(sizeof *d)))
		fatal_error(M_NOMEM);
	d->text = copy;
	d->next = 0;
	*s = d;
	def_index.count++;
	if (def_index.tail)
		def_index.tail->next = d;
	else
		definitions = def_index.head = d;
	def_index.tail = d;
}

/* Empty the list of definitions. */
void drop_definitions(void)
{
	for (def_node *d = definitions, *next; d; d = next) {
		next = d->next;
		free(d->text);
		free(d);
	}
	definitions = 0;
	index_clear();
}

/*
 * Every definition into the environment, in order, as if each were put
 * there in turn (a name without "=" before it is passed over); the list
 * is emptied.  Fatal when the environment cannot take them.
 */
void export_definitions(void)
{
	size_t n = 0, k = 0;

	for (def_node *d = definitions; d; d = d->next)
		n++;
	const char **texts = (const char **)malloc((n ? n : 1) * sizeof *texts);
	if (!texts)
		fatal_error(M_NOMEM);
	for (def_node *d = definitions; d; d = d->next)
		if (d->text[0] != '=')
			texts[k++] = d->text;
	if (hputenv_all(texts, k))
		fatal_error(M_ENVERR);
	free(texts);
	drop_definitions();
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

	/* no pattern variable at all: nothing to match, one look at the environment */
	if (!henv_prefixed("MOXELF"))
		return;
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
		opt_from.kind = OF_PATTERN;
		opt_from.name = name;
		opt_from.num = (u32)d;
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
	int utf = hutf8_text(v);

	while (*v && !hit) {
		size_t n = strcspn(v, ";");
		const char *pat = v;
		for (size_t i = 0; i < n; i++) {
			if (!utf && is_lead(v[i]) && i + 1 < n)
				i++; /* a second byte 5Ch is no "\" */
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

/* The bytes of the character at s in a text that is UTF-8 throughout. */
static int utf8_len(const char *s)
{
	int n;

	hutf8_char((const u8 *)s, (const u8 *)s + strlen(s), &n);
	return n;
}

/* The end of a base name or an extension. */
static int part_end(const char *s)
{
	return !*s || *s == '.';
}

/*
 * One part of a name (base or extension) against the same part of a
 * pattern; the cursors are left where the comparison stopped.  "*"
 * takes the rest, "?" one byte (one character of a UTF-8 name, utf)
 * or, past the end of the name's part, the empty place there.
 */
static int match_part(const char **np, const char **pp, int stop_dot, int utf)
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
				n += utf ? utf8_len(n) : 1;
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
	int utf = hutf8_text(name) && hutf8_text(pat);

	if (*p != '.' && !match_part(&n, &p, 1, utf))
		return 0;
	n += strcspn(n, ".");
	if (*n)
		n++;
	const char *dot = strchr(p, '.');
	if (!dot)
		return 1;
	p = dot + 1;
	return match_part(&n, &p, 0, utf);
}

/*
 * The settings an input will run under, looked at before the run: the
 * saved settings and the input's own options left in option_set and
 * long_set, nothing else moved (no definition made, no number or
 * request set).  restore_options ends the look.
 */
void peek_pattern_options(char *name)
{
	u16 np = article_no, nd = pending_nd, nm = pending_nm, ny = pending_ny;
	u8 help = help_level;
	int embed = embed_request, list = list_request, version = version_request;

	restore_options();
	peeking = 1;
	pattern_options(name);
	peeking = 0;
	article_no = np;
	pending_nd = nd;
	pending_nm = nm;
	pending_ny = ny;
	help_level = help;
	embed_request = embed;
	list_request = list;
	version_request = version;
}
