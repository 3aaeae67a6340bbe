/*
 * optarea.cpp - the program's own executable and the option area
 * behind its load image: finding the file, opening and closing the area
 * with the executable's date and time kept, the resident guard, and the
 * four uses of the area: loading at start-up, embedding the settings,
 * deleting them and writing the date counters back.
 *
 * The area, from the end of the load image on: the marker line (18
 * bytes), run_stamp (14), option_set (146), one 0Ah, then one line per
 * definition, NAME=VALUE and 0Ah.
 */
#include <stdlib.h>
#include <string.h>

#include "console/console.h"
#include "settings/optarea.h"
#include "settings/settings.h"

char own_exe_path[PATHSZ];
int guard_found;

static hstamp exe_stamp; /* the executable's mode and time when opened for writing */
static hfile *writing;	 /* the area open for writing */

static const char area_marker[] = "MOXEL-OPTION-AREA\n";
enum { MARKSZ = sizeof area_marker - 1 }; /* 18: no terminator stored */

/* The key the resident guard answers to, the same in every call. */
enum { guard_key = 0x4d58 };

/* =====================================================================
 * Finding the executable
 */

/*
 * own_exe_path, a host path: the host's record of the running program
 * as it is (a "\" or a file named "nul" in it is no DOS name), or,
 * when the host keeps none, the start path looked up like any program
 * name; the run ends when it is not found.
 */
void find_own_exe(const char *start_path)
{
	char name[PATHSZ];

	if (hexe_path(own_exe_path, sizeof own_exe_path)) {
		if (!search_path(start_path ? start_path : "", "PATH", name))
			fatal_error(M_NOEXE);
		host_name(name, own_exe_path);
		if (!own_exe_path[0])
			fatal_error(M_NOEXE);
	}
}

/* Whether the file cand names exists (directories and volume labels do not count). */
static int found_file(const char *cand)
{
	hfind f;

	if (hfind_first(cand, HA_RDONLY | HA_HIDDEN | HA_SYSTEM | HA_ARCH, &f))
		return 0;
	hfind_close(&f);
	return 1;
}

/*
 * The first existing file that name gives alone or behind one of the
 * ";"-separated directories of the variable var, written to out
 * (PATHSZ bytes); 1 when found.  An empty directory is the root, and a
 * directory that does not fit beside the name is passed over.
 */
int search_path(const char *name, const char *var, char *out)
{
	const char *list = hgetenv(var);
	size_t nl = strlen(name), n = 0;
	char cand[PATHSZ];

	for (;;) {
		if (n + nl < sizeof cand) {
			memcpy(cand + n, name, nl + 1);
			if (found_file(cand)) {
				memcpy(out, cand, n + nl + 1);
				return 1;
			}
		}
		if (!list || !*list)
			return 0;
		n = 0;
		while (*list && *list != ';') {
			if (n < sizeof cand - 1)
				cand[n] = *list;
			n++;
			list++;
		}
		if (*list == ';')
			list++;
		if (n >= sizeof cand - 1) {
			n = sizeof cand; /* too long: no candidate */
			continue;
		}
		if (!n || (cand[n - 1] != ':' && cand[n - 1] != '\\'))
			cand[n++] = '\\';
	}
}

/* =====================================================================
 * The resident guard
 */

/*
 * Ask the guard to stand aside while the executable is open.  Once it
 * has answered its presence check it is asked on every later call; when
 * it does not answer, nothing else is asked.
 */
void guard_suspend(void)
{
	int ax, cx;

	if (!guard_found) {
		if (hguard_call(0x37d0, guard_key, 0, &ax, &cx) || ax != 0 ||
		    cx != guard_key)
			return;
		guard_found = 1;
	}
	if (hguard_call(0x37d2, guard_key, 0, 0, 0))
		return;
	hguard_call(0x37d3, guard_key, 1, 0, 0);
}

/* Let the guard watch again, when there is one. */
void guard_resume(void)
{
	if (guard_found)
		hguard_call(0x37d3, guard_key, 0, 0, 0);
}

/* =====================================================================
 * Opening and closing the area
 */

