/*
 * join.cpp - stand-in joiner: every line written as it comes.  Replaced
 * by the real join queue.
 */
#include <string.h>

#include "console/console.h"
#include "driver/driver.h"
#include "join/join.h"
#include "settings/settings.h"

u8 held_count;
char held_text[3][HELDSZ];
u16 held_flags[3];
u16 held_line_no[3];
const char *held_file[3];

void put_line(char *text, u16 flags)
{
	if (!emit_enabled)
		return;
	if (!strcmp(text, "..")) {
		hputs("..", out_stream);
		if (option_set.end_marker == 1)
			hputc('\n', out_stream);
		return;
	}
	report_flags(flags);
	hputs(text, out_stream);
	hputc('\n', out_stream);
}

int flush_joined(void) { held_count = 0; return 0; }
int fill_space(int i, int next_first) { return 0; }
int match_indent(char *text, int kind) { return 0; }
void write_held(int i) {}
void move_held(int to, int from) {}
