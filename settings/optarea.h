/*
 * optarea.h - the program's own executable and the option area appended
 * to it: locating the file, opening and closing the area, and loading,
 * embedding, deleting and the counter write-back.
 */
#ifndef SETTINGS_OPTAREA_H
#define SETTINGS_OPTAREA_H

#include "host/host.h"

enum { OA_READ = 0,
	OA_WRITE = 1 }; /* open_option_area modes */

extern char own_exe_path[PATHSZ];
extern int guard_found;

void find_own_exe(const char *start_path);
int search_path(const char *name, const char *var, char *out); /* 1 found */
hfile *open_option_area(int mode);
int close_option_area(hfile *f, int truncate); /* 0 or -1 */
void guard_suspend(void);
void guard_resume(void);

void load_embedded(void);
void embed_settings(void);
void delete_embedded(void);
void write_counters(void);

#endif
