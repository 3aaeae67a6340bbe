/*
 * main.cpp - program entry: the settings gathered from their sources in
 * rising priority, the names of the command line, and the one action of
 * the run.
 */
#include <stdlib.h>
#include <string.h>

#include "console/console.h"
#include "driver/driver.h"
#include "settings/optarea.h"
#include "settings/settings.h"
#include "text/text.h"

char exe_drive[DRVSZ], exe_dir[DIRSZ];
static const char *dash_out; /* an out_file "-": standard output */

/* The run's status, once standard output has taken every byte. */
static int end_run(int status)
{
	if (hflush(hout) || herror(hout))
		fatal_error(M_OUTERR);
	return status;
}

/*
 * Command-line names after in_file and out_file; all the command line
 * gave, and whether out_file is one of them.
 */
static const char **more_names;
static int more_count, arg_names, out_arg;

/* A name of the command line: in_file, out_file, or one more. */
static void add_name(const char *name)
{
	arg_names++;
	if (!in_file) {
		in_file = name;
		return;
	}
	if (!out_file) {
		out_file = name;
		out_arg = 1;
		return;
	}
	const char **n = (const char **)realloc(more_names, (more_count + 1) * sizeof *n);
	if (!n)
		fatal_error(M_NOMEM);
	more_names = n;
	more_names[more_count++] = name;
}

/*
 * Before anything is read: an argument "-o" or "-O" (the overwriting
 * /O1, never the output's name) and a --word that is no long option
 * are refused, up to a "--" that ends the options.
 */
static void check_args(int argc, char **argv)
{
	opt_from.kind = OF_ARGS;
	for (int i = 1; i < argc; i++) {
		const char *a = argv[i];
		if (!strcmp(a, "--"))
			return;
		if (!strcmp(a, "-o") || !strcmp(a, "-O"))
			option_refused(a, M_DASHO);
		if (a[0] != '@')
			check_long_word(a);
	}
}

int moxel_main(int argc, char **argv)
{
	hcatch_signals();
	in_stream = hin;
	out_stream = hout;
	msg_stream = herr;
	console_begin();
	find_own_exe(argv[0]);
	hpath_dir(own_exe_path, exe_dir); /* a host directory, as it is */
	set_defaults();
	load_embedded();
	if (argc < 2)
		help_level = 1;
	check_args(argc, argv);
	opt_from.kind = OF_ENV;
	parse_options(hgetenv("MOXEL"));
	for (int i = 1, names = 0; i < argc; i++) {
		const char *a = argv[i];
		opt_from.kind = OF_ARGS;
		if (!names && !strcmp(a, "--"))
			names = 1; /* every later argument is a name */
		else if (!names && a[0] == '@')
			read_response_file(a + 1);
		else if (names || hpath_rooted(a) || !parse_options(a))
			add_name(a);
		cur_file_name = in_file;
	}
	if (!more_names)
		add_in_file(in_file);
	else {
		/*
		 * Several inputs into a directory, as cp and mv take them: three
		 * names of the command line at least, out_file among them, so
		 * that an out_file a response file gave is never read as an input.
		 */
		const char *dir = more_names[more_count - 1];
		if (arg_names < 3 || !out_arg || !hisdir(dir))
			fatal_error(M_MANYNAMES); /* the shell's wildcard */
		add_in_file(in_file);
		add_in_file(out_file);
		for (int k = 0; k < more_count - 1; k++)
			add_in_file(more_names[k]);
		out_file = dir;
	}
	/* a new program that a killed run left beside this one goes; a check changes nothing */
	if (!long_set.check)
		hreplace_tidy(own_exe_path);
	if (out_file && !strcmp(out_file, "-")) {
		dash_out = out_file; /* kept, as every name is */
		out_file = 0;	     /* standard output */
	}

	/*
	 * --version is answered alone: given with --help, /H, /WP or /W it
	 * still prints only the version, and nothing is embedded.
	 */
	if (version_request) {
		print_version();
		return end_run(0);
	}
	int acted = 0;
	if (embed_request) {
		if (option_set.embed_mode)
			embed_settings();
		else
			delete_embedded();
		acted = 1;
	}
	if (help_level) {
		print_help(help_level);
		acted = 1;
	}
	if (list_request) {
		print_settings();
		acted = 1;
	}
	if (acted)
		return end_run(0);
	if (!in_file) {
		print_help(1);
		return end_run(0);
	}
	return end_run(file_loop() | utf8_warned | out_kept);
}
