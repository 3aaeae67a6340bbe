/*
 * fuzz_run.cpp - the whole program on one input, as a user runs it: the
 * input's bytes choose the arguments (options of every kind with any
 * value, the input and output names, a response file), the environment
 * (MOXEL, the pattern and option variables, PATH), the program image
 * with or without an option area, the signature, the console's answers,
 * the date and the article; moxel_main then runs in a private directory
 * of its own, with the file loop, the passes, pages and headers.  Every
 * name the program opens is kept inside that directory.  An input may
 * ask for two runs, with the fast paths of the text routines and without:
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
#include "settings/optarea.h"

void fz_heap_begin(void);
void fz_heap_end(void);
void fz_state_save(void);
void fz_state_restore(void);

/* =====================================================================
 * The private directory
 */

static char root[PATH_MAX]; /* absolute, without a last "/" */
static int show;	    /* FUZZ_SHOW is set: each run is shown on stderr */
static int root_fd = -1, home_fd = -1;

/* Everything inside the directory open as fd goes; the directory stays. */
static void empty_dir(int fd)
{
	DIR *d = fdopendir(dup(fd));
	struct dirent *e;

	if (!d)
		return;
	rewinddir(d); /* the copy shares its position with fd */
	while ((e = readdir(d)) != 0) {
		if (!strcmp(e->d_name, ".") || !strcmp(e->d_name, ".."))
			continue;
		if (unlinkat(fd, e->d_name, 0) == 0)
			continue;
		int sub = openat(fd, e->d_name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW);
		if (sub >= 0) {
			empty_dir(sub);
			close(sub);
		}
		unlinkat(fd, e->d_name, AT_REMOVEDIR);
	}
	closedir(d);
}

static void remove_root(void)
{
	if (root_fd < 0)
		return;
	empty_dir(root_fd);
	close(root_fd);
	root_fd = -1;
	rmdir(root);
}

/* The directories that runs which ended in a crash left in tmp. */
static void remove_stale(const char *tmp)
{
	DIR *d = opendir(tmp);
	struct dirent *e;
	long pid;

	if (!d)
		return;
	while ((e = readdir(d)) != 0) {
		if (sscanf(e->d_name, "moxel-fuzz.%ld.", &pid) != 1 ||
		    kill((pid_t)pid, 0) == 0 || errno != ESRCH)
			continue;
		int fd = openat(dirfd(d), e->d_name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW);
		if (fd >= 0) {
			empty_dir(fd);
			close(fd);
		}
		unlinkat(dirfd(d), e->d_name, AT_REMOVEDIR);
	}
	closedir(d);
}

/* Whether a host path stays inside the private directory. */
static int inside(const char *p)
{
	size_t n = strlen(root);

	if (p[0] == '/') {
		if (strncmp(p, root, n) || (p[n] && p[n] != '/'))
			return 0;
		p += n;
	}
	while (*p) {
		while (*p == '/')
			p++;
		size_t k = strcspn(p, "/");
		if (k == 2 && p[0] == '.' && p[1] == '.')
			return 0;
		p += k;
	}
	return 1;
}

/*
 * Names: the console is a file of answers in the directory, the null
 * device is itself, and a name that would lead out of the directory
 * names nothing there.
 */
extern "C" void __real__Z9host_namePKcPc(const char *name, char *out);
extern "C" void __wrap__Z9host_namePKcPc(const char *name, char *out)
{
	__real__Z9host_namePKcPc(name, out);
	if (!strcmp(out, "/dev/tty"))
		snprintf(out, PATHSZ, "%s/TTY", root);
	else if (out[0] && strcmp(out, "/dev/null") && !inside(out))
		snprintf(out, PATHSZ, "%s/.denied/x", root);
}

/* The program's own file: the image in BIN, or none (then PATH is searched). */
static int exe_known;

extern "C" int __wrap__Z9hexe_pathPci(char *out, int size)
{
	if (!exe_known)
		return -1;
	snprintf(out, (size_t)size, "%s/BIN/MOXEL.EXE", root);
	return 0;
}

/* The resident guard: 0 none, 1 there, 2 there but never standing aside. */
static int guard_kind;

int hguard_call(int ax, int bx, int dx, int *rax, int *rcx)
{
	if (!guard_kind) {
		if (rax)
			*rax = 1;
		if (rcx)
			*rcx = 0;
		return 1;
	}
	if (ax == 0x37d0) {
		*rax = 0;
		*rcx = bx;
		return 0;
	}
	return ax == 0x37d2 && guard_kind == 2;
}

