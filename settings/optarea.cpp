/*
 * optarea.cpp - stand-in own executable: found through the host, no
 * option area.  Replaced by the real option area.
 */
#include <string.h>

#include "console/console.h"
#include "settings/optarea.h"

char own_exe_path[PATHSZ];
int guard_found;

void find_own_exe(const char *start_path)
{
	if (hexe_path(own_exe_path, sizeof own_exe_path))
		fatal_error(M_NOEXE);
}

int search_path(const char *name, const char *var, char *out) { return 0; }
hfile *open_option_area(int mode) { return 0; }
int close_option_area(hfile *f, int truncate) { return 0; }
void guard_suspend(void) {}
void guard_resume(void) {}
void load_embedded(void) {}
void embed_settings(void) {}
void delete_embedded(void) {}
void write_counters(void) {}
