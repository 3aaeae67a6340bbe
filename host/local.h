/*
 * local.h - what the files of the platform layer share among themselves
 * and nobody above them calls: the pieces of DOS names, the standard
 * streams' FILE and the conversion for a terminal.
 */
#ifndef HOST_LOCAL_H
#define HOST_LOCAL_H

#include <stdio.h>

#include "host/host.h"

struct stat;

/* dosname.cpp */
int hn_sep(char c);		    /* "\" or "/" */
int hn_lead(char c);		    /* a Shift-JIS lead byte */
int hn_trail(char c);		    /* a byte that may follow one */
size_t hn_piece_len(const char *p); /* up to a separator or the end */
const char *hn_last_piece(const char *p);
int hn_device(const char *piece, const char *dev); /* the bare name */
int hn_fold(char c);				   /* ASCII letters in upper case */
int hn_same_name(const char *a, const char *b);	   /* without regard to case */

/* names.cpp */
int hn_find_nocase(const char *dir, char *want); /* 0 when found */
void hn_created(const char *path);		 /* a file this run made there */
void hn_created_as_found(const char *path);	 /* one made at the name as looked up */
extern unsigned hn_moved;			 /* changes of the run that may move what a name finds */
void hn_wrote_at(const char *path);		 /* a file this run put in place */
int hn_host_name(const char *name, char *out);	 /* host_name; -1 known missing */
int hn_stat(const char *path, struct stat *st);	 /* stat, after hn_host_name of it */
int hn_absent(const char *path);		 /* nothing there, by the look just made */

/* find.cpp: dir "/" name into out (PATHSZ bytes); -1 when it does not fit */
int hn_join_path(char *out, const char *dir, const char *name);

/* replace.cpp: remove the name of a replacement under way (signal-safe) */
void hn_replace_abandon(void);

/* stream.cpp: the FILE of a stream, the standard ones bound on first use */
enum { HN_RBSZ = 64 * 1024 }; /* block of a file read as text */
FILE *hn_fp(hfile *f);
int hn_fd(hfile *f);				    /* the descriptor of a stream */
int hn_write(hfile *f, const char *s, size_t n);    /* unconverted; 0 or -1 */
int hn_drain(hfile *f);				    /* the write block out; 0 or -1 */
int hn_refill(hfile *f);			    /* read.cpp: the next read block; 0 at none */
size_t hn_read_past(hfile *f, char *buf, size_t n); /* read.cpp: bytes after the block */

/* term.cpp: Shift-JIS text converted for a terminal of another locale */
int term_wants(int fd);				   /* 1: convert what goes to fd */
int term_locale(void);				   /* 1: the locale's set is another */
int term_write(hfile *f, const char *s, size_t n); /* 0 or -1 */
int term_end(hfile *f);				   /* a waiting lead byte shown alone */
int term_name_raw(const char *s);		   /* 1: a UTF-8 name, for term_name */
int term_name(hfile *f, const char *s);		   /* it in the locale's set; 0 or -1 */

/* atomic.cpp: close an output of hopen_out, in place or dropped */
int hn_close_out(hfile *f);
void hn_dir_of(const char *path, char *dir); /* "." when it has none */
int hn_follow_new(char *path);		     /* a new file's name through its links */
void hn_hold_signals(int hold);		     /* those that end a run: 1 held, 0 let through */

/* streamid.cpp: a new file without a name in TMPDIR or /tmp; -1 */
int hn_unnamed_temp(void);

/* fdname.cpp: an output name that is a descriptor of the run (*is 1) */
hfile *hn_open_fd(const char *path, int gone, int *is);

#endif
