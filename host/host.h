/*
 * host.h - the platform layer: everything moxel asks of the operating
 * system.  The rest of the program was written against MS-DOS services;
 * this layer gives it those services on Linux and is the only place that
 * knows which system it runs on.
 */
#ifndef HOST_HOST_H
#define HOST_HOST_H

#include <stddef.h>
#include <stdio.h>
#include <time.h>

typedef unsigned char u8;
typedef unsigned short u16;
typedef unsigned long u32;

/*
 * Path buffers hold host paths, and name and extension pieces a whole
 * host name: Linux keeps 255 bytes a name, so no piece is ever cut.
 */
enum {
	PATHSZ = 4096, /* whole path, terminator included */
	DRVSZ = 3,     /* "A:" */
	DIRSZ = 4096,  /* directory piece, with its last separator */
	NAMESZ = 256,  /* base name, 255 bytes */
	EXTSZ = 256    /* extension with its ".", 255 bytes */
};

/* ---------------------------------------------------------------------
 * Streams.  A text stream drops CR bytes and ends at 0x1A when read, and
 * turns every "\n" it writes into CR LF; a byte stream ("b" in the mode)
 * passes bytes unchanged.  Positions are byte offsets into the file.
 */
struct hfile {
	FILE *fp;
	int text; /* DOS text translation on */
	int eof;  /* a 0x1A byte was met */
	int own;  /* close fp on hclose */
	int tty;  /* text converted for the locale's character set */
	int log;  /* so converted and no terminal: "\n" alone, no escapes */
	int lead; /* a lead byte waiting for its second byte */
	/* a regular file read as text: read in blocks, past stdio */
	char *rb;	   /* the block buffer, or 0 */
	size_t rpos, rlen; /* next byte, bytes held */
	long rbase;	   /* file offset of rb[0] */
	int rend, rerr;	   /* a read found the end; a read failed */
	int pend;	   /* an output of hopen_out not yet in place */
	/* such an output is written in blocks past stdio: its bytes gather here */
	int wfd;     /* its descriptor (fp is 0) */
	int wfail;   /* a write to it failed */
	char *wb;    /* the block, or 0 */
	size_t wlen; /* bytes held */
	int wnone;   /* no block could be had: written straight */
	size_t wraw; /* bytes as they are leave at each multiple of it; 0 unknown */
	/* what the file is, noted when it was opened (an open file stays it) */
	int known;
	unsigned long dev, ino;
	unsigned mode;
	int sized; /* size: its size when it was opened */
	long size;
};

extern hfile *hin, *hout, *herr; /* standard input, output, error */

void hstd_guard(void); /* closed descriptors 0-2 reopened */
/*
 * Standard output and error carry messages, which are converted for the
 * locale's character set when it is neither Shift-JIS nor ASCII, on a
 * terminal or not; harticle marks a stream that carries the article
 * itself, whose bytes stay as they are unless it is a terminal.  hlog
 * tells a converted stream that is no terminal: "\n" ends its lines and
 * it takes no escape sequences.
 */
void harticle(hfile *f);
int hlog(hfile *f);
hfile *hopen(const char *name, const char *mode);      /* "r" "w" "rb" "r+b" "wb" */
hfile *hopen_path(const char *path, const char *mode); /* a host path as it is */
hfile *hwrap(FILE *fp, int text);		       /* a stream over an open FILE (tests) */
int hclose(hfile *f);				       /* 0, or -1 when a write failed */
int hgetc(hfile *f);				       /* -1 at the end */
int hungetc(int c, hfile *f);
char *hgets(char *buf, int n, hfile *f);	     /* as fgets */
int hgetline(hfile *f, char *buf, int n);	     /* bytes stored, as hgets */
int hreadline(hfile *f, char *buf, int n, int *end); /* -1 failed; *end: at the end before */
const char *hpeek(hfile *f, size_t *n);		     /* a text block's unread bytes, or 0 */
void hskip(hfile *f, size_t n);			     /* n of them taken */
int hputc(int c, hfile *f);
int hputs(const char *s, hfile *f);
int hputn(const char *s, size_t n, hfile *f); /* n bytes of text, as hputs */
/*
 * Room for n bytes of text at the end of the block of an output of
 * hopen_out, to be filled with them as they go to the file (CR LF line
 * ends), the block written out first when they do not fit; 0 when f
 * takes its bytes another way.  A failed write shows in herror.
 */
enum { HN_WBSZ = 16 * 1024 };
char *hn_room(hfile *f, size_t n);
static inline char *hroom(hfile *f, size_t n)
{
	if (f->wb && f->text && !f->tty && f->wlen + n <= HN_WBSZ) {
		char *w = f->wb + f->wlen;
		f->wlen += n;
		return w;
	}
	return hn_room(f, n);
}
int hputname(const char *s, hfile *f); /* a file name, as hputs */
int hprintf(hfile *f, const char *fmt, ...)
    __attribute__((format(printf, 2, 3)));
