/*
 * whole.h - what the parts of the whole-run target (fuzz_run.cpp) share:
 * what an input chooses (whole_pick.cpp), its private directory and the
 * files made there for one input (whole_dir.cpp), and the system as the
 * run sees it (whole_host.cpp): names kept inside the directory, the
 * program image, descriptors the run is given, a pseudo-terminal,
 * faults put into the calls that make, name and rename files, and what
 * a fatal stop leaves open.
 */
#ifndef FUZZ_WHOLE_H
#define FUZZ_WHOLE_H

#include <stdint.h>
#include <stdio.h>

#include <string>
#include <utility>
#include <vector>

struct fz_reader;
struct htime;

/* whole_pick.cpp: what the input chooses, a settings byte at a time */
std::string fz_gen_options(fz_reader *r);	   /* an argument of one to four options */
const char *fz_pick_in(fz_reader *r);		   /* an input name */
const char *fz_pick_out(fz_reader *r);		   /* an output name */
const char *fz_pick_pattern(fz_reader *r);	   /* a pattern list */
const char *fz_pick_path(fz_reader *r);		   /* PATH, or 0 for none */
const char *fz_pick_resp(fz_reader *r);		   /* "@" and a response file */
const char *fz_pick_locale(fz_reader *r);	   /* LC_ALL, or 0 */
void fz_pick_date(fz_reader *r, htime *t);	   /* what the clock gives */
void fz_set_defs(const std::string &text);	   /* the lines a /D takes from */
std::string fz_take(const uint8_t **p, size_t *n); /* a text after its length */

/* whole_dir.cpp: the private directory */
extern char fz_root[]; /* absolute, without a last "/" */
extern int fz_root_fd;
void fz_empty_dir(int fd); /* everything inside goes; it stays */
void fz_remove_root(void);
void fz_remove_stale_roots(const char *tmp); /* those of crashed runs */
int fz_inside(const char *path);	     /* stays inside the directory */

/* whole_dir.cpp: the files of one run, made again for a second run */
void fz_files_clear(void);
void fz_put_text(const char *name, const std::string &s, unsigned mode = 0644);
void fz_put_dir(const char *name);
void fz_put_link(const char *name, const char *to);
void fz_put_old(const char *name, const std::string &s); /* an hour and more old */
void fz_remake(void);
typedef std::vector<std::pair<std::string, std::string>> fz_tree;
void fz_snapshot(int fd, const std::string &at, fz_tree &out);

/*
 * whole_dir.cpp: the program image in BIN, an MZ or ELF file, whole or
 * spoiled, with the option area; as the IMAGE_BYTES choices say.
 */
enum { FZ_IMAGE_BYTES = 8 };
void fz_put_image(const uint8_t *k, const std::string &area);

/* whole_host.cpp: how the run sees the system */
extern int fz_exe_known;   /* the host knows the program's file */
extern int fz_guard_kind;  /* resident guard: 0 none, 1 there, 2 never aside */
extern int fz_running;	   /* an input is being run */
extern int fz_std_fds[4];  /* what /dev/fd/N names: input, output, error, more */
void fz_track_begin(void); /* the descriptors open before the run */
void fz_close_all(void);   /* what the run opened and left open */
void fz_save_signals(void);
void fz_restore_signals(void);
void fz_alarm_restarts(void); /* a write the timer interrupts goes on */

/*
 * Faults: the at-th call (from 0) of one kind fails, and every later
 * one too when all is set.  Kinds: FZ_F_NONE, then the calls below.
 */
enum {
	FZ_F_NONE,
	FZ_F_FDOPEN,
	FZ_F_FOPEN,
	FZ_F_TMPFILE,
	FZ_F_OPENDIR,
	FZ_F_NONAME,
	FZ_F_LINK,
	FZ_F_RENAME,
	FZ_F_ICONV,
	FZ_F_KINDS
};
void fz_fault(int kind, int at, int all);

/* A pseudo-terminal, its other side drained; a stream on it for this input. */
FILE *fz_pty_stream(void);

#endif
