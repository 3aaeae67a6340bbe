/*
 * preview.h - the preview (--preview=PATH): a record of every output of
 * the run, drawn after the run as one HTML page that shows each file as
 * the PC-98's 80-column screen does, with its warnings on their rows.
 */
#ifndef PREVIEW_PREVIEW_H
#define PREVIEW_PREVIEW_H

#include "host/host.h"

/* One output: its name and where its bytes begin in the log. */
struct pv_out {
	char *name;
	size_t at;
	size_t art; /* the first article written into it */
	int state;  /* PV_WRITTEN, PV_CHECKED, PV_KEPT */
};

enum { PV_WRITTEN,
	PV_CHECKED,
	PV_KEPT };

/* A display line of an output: where it begins, where it came from. */
struct pv_src {
	size_t at;
	const char *file;
	u32 line;
	int title;
};

/* A warning: where the output stood, what it names, and its line if known. */
struct pv_note {
	size_t out; /* the output being written when it was printed */
	size_t at;
	const char *file;
	u32 line;
	char *text;
	int src;   /* the display line written with it, or -1 */
	int loose; /* about the whole article, not one line */
};

/* The summary box of an article. */
struct pv_sum {
	u32 lines;
	unsigned errors;
};

struct pv_record {
	char *log; /* every byte of every output, in order */
	size_t len, room;
	pv_out *file;
	size_t nfile, fileroom;
	pv_src *src;
	size_t nsrc, srcroom;
	pv_note *msg;
	size_t nmsg, msgroom;
	pv_sum *art;
	size_t nart, artroom;
};

extern pv_record pv;

/*
 * record.cpp: called as the run goes (pv_on, pv_bytes, pv_msg and
 * pv_summary, which the layers below call, are in run.h)
 */
void pv_file(const char *name, int checked);
void pv_kept(void); /* the output is not written: an older file kept */
void pv_title(void);
void pv_from(const char *file, u32 line);
void pv_pass_end(void);

/* page.cpp: the page, written to path after the run */
void pv_write(const char *path);

#endif
