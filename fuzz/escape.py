#!/usr/bin/env python3
# escape.py - copy a source file, writing every non-ASCII character as
# the octal escapes of its Shift-JIS bytes, for a compiler that reads and
# writes UTF-8 only.  Octal escapes end after three digits, so the byte
# that follows is never taken into them, and a second byte 0x5C cannot
# turn into an escape of its own.  A character without a Shift-JIS form
# can only stand in a comment (the program's own compiler refuses it in
# a literal): it is written as its code point.
import sys

src, dst = sys.argv[1], sys.argv[2]
text = open(src, encoding="utf-8").read()
out = []
for ch in text:
    if ord(ch) < 0x80:
        out.append(ch)
    else:
        try:
            out.append("".join("\\%03o" % b for b in ch.encode("cp932")))
        except UnicodeEncodeError:
            out.append("U+%04X" % ord(ch))
open(dst, "w", encoding="ascii").write("".join(out))
