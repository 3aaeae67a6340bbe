#!/usr/bin/python3
# text_layout.py - every file git tracks keeps what .editorconfig says of
# it: the character set, the line ends, a last newline, no blanks at line
# ends, and the indent style (a tab-indented line may carry fewer than a
# tab's width of spaces after its tabs, for a continuation or the " * "
# of a comment).  The properties come from the EditorConfig library
# (Debian: python3-editorconfig); without it the check is skipped (77).
#   text_layout.py SOURCE_DIR
import os
import subprocess
import sys

try:
    import editorconfig
except ImportError:
    print("editorconfig: no python3-editorconfig, not checked", file=sys.stderr)
    sys.exit(77)


def problems(path, props):
    """The rules of props that the file at path breaks, one text each."""
    data = open(path, "rb").read()
    out = []
    if not data:
        return out
    if props.get("charset") == "utf-8":
        try:
            data.decode("utf-8")
        except UnicodeDecodeError as e:
            return ["not UTF-8 (byte %d)" % e.start]
        if data.startswith(b"\xef\xbb\xbf"):
            out.append("a byte-order mark")
    if props.get("end_of_line") == "lf" and b"\r" in data:
        out.append("line %d ends in CR" % (data[:data.index(b"\r")].count(b"\n") + 1))
    if props.get("insert_final_newline") == "true" and not data.endswith(b"\n"):
        out.append("no newline at the end")
    trim = props.get("trim_trailing_whitespace") == "true"
    style = props.get("indent_style")
    width = int(props.get("tab_width", props.get("indent_size", "8")) or 8)
    for n, line in enumerate(data.split(b"\n"), 1):
        if trim and line.rstrip(b" \t\r") != line.rstrip(b"\r"):
            out.append("line %d ends in blanks" % n)
        lead = line[:len(line) - len(line.lstrip(b" \t"))]
        if style == "tab" and (b" \t" in lead or
                               len(lead) - len(lead.rstrip(b" ")) >= width):
            out.append("line %d is indented with spaces" % n)
        if style == "space" and b"\t" in lead:
            out.append("line %d is indented with a tab" % n)
    return out


def main():
    src = os.path.abspath(sys.argv[1])
    names = subprocess.run(["git", "-C", src, "ls-files", "-z"], check=True,
                           capture_output=True).stdout.decode().split("\0")
    bad = 0
    for name in sorted(n for n in names if n):
        path = os.path.join(src, name)
        if os.path.islink(path) or not os.path.isfile(path):
            continue
        for p in problems(path, editorconfig.get_properties(path))[:5]:
            print("editorconfig: %s: %s" % (name, p), file=sys.stderr)
            bad = 1
    return bad


sys.exit(main())