size_t hread(void *buf, size_t n, hfile *f);
size_t hwrite(const void *buf, size_t n, hfile *f);
size_t hwrite_raw(const void *buf, size_t n, hfile *f); /* no conversion at all */
int heof(hfile *f);
int hn_error(hfile *f);
/* A read or a write of f failed; asked after every line, so no call. */
static inline int herror(hfile *f)
{
	if (f->rerr)
		return 1;
	return f->fp ? ferror_unlocked(f->fp) : hn_error(f);
}
void hclearerr(hfile *f);
long htell(hfile *f);
int hseek(hfile *f, long pos); /* from the start; 0 or -1 */
int hflush(hfile *f);
void hunbuffer(hfile *f);
int htruncate(hfile *f, long size);   /* 0 or -1 */
int hisdevice(hfile *f);	      /* a character device (tty, null) */
int hrereadable(hfile *f);	      /* can be read again from its start */
int hsame_stream(hfile *a, hfile *b); /* two open streams on one file */
long hsize(hfile *f);		      /* its size now, or -1 */
long hsize_opened(hfile *f);	      /* its size when opened, else now */

/*
 * An anonymous file in TMPDIR (or /tmp), removed when it is closed, or
 * 0 when none can be made: bytes go in with hwrite untranslated and are
 * read back as text, in blocks, once htemp_ready has put it at its
 * start (0, or -1 when a write failed).  hspool fills one with what a
 * stream gives (standard input), so that it can be read again: 0, -1
 * when the stream could not be read, -2 when the temporary took no
 * more; a terminal's input ends at the first end of file typed.
 */
hfile *htemp(void);
int htemp_ready(hfile *f);
int hspool(hfile *f, hfile *t);
/*
 * A stream that drops what is written to it, a device or not: what a
 * run that writes nothing holds for an output it would open.
 */
hfile *hsink(int device);

/* Which file an open stream is, to know a name for it later. */
struct hident {
	unsigned long long dev, ino;
};
int hident_of(hfile *f, hident *id);		   /* 0 or -1 */
int hident_is(const char *name, const hident *id); /* 1 when that file */
int hident_named(const char *name, hident *id);	   /* 0, or -1 when none is there */
int hstream_is(hfile *f, const hident *id);	   /* 1: f is that regular file */

/*
 * Outputs written whole.  hopen_out opens a regular file (or a name not
 * there yet) under a temporary beside it, and hclose puts it in place
 * under its name with the older file's permission bits, or drops it
 * when a write failed (-1); until then the older file stays whole.
 * Devices and FIFOs are opened straight, and a name that is a descriptor
 * the run holds (/dev/stdout, /dev/fd/N, /proc/self/fd/N, any name of
 * the file behind standard output or error) is written through it, as
 * standard output is.  hdrop_all drops every output
 * not yet in place (fatal stops and signals); hcatch_signals has SIGINT,
 * SIGTERM, SIGHUP and SIGPIPE do that before they end the run, and makes
 * a write past the file-size limit fail instead of ending it.
 */
hfile *hopen_out(const char *name);   /* as hopen(name, "w") */
hfile *hopen_check(const char *name); /* what it would open, as a sink */
int hheld_out(const char *name);      /* written through: nothing replaced */
void hdrop_all(void);
void hcatch_signals(void);
int htemp_name(const char *name); /* a temporary's name: never an input */
extern int hatomic_named;	  /* tests: named temporaries only */
extern int hatomic_proc;	  /* tests: unnamed ones linked in through /proc */

/* ---------------------------------------------------------------------
 * Character sets.  The Shift-JIS (CP932) form of a Unicode character,
 * written to out: 1 or 2 bytes, 0 when it has none, -1 when this host
 * cannot convert at all.
 */
int hsjis_of(unsigned long cp, u8 *out);
/* The other way: one character of n bytes; -1 none, -2 no conversion. */
long hunicode_of(const u8 *c, int n);
/*
 * The UTF-8 character at p (end is the end of the text): its code point,
 * its length in *len; -1 when the bytes are not UTF-8 (overlong forms and
 * surrogates included), -2 when the text ends inside a well-begun one.
 */
long hutf8_char(const u8 *p, const u8 *end, int *len);
/*
 * Whether the text s is UTF-8 throughout (ASCII alone is), and whether
 * it is and holds a character beyond ASCII: the test by which a name or
 * a value is taken as UTF-8 rather than Shift-JIS.
 */