/* =====================================================================
 * What a fatal stop leaves open: streams, directories, descriptors
 */

static int running; /* an input is being run */
static std::vector<FILE *> files;
static std::vector<DIR *> dirs;

template <class T>
static T *note(std::vector<T *> &v, T *p)
{
	if (p && running)
		v.push_back(p);
	return p;
}

template <class T>
static void forget(std::vector<T *> &v, T *p)
{
	for (size_t i = 0; i < v.size(); i++)
		if (v[i] == p) {
			v.erase(v.begin() + (long)i);
			return;
		}
}

extern "C" {
FILE *__real_fopen(const char *path, const char *mode);
FILE *__real_fdopen(int fd, const char *mode);
FILE *__real_tmpfile(void);
int __real_fclose(FILE *fp);
DIR *__real_opendir(const char *path);
DIR *__real_fdopendir(int fd);
int __real_closedir(DIR *d);

FILE *__wrap_fopen(const char *path, const char *mode)
{
	return note(files, __real_fopen(path, mode));
}

FILE *__wrap_fdopen(int fd, const char *mode)
{
	return note(files, __real_fdopen(fd, mode));
}

FILE *__wrap_tmpfile(void)
{
	return note(files, __real_tmpfile());
}

int __wrap_fclose(FILE *fp)
{
	forget(files, fp);
	return __real_fclose(fp);
}

DIR *__wrap_opendir(const char *path)
{
	return note(dirs, __real_opendir(path));
}

DIR *__wrap_fdopendir(int fd)
{
	return note(dirs, __real_fdopendir(fd));
}

int __wrap_closedir(DIR *d)
{
	forget(dirs, d);
	return __real_closedir(d);
}
}

/* The descriptors open now, as bits. */
enum { FDMAX = 1024 };

static void open_fds(std::vector<bool> &bits)
{
	bits.assign(FDMAX, false);
	DIR *d = __real_opendir("/proc/self/fd");
	struct dirent *e;

	if (!d)
		return;
	while ((e = readdir(d)) != 0) {
		int fd = atoi(e->d_name);
		if (e->d_name[0] != '.' && fd >= 0 && fd < FDMAX && fd != dirfd(d))
			bits[(size_t)fd] = true;
	}
	__real_closedir(d);
}

static std::vector<bool> fds_before, fds_after;

/* Close what the input opened and left open. */
static void close_all(void)
{
	while (!files.empty())
		__wrap_fclose(files.back());
	while (!dirs.empty())
		__wrap_closedir(dirs.back());
	open_fds(fds_after);
	for (int fd = 0; fd < FDMAX; fd++)
		if (fds_after[(size_t)fd] && !fds_before[(size_t)fd])
			close(fd);
}

/*
 * Character set conversions are opened once: the run opens them anew
 * after its variables are put back, and never closes them.  They are
 * kept in plain static memory, which is there still when the leak
 * check runs at exit.
 */
enum { CONVMAX = 8 };
static struct {
	char to[32], from[32];
	iconv_t cd;
} convs[CONVMAX];
static int nconv;

extern "C" {
iconv_t __real_iconv_open(const char *to, const char *from);

iconv_t __wrap_iconv_open(const char *to, const char *from)
{
	for (int i = 0; i < nconv; i++)
		if (!strcmp(convs[i].to, to) && !strcmp(convs[i].from, from)) {
			iconv(convs[i].cd, 0, 0, 0, 0); /* the initial state again */
			return convs[i].cd;
		}
	iconv_t cd = __real_iconv_open(to, from);
	if (cd != (iconv_t)-1 && nconv < CONVMAX && strlen(to) < 32 &&
	    strlen(from) < 32) {
		strcpy(convs[nconv].to, to);
		strcpy(convs[nconv].from, from);
		convs[nconv++].cd = cd;
	}
	return cd;
}

int __wrap_iconv_close(iconv_t cd)
{
	return 0;
}
}

/* The signals the run catches, given back to libFuzzer after it. */
static const int caught[] = { SIGINT, SIGTERM, SIGHUP, SIGPIPE, SIGXFSZ };
static struct sigaction fuzzer_sa[5];

static void save_signals(void)
{
	for (int i = 0; i < 5; i++)
		sigaction(caught[i], 0, &fuzzer_sa[i]);
}

static void restore_signals(void)
{
	for (int i = 0; i < 5; i++)
		sigaction(caught[i], &fuzzer_sa[i], 0);
}

