/*
 * console_text.h - what the program writes on the console around an
 * output file (the announcement, the overwrite question, the summary
 * box and a fatal line), the files a run leaves in a directory, and a
 * run without a controlling terminal.
 */
#ifndef TESTS_DRIVER_CONSOLE_TEXT_H
#define TESTS_DRIVER_CONSOLE_TEXT_H

#include <dirent.h>
#include <sys/stat.h>

#include <map>
#include <string>
#include <vector>

#include "tests/testutil.h"

static inline std::string hl(const std::string &s)
{
	return "\033[37;7m" + s + "\033[0m";
}

/* "=== 処理中 in → out ===" as its separate highlighted pieces */
static inline std::string announce(const std::string &in,
    const std::string &out = "")
{
	std::string s = hl("=== 処理中 ") + hl(in);
	if (!out.empty())
		s += hl(" → ") + hl(out);
	return s + hl(" ===\r\n");
}

static inline std::string summary(int lines, int errors = 0)
{
	static const char *faces[] = { "(^_^)\\", "(^_-;", "(~_~;", "(;_;)",
		"(>_<)", "(*_*)" };
	return "----------------------------------\r\n"
	       "  Total Lines    : Title + " +
	       std::to_string(lines) + "\r\n"
				       "  Total Error(s) : " +
	       std::to_string(errors) + "\r\n"
					"  Status         : " +
	       faces[errors < 5 ? errors : 5] + "\r\n"
						"----------------------------------\r\n";
}

static inline std::string fatal_line(const std::string &name, int line,
    const std::string &msg)
{
	return "\033[33;7m" + name + "(" + std::to_string(line) +
	       ") : fatal error : " + msg + "\033[0m\r\n";
}

/* The line after a refused option: its text as written, where it came from. */
static inline std::string option_from(const std::string &text,
    const std::string &where = "コマンドライン")
{
	return "オプション \"" + text + "\" (" + where + ")\r\n";
}

/* The line after the error of a body over its limit (200 an article). */
static inline std::string dv1_hint(int limit = 200)
{
	return "※/DV1 を付けると本文を " + std::to_string(limit) +
	       "行ずつのページファイルに分けて出力します.\r\n";
}

/* The line after the fatal error of a line of 1024 bytes or more. */
static const std::string fold_hint =
    "※--fold を付けると長さに制限なく行を読み込みます(80桁以内に折り返します).\r\n";

/* The note on an existing out_file that was not replaced. */
static inline std::string kept(const std::string &name)
{
	return hl("*** 出力ファイル ") + hl(name) + hl(" は書き換えませんでした ***\r\n");
}

static const std::string q_exists = "出力ファイルが既に存在します．\r\n";
static const std::string q_ask = "書き換えてもよろしいですか？[y/n] :";

typedef std::map<std::string, std::string> files_map;

/* Every file below dir by its relative path, with its bytes. */
static inline void list_files(const std::string &dir, const std::string &rel,
    files_map &out)
{
	DIR *d = opendir(dir.c_str());
	if (!d)
		return;
	while (struct dirent *e = readdir(d)) {
		std::string n = e->d_name;
		if (n == "." || n == "..")
			continue;
		std::string p = dir + "/" + n;
		struct stat st;
		if (lstat(p.c_str(), &st) != 0)
			continue;
		if (S_ISDIR(st.st_mode))
			list_files(p, rel + n + "/", out);
		else
			out[rel + n] = read_file(p);
	}
	closedir(d);
}

static inline files_map files_in(const std::string &dir)
{
	files_map m;
	list_files(dir, "", m);
	return m;
}

/* A run in a session of its own: the program has no terminal to ask. */
static inline run_result run_detached(const std::vector<std::string> &args,
    const std::string &dir, const std::vector<std::string> &env = {})
{
	std::vector<std::string> a = { "-w", MOXEL_BIN };
	a.insert(a.end(), args.begin(), args.end());
	return run_moxel(a, dir, env, "", "/usr/bin/setsid");
}

#endif
