/*
 * run.cpp - the run's shared names and counters (see run.h).
 */
#include "run/run.h"

const char *in_file, *out_file;
char in_path[PATHSZ], out_path[PATHSZ];
hfile *in_stream, *out_stream, *sig_stream;
int cur_section = 99;
u16 page_no, page_lines, total_lines, total_pages;
u16 page_fill;
u32 pass_lines, lines_left;
u16 page_offset;
