#!/usr/bin/env python3
# run_seeds.py - the seed inputs of fuzz_run, written as the choices they make:
#   fuzz/run_seeds.py fuzz/corpus/fuzz_run
# The choice bytes are laid out in the order fuzz_run.cpp reads them; the
# one after the arguments (stdout) also holds 2 for two runs, with the
# fast text routines and without, or 4 for one run without them; the
# host's choices (terminals, faults, the image) come last.
import os, sys, struct
OPT = ["A", "AD", "B", "M", "CA", "CH", "CJ", "CK", "DV", "E", "H", "HELP",
 "?", "K", "L", "LT", "NP", "ND", "NM", "NY", "N", "O", "RP", "R",
 "SW", "S", "T", "WP", "W", "D", "X", "C", " ", "\t", "-", "/",
 "--utf8", "--fold", "--help", "--version", "--x", "a", "lt", "s", "dv",
 "--check", "--output-utf8", "--sjis", "--preview=PRE.HTM", "--signature=SIG.TXT",
 "--preview=SUB", "--signature=NOSIG.TXT", "--preview=", "--preview=CON"]
SIG = ["SIG.TXT", "sig.txt", "BSIG.TXT", "NOSIG.TXT", "SUB", "NUL", "A:SIG.TXT", "SUB\\SIG.TXT", "CON", "LONG"]
INN = ["IN.TXT", "*.TXT", "in.txt", "?N.TXT", "IN.*", "NONE.TXT", "SUB", "A:IN.TXT", "SUB\\DEEP.TXT", "NUL", "SIG.TXT", "OUT.TXT", "*.*", "  IN.TXT", ".\\IN.TXT", "SUB\\*.TXT", "B.TXT", "-",
 "表*.TXT", "*ト.TXT", "表.TXT", "?ソフト.TXT", "ｿﾌﾄ.*"]
OUTN = ["OUT.TXT", "OUT.*", "*.OUT", "SUB", "SUB\\", "SUB\\*.*", "O?T.TXT", "IN.TXT", "SIG.TXT", "NUL", "CON", "OUT", "P*.TXT", "NOSUCH\\OUT.TXT", "*.*", "A:OUT.TXT", "in.TXT", "OUT.TXT.LONGER", "VERYLONGNAME.TEXT", "RESP.RSP", "BIN\\MOXEL.EXE", "OUT.", "OUT*.", "?", "-",
 "/dev/stdout", "/dev/stderr", "/dev/fd/3", "/proc/self/fd/0", "STDOUT",
 "FD3", "LNK.TXT", "LOOP.TXT", "SUB\\UP.TXT", "/dev/stdin", "/proc/thread-self/fd/3"]
# the host's choices after the last: faults by kind, and the locales of a terminal
FAULT = ["none", "fdopen", "fopen", "tmpfile", "opendir", "noname", "link", "rename", "iconv"]
LOCALES = [None, "C.UTF-8", "ja_JP.eucJP", "en_US.ISO-8859-1", "POSIX", "ja_JP.SJIS", "xx_XX.NONE"]
PAT = ["*.TXT", "IN.TXT", "*", "X*.TXT;IN.*", "DIR\\IN.TXT", "?N.TXT", ".TXT", "IN", "B.*;;*.OUT", "*.*", "I*", ""]
PATHS = [None, "BIN", "NOPE;BIN", "X:\\;;BIN\\", ";", "BIN\\;NOPE", "NOPE"]
RESPS = ["@RESP.RSP", "@NONE.RSP", "@SUB", "@", "@NUL"]

def val(v):
    if v is None: return [0]
    if v == '+': return [1]
    if v == '-': return [2]
    if isinstance(v, int):
        if v < 10: return [3, v]
        if v < 256: return [4, v]
        return [5, v & 255, v >> 8]
    raise ValueError(v)

