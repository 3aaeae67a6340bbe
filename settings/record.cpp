/*
 * record.cpp - the settings record, the date stamp and the run values
 * that live beside them, with their defaults.
 */
#include <string.h>

#include "settings/settings.h"

option_rec option_set, saved_options;
stamp_rec run_stamp;

u16 body_limit = 200;
u8 help_level;
int embed_request, list_request;
u16 article_no;
u16 pending_nd, pending_nm, pending_ny;
long_rec long_set, saved_long;
int version_request;
char *preview_path;

/* Every field of option_set to its default; run_stamp to zeros. */
void set_defaults(void)
{
	memset(&option_set, 0, sizeof option_set);
	option_set.tab_size = 8;
	option_set.post_mode = 0;
	option_set.join_mode = 1;
	option_set.join_lines = 3;
	option_set.join_min = 15;
	option_set.end_marker = 1;
	memset(&run_stamp, 0, sizeof run_stamp);
	stamp_forget();
	sync_body_limit();
}

/* body_limit always belongs to the current post_mode. */
void sync_body_limit(void)
{
	static const u16 limits[3] = { 200, 100, 0 };

	body_limit = option_set.post_mode < 3 ? limits[option_set.post_mode] : 200;
}

void save_options(void)
{
	saved_options = option_set;
	saved_long = long_set;
}

void restore_options(void)
{
	option_set = saved_options;
	long_set = saved_long;
	sync_body_limit();
}