static hfile std_in, std_out, std_err;
static FILE *null_w, *in_fp, *out_fp, *err_fp;

/* =====================================================================
 * What the input chooses
 */

static const char *const opt_names[] = {
	"A", "AD", "B", "M", "CA", "CH", "CJ", "CK", "DV", "E", "H", "HELP",
	"?", "K", "L", "LT", "NP", "ND", "NM", "NY", "N", "O", "RP", "R",
	"SW", "S", "T", "WP", "W", "D", "X", "C", " ", "\t", "-", "/",
	"--utf8", "--fold", "--help", "--version", "--x", "a", "lt", "s", "dv"
};

static const char *const sig_names[] = {
	"SIG.TXT", "sig.txt", "BSIG.TXT", "NOSIG.TXT", "SUB", "NUL",
	"A:SIG.TXT", "SUB\\SIG.TXT", "CON",
	"SIGNATURE-NAME-THAT-GOES-ON-AND-ON-AND-ON-AND-ON-AND-ON-AND-ON-AND-ON-"
	"AND-ON-AND-ON-AND-ON-AND-ON-AND-ON-AND-ON-AND-ON-AND-ON-AND-ON.TXT"
};

static const char *const in_names[] = {
	"IN.TXT", "*.TXT", "in.txt", "?N.TXT", "IN.*", "NONE.TXT", "SUB",
	"A:IN.TXT", "SUB\\DEEP.TXT", "NUL", "SIG.TXT", "OUT.TXT", "*.*",
	"  IN.TXT", ".\\IN.TXT", "SUB\\*.TXT", "B.TXT", "-"
};

static const char *const out_names[] = {
	"OUT.TXT", "OUT.*", "*.OUT", "SUB", "SUB\\", "SUB\\*.*", "O?T.TXT",
	"IN.TXT", "SIG.TXT", "NUL", "CON", "OUT", "P*.TXT", "NOSUCH\\OUT.TXT",
	"*.*", "A:OUT.TXT", "in.TXT", "OUT.TXT.LONGER", "VERYLONGNAME.TEXT",
	"RESP.RSP", "BIN\\MOXEL.EXE", "OUT.", "OUT*.", "?", "-"
};

static const char *const patterns[] = {
	"*.TXT", "IN.TXT", "*", "X*.TXT;IN.*", "DIR\\IN.TXT", "?N.TXT", ".TXT",
	"IN", "B.*;;*.OUT", "*.*", "I*", ""
};

static const char *const paths[] = {
	0, "BIN", "NOPE;BIN", "X:\\;;BIN\\", ";", "BIN\\;NOPE", "NOPE"
};

#define COUNT(a) (sizeof(a) / sizeof(a)[0])

static const char *pick(fz_reader *r, const char *const *set, size_t n)
{
	return set[fz_byte(r) % n];
}

/* The lines of a text, for the definitions to choose from. */
static std::vector<std::string> lines_of(const std::string &t)
{
	std::vector<std::string> v;
	size_t a = 0;

	while (a < t.size()) {
		size_t b = t.find('\n', a);
		if (b == std::string::npos)
			b = t.size();
		v.push_back(t.substr(a, b - a));
		a = b + 1;
	}
	return v;
}

static std::vector<std::string> defs;

/* A value after an option letter: none, "+", "-", or digits. */
static void put_value(fz_reader *r, std::string &s)
{
	char num[16];

	switch (fz_byte(r) % 8) {
	case 0:
		return;
	case 1:
		s += '+';
		return;
	case 2:
		s += '-';
		return;
	case 3:
		snprintf(num, sizeof num, "%u", fz_byte(r) % 10);
		break;
	case 4:
		snprintf(num, sizeof num, "%u", fz_byte(r));
		break;
	case 5:
		snprintf(num, sizeof num, "%u", fz_byte(r) | fz_byte(r) << 8);
		break;
	case 6:
		snprintf(num, sizeof num, "%u", 65530 + fz_byte(r) % 20);
		break;
	default:
		snprintf(num, sizeof num, "%u", 100 + fz_byte(r) % 5);
		break;
	}
	s += num;
}

