/*
 * help.cpp - stand-in help.  Replaced by the real help text and listing.
 */
#include "console/console.h"
#include "settings/settings.h"

void print_help(int level)
{
	hputs("MOXEL Version 1.5 by KESTRA\nusage : moxel [option] <in_file> [out_file]\n",
	    msg_stream);
}

void print_settings(void) {}