/* Another run is writing the executable: why this one waits. */
static void waiting_note(void)
{
	print_note(N_WAITING);
}

/*
 * The executable open at the start of its option area (its load
 * image's end): read-only, or for writing, when the stream is a copy
 * of the whole file that close_option_area puts in its place.  Nothing
 * on any failure, with the guard resumed.
 */
hfile *open_option_area(int mode)
{
	hfile *f;
	long end;

	guard_suspend();
	hreplace_waiting = waiting_note;
	/* a check works on a copy that is never put in place */
	if (mode == OA_WRITE && long_set.check)
		f = writing ? 0 : hreplace_trial(own_exe_path, &exe_stamp);
	else if (mode == OA_WRITE)
		f = writing ? 0 : hreplace_open(own_exe_path, &exe_stamp);
	else
		f = hopen_path(own_exe_path, "rb");
	if (!f) {
		guard_resume();
		return 0;
	}
	if ((end = himage_end(f)) < 0 || hseek(f, end)) {
		if (mode == OA_WRITE)
			hreplace_drop(f);
		else
			hclose(f);
		guard_resume();
		return 0;
	}
	if (mode == OA_WRITE)
		writing = f;
	return f;
}

/*
 * Close the area; with truncate the file ends where the writing got to.
 * A file opened for writing then takes the executable's place with its
 * date and time, unless anything failed: then it is thrown away and the
 * executable stays as it was.  0 or -1; the guard is resumed.
 */
int close_option_area(hfile *f, int truncate)
{
	int r = 0;

	if (f != writing) {
		hclose(f);
		guard_resume();
		return 0;
	}
	writing = 0;
	if (truncate && htruncate(f, htell(f)))
		r = -1;
	if (herror(f))
		r = -1;
	/* a check does the work on the copy and leaves the program as it was */
	if (r || long_set.check)
		hreplace_drop(f);
	else
		r = hreplace_commit(f, &exe_stamp);
	guard_resume();
	return r;
}

/* A write into the area failed: the executable stays as it was, and the run ends. */
[[noreturn]] static void area_failed(hfile *f, const char *msg)
{
	writing = 0;
	hreplace_drop(f);
	guard_resume();
	fatal_error(msg);
}

/* =====================================================================
 * Loading
 */

/* The values each of the bytes 0..16 of option_set may hold, and its default. */
static const struct {
	u8 lo, hi, def;
} field_range[17] = {
	{ 0, 79, 8 },  /* tab_size, 1 aside */
	{ 0, 2, 0 },   /* post_mode */
	{ 0, 2, 1 },   /* join_mode */
	{ 1, 3, 3 },   /* join_lines */
	{ 1, 79, 15 }, /* join_min */
	{ 0, 2, 0 },   /* overwrite */
	{ 0, 3, 0 },   /* file_kind */
	{ 0, 3, 0 },   /* nec_rule */
	{ 0, 3, 0 },   /* jis_rule */
	{ 0, 1, 0 },   /* nec_half_rule */
	{ 0, 1, 0 },   /* nec_half_char */
	{ 0, 1, 0 },   /* machdep_check */
	{ 0, 3, 0 },   /* macro_scope */
	{ 0, 2, 0 },   /* split_mode */
	{ 0, 1, 0 },   /* msg_to_stdout */
	{ 0, 2, 1 },   /* end_marker */
	{ 0, 2, 0 },   /* embed_mode */
};

/*
 * A loaded option_set may come from an area written by other means:
 * every field outside the values the options can give it takes its
 * default, so that the rest of the program can rely on the ranges.
 */
static void check_loaded(void)
{
	u8 *b = (u8 *)&option_set;

	for (int i = 0; i < 17; i++)
		if (b[i] < field_range[i].lo || b[i] > field_range[i].hi)
			b[i] = field_range[i].def;
	if (option_set.tab_size == 1)
		option_set.tab_size = 8;
	if (!memchr(option_set.signature_file, 0, sizeof option_set.signature_file))
		memset(option_set.signature_file, 0, sizeof option_set.signature_file);
	sync_body_limit();
}

