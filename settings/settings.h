/*
 * settings.h - the settings record's defaults, saving and restoring,
 * the option parser, the option sources with the /D+ definitions, and
 * the help text and settings listing.  The records that every layer
 * reads, option_set and long_set, are declared in run/run.h; this layer
 * owns them.
 */
#ifndef SETTINGS_SETTINGS_H
#define SETTINGS_SETTINGS_H

#include <stddef.h>

#include "run/run.h"

/* Time and date of the last article run and the date counters. */
struct stamp_rec {
	u8 last_hour, last_minute, last_second;
	u8 last_day, last_month, last_wday;
	u16 last_year;
	u16 day_count, month_count, year_count;
};

static_assert(sizeof(stamp_rec) == 14, "run_stamp is 14 bytes");
static_assert(offsetof(stamp_rec, last_year) == 6, "layout");
static_assert(offsetof(stamp_rec, year_count) == 12, "layout");
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__,
    "run_stamp keeps its 16-bit fields low byte first");

extern stamp_rec run_stamp;

/* run values outside the record */
extern u16 body_limit; /* follows post_mode: 200, 100, 0 */
extern u8 help_level;  /* 0, 1 brief, 2 full, 3 --help */
extern int embed_request, list_request;
extern u16 article_no;
extern u16 pending_nd, pending_nm, pending_ny;

extern int version_request; /* --version */
extern char *preview_path;  /* --preview=PATH, or 0 */

/*
 * The long options: the name after "--" ("fold"; "signature=" takes
 * the rest of its text as its value) and a line of help.  help_level 3
 * is --help: the full help and these, on standard output.
 */
struct long_opt {
	const char *name, *help;
};
extern const long_opt long_options[];
extern const int long_option_count;

/*
 * Where the option text being read came from, named when an option in
 * it is refused: the command line, MOXEL, a response file (name, line)
 * or MOXELOn (num n) for the input file name.
 */
enum { OF_ARGS,
	OF_ENV,
	OF_RESPONSE,
	OF_PATTERN };
struct opt_origin {
	int kind;
	const char *name;
	u32 num;
};
extern opt_origin opt_from;

struct def_node {
	char *text; /* NAME=VALUE */
	def_node *next;
};
extern def_node *definitions;

/* record.cpp */
void set_defaults(void);
void sync_body_limit(void); /* body_limit from post_mode */
void save_options(void);
void restore_options(void);

/* options.cpp */
int parse_options(const char *text);
u16 parse_number(const char **cur);
int long_option(const char **cur);
void check_long_word(const char *text); /* an unknown --word is refused */
[[noreturn]] void option_refused(const char *text, const char *msg);

/* sources.cpp */
void read_response_file(const char *name);
int is_response_file(const char *name); /* a response file read this run */
void define_var(const char *text);
void export_definitions(void);
void drop_definitions(void);
void pattern_options(char *name);
void peek_pattern_options(char *name); /* what they give, nothing else moved */
int pattern_list_match(const char *name, const char *var);
int match_name(const char *name, const char *pat);

/* counters.cpp */
void stamp_forget(void);		/* nothing loaded or counted yet */
void stamp_loaded(void);		/* run_stamp is what the area held */
void count_stamp(const htime *t);	/* one article run at t */
void stamp_merge(const stamp_rec *now); /* the area holds now: this run's counts onto it */

/* help.cpp */
void print_help(int level);
void print_version(void); /* --version */
void print_settings(void);

#endif
