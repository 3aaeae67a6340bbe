#!/usr/bin/env python3
# escape.py - copy a source file, writing every non-ASCII character as
# the octal escapes of its Shift-JIS bytes, for a compiler that reads and
# writes UTF-8 only.  Octal escapes end after three digits, so the byte
# that follows is never taken into them, and a second byte 0x5C cannot
# turn into an escape of its own.
import sys

src, dst = sys.argv[1], sys.argv[2]
text = open(src, encoding="utf-8").read()
out = []
for ch in text:
    if ord(ch) < 0x80:
        out.append(ch)
    else:
        out.append("".join("\\%03o" % b for b in ch.encode("cp932")))
open(dst, "w", encoding="ascii").write("".join(out))
