/*
 * join.h - the join queue: display lines held and written as padded
 * physical lines, with each line's warnings printed as it is written.
 */
#ifndef JOIN_JOIN_H
#define JOIN_JOIN_H

#include "host/host.h"
#include "text/text.h"

enum { HELDSZ = 83 };

extern u8 held_count;
extern char held_text[3][HELDSZ];
extern u16 held_flags[3];
extern u32 held_line_no[3];
extern const char *held_file[3];

void put_line(char *text, u16 flags);
void put_line_kind(char *text, u16 flags, int kind);   /* its line_kind, or -1 */
void put_line_rec(char *text, u16 flags, line_rec *r); /* its record */
void put_marker(void);				       /* flush, then the end marker ".." */
int flush_joined(void);
int fill_space(int i, int next_first);
int match_indent(char *text, int kind);
void write_held(int i);
void move_held(int to, int from);
void hold_text(int i, const char *text); /* held line i set to text */

#endif