def opts(items, dash=False, lead=0):
    """items: list of (name, value); value for S is a sig name or '-';
    for D it is a definition index."""
    b = [lead | (1 if dash else 0), len(items) - 1]
    for name, v in items:
        b.append(OPT.index(name))
        if name in ("S", "s"):
            if v == '-': b.append(1)
            else: b += [0, SIG.index(v)]
        elif name == "D":
            b += [1, v]
        elif name.startswith("--") and len(name) > 2:
            pass
        else:
            b += val(v)
    return b

def seed(files=0, image=0, where=0, clock=None, resp=(), env=0, moxel=None,
         path=None, pairs=(), args=(), infile="IN.TXT", outfile=None,
         respat=None, extra=(), stdout=0, host=0, fault=None, locale=None,
         img=(), sig=b"", defs=b"", area=b"", answers=b"", patlist=b"", article=b""):
    """host: 1 named temporaries, 2 output and 4 messages on a terminal,
    8 the real clock, 16 links, 32 temporaries a killed run left;
    fault: (kind, at, all); img: the image bytes after the first (the
    first of them 0x80 | ... for an ELF file)."""
    k = [files, image, where]
    if clock: k += [1] + list(clock)
    else: k += [0]
    k += [len(resp)]
    for kind, x, end in resp:   # kind 0 in name, 1 out name, 2 options
        c = kind | (8 if end else 0)
        k.append(c)
        k += [INN.index(x)] if kind == 0 else [OUTN.index(x)] if kind == 1 else opts(x)
    e = env | (1 if moxel else 0) | (len(pairs) << 1)
    k.append(e)
    if moxel: k += opts(moxel)
    k.append(PATHS.index(path))
    for digit, pat, o in pairs:
        k.append(digit)
        if pat is None: k.append(0)
        elif pat == 'list': k.append(3)
        else: k += [1, PAT.index(pat)]
        k += opts(o)
    shape = len(args) | (0 if infile else 8) | (16 if outfile else 0) | \
        (32 if respat is not None else 0) | (len(extra) << 6)
    k.append(shape)
    for a in args: k += opts(a)
    if infile: k.append(INN.index(infile))
    if outfile: k.append(OUTN.index(outfile))
    if respat is not None: k += [respat[0], RESPS.index(respat[1])]
    for x in extra:
        if isinstance(x, str): k += [0, OUTN.index(x)]
        else: k += [1] + opts(x)
    k.append(stdout)
    if host or fault or img:
        f = 0
        if fault:
            f = FAULT.index(fault[0]) + 9 * fault[1] + (72 if fault[2] else 0)
        k += [host, f]
        if host & 6: k.append(LOCALES.index(locale))
        k += list(img) + [0] * (7 - len(img))
    assert len(k) < 256, len(k)
    out = bytes([len(k)] + k)
    for t in (sig, defs, area, answers, patlist):
        out += struct.pack('<H', len(t)) + t
    return out + article

def sj(s): return s.encode('cp932')

