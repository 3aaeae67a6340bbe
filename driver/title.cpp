/*
 * title.cpp - stand-in title: written as read.  Replaced by the real
 * title line and signature.
 */
#include <string.h>

#include "console/console.h"
#include "driver/driver.h"
#include "join/join.h"
#include "text/text.h"

char title_line[1024], sig_title[1024];
u16 title_line_no;

void read_title(void)
{
	cur_section = 99;
	ib_reset();
	if (ibgets(in_stream, title_line, 1023) & IB_END)
		fatal_error(M_INEMPTY);
	title_line_no = cur_line_no;
}

void emit_title(void)
{
	char t[1024];

	strcpy(t, title_line);
	put_line(t, 0);
	while (flush_joined() > 0)
		;
}

const char *copy_whole_chars(char *dst, const char *src, int n)
{
	int i = 0;

	while (i < n && src[i]) {
		dst[i] = src[i];
		i++;
	}
	if (i && is_lead(dst[i - 1]) && (i < 2 || nth_byte_class(dst, i - 1) == 1)) {
		i--;
	}
	dst[i] = 0;
	return src + i;
}
