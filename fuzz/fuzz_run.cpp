/*
 * fuzz_run.cpp - the whole program on one input, as a user runs it: the
 * input's bytes choose the arguments (options of every kind with any
 * value, the input and output names, a response file), the environment
 * (MOXEL, the pattern and option variables, PATH), the program image
 * with or without an option area, the signature, the console's answers,
 * the date and the article; moxel_main then runs in a private directory
 * of its own, with the file loop, the passes, pages and headers
 * (whole_pick.cpp makes the choices).  Every name the program opens is
 * kept inside that directory (whole_dir.cpp, whole_host.cpp).  The last choices are the host's: temporaries named
 * from the start, output or messages on a pseudo-terminal in one of
 * several locales, the real clock, links and temporaries a killed run
 * left, an ELF program file, and one call that fails (a stream, a file
 * without a name, a link, a rename, a conversion).  An input may ask
 * for two runs, with the fast paths of the text routines and without:
 * they must leave the same files and the same exit status.
 *
 * An input: one byte n, n bytes of choices, then five texts, each after
 * a length of two bytes (low byte first): the signature, the definition
 * lines, the option area behind its marker, the console's answers and a
 * pattern list.  The rest is the article.
 */
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <iconv.h>
#include <limits.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "fuzz/fuzz.h"
#include "fuzz/whole.h"
#include "host/local.h"
#include "settings/optarea.h"

void fz_heap_begin(void);
void fz_heap_end(void);
void fz_state_save(void);
void fz_state_restore(void);

static int show; /* FUZZ_SHOW is set: each run is shown on stderr */
static int home_fd = -1;
static pid_t gone_pid; /* a process that is not there */
static hfile std_in, std_out, std_err;
static FILE *null_w, *in_fp, *out_fp, *err_fp, *more_fp;

/* =====================================================================
 * One input
 */

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
	static std::vector<char *> args;
	static std::string prefix;
	char cwd[PATH_MAX];
	const char *tmp = getenv("TMPDIR");
	int given = 0;

	for (int i = 1; i < *argc; i++)
		if (!strncmp((*argv)[i], "-artifact_prefix=", 17) ||
		    !strncmp((*argv)[i], "-exact_artifact_path=", 21))
			given = 1;
	/* findings are written while the run is in its own directory */
	if (!given && getcwd(cwd, sizeof cwd)) {
		prefix = std::string("-artifact_prefix=") + cwd + "/";
		args.assign(*argv, *argv + *argc);
		args.push_back(&prefix[0]);
		args.push_back(0);
		*argv = args.data();
		*argc = (int)args.size() - 1;
	}
	/* a memory file system where there is one: files are made for every input */
	if (!tmp || !*tmp)
		tmp = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
	fz_remove_stale_roots(tmp);
	snprintf(fz_root, PATH_MAX, "%s/moxel-fuzz.%ld.XXXXXX", tmp, (long)getpid());
	if (!mkdtemp(fz_root)) {
		perror("fuzz_run: mkdtemp");
		__real_exit(1);
	}
	char real[PATH_MAX];
	if (realpath(fz_root, real))
		snprintf(fz_root, PATH_MAX, "%s", real);
	fz_root_fd = open(fz_root, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
	home_fd = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
	atexit(fz_remove_root);
	null_w = fopen("/dev/null", "w");
	/*
	 * A process that is gone for good, for the names of temporaries a
	 * killed run left: one past the highest the system gives, since a
	 * process that ended has its number given again, and soon where
	 * there are few (the two runs of an input would then differ).
	 */
	long pid_max = 0;
	FILE *pm = fopen("/proc/sys/kernel/pid_max", "r");
	if (pm) {
		if (fscanf(pm, "%ld", &pid_max) != 1)
			pid_max = 0;
		fclose(pm);
	}
	if (pid_max > 0 && pid_max < INT_MAX)
		gone_pid = (pid_t)(pid_max + 1);
	fz_state_save();
	fz_save_signals();
	show = getenv("FUZZ_SHOW") != 0;
	return 0;
}

