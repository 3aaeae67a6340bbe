/*
 * console.h - messages, notes, the progress counter and the summary box,
 * and the catalogue of every fatal and error text of the program.
 */
#ifndef CONSOLE_CONSOLE_H
#define CONSOLE_CONSOLE_H

#include "host/host.h"

/* line_flags: warnings carried with each display line */
enum {
	LF_FORCED = 0x01, /* broken by force */
	LF_GAIJI = 0x04,
	LF_CTRL = 0x08,
	LF_MACHDEP = 0x10,
	LF_BANG = 0x20,
	LF_HARMFUL = 0x40
};
enum { IB_END = 2 }; /* ibgets: nothing more (never a flag) */

extern const char *cur_file_name; /* shown as "NULL" when none */
extern u32 cur_line_no;		  /* line of the input that messages name */
extern hfile *msg_stream;	  /* error lines and questions */
extern u16 error_count;		  /* error lines of this pass */
extern int emit_enabled;	  /* 0 during counting passes */

void console_begin(void); /* a run begins: its environment read afresh */
[[noreturn]] void fatal_error(const char *text);
/* a fatal line with more after it: begin, pieces (plain, or a name), end */
void fatal_begin(const char *text);
void fatal_begin_name(const char *text, const char *name); /* name at the "%s" of text */
[[noreturn]] void fatal_name(const char *text, const char *name);
void fatal_piece(const char *text, int name);
[[noreturn]] void fatal_end(void);
[[noreturn]] void fatal_hint(const char *text, const char *hint);
void report_hint(const char *text); /* a line after an error line */
void report_error(const char *text);
void report_always(const char *text); /* as report_error, even when silent */
void print_note(const char *text);
void print_name(const char *name); /* a file name in a note */
void report_flags(u16 flags);
void show_progress(u16 count);
void print_summary(u32 lines); /* the box, with error_count */
const char *summary_face(unsigned errors);

/* The message catalogue (Shift-JIS bytes). */
extern const char M_NOMEM[];
extern const char M_NOINPUT[];
extern const char M_SIGOPEN[];
extern const char M_DV2STAR[];
extern const char M_INOPEN[];
extern const char M_OUTERR[];
extern const char M_CHARDEV[];
extern const char M_BODYLIM[]; /* "%d" */
extern const char M_SAMEFILE[];
extern const char M_ABORT[];
extern const char M_OUTOPEN[];
extern const char M_SIGWIDE[];
extern const char M_TITLEWIDE[];
extern const char M_SIGPOS[];
extern const char M_SIGEMPTY[];
extern const char M_INEMPTY[];
extern const char M_SIGLONG[];
extern const char M_BADOPT[];
extern const char M_BADNUM[];
extern const char M_ENVERR[];
extern const char M_RESOPEN[];
extern const char M_NOEXE[];
extern const char M_EMBEDFAIL[];
extern const char M_COUNTFAIL[];
extern const char M_DELFAIL[];
extern const char M_READERR[];
extern const char M_NOTEMP[]; /* no temporary file in TMPDIR */
extern const char M_LONGLINE[];
extern const char M_UNGETC[];
extern const char M_UNGETC2[];
extern const char M_INBUFOVF[];
extern const char M_NOSLASH[];
extern const char M_WAPVAN[];
extern const char M_WRITEERR[];
extern const char M_MACROVF[];
extern const char M_UNDEFMAC[]; /* "%c%c" */
extern const char M_UNDEFENV[]; /* "%s" */
extern const char M_UNSETTLED[];
extern const char M_BADUTF8[];
extern const char M_NOSJIS[];
extern const char M_NOCONV[];
extern const char M_MANYNAMES[]; /* a shell-expanded wildcard */
extern const char M_NOLONG[];	 /* "%.*s" */
extern const char M_DASHO[];
extern const char M_NOOUTDIR[]; /* "%s" */
extern const char M_PVSTDOUT[];
extern const char M_PVMSGOUT[];
extern const char H_SIGPATH[], H_FOLD[], H_DV1[]; /* hints after a message */
extern const char *const flag_texts[7];		  /* by bit number of line_flags */

/* Notes and questions */
extern const char N_SIG1[], N_SIG2[]; /* around the signature file name */
extern const char N_PROC1[], N_ARROW[], N_PROC2[];
extern const char N_LOADED[], N_EMBEDDED[], N_COUNTERS[], N_DELETED[], N_WAITING[];
extern const char N_PASS[];		/* " PASS %d " */
extern const char N_UTF8A[], N_UTF8B[]; /* around a file read as UTF-8 */
extern const char Q_EXISTS[], Q_OVERWRITE[];
extern const char N_LONGOPTS[];		/* heads the long options of --help */
extern const char N_KEPT1[], N_KEPT2[]; /* around an out_file not replaced */
/* the line after a refused option: its text, and where it came from */
extern const char N_OPTAT1[], N_OPTAT2[], N_OPTAT3[];
extern const char N_FROMARGS[], N_FROMENV[], N_FROMRES[], N_FROMLINE[], N_FROMPAT[];

#endif