/* An option argument of one to four options. */
static std::string gen_options(fz_reader *r)
{
	std::string s;
	unsigned lead = fz_byte(r);

	if (lead & 4)
		s += lead & 8 ? "\t " : " ";
	s += lead & 1 ? '-' : '/';
	for (unsigned k = 1 + fz_byte(r) % 4; k; k--) {
		std::string name = pick(r, opt_names, COUNT(opt_names));
		if (name.size() > 2 && name[0] == '-') {
			/* a long option stands first or after a blank */
			if (s.size() == 1)
				s.clear();
			else
				s += ' ';
			s += name + ' ';
			continue;
		}
		s += name;
		if (name == "S" || name == "s") {
			switch (fz_byte(r) % 4) {
			case 0:
				s += pick(r, sig_names, COUNT(sig_names));
				break;
			case 1:
				s += '-';
				break;
			case 2:
				s += '0';
				break;
			default:
				s += '+';
				s += pick(r, sig_names, COUNT(sig_names));
			}
		} else if (name == "D") {
			if (fz_byte(r) % 4 == 0)
				put_value(r, s);
			else
				s += '+';
			if (!defs.empty())
				s += defs[fz_byte(r) % defs.size()];
			return s; /* a definition takes the rest of the text */
		} else
			put_value(r, s);
	}
	return s;
}

/* =====================================================================
 * The files of one run
 */

/* What the directory holds before a run: made again for a second run. */
struct made {
	std::string name, text;
	int dir; /* a directory, not a file */
	unsigned mode;
};
static std::vector<made> made_files;

