/*
 * settings.h - the settings record and its defaults, the option parser,
 * the option sources with the /D+ definitions, and the help text and
 * settings listing.
 */
#ifndef SETTINGS_SETTINGS_H
#define SETTINGS_SETTINGS_H

#include <stddef.h>

#include "host/host.h"

/* The settings record; its bytes are stored in the option area as they stand. */
struct option_rec {
	u8 tab_size;   /* 0 tabs kept */
	u8 post_mode;  /* 0 article, 1 BBS, 2 mail */
	u8 join_mode;  /* 0 off, 1 normal, 2 risky */
	u8 join_lines; /* 1..3 */
	u8 join_min;
	u8 overwrite; /* 0 ask, 1 overwrite, 2 free name */
	u8 file_kind; /* 0 normal, 1 PC-AUTO, 2 WAPVAN, 3 detect */
	u8 nec_rule;
	u8 jis_rule;
	u8 nec_half_rule;
	u8 nec_half_char;
	u8 machdep_check;
	u8 macro_scope;
	u8 split_mode; /* 0 off, 1 ISHC, 2 PC-AUTO */
	u8 msg_to_stdout;
	u8 end_marker; /* 0 none, 1 "..\n", 2 ".." */
	u8 embed_mode;
	u8 sw_bits;
	char signature_file[128];
};

static_assert(sizeof(option_rec) == 146, "option_set is 146 bytes");
static_assert(offsetof(option_rec, tab_size) == 0, "layout");
static_assert(offsetof(option_rec, join_lines) == 3, "layout");
static_assert(offsetof(option_rec, macro_scope) == 12, "layout");
static_assert(offsetof(option_rec, embed_mode) == 16, "layout");
static_assert(offsetof(option_rec, sw_bits) == 17, "layout");
static_assert(offsetof(option_rec, signature_file) == 18, "layout");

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

/* switch bits of sw_bits */
enum {
	SW_SIGBLANK = 0x01,
	SW_NOHARM = 0x02,
	SW_ENVWARN = 0x04,
	SW_NOGAIJI = 0x08,
	SW_NOA0 = 0x10,
	SW_HALF2 = 0x20,
	SW_WAPJOIN = 0x40,
	SW_JOINKIND = 0x80
};

extern option_rec option_set, saved_options;
extern stamp_rec run_stamp;

/* run values outside the record */
extern u16 body_limit; /* follows post_mode: 200, 100, 0 */
extern u8 help_level;  /* 0, 1 brief, 2 full, 3 --help */
extern int embed_request, list_request;
extern u16 article_no;
extern u16 pending_nd, pending_nm, pending_ny;

/*
 * Settings of this host's long options ("--utf8"): read wherever options
 * are, saved and restored with option_set, never stored in the option
 * area.
 */
struct long_rec {
	u8 utf8;     /* --utf8: inputs are read as UTF-8, strictly */
	u8 fold;     /* --fold: long input lines are folded */
	u8 sjis;     /* --sjis: every file is read as Shift-JIS */
	u8 check;    /* --check: the run writes nothing */
	u8 out_utf8; /* --output-utf8: the output in UTF-8 */
};
extern long_rec long_set, saved_long;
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
