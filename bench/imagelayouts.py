"""The same disc laid out in each image format, for the image benchmarks.

lay_out(fmt, work, binary, tracks, sectors) writes the files of format fmt
under work/fmt from the BIN of 2352-byte sectors (bench/make-big-image),
sharing the BIN by hard links where the format reads it as it stands, and
returns (the image to open, its data file). Formats: cue, cue2336 (a BIN of
2336-byte sectors), toc (cdrdao, #offset lengths over the BIN), nrg and
nrg2448 (Nero disc at once, 2352 or 2448-byte sectors), ccd (CloneCD over
the BIN as its .img), mds and mds2448 (Alcohol over an .mdf of 2352 or
2448-byte sectors), bin (the BIN alone).
"""
import os
import struct
import subprocess
import sys

RAW, SUB, MODE2 = 2352, 2448, 2336
LEAD_IN = 150
FORMATS = "cue,cue2336,toc,nrg,nrg2448,ccd,mds,mds2448,bin"


def link(source, target):
    if os.path.exists(target):
        os.unlink(target)
    os.link(source, target)


def copy_sectors(source, target, size, extra=b"", tail=b""):
    """Writes source's 2352-byte sectors cut or padded to size bytes each
    (2336: without sync and header; 2448: with extra after), then tail."""
    with open(source, "rb") as f, open(target, "wb") as out:
        while True:
            block = f.read(RAW * 512)
            if not block:
                break
            pieces = []
            for at in range(0, len(block), RAW):
                sector = block[at:at + RAW]
                pieces.append(sector[16:] if size == MODE2 else sector + extra)
            out.write(b"".join(pieces))
        out.write(tail)


def msf(lsn):
    a = lsn + LEAD_IN
    return a // 4500, a // 75 % 60, a % 75


