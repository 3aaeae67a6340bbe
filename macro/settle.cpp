/*
 * settle.cpp - stand-in settling: one counting pass.  Replaced by the
 * real settling passes.
 */
#include "console/console.h"
#include "driver/driver.h"
#include "macro/macro.h"
#include "settings/settings.h"

void settle_macros(void)
{
	emit_enabled = 0;
	u16 n = emit_article();
	total_lines = lines_left = n;
	page_no = 1;
	if (body_limit) {
		total_pages = (n + body_limit - 1) / body_limit;
		page_lines = n < body_limit ? n : body_limit;
	} else {
		total_pages = 1;
		page_lines = 65535;
	}
}