ART = sj("グッド・バイ（第$p$頁）雨が降りはじめた\r\n\r\n　文壇の、或る老大家が亡くなって、その告別式の終り頃から、雨が降りはじめた。早春の雨である。\r\n　その帰り、二人の男が相合傘で歩いている。\r\nshort\r\nline\r\n\tTabbed\tline $d$ $t$\r\n")
MAC = sj("題 $d$ $t$ $p$/$tp$\r\n本文 $np$ $nd$ $nm$ $ny$ $l$ $tl$\r\n$dy$ $dY$ $dm$ $dd$ $dw$ $th$ $tH$ $tm$ $ts$ $tz$ $ez$ $eZ$ $ew$ $eW$ $em$ $eM$\r\n$ip$ $id$ $if$ $ib$ $ie$ $op$ $od$ $of$ $ob$ $oe$\r\n$ev(E)$ $ev(DOLLAR)$ $p(%05d)$ $d(%s)$ $$ $ev(E)(%-10s)$\r\n$np(%c)$ $tl(%#x)$ $dw(%.1s)$ $p(%%)$ $p(%d%d)$ $em(%-.2s)$\r\n")
SIGT = sj("　　　　　太宰治\r\n－－\r\n作・太宰治　全$tp$頁\r\n")
LONGBODY = b"".join(sj("行%d は少し長めの本文の行です。\r\n" % i) for i in range(450))
RULES = bytes([0x86, 0xa2, 0x86, 0xa4, 0x84, 0x9f, 0x84, 0xa0, 0xa1, 0xa2, 0x85, 0x40, 0x86, 0x9f, 0xf0, 0x40, 0x87, 0x40, 0xed, 0x40, 0x1b, 0x7f, 0x08]) + b"\r\n"
PCAUTO = b"*PC-AUTO\r\nMACRO\r\nLINE\r\n//\r\n\r\n" + ART
WAP = b"AD\r\nBC\r\nF01234567890,\r\nABCDEF text\r\n\r\n" + ART
DOTS = b"..\r\n" + ART + b"..\r\n" + MAC + b"..\r\n" + ART
HARM = b"title\r\nPWD\r\n!\r\nmixed " + sj("日本語") + b"!\r\nBBS\r\n" + b"x" * 300 + b"\r\n" + sj("あ" * 100) + b"\r\n"
STAMP = struct.pack('<BBBBBBHHHH', 10, 20, 30, 9, 3, 3, 1994, 5, 6, 7)
REC = bytes([4, 1, 2, 2, 20, 1, 0, 1, 1, 1, 1, 1, 3, 0, 1, 2, 2, 0x55]) + b"SIG.TXT".ljust(128, b"\0")
AREA = STAMP + REC + b"\n" + b"A=1\nMOXELF1=*.TXT\nMOXELO1=/T4\nnoequals\n\n"
BADREC = STAMP + bytes([200] * 18) + b"X" * 128 + b"\n"