static void make(const made &m)
{
	if (m.dir) {
		mkdirat(root_fd, m.name.c_str(), m.mode);
		return;
	}
	int fd = openat(root_fd, m.name.c_str(),
	    O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
	if (fd < 0)
		return;
	if (!m.text.empty() && write(fd, m.text.data(), m.text.size()) !=
				   (ssize_t)m.text.size()) {
		/* a short file is one more case */
	}
	if (m.mode != 0644)
		fchmod(fd, m.mode);
	close(fd);
}

static void put_text(const char *name, const std::string &s, unsigned mode = 0644)
{
	made_files.push_back({ name, s, 0, mode });
	make(made_files.back());
}

static void put_dir(const char *name)
{
	made_files.push_back({ name, "", 1, 0755 });
	make(made_files.back());
}

/* The directory as it was before the first run. */
static void remake(void)
{
	empty_dir(root_fd);
	for (const made &m : made_files)
		make(m);
}

/* Every file below the directory open as fd, by name, with its bytes. */
static void snapshot(int fd, const std::string &at, std::vector<std::pair<std::string, std::string>> &out)
{
	DIR *d = fdopendir(dup(fd));
	struct dirent *e;

	if (!d)
		return;
	rewinddir(d);
	std::vector<std::string> names;
	while ((e = readdir(d)) != 0)
		if (strcmp(e->d_name, ".") && strcmp(e->d_name, ".."))
			names.push_back(e->d_name);
	closedir(d);
	std::sort(names.begin(), names.end());
	for (const std::string &n : names) {
		int sub = openat(fd, n.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
		struct stat st;
		if (sub < 0 || fstat(sub, &st) != 0) {
			out.push_back({ at + n, "?" });
		} else if (S_ISDIR(st.st_mode)) {
			out.push_back({ at + n + "/", "" });
			snapshot(sub, at + n + "/", out);
		} else {
			std::string text;
			char buf[4096];
			ssize_t k;
			while ((k = read(sub, buf, sizeof buf)) > 0)
				text.append(buf, (size_t)k);
			out.push_back({ at + n, text });
		}
		if (sub >= 0)
			close(sub);
	}
}

/* The next text of the input, after its two-byte length. */
static std::string take(const uint8_t **p, size_t *n)
{
	size_t len = 0;

	if (*n >= 2) {
		len = (*p)[0] | (*p)[1] << 8;
		*p += 2;
		*n -= 2;
	} else {
		*p += *n;
		*n = 0;
	}
	if (len > *n)
		len = *n;
	std::string s((const char *)*p, len);
	*p += len;
	*n -= len;
	return s;
}

/* A small MZ load image of 64 bytes, whole or spoiled, then the area. */
static void put_image(fz_reader *r, const std::string &area)
{
	std::string img(64, '\0');
	unsigned kind = fz_byte(r);

	img[0] = 'M';
	img[1] = 'Z';
	img[2] = 64; /* bytes in the last page */
	img[4] = 1;  /* pages */
	switch (kind % 8) {
	case 1:
		img[2] = 0;
		img[4] = 3; /* an image longer than the file */
		break;
	case 2:
		img[0] = 'X'; /* no known header */
		break;
	case 3:
		img.resize(10); /* a short header */
		break;
	case 4:
		img[0] = 'Z';
		img[1] = 'M';
		break;
	}
	switch (kind / 8 % 4) {
	case 1:
		img += "MOXEL-OPTION-AREA\n";
		img += area;
		break;
	case 2:
		img += "MOXEL-OPTION-AREA\n";
		img += area.substr(0, area.size() / 2);
		break;
	case 3:
		img += "MOXEL-OPTION-ARE?\n";
		img += area;
		break;
	}
	put_dir("BIN");
	if (kind / 32 % 4 == 3)
		return; /* no program file at all */
	put_text("BIN/MOXEL.EXE", img, kind / 32 % 4 == 2 ? 0444 : 0755);
}

/* A date the clock gives: every field inside its range. */
static void pick_date(fz_reader *r, htime *t)
{
	static const htime fixed = { 1994, 3, 9, 3, 21, 5, 7 };

	*t = fixed;
	if (fz_byte(r) & 1) {
		t->year = 1980 + (int)fz_byte(r);
		t->month = 1 + (int)fz_byte(r) % 12;
		t->day = 1 + (int)fz_byte(r) % 31;
		t->wday = (int)fz_byte(r) % 7;
		t->hour = (int)fz_byte(r) % 24;
		t->minute = (int)fz_byte(r) % 60;
		t->second = (int)fz_byte(r) % 60;
	}
}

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
	remove_stale(tmp);
	snprintf(root, sizeof root, "%s/moxel-fuzz.%ld.XXXXXX", tmp, (long)getpid());
	if (!mkdtemp(root)) {
		perror("fuzz_run: mkdtemp");
		__real_exit(1);
	}
	char real[PATH_MAX];
	if (realpath(root, real))
		snprintf(root, sizeof root, "%s", real);
	root_fd = open(root, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
	home_fd = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
	atexit(remove_root);
	null_w = fopen("/dev/null", "w");
	fz_state_save();
	save_signals();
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
	    exe_known ? "known" : "searched", guard_kind);
	system("ls -lR >&2");
}

/* Show how two runs differ. */
static void differ(int a, int b, const std::vector<std::pair<std::string, std::string>> &x,
    const std::vector<std::pair<std::string, std::string>> &y)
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

/* A standard stream over fp. */
static void set_std(hfile *h, FILE *fp, int text)
{
	memset(h, 0, sizeof *h);
	h->fp = fp;
	h->text = text;
}

/*
 * One run of the program as it starts, with its standard streams (the
 * output a file or the null device; the messages kept in a file when
 * two runs are compared); its exit status.
 */
static int run_once(std::vector<char *> &argv, const htime *date, int out_file,
    int fast, int keep_messages)
{
	int status;

	fz_state_restore();
	hset_clock(date);
	fast_paths = fast;
	in_fp = fopen("STDIN", "r");
	out_fp = out_file ? fopen("STDOUT", "w") : 0;
	err_fp = keep_messages && !show ? fopen("STDERR", "w") : 0;
	clearerr(null_w);
	set_std(&std_in, in_fp, 1);
	set_std(&std_out, out_fp ? out_fp : null_w, 1);
	set_std(&std_err, show ? stderr : err_fp ? err_fp
						 : null_w,
	    0);
	hin = &std_in;
	hout = &std_out;
	herr = &std_err;

	open_fds(fds_before);
	fz_heap_begin();
	running = 1;
	fz_armed = 1;
	if (!setjmp(fz_jmp)) {
		status = moxel_main((int)argv.size() - 1, argv.data());
		fz_armed = 0;
		fz_check_buffers();
	} else
		status = fz_status;
	fz_armed = 0;
	running = 0;
	close_all();
	fz_heap_end();
	restore_signals();
	for (FILE **fp : { &in_fp, &out_fp, &err_fp })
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
	std::string sig = take(&p, &n), deftext = take(&p, &n);
	std::string area = take(&p, &n), answers = take(&p, &n);
	std::string patlist = take(&p, &n), article((const char *)p, n);
	std::vector<std::string> args;

	if (fchdir(root_fd))
		return 0;
	empty_dir(root_fd);
	made_files.clear();
	defs = lines_of(deftext);
	fz_env_reset();

	/* the files */
	put_text("IN.TXT", article);
	put_text("STDIN", article);
	unsigned more = fz_byte(&r);
	if (more & 1)
		put_text("B.TXT", more & 2 ? article : "T\r\nbody\r\n");
	if (more & 4) {
		put_dir("SUB");
		put_text("SUB/DEEP.TXT", article);
	}
	if (more & 8)
		put_text("OUT.TXT", "old\r\n");
	if (more & 16) {
		put_text("OUT.1", "old\r\n");
		put_text("OUT.2", "old\r\n");
	}
	if (more & 32)
		put_text("TTY", answers);
	put_image(&r, area);
	unsigned where = fz_byte(&r);
	if (where & 1)
		put_text("SIG.TXT", sig);
	if (where & 2)
		put_text("BIN/BSIG.TXT", sig);
	if (where & 4)
		put_text("BIN/SIG.TXT", sig);
	exe_known = !(where & 8);
	guard_kind = (int)(where >> 4) % 3;
	htime date;
	pick_date(&r, &date);

	/* the response file */
	std::string resp;
	for (unsigned k = fz_byte(&r) % 7; k; k--) {
		unsigned c = fz_byte(&r);
		if (c % 3 == 0)
			resp += pick(&r, in_names, COUNT(in_names));
		else if (c % 3 == 1)
			resp += pick(&r, out_names, COUNT(out_names));
		else
			resp += gen_options(&r);
		if (k > 1 || (c & 8))
			resp += c & 4 ? "\r\n" : "\n";
	}
	put_text("RESP.RSP", resp);

	/* the environment */
	unsigned env = fz_byte(&r);
	if (env & 1)
		fz_setenv("MOXEL", gen_options(&r).c_str());
	const char *path = pick(&r, paths, COUNT(paths));
	if (path)
		fz_setenv("PATH", path);
	for (unsigned k = env / 2 % 4; k; k--) {
		char var[] = "MOXELF0";
		var[6] = (char)('0' + fz_byte(&r) % 10);
		unsigned c = fz_byte(&r);
		if (c & 1)
			fz_setenv(
			    var, c & 2 ? patlist.c_str()
				       : pick(&r, patterns, COUNT(patterns)));
		var[5] = 'O';
		fz_setenv(var, gen_options(&r).c_str());
	}
	fz_setenv("E", "value");
	fz_setenv("DOLLAR", "$d$$t$");

	/* the arguments */
	args.push_back(exe_known ? "moxel" : "MOXEL.EXE");
	unsigned shape = fz_byte(&r);
	for (unsigned k = shape % 8; k; k--)
		args.push_back(gen_options(&r));
	if (!(shape & 8))
		args.push_back(pick(&r, in_names, COUNT(in_names)));
	if (shape & 16)
		args.push_back(pick(&r, out_names, COUNT(out_names)));
	if (shape & 32) {
		static const char *const resps[] = { "@RESP.RSP", "@NONE.RSP", "@SUB", "@", "@NUL" };
		args.insert(args.begin() + 1 + fz_byte(&r) % args.size(),
		    pick(&r, resps, COUNT(resps)));
	}
	for (unsigned k = shape / 64; k; k--)
		args.insert(args.begin() + 1 + fz_byte(&r) % args.size(),
		    fz_byte(&r) & 1 ? gen_options(&r)
				    : pick(&r, out_names, COUNT(out_names)));

	std::vector<char *> argv;
	for (std::string &a : args)
		argv.push_back(&a[0]);
	argv.push_back(0);

	if (show)
		show_run(args, resp);

	/*
	 * The run; or two of them, with the fast paths of the text routines
	 * and without, which must leave the same files and status.
	 */
	unsigned how = fz_byte(&r);
	char *env0[FZ_ENVMAX];
	int nenv = fz_env_n;
	memcpy(env0, fz_env, sizeof env0);
	if (!(how & 2)) {
		run_once(argv, &date, how & 1, !(how & 4), 0);
	} else {
		std::vector<std::pair<std::string, std::string>> fast, slow;
		int a = run_once(argv, &date, how & 1, 1, 1);
		snapshot(root_fd, "", fast);
		remake();
		memcpy(fz_env, env0, sizeof env0); /* as the first run found it */
		fz_env_n = nenv;
		int b = run_once(argv, &date, how & 1, 0, 1);
		snapshot(root_fd, "", slow);
		if (a != b || fast != slow) {
			differ(a, b, fast, slow);
			__builtin_trap();
		}
	}
	fz_env_reset();
	defs.clear();
	if (fchdir(home_fd)) {
		/* the next input changes into its own directory anyway */
	}
	return 0;
}
