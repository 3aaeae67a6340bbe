/*
 * text_bench.cpp - speed of the per-line text routines on about 1 MiB
 * of real Shift-JIS prose: host width, the input line buffer over a
 * stream, tab expansion and the code conversions, in bytes per second.
 *
 * The prose is read from the realdata folder ($MOXEL_REALDATA, or
 * shared/realdata next to the source tree), else from the test excerpt.
 */
#include <benchmark/benchmark.h>

#include <dirent.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "console/console.h"
#include "driver/driver.h"
#include "settings/settings.h"
#include "text/text.h"

namespace {

const size_t SAMPLE = 1 << 20;
const size_t MAXLINE = 1000; /* pieces of longer lines, so that all fit */

std::string slurp(const std::string &path)
{
	std::ifstream f(path, std::ios::binary);
	std::stringstream s;
	s << f.rdbuf();
	return s.str();
}

/* The text files of the first realdata folder found, one after another. */
std::string prose(void)
{
	std::vector<std::string> dirs;
	if (const char *e = getenv("MOXEL_REALDATA"))
		dirs.push_back(e);
	dirs.push_back(MOXEL_SRC "/../shared/realdata");
	dirs.push_back(MOXEL_SRC "/../../shared/realdata");
	for (const std::string &d : dirs) {
		DIR *dp = opendir(d.c_str());
		if (!dp)
			continue;
		std::vector<std::string> names;
		while (dirent *e = readdir(dp))
			if (strstr(e->d_name, ".txt"))
				names.push_back(e->d_name);
		closedir(dp);
		std::string all;
		for (const std::string &n : names)
			all += slurp(d + "/" + n);
		if (!all.empty())
			return all;
	}
	return slurp(MOXEL_SRC "/tests/text/data/GOODBYE.TXT");
}

/* The sample as lines without CR LF, long lines cut between characters. */
const std::vector<std::string> &lines(void)
{
	static std::vector<std::string> v;
	if (!v.empty())
		return v;
	std::string text = prose();
	size_t total = 0;
	while (total < SAMPLE) {
		size_t at = 0, e;
		while (total < SAMPLE && (e = text.find("\r\n", at)) != std::string::npos) {
			std::string l = text.substr(at, e - at);
			at = e + 2;
			while (l.size() > MAXLINE) {
				size_t cut = 0;
				while (cut + (is_lead(l[cut]) ? 2 : 1) <= MAXLINE)
					cut += is_lead(l[cut]) ? 2 : 1;
				v.push_back(l.substr(0, cut));
				total += cut + 1;
				l.erase(0, cut);
			}
			v.push_back(l);
			total += l.size() + 1;
		}
	}
	return v;
}

size_t sample_bytes(const std::vector<std::string> &v)
{
	size_t n = 0;
	for (const std::string &l : v)
		n += l.size() + 1;
	return n;
}

void plain_settings(void)
{
	memset(&option_set, 0, sizeof option_set);
	option_set.tab_size = 8;
	cur_section = 3;
}

void bm_disp_width(benchmark::State &st)
{
	const std::vector<std::string> &v = lines();
	unsigned sum = 0;
	for (auto _ : st) {
		for (const std::string &l : v)
			sum += disp_width(l.c_str());
		benchmark::DoNotOptimize(sum);
	}
	st.SetBytesProcessed((int64_t)st.iterations() * sample_bytes(v));
}

void bm_ibgets(benchmark::State &st)
{
	const std::vector<std::string> &v = lines();
	std::string text;
	for (const std::string &l : v)
		text += l + "\r\n";
	plain_settings();
	char buf[LINESZ];
	for (auto _ : st) {
		FILE *fp = fmemopen(&text[0], text.size(), "r");
		hfile *f = hwrap(fp, 1);
		ib_reset();
		int n = 0;
		for (;;) {
			int r = ibgets(f, buf, 80);
			if (r == IB_END && !article_end)
				break;
			n++;
		}
		benchmark::DoNotOptimize(n);
		hclose(f);
		fclose(fp);
	}
	st.SetBytesProcessed((int64_t)st.iterations() * text.size());
}

/* Run an in-place conversion over a fresh copy of every line. */
void over_copies(benchmark::State &st, const std::vector<std::string> &v,
    void (*fn)(char *))
{
	char buf[LINESZ];
	for (auto _ : st)
		for (const std::string &l : v) {
			memcpy(buf, l.c_str(), l.size() + 1);
			fn(buf);
			benchmark::DoNotOptimize(buf);
		}
	st.SetBytesProcessed((int64_t)st.iterations() * sample_bytes(v));
}

void bm_expand_tabs(benchmark::State &st)
{
	static std::vector<std::string> tabbed;
	if (tabbed.empty())
		for (const std::string &l : lines())
			tabbed.push_back("\t" + l + "\n");
	plain_settings();
	over_copies(st, tabbed, expand_tabs);
}

void bm_expand_tabs_none(benchmark::State &st)
{
	plain_settings();
	over_copies(st, lines(), expand_tabs);
}

void bm_convert_codes(benchmark::State &st)
{
	plain_settings();
	option_set.nec_rule = 3;
	option_set.jis_rule = 3;
	option_set.nec_half_rule = 1;
	option_set.nec_half_char = 1;
	over_copies(st, lines(), convert_codes);
}

/* the cost of the copies alone, to read the two above against */
void bm_copy_only(benchmark::State &st)
{
	over_copies(st, lines(), [](char *) {});
}

} // namespace

BENCHMARK(bm_disp_width);
BENCHMARK(bm_ibgets);
BENCHMARK(bm_expand_tabs);
BENCHMARK(bm_expand_tabs_none);
BENCHMARK(bm_convert_codes);
BENCHMARK(bm_copy_only);

BENCHMARK_MAIN();