def bcd(v):
    return (v // 10) << 4 | v % 10


def cue_text(name, mode, tracks):
    lines = [f'FILE "{name}" BINARY']
    for number, first, _last in tracks:
        m, s, f = msf(first - LEAD_IN)
        lines += [f"  TRACK {number:02d} {mode}", f"    INDEX 01 {m:02d}:{s:02d}:{f:02d}"]
    return "\n".join(lines) + "\n"


def nero_tail(tracks, size, chain):
    cues = b""
    for number, first, _last in tracks:
        cues += bytes((0x41, bcd(number), 1, 0)) + struct.pack(">i", first)
    dao = struct.pack("<I", 22 + 42 * len(tracks)) + bytes(14) + struct.pack(">H", 0x2001)
    dao += bytes((1, len(tracks)))
    for number, first, last in tracks:
        mode = 0x06 if size == RAW else 0x11
        # As Nero writes an entry: sector size, the mode in one byte, 00 00 01.
        dao += bytes(12) + struct.pack(">HBBH", size, mode, 0, 1)
        dao += struct.pack(">QQQ", first * size, first * size, (last + 1) * size)
    out = b"CUEX" + struct.pack(">I", len(cues)) + cues
    out += b"DAOX" + struct.pack(">I", len(dao)) + dao
    out += b"END!" + struct.pack(">I", 0)
    return out + b"NER5" + struct.pack(">Q", chain)


def mds_table(tracks, size, sectors):
    blocks = len(tracks)
    session, blocks_at = 88, 88 + 24
    extras = blocks_at + 80 * blocks
    names = extras + 8 * blocks
    name = names + 16
    mds = bytearray(name)
    mds[0:16] = b"MEDIA DESCRIPTOR"
    mds[16:18] = bytes((1, 3))
    struct.pack_into("<H", mds, 20, 1)
    struct.pack_into("<I", mds, 80, session)
    struct.pack_into("<iIHBBHHII", mds, session, -LEAD_IN, sectors, 1, blocks, 0, 1, blocks, 0, blocks_at)
    for i, (number, first, last) in enumerate(tracks):
        at = blocks_at + 80 * i
        mds[at] = 0xAB
        mds[at + 1] = 0x08 if size == SUB else 0
        mds[at + 2] = 0x14
        mds[at + 4] = number
        struct.pack_into("<I", mds, at + 12, extras + 8 * i)
        struct.pack_into("<H", mds, at + 16, size)
        struct.pack_into("<IQII", mds, at + 36, first, first * size, 1, names)
        struct.pack_into("<II", mds, extras + 8 * i, 0, last - first + 1)
    struct.pack_into("<I", mds, names, name)
    return bytes(mds) + b"*.mdf\0"


def ccd_text(tracks, sectors):
    text = f"[CloneCD]\nVersion=3\n[Disc]\nTocEntries={len(tracks) + 1}\nSessions=1\n[Session 1]\nPreGapMode=2\n"
    entries = [(number, first) for number, first, _ in tracks] + [(0xA2, sectors)]
    for i, (point, plba) in enumerate(entries):
        text += f"[Entry {i}]\nSession=1\nPoint=0x{point:02x}\nADR=0x01\nControl=0x04\nPLBA={plba}\n"
    return text + "".join(f"[TRACK {n}]\nMODE=2\n" for n, _, _ in tracks)


def lay_out(fmt, work, binary, tracks, sectors):
    """Writes the format's files; returns (image to open, its data file)."""
    folder = os.path.join(work, fmt)
    os.makedirs(folder, exist_ok=True)
    path = lambda name: os.path.join(folder, name)  # noqa: E731
    if fmt == "cue":
        link(binary, path("disc.bin"))
        open(path("disc.cue"), "w").write(cue_text("disc.bin", "MODE2/2352", tracks))
        return path("disc.cue"), path("disc.bin")
    if fmt == "cue2336":
        if not os.path.exists(path("disc.bin")):
            copy_sectors(binary, path("disc.bin"), MODE2)
        open(path("disc.cue"), "w").write(cue_text("disc.bin", "MODE2/2336", tracks))
        return path("disc.cue"), path("disc.bin")
    if fmt == "toc":
        link(binary, path("disc.bin"))
        body = "CD_ROM_XA\n"
        for _number, first, last in tracks:
            body += f'\nTRACK MODE2_RAW\nDATAFILE "disc.bin" #{first * RAW} {(last - first + 1) * RAW}\n'
        open(path("disc.toc"), "w").write(body)
        return path("disc.toc"), path("disc.bin")
    if fmt in ("nrg", "nrg2448"):
        size = RAW if fmt == "nrg" else SUB
        if not os.path.exists(path("disc.nrg")):
            copy_sectors(binary, path("disc.nrg"), size, bytes(96) if size == SUB else b"",
                         nero_tail(tracks, size, sectors * size))
        return path("disc.nrg"), path("disc.nrg")
    if fmt == "ccd":
        link(binary, path("disc.img"))
        open(path("disc.ccd"), "w").write(ccd_text(tracks, sectors))
        return path("disc.ccd"), path("disc.img")
    if fmt in ("mds", "mds2448"):
        size = RAW if fmt == "mds" else SUB
        if size == RAW:
            link(binary, path("disc.mdf"))
        elif not os.path.exists(path("disc.mdf")):
            copy_sectors(binary, path("disc.mdf"), size, bytes(96))
        open(path("disc.mds"), "wb").write(mds_table(tracks, size, sectors))
        return path("disc.mds"), path("disc.mdf")
    if fmt == "bin":
        link(binary, path("disc.bin"))
        return path("disc.bin"), path("disc.bin")
    sys.exit(f"bench: no format {fmt}")




def tracks_of(driver, cue):
    """The disc's tracks (number, first, last) and the MPEG track's number,
    as sevrin-image-driver lists them."""
    listing = subprocess.run([driver, "list", cue], check=True, capture_output=True, text=True).stdout
    rows = [line.split() for line in listing.splitlines()]
    tracks = [(int(r[0]), int(r[1]), int(r[2])) for r in rows]
    mpeg = next(r for r in rows if r[3] != "none")
    return tracks, mpeg[0]
