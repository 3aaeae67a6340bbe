/*
 * testutil.cpp - temporary files and runs of the built program.
 */
#include "tests/testutil.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <iconv.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <stdexcept>

/* Every directory made by the tests, removed once all tests have run. */
static std::vector<std::string> made_dirs;

namespace {
// Runs after the last test, so a test's directory stays readable for as long as the tests run.
struct tmpdir_cleanup : testing::Environment {
	void TearDown() override
	{
		for (const auto &d : made_dirs) {
			// A test may leave a directory without write or search permission, and rm could not
			// empty it; chmod restores both first.
			std::string rm = "chmod -R u+rwx '" + d + "' 2>/dev/null; rm -rf '" + d + "'";
			if (system(rm.c_str()) != 0) {
			}
		}
	}
};
}
// googletest takes ownership of the object and deletes it itself.
static testing::Environment *const cleanup_env =
    testing::AddGlobalTestEnvironment(new tmpdir_cleanup);

/*
 * The tests expect the design's own bytes on every stream, as the C
 * locale gives them; a test that wants another locale sets it.
 */
static const int c_locale = [] {
	// LC_ALL and LC_CTYPE outrank LANG, so LANG=C counts only once both are gone. Runs started
	// later inherit this.
	unsetenv("LC_ALL");
	unsetenv("LC_CTYPE");
	return setenv("LANG", "C", 1);
}();

std::string make_tmpdir(void)
{
	// mkdtemp overwrites the X's in place, so this must be a writable array.
	char tmpl[] = "/tmp/moxel-test-XXXXXX";
	if (!mkdtemp(tmpl))
		throw std::runtime_error("mkdtemp");
	made_dirs.push_back(tmpl);
	return tmpl;
}

void write_file(const std::string &path, const std::string &bytes)
{
	std::ofstream f(path, std::ios::binary);
	f << bytes;
}

std::string read_file(const std::string &path)
{
	std::ifstream f(path, std::ios::binary);
	std::stringstream s;
	// A missing or empty file gives "".
	s << f.rdbuf();
	return s.str();
}

std::string crlf(const std::string &lf)
{
	std::string r;
	for (char c : lf) {
		if (c == '\n')
			r += '\r';
		r += c;
	}
	return r;
}

std::string to_utf8(const std::string &sjis)
{
	iconv_t cd = iconv_open("UTF-8", "CP932");
	std::string out(sjis.size() * 2 + 16, '\0');
	char *ip = (char *)sjis.data(), *op = &out[0];
	size_t il = sjis.size(), ol = out.size();
	size_t r = iconv(cd, &ip, &il, &op, &ol);
	iconv_close(cd);
	EXPECT_NE(r, (size_t)-1);
	// ol now counts the bytes iconv left unused; the rest is the text.
	out.resize(out.size() - ol);
	return out;
}

run_result run_moxel(const std::vector<std::string> &args,
    const std::string &dir, const std::vector<std::string> &env,
    const std::string &in, const std::string &exe)
{
	// The streams get a directory apart from dir, so a listing of dir shows none of them.
	std::string tmp = make_tmpdir();
	std::string inf = tmp + "/in", outf = tmp + "/out", errf = tmp + "/err";
	write_file(inf, in);
	pid_t pid = fork();
	if (pid == 0) {
		setsid(); /* no controlling terminal: CON answers "n" */
		if (!dir.empty() && chdir(dir.c_str()) != 0)
			_exit(126);
		int i = open(inf.c_str(), O_RDONLY),
		    o = open(outf.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644),
		    e = open(errf.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
		dup2(i, 0);
		dup2(o, 1);
		dup2(e, 2);
		// Cleared before env is applied: the caller's shell cannot leak in, but a test's own MOXEL
		// entry survives.
		unsetenv("MOXEL");
		unsetenv("NO_COLOR");
		// putenv keeps the pointer itself, hence a copy for each entry.
		for (const auto &kv : env)
			putenv(strdup(kv.c_str()));
		std::vector<char *> av;
		std::string prog = exe.empty() ? MOXEL_BIN : exe;
		av.push_back((char *)prog.c_str());
		for (const auto &a : args)
			av.push_back((char *)a.c_str());
		av.push_back(0);
		execv(prog.c_str(), av.data());
		// _exit skips the exit handlers and stdio buffers copied from the test process.
		_exit(127);
	}
	int st = 0;
	waitpid(pid, &st, 0);
	run_result r;
	// Signal 11 gives 139; 126 is a failed chdir, 127 a failed exec.
	r.status = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
	r.out = read_file(outf);
	r.err = read_file(errf);
	std::string rm = "rm -rf " + tmp;
	if (system(rm.c_str()) != 0) {
	}
	return r;
}