int hutf8_text(const char *s);
int hutf8_wide(const char *s);

/* ---------------------------------------------------------------------
 * Names.  "\" and "/" separate, a drive "X:" is dropped, "CON" is the
 * controlling terminal and "NUL" the null device, and a name that does
 * not exist as written is looked up case-insensitively.  host_name
 * writes the host path for a DOS-style name into out (PATHSZ bytes).
 */
void host_name(const char *name, char *out);

/*
 * Whether a text that begins with "/" is a host path rather than options:
 * it names an existing entry, or it holds a further "/" and what comes
 * before its last "/" is an existing directory ("/tmp", "/dev/tty",
 * "/tmp/out.txt", "/tmp/"; not "/A", "/RP3", "/A/T4", "/S+SIG.TXT" or
 * "/" alone).
 */
int hpath_arg(const char *text);
/*
 * Whether a text is a path under a directory of the root, whether the
 * rest of it is there or not ("/tmp/none/x.txt"; not "/A/T4").
 */
int hpath_rooted(const char *text);

/* Find first / next.  Attribute bits as DOS has them. */
enum {
	HA_RDONLY = 0x01,
	HA_HIDDEN = 0x02,
	HA_SYSTEM = 0x04,
	HA_VOLUME = 0x08,
	HA_DIR = 0x10,
	HA_ARCH = 0x20
};

struct hfind {
	char name[256]; /* the entry found, without directory */
	int attr;	/* its attribute bits */
	hident id;	/* its file, as the search's stat found it */
	char **list;	/* internal: the matches, sorted */
	int count, next;
};

int hfind_first(const char *pattern, int attr, hfind *f); /* 0 found */
int hfind_next(hfind *f);				  /* 0 found */
void hfind_close(hfind *f);

int hsame_file(const char *a, const char *b); /* 1 when one file */
void hlink_end(const char *name, char *out);  /* a link: the name it leads to */
int hexists(const char *name);		      /* a file (not a directory) is there */
int hisdir(const char *name);
int hisnull(const char *name);	 /* the null device, under any of its names */
int hisstream(const char *name); /* a device, FIFO or socket: no file */

/* ---------------------------------------------------------------------
 * Date and time, and a file's modification time.
 */
struct htime {
	int year, month, day, wday; /* month 1..12, wday 0 = Sunday */
	int hour, minute, second;
};

void hnow(htime *t);
void hset_clock(const htime *t); /* fixed clock for tests; 0 = real */

struct hstamp {
	struct timespec mtime;
	unsigned mode;
};
int hget_stamp(const char *name, hstamp *s); /* 0 or -1 */
int hset_stamp(const char *name, const hstamp *s);

/* ---------------------------------------------------------------------
 * Environment.
 */
const char *hgetenv(const char *name);
int henv_prefixed(const char *prefix);		    /* a variable's name begins so */
int hputenv(const char *def);			    /* "NAME=VALUE"; 0 or -1 */
int hputenv_all(const char *const *defs, size_t n); /* each in turn; 0 or -1 */

/* ---------------------------------------------------------------------
 * The running program's own executable and its replacement on disk.
 */
int hexe_path(char *out, int size);	     /* 0 or -1; a host path */
void hpath_dir(const char *path, char *dir); /* up to its last "/", PATHSZ */
/*
 * A file beside the program: name, a DOS name without directory, in the
 * host directory dir taken as it is (as hpath_dir gives it).
 */
hfile *hopen_beside(const char *dir, const char *name, const char *mode);
long himage_end(hfile *f); /* where the load image ends; -1 */

/*
 * A running executable cannot be written in place: a new file beside it
 * takes a copy of all its bytes, is changed, and is renamed over it with
 * the old permission bits and modification time (commit), or removed
 * (drop).  One replacement at a time; path is a host path.  From the
 * open to the commit or drop the run holds the file's lock, which every
 * run replacing it takes (waiting its turn), so what the copy holds is
 * what the last of them left.  New files that killed runs left beside
 * it go under that lock: with each replacement, and the one under the
 * spare name with hreplace_tidy.
 */
hfile *hreplace_open(const char *path, hstamp *old);  /* "r+b" at 0 */
hfile *hreplace_trial(const char *path, hstamp *old); /* the same, never put in place */
extern void (*hreplace_waiting)(void);		      /* once, when the lock is long in coming */
void hreplace_tidy(const char *path);
int hreplace_commit(hfile *f, const hstamp *old); /* 0 or -1 */
void hreplace_drop(hfile *f);

/* The resident write guard does not exist here (tests may stand in one). */
int hguard_call(int ax, int bx, int dx, int *rax, int *rcx); /* carry */

#endif
