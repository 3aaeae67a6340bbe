/*
 * driver.h - the driver: program entry, the file loop, the run of one
 * article and its pages, output file naming and paths, and the title
 * line with the signature.
 */
#ifndef DRIVER_DRIVER_H
#define DRIVER_DRIVER_H

#include "host/host.h"
#include "run/run.h"
#include "text/text.h"

/* ---- entry (main.cpp) ---- */
extern char exe_drive[DRVSZ], exe_dir[DIRSZ];

int moxel_main(int argc, char **argv);

/* ---- the loop over the input files (files.cpp) ---- */
struct in_node {
	char *name; /* as found, without directory */
	hident id;  /* its file, as the search found it; NO_DEV: none (standard input) */
	in_node *next;
};
enum : unsigned long long { NO_DEV = ~0ull };

extern char in_drive[DRVSZ], in_dir[DIRSZ], in_name[NAMESZ], in_ext[EXTSZ];
extern char out_drive[DRVSZ], out_dir[DIRSZ], out_name[NAMESZ], out_ext[EXTSZ];
extern in_node *input_list;
extern in_node *cur_node; /* the input file being processed */
extern hident sig_ident;  /* the signature file, as opened */

void add_in_file(const char *name); /* one more in_file of the run */
int file_loop(void);		    /* every input file in turn: the run's status */
in_node *find_input_files(const char *pattern);
void expand_out_dir(char *path);
int starts_with_dotdot(hfile *f);
int process_file(void);

/* ---- article run and paging (article.cpp) ---- */
struct in_mark {
	long pos;
	u32 line_no;
};

extern in_mark article_start;
extern long in_size; /* the input's size when opened; -1 unknown */

int run_article(void);
void page_check(void);
void mark_input(hfile *f);

/* ---- output files and paths (output.cpp) ---- */
hfile *open_output(char *path, const char *drv, const char *dir,
    const char *name, const char *ext, const char *in_name);
void fill_wildcards(const char *src, char *tmpl);
int may_be_output(const char *file, const char *in_name);
void reserve_inputs(size_t n);		       /* room for the run's n inputs */
void note_input(in_node *n, const char *path); /* an input of the run: never written over */
int is_input(const char *path);		       /* names an input of the run */
int output_is_input(const char *in_path, const char *in_name);
int file_exists(const char *path);
int confirm_overwrite(void);
extern int out_kept; /* an existing output was not replaced */
extern int out_dev;  /* out_file is a device or a FIFO: one stream, no page files */
int same_file(const char *a, const char *b);
void merge_path(char *path, const char *drv, const char *dir,
    const char *name, const char *ext);

/* ---- title and signature (title.cpp) ---- */
extern char title_line[LINESZ], sig_title[LINESZ];
extern u32 title_line_no;

void read_title(void);
void emit_title(void);
const char *copy_whole_chars(char *dst, const char *src, int n);

#endif
