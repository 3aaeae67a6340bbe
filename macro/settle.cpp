/*
 * settle.cpp - the counting passes that settle the line and page counts
 * an article's macros show, before the article is written.
 */
#include <stdio.h>

#include "console/console.h"
#include "run/run.h"
#include "macro/macro.h"
#include "settings/settings.h"

enum { MAX_PASSES = 5 };

/*
 * The page values that follow from a pass of n body lines; the values
 * the macros show keep their 16 bits.
 */
static void set_counts(u32 n)
{
	total_lines = (u16)n;
	lines_left = n;
	page_no = 1;
	if (body_limit) {
		total_pages = (u16)((n + body_limit - 1) / body_limit);
		page_lines = (u16)(n < body_limit ? n : body_limit);
	} else {
		total_pages = 1;
		page_lines = 65535;
	}
}

/*
 * Silent passes over the article until its line count repeats, at most
 * five; the values of the last pass stay for the final one.  emit_enabled
 * is left 0.
 */
void settle_macros(void)
{
	char note[32];

	u32 prev = 0;

	emit_enabled = 0;
	total_lines = 0;
	for (int k = 1; k <= MAX_PASSES; k++) {
		snprintf(note, sizeof note, N_PASS, k);
		print_note(note);
		u32 n = emit_article();
		set_counts(n);
		if (n == prev) {
			print_note("\n");
			return;
		}
		prev = n;
	}
	report_always(M_UNSETTLED);
	print_note("\n");
}