/* With FUZZ_SHOW set, what each input runs is shown: for reading a finding. */
static void show_run(const std::vector<std::string> &args, const std::string &resp)
{
	fprintf(stderr, "moxel");
	for (size_t i = 1; i < args.size(); i++)
		fprintf(stderr, " [%s]", args[i].c_str());
	fprintf(stderr, "\n");
	for (int i = 0; i < fz_env_n; i++)
		fprintf(stderr, "  env %s\n", fz_env[i]);
	fprintf(stderr, "  RESP.RSP [%s]\n  exe %s, guard %d\n", resp.c_str(),
	    fz_exe_known ? "known" : "searched", fz_guard_kind);
	system("ls -lR >&2");
}

/* Show how two runs differ. */
static void differ(int a, int b, const fz_tree &x, const fz_tree &y)
{
	fprintf(stderr, "fuzz_run: fast and plain text routines differ: status %d and %d\n", a, b);
	for (size_t i = 0; i < x.size() || i < y.size(); i++) {
		const char *nx = i < x.size() ? x[i].first.c_str() : "-";
		const char *ny = i < y.size() ? y[i].first.c_str() : "-";
		if (i >= x.size() || i >= y.size() || x[i] != y[i])
			fprintf(stderr, "  %s (%zu bytes) / %s (%zu bytes)\n", nx,
			    i < x.size() ? x[i].second.size() : 0, ny,
			    i < y.size() ? y[i].second.size() : 0);
	}
}

/* A standard stream over fp, converting for a terminal as the program's own would. */
static void set_std(hfile *h, FILE *fp, int text, int tty)
{
	memset(h, 0, sizeof *h);
	h->fp = fp;
	h->text = text;
	h->tty = tty && term_wants(fileno(fp));
}

/* How the system is set for a run: the host choices of the input. */
struct host_plan {
	int named;	      /* temporaries named from the start */
	int pty_out, pty_err; /* output, messages on a terminal */
	int real_clock;
	const char *locale; /* LC_ALL, or 0 */
	int fault, fault_at, fault_all;
};

/*
 * One run of the program as it starts, with its standard streams (the
 * output a file, the null device or a terminal; the messages kept in a
 * file when two runs are compared) and one more descriptor open for
 * appending; its exit status.
 */