/*
 * The definition lines behind the records, each whole whatever its
 * length, to define_var; 0 when a read error stopped them.
 */
static int load_definitions(hfile *f)
{
	char *line = 0;
	size_t cap = 0, n;
	int c = 0;

	while (c >= 0) {
		n = 0;
		while ((c = hgetc(f)) >= 0) {
			if (n + 2 > cap) {
				char *p = (char *)realloc(line, cap = cap ? 2 * cap : 256);
				if (!p)
					fatal_error(M_NOMEM);
				line = p;
			}
			line[n++] = (char)c;
			if (c == '\n')
				break;
		}
		if (n && line[n - 1] == '\n')
			n--;
		if (n) {
			line[n] = 0;
			define_var(line);
		}
	}
	free(line);
	return !herror(f);
}

/*
 * Take the stored counters, settings and definitions as the first layer
 * over the defaults, with a note when all of them were read.  A missing
 * or unreadable area is silent.
 */
void load_embedded(void)
{
	char mark[MARKSZ];
	int found = 0, whole = 0;
	hfile *f = open_option_area(OA_READ);

	if (!f) {
		stamp_loaded();
		return;
	}
	if (hread(mark, MARKSZ, f) == MARKSZ && !memcmp(mark, area_marker, MARKSZ)) {
		found = 1;
		whole = hread(&run_stamp, sizeof run_stamp, f) == sizeof run_stamp &&
			hread(&option_set, sizeof option_set, f) == sizeof option_set &&
			!herror(f) && load_definitions(f);
		check_loaded();
	}
	hclose(f);
	guard_resume();
	stamp_loaded();
	if (found && whole)
		print_note(N_LOADED);
}

/* =====================================================================
 * Embedding, deleting, counter write-back
 */

/*
 * The area open for writing holds the counters that the last run to
 * write it left (the file's lock is held from the opening on): read
 * them as load_embedded does and put this run's counts onto them.  The
 * stream goes back to the area's start; msg when it cannot be read.
 */
static void counters_now(hfile *f, const char *msg)
{
	char mark[MARKSZ];
	stamp_rec now;
	long at = htell(f);

	memset(&now, 0, sizeof now);
	if (hread(mark, MARKSZ, f) == MARKSZ && !memcmp(mark, area_marker, MARKSZ))
		hread(&now, sizeof now, f);
	if (herror(f) || hseek(f, at))
		area_failed(f, msg);
	stamp_merge(&now);
}

/* Store the settings in force, with the counters and the definitions, as the new area. */
void embed_settings(void)
{
	hfile *f = open_option_area(OA_WRITE);

	if (!f)
		fatal_error(M_EMBEDFAIL);
	counters_now(f, M_EMBEDFAIL);
	hwrite(area_marker, MARKSZ, f);
	hwrite(&run_stamp, sizeof run_stamp, f);
	hwrite(&option_set, sizeof option_set, f);
	hputc('\n', f);
	if (herror(f))
		area_failed(f, M_EMBEDFAIL);
	for (def_node *d = definitions; d; d = d->next) {
		hputs(d->text, f);
		hputc('\n', f);
	}
	if (close_option_area(f, 1))
		fatal_error(M_EMBEDFAIL);
	print_note(N_EMBEDDED);
}

/* Remove the area: the executable ends with its load image again. */
void delete_embedded(void)
{
	hfile *f = open_option_area(OA_WRITE);

	if (!f || close_option_area(f, 1))
		fatal_error(M_DELFAIL);
	print_note(N_DELETED);
}

/*
 * Write the marker and run_stamp, with this run's counts on what the
 * area holds now, over the area's first bytes; the rest stays.
 */
void write_counters(void)
{
	hfile *f = open_option_area(OA_WRITE);

	if (!f)
		fatal_error(M_COUNTFAIL);
	counters_now(f, M_COUNTFAIL);
	hwrite(area_marker, MARKSZ, f);
	hwrite(&run_stamp, sizeof run_stamp, f);
	if (herror(f))
		area_failed(f, M_COUNTFAIL);
	if (close_option_area(f, 0))
		fatal_error(M_COUNTFAIL);
	print_note(N_COUNTERS);
}