S = {}
S['plain'] = seed(article=ART)
S['plain_out'] = seed(article=ART, outfile="OUT.TXT")
S['macros'] = seed(article=MAC, args=[[("RP", 3)]], outfile="OUT.TXT")
S['macros_sig'] = seed(article=MAC, where=1, sig=SIGT, args=[[("RP", 2), ("S", "SIG.TXT")]])
S['sig_bin'] = seed(article=ART, where=2, sig=SIGT, args=[[("S", "BSIG.TXT")]], outfile="OUT.TXT")
S['split1'] = seed(article=LONGBODY, args=[[("DV", 1), ("RP", 3)]], outfile="OUT.*", where=1, sig=SIGT, moxel=[("S", "SIG.TXT")])
S['split2'] = seed(article=LONGBODY, args=[[("DV", 2), ("B", None)]], outfile="OUT", files=16)
S['split_nomacro'] = seed(article=LONGBODY[:len(LONGBODY)*400//450], args=[[("DV", 1), ("AD", 2)]], outfile="OUT.*")
S['toolong'] = seed(article=LONGBODY[:len(LONGBODY)//2], args=[[("B", None)]])
S['rules'] = seed(article=b"title\r\n" + RULES * 4, args=[[("CK", 2), ("CJ", 3), ("CH", 1), ("CA", 1), ("K", 1)]])
S['rules2'] = seed(article=b"title\r\n" + RULES * 4, args=[[("CK", 1), ("CJ", 1), ("SW", 255), ("T", 4)]])
S['pcauto'] = seed(article=PCAUTO, args=[[("N", 1)]])
S['wapvan'] = seed(article=WAP, args=[[("N", 2), ("SW", 64)]])
S['detect'] = seed(article=WAP, args=[[("N", 3)]], outfile="OUT.TXT")
S['dots'] = seed(article=DOTS, args=[[("RP", 3)]], outfile="OUT.TXT")
S['dots_split'] = seed(article=DOTS, args=[[("DV", 1)]], outfile="OUT.*")
S['harm'] = seed(article=HARM, args=[[("L", 2), ("LT", 101), ("R", 30)]])
S['join0'] = seed(article=HARM, args=[[("L", 0), ("M", None), ("E", 1)]])
S['help'] = seed(args=[[("H", None)]], infile=None)
S['helpfull'] = seed(args=[[("HELP", None)]], infile=None)
S['list'] = seed(args=[[("WP", None)]], image=8, area=AREA)
S['version'] = seed(args=[[("--version", None)]], infile=None)
S['noargs'] = seed(infile=None)
S['embed1'] = seed(args=[[("W", 1), ("T", 4), ("D", 0)]], defs=b"A=1\nB=2")
S['embed2_run'] = seed(args=[[("W", 2)]], image=8, area=AREA, article=MAC, clock=[30, 4, 2, 5, 1, 2, 3])
S['delete'] = seed(args=[[("W", 0)]], image=8, area=AREA)
S['loaded'] = seed(image=8, area=AREA, article=MAC, where=1, sig=SIGT)
S['loaded_bad'] = seed(image=8, area=BADREC, article=ART)
S['loaded_half'] = seed(image=16, area=AREA, article=ART)
S['badimg'] = seed(args=[[("W", 1)]], image=1)
S['rdonly'] = seed(args=[[("W", 1)]], image=64)
S['noexe'] = seed(where=8, path="NOPE;BIN", article=ART)
S['noexe2'] = seed(where=8, path="X:\\;;BIN\\", article=ART)
S['guard'] = seed(args=[[("W", 1)]], where=16)
S['guard2'] = seed(args=[[("W", 2)]], where=32, image=8, area=AREA)
S['resp'] = seed(respat=(0, "@RESP.RSP"), infile=None, resp=[(2, [("T", 4), ("RP", 3)], True), (0, "IN.TXT", True), (1, "OUT.TXT", True), (0, "B.TXT", False)], article=MAC)
S['resp_missing'] = seed(respat=(0, "@NONE.RSP"))
S['patterns'] = seed(pairs=[(1, "*.TXT", [("T", 4), ("RP", 3)]), (2, "list", [("B", None)]), (3, None, [("M", None)])], patlist=b"X.TXT;IN.TXT;\\DIR\\I?.*", infile="*.TXT", files=3, outfile="SUB\\", article=MAC)
S['patdefs'] = seed(args=[[("D", 0)], [("D", 1)]], defs=b"MOXELF2=IN.TXT\nMOXELO2=/DV1/RP3\nX=", article=ART, outfile="OUT.*")
S['overwrite_ask'] = seed(files=8 | 32, answers=b"maybe\r\n" + b"x" * 200 + b"\r\ny\r\n", outfile="OUT.TXT", article=ART)
S['overwrite_no'] = seed(files=8 | 32, answers=b"n\r\n", outfile="OUT.TXT", article=ART)
S['overwrite_free'] = seed(files=16, args=[[("O", 2), ("DV", 1)]], outfile="OUT.*", article=LONGBODY)
S['same'] = seed(outfile="IN.TXT", article=ART)
S['wild_many'] = seed(infile="*.TXT", files=1 | 2 | 4, outfile="SUB", article=ART)
S['nd'] = seed(args=[[("ND", 5), ("NM", 7), ("NY", 9), ("NP", 3)]], article=MAC, clock=[14, 0, 0, 0, 23, 59, 59])
S['badopt'] = seed(args=[[("X", None)]])
S['badnum'] = seed(args=[[("T", 200)]])
S['empty'] = seed(article=b"")
S['blank_title'] = seed(article=b"\r\n\r\n   \r\n" + ART)
S['utf8'] = seed(args=[[("--utf8", None), ("--fold", None)]], article="見出し\r\n本文です\r\n".encode())
S['stdout_file'] = seed(stdout=1, article=MAC, args=[[("RP", 3)]])
S['dev_out'] = seed(outfile="NUL", article=ART)
S['con_out'] = seed(outfile="CON", article=ART, files=32)
S['dv2star'] = seed(args=[[("DV", 2)]], outfile="OUT.*", article=ART)
S['sig_long_title'] = seed(where=1, sig=sj("あ" * 60) + b"\r\nrest\r\n", args=[[("S", "SIG.TXT")]], article=sj("題" * 30) + b"\r\nbody\r\n")
S['sig_missing'] = seed(args=[[("S", "NOSIG.TXT")]], article=ART)
S['sig_empty'] = seed(where=1, sig=b"", args=[[("S", "SIG.TXT")]], article=ART)
S['ctrl'] = seed(article=b"t\x01i\x7ftle\r\n\x00body\x1a after eof\r\n")
S['longline'] = seed(article=b"title\r\n" + b"y" * 3000 + b"\r\n" + b"\t" * 200 + b"z\r\n", args=[[("T", 79)]])
here = os.path.dirname(os.path.abspath(__file__))
def data(rel): return open(os.path.join(here, "..", "tests", rel), "rb").read()
SPRING, SPRINGSIG = data("join/data/SPRING.TXT"), data("join/data/SPRING.SIG")
HELD, HELDSIG = data("join/data/HELD.TXT"), data("join/data/HELD.SIG")
S['undef_macro'] = seed(article=b"t\r\n$zz$\r\n", args=[[("RP", 3)]])
S['undef_env'] = seed(article=b"t\r\n$ev(NONE)$\r\n", args=[[("RP", 3), ("SW", 4)]])
S['join_spring'] = seed(article=SPRING, where=1, sig=SPRINGSIG, args=[[("S", "SIG.TXT")]], outfile="OUT.TXT")
S['join_risky'] = seed(article=SPRING, args=[[("L", 2), ("LT", 1), ("SW", 128)]], outfile="OUT.TXT")
S['join_held'] = seed(article=HELD, where=1, sig=HELDSIG, args=[[("S", "SIG.TXT"), ("L", 2), ("SW", 192)]], stdout=1)
S['join_wap'] = seed(article=WAP + SPRING, args=[[("N", 2), ("SW", 64), ("R", 5)]], stdout=1)
LONGJP = sj("　吾輩は猫である。名前はまだ無い。どこで生れたかとんと見当がつかぬ。何でも薄暗いじめじめした所でニャーニャー泣いていた事だけは記憶している。「吾輩はここで始めて人間というものを見た。」しかもあとで聞くとそれは書生という人間中で一番獰悪な種族であったそうだ。") + b"\r\n"
S['fold_sjis'] = seed(article=b"title\r\n" + LONGJP * 3 + b"x" * 200 + b"\r\n", args=[[("--fold", None)]], outfile="OUT.TXT")
UTF = "見出し\r\n　本文です。半角ｶﾀｶﾅ、①②、𠮷野家😀、～－∥￠、ⅰⅱ纊褜￤\r\n".encode() + (LONGJP.decode("cp932").encode())
S['utf8_fold'] = seed(article=UTF, args=[[("--utf8", None), ("--fold", None)]], outfile="OUT.TXT", where=1, sig="署名\r\n二行目😀\r\n".encode(), moxel=[("S", "SIG.TXT")])
S['utf8_bom'] = seed(article=b"\xef\xbb\xbf" + UTF, args=[[("--utf8", None)]], stdout=1)
S['utf8_guess'] = seed(article=UTF, stdout=1)
S['utf8_bad'] = seed(article=UTF + b"\xff\xfe bad \xed\xa0\x80\xc0\xaf\r\n", args=[[("--utf8", None)]])
S['macro_overflow'] = seed(article=b"t\r\n$p(%9999d)$\r\n", args=[[("RP", 3)]])
def joinmix():
    out = [b"Join title"]
    for i in range(150):
        k = i % 5
        if k == 0: t = b"a" * (i % 37 + 1)
        elif k == 1: t = sj("あ" * (i % 19 + 1))
        elif k == 2: t = sj("漢字") + b"mix" * (i % 7) + sj("字")
        elif k == 3: t = b"  " + b"b" * (i % 29)
        else: t = sj("　") + sj("い" * (i % 11)) + b"c" * (i % 3)
        out.append(t)
    return b"\r\n".join(out) + b"\r\n"
JOINMIX = joinmix()
S['join_mix'] = seed(article=JOINMIX, outfile="OUT.TXT")
S['join_mix2'] = seed(article=JOINMIX, args=[[("L", 2), ("LT", 0), ("R", 1)]], outfile="OUT.TXT")
S['join_mix3'] = seed(article=JOINMIX, args=[[("L", 2), ("SW", 128), ("R", 40)]], stdout=1)
S['join_mix4'] = seed(article=JOINMIX, args=[[("LT", 102), ("SW", 192), ("N", 2)]], stdout=1)
S['counters'] = seed(image=8, area=AREA, article=MAC, where=1, sig=SIGT, clock=[40, 0, 0, 0, 1, 1, 1], outfile="OUT.TXT")
# run twice, with the fast text routines and without: the same files and status
S['twice_macros'] = seed(article=MAC, where=1, sig=SIGT, args=[[("RP", 3), ("S", "SIG.TXT")]], outfile="OUT.TXT", stdout=3)
S['twice_join'] = seed(article=JOINMIX, args=[[("L", 2), ("SW", 128)]], stdout=3)
S['twice_split'] = seed(article=LONGBODY, args=[[("DV", 1), ("RP", 3)]], outfile="OUT.*", stdout=2)
S['twice_rules'] = seed(article=b"title\r\n" + RULES * 4 + HARM, args=[[("CK", 2), ("CJ", 1), ("CH", 1), ("CA", 1), ("K", 1), ("T", 3)]], stdout=3)
S['twice_utf8'] = seed(article=UTF, args=[[("--utf8", None), ("--fold", None)]], outfile="OUT.TXT", stdout=2)
# the host: terminals, the clock, named temporaries, links, what a killed run left
for i, loc in enumerate(LOCALES):
    S['tty_%d' % i] = seed(article=UTF + HARM + RULES, host=2 | (4 if i % 2 else 0), locale=loc, args=[[("--utf8", None)]], outfile="CON" if i == 3 else None)
S['tty_sjis'] = seed(article=ART + RULES + b"\x81", host=6, locale="C.UTF-8", infile="-")
S['tty_names'] = seed(article=ART, host=4, locale="C.UTF-8", outfile="OUT.TXT")
S['clock'] = seed(article=MAC, host=8, args=[[("RP", 3)]])
S['named'] = seed(article=LONGBODY, files=8 | 16, host=1, args=[[("DV", 1), ("O", 1)]], outfile="OUT.*")
S['named_old'] = seed(article=ART, files=8, host=1, args=[[("O", 1)]], outfile="OUT.TXT")
for o in ("LNK.TXT", "LOOP.TXT", "SUB\\UP.TXT"):
    S['link_' + o[:3]] = seed(article=ART, files=4, host=16, outfile=o)
S['stale'] = seed(article=ART, files=4 | 8, host=32, args=[[("O", 1)]], outfile="OUT.TXT")
S['stale_sub'] = seed(article=ART, files=4, host=32 | 1, outfile="SUB\\")
# descriptors as out_file
for i, o in enumerate(["/dev/stdout", "/dev/stderr", "/dev/fd/3", "/proc/self/fd/0", "STDOUT", "FD3", "/dev/stdin", "NUL", "/proc/thread-self/fd/3"]):
    S['fd_%d' % i] = seed(article=ART, outfile=o, stdout=1, args=[[("O", 1)]])
S['fd_pty'] = seed(article=ART, outfile="/dev/stdout", host=2, locale="C.UTF-8", args=[[("O", 1)]])
# faults in opening, naming and renaming, for outputs and the program file
for kind in FAULT[1:]:
    for at in range(3):
        S['fault_%s_%d' % (kind, at)] = seed(article=ART, files=8, fault=(kind, at, 0), args=[[("O", 1)]], outfile="OUT.TXT", host=1 if at == 2 else 0)
        S['fault_w_%s_%d' % (kind, at)] = seed(args=[[("W", 1), ("T", 4)]], image=8, area=AREA, fault=(kind, at, at == 1), img=(0, 0, 0, 1 if at == 2 else 0))
    S['fault_split_' + kind] = seed(article=LONGBODY, args=[[("DV", 1)]], outfile="OUT.*", fault=(kind, 1, 1))
    S['fault_utf8_' + kind] = seed(article=UTF, args=[[("--utf8", None)]], infile="-", fault=(kind, 0, 1), stdout=1)
# the spare name taken: a copy a killed run left, or a file of the user's
S['spare_copy'] = seed(args=[[("W", 1)]], image=8, area=AREA, img=(0, 0, 0, 3))
S['spare_user'] = seed(args=[[("W", 1)]], image=8, area=AREA, img=(0, 0, 0, 1))
S['spare_user_noname'] = seed(args=[[("W", 1)]], image=8, area=AREA, img=(0, 0, 0, 1), fault=("noname", 0, 1))
S['spare_noname'] = seed(args=[[("W", 2)]], image=8, area=AREA, fault=("noname", 0, 1))
S['spare_link'] = seed(args=[[("W", 1)]], image=8, area=AREA, fault=("link", 0, 1))
S['spare_link_noname'] = seed(args=[[("W", 1)]], image=8, area=AREA, fault=("noname", 0, 1), img=(0, 0, 0, 1))
# ELF program files, whole and spoiled
for k1 in (0x80, 0x81, 0x82, 0x83, 0x85, 0x95, 0xa5, 0xb5, 0xf5, 0xe5, 0xd4, 0xb7):
    for k2 in range(8):
        S['elf_%02x_%d' % (k1, k2)] = seed(args=[[("WP", None)]] if k2 % 2 else [[("W", 1), ("T", 3)]], image=8, area=AREA, img=(k1, k2 | (0x80 if k1 & 4 else 0) | (0x40 if k1 & 16 else 0), 3 * k2 + 1))
# the long options: checking only, a preview page, UTF-8 output, a signature by path
for i, o in enumerate([[("--check", None)], [("--preview=PRE.HTM", None)], [("--output-utf8", None)],
        [("--sjis", None), ("--signature=SIG.TXT", None)], [("--preview=SUB", None)], [("--preview=", None)],
        [("--signature=NOSIG.TXT", None)], [("--check", None), ("--preview=PRE.HTM", None), ("DV", 1)],
        [("--output-utf8", None), ("--preview=PRE.HTM", None), ("RP", 3), ("S", "SIG.TXT")],
        [("--preview=CON", None)]]):
    for j, art in enumerate([MAC, LONGBODY, b"title\r\n" + RULES * 4 + HARM]):
        S['long_%d_%d' % (i, j)] = seed(article=art, args=[o], where=1, sig=SIGT, outfile="OUT.*" if j == 1 else "OUT.TXT" if i % 2 else None, files=8 | 32, answers=b"y\r\n", stdout=1 if j == 2 else 0)
    S['long_%d_tty' % i] = seed(article=UTF + ART, args=[o + [("--utf8", None)]], host=6, locale="C.UTF-8", where=1, sig=SIGT)
# Shift-JIS file names and patterns
for i, n in enumerate(["表*.TXT", "*ト.TXT", "表.TXT", "?ソフト.TXT", "ｿﾌﾄ.*"]):
    S['sjis_name_%d' % i] = seed(article=MAC, files=64, infile=n, outfile="*.OUT" if i % 2 else "OUT.*", args=[[("RP", 3)]])
outdir = sys.argv[1]
os.makedirs(outdir, exist_ok=True)
for name, data in S.items():
    open(os.path.join(outdir, name), 'wb').write(data)
print(len(S), "seeds")