static int run_once(std::vector<char *> &argv, const htime *date, int out_file,
    int fast, int keep_messages, const host_plan &hp)
{
	int status;

	fz_state_restore();
	hset_clock(hp.real_clock ? 0 : date);
	hatomic_named = hp.named;
	fast_paths = fast;
	if (hp.locale)
		setenv("LC_ALL", hp.locale, 1);
	else
		unsetenv("LC_ALL");
	in_fp = fopen("STDIN", "r");
	out_fp = hp.pty_out ? fz_pty_stream() : out_file ? fopen("STDOUT", "w")
							 : 0;
	err_fp = hp.pty_err && !show ? fz_pty_stream() : keep_messages && !show ? fopen("STDERR", "w")
										: 0;
	more_fp = fopen("FD3", "a");
	clearerr(null_w);
	set_std(&std_in, in_fp, 1, 0);
	set_std(&std_out, out_fp ? out_fp : null_w, 1, 1);
	set_std(&std_err, show ? stderr : err_fp ? err_fp
						 : null_w,
	    0, 1);
	hin = &std_in;
	hout = &std_out;
	herr = &std_err;
	fz_std_fds[0] = in_fp ? fileno(in_fp) : -1;
	fz_std_fds[1] = fileno(std_out.fp);
	fz_std_fds[2] = fileno(std_err.fp);
	fz_std_fds[3] = more_fp ? fileno(more_fp) : -1;

	fz_alarm_restarts();
	fz_track_begin();
	fz_heap_begin();
	fz_fault(hp.fault, hp.fault_at, hp.fault_all);
	fz_running = 1;
	fz_armed = 1;
	if (!setjmp(fz_jmp)) {
		hstd_guard(); /* as main does first */
		status = moxel_main((int)argv.size() - 1, argv.data());
		fz_armed = 0;
		fz_check_buffers();
	} else
		status = fz_status;
	fz_armed = 0;
	fz_running = 0;
	fz_close_all();
	fz_heap_end();
	fz_restore_signals();
	for (FILE **fp : { &in_fp, &out_fp, &err_fp, &more_fp })
		if (*fp) {
			fclose(*fp);
			*fp = 0;
		}
	return status;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
	size_t nk = size ? data[0] : 0;
	if (nk > size - (size ? 1 : 0))
		nk = size ? size - 1 : 0;
	fz_reader r = { data + 1, nk };
	const uint8_t *p = data + (size ? 1 : 0) + nk;
	size_t n = size - (size ? 1 : 0) - nk;
	std::string sig = fz_take(&p, &n), deftext = fz_take(&p, &n);
	std::string area = fz_take(&p, &n), answers = fz_take(&p, &n);
	std::string patlist = fz_take(&p, &n), article((const char *)p, n);
	std::vector<std::string> args;
	uint8_t image[FZ_IMAGE_BYTES] = { 0 };

	if (fchdir(fz_root_fd))
		return 0;
	fz_empty_dir(fz_root_fd);
	fz_files_clear();
	fz_set_defs(deftext);
	fz_env_reset();

	/* the files */
	fz_put_text("IN.TXT", article);
	fz_put_text("STDIN", article);
	unsigned more = fz_byte(&r);
	if (more & 1)
		fz_put_text("B.TXT", more & 2 ? article : "T\r\nbody\r\n");
	if (more & 4) {
		fz_put_dir("SUB");
		fz_put_text("SUB/DEEP.TXT", article);
	}
	if (more & 8)
		fz_put_text("OUT.TXT", "old\r\n");
	if (more & 16) {
		fz_put_text("OUT.1", "old\r\n");
		fz_put_text("OUT.2", "old\r\n");
	}
	if (more & 32)
		fz_put_text("TTY", answers);
	if (more & 64) {
		fz_put_text("表.TXT", article);
		fz_put_text("ソフト.TXT", "T\r\nbody\r\n");
		fz_put_text("ｿﾌﾄ", article);
	}
	image[0] = (uint8_t)fz_byte(&r); /* the image is made once all is chosen */
	unsigned where = fz_byte(&r);
	if (where & 1)
		fz_put_text("SIG.TXT", sig);
	if (where & 2)
		fz_put_text("BIN/BSIG.TXT", sig);
	if (where & 4)
		fz_put_text("BIN/SIG.TXT", sig);
	fz_exe_known = !(where & 8);
	fz_guard_kind = (int)(where >> 4) % 3;
	htime date;
	fz_pick_date(&r, &date);

	/* the response file */
	std::string resp;
	for (unsigned k = fz_byte(&r) % 7; k; k--) {
		unsigned c = fz_byte(&r);
		if (c % 3 == 0)
			resp += fz_pick_in(&r);
		else if (c % 3 == 1)
			resp += fz_pick_out(&r);
		else
			resp += fz_gen_options(&r);
		if (k > 1 || (c & 8))
			resp += c & 4 ? "\r\n" : "\n";
	}
	fz_put_text("RESP.RSP", resp);

	/* the environment */
	unsigned env = fz_byte(&r);
	if (env & 1)
		fz_setenv("MOXEL", fz_gen_options(&r).c_str());
	const char *path = fz_pick_path(&r);
	if (path)
		fz_setenv("PATH", path);
	for (unsigned k = env / 2 % 4; k; k--) {
		char var[] = "MOXELF0";
		var[6] = (char)('0' + fz_byte(&r) % 10);
		unsigned c = fz_byte(&r);
		if (c & 1)
			fz_setenv(
			    var, c & 2 ? patlist.c_str()
				       : fz_pick_pattern(&r));
		var[5] = 'O';
		fz_setenv(var, fz_gen_options(&r).c_str());
	}
	fz_setenv("E", "value");
	fz_setenv("DOLLAR", "$d$$t$");

	/* the arguments */
	args.push_back(fz_exe_known ? "moxel" : "MOXEL.EXE");
	unsigned shape = fz_byte(&r);
	for (unsigned k = shape % 8; k; k--)
		args.push_back(fz_gen_options(&r));
	if (!(shape & 8))
		args.push_back(fz_pick_in(&r));
	if (shape & 16)
		args.push_back(fz_pick_out(&r));
	if (shape & 32) {
		args.insert(args.begin() + 1 + fz_byte(&r) % args.size(),
		    fz_pick_resp(&r));
	}
	for (unsigned k = shape / 64; k; k--)
		args.insert(args.begin() + 1 + fz_byte(&r) % args.size(),
		    fz_byte(&r) & 1 ? fz_gen_options(&r)
				    : fz_pick_out(&r));

	std::vector<char *> argv;
	for (std::string &a : args)
		argv.push_back(&a[0]);
	argv.push_back(0);

	/*
	 * The system: how the run is made, then the host's choices, the
	 * last of the input so that older inputs keep their meaning.
	 */
	unsigned how = fz_byte(&r), host = fz_byte(&r), fault = fz_byte(&r);
	host_plan hp;
	hp.named = host & 1;
	hp.pty_out = host >> 1 & 1;
	hp.pty_err = host >> 2 & 1;
	hp.real_clock = host >> 3 & 1 && !(how & 2); /* two runs must see one date */
	hp.locale = hp.pty_out || hp.pty_err ? fz_pick_locale(&r) : 0;
	hp.fault = (int)(fault % FZ_F_KINDS);
	hp.fault_at = (int)(fault / FZ_F_KINDS % 8);
	hp.fault_all = fault / FZ_F_KINDS / 8 & 1;
	for (int i = 1; i < FZ_IMAGE_BYTES; i++)
		image[i] = (uint8_t)fz_byte(&r);
	fz_put_image(image, area);
	if (host & 16) {
		fz_put_link("LNK.TXT", "NEW.TXT"); /* a link to a file not there yet */
		fz_put_link("LOOP.TXT", "LOOP.TXT");
		fz_put_link("SUB/UP.TXT", "../UPNEW.TXT");
	}
	if (host & 32 && gone_pid > 0) {
		/* what a killed run left: swept once its process is gone and it is old */
		std::string t = ".moxel-" + std::to_string(gone_pid) + "-0.tmp";
		fz_put_old(t.c_str(), "left\r\n");
		fz_put_text((".moxel-" + std::to_string(gone_pid) + "-1.tmp").c_str(), "new\r\n");
		if (more & 4)
			fz_put_old(("SUB/" + t).c_str(), "left\r\n");
	}

	if (show) {
		show_run(args, resp);
		fprintf(stderr, "  host: named %d, terminal %d/%d (%s), real clock %d, "
				"fault %d at %d%s, runs %s\n",
		    hp.named, hp.pty_out, hp.pty_err,
		    hp.locale ? hp.locale : "-", hp.real_clock, hp.fault, hp.fault_at,
		    hp.fault_all ? " and after" : "", how & 2 ? "two" : "one");
	}

	/*
	 * The run; or two of them, with the fast paths of the text routines
	 * and without, which must leave the same files and status.
	 */
	char *env0[FZ_ENVMAX];
	int nenv = fz_env_n;
	memcpy(env0, fz_env, sizeof env0);
	if (!(how & 2)) {
		run_once(argv, &date, how & 1, !(how & 4), 0, hp);
	} else {
		fz_tree fast, slow;
		int a = run_once(argv, &date, how & 1, 1, 1, hp);
		fz_snapshot(fz_root_fd, "", fast);
		fz_remake();
		memcpy(fz_env, env0, sizeof env0); /* as the first run found it */
		fz_env_n = nenv;
		int b = run_once(argv, &date, how & 1, 0, 1, hp);
		fz_snapshot(fz_root_fd, "", slow);
		if (a != b || fast != slow) {
			differ(a, b, fast, slow);
			__builtin_trap();
		}
	}
	fz_env_reset();
	fz_set_defs("");
	if (fchdir(home_fd)) {
		/* the next input changes into its own directory anyway */
	}
	return 0;
}
