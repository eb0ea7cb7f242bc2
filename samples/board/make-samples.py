#!/usr/bin/env python3
"""Writes the sample data files of the simulated module into this folder.

They are small files of our own making in the formats the board library
reads: register templates (Registers/), MPEG encoder microcode in text and
raw form (Microcode/) and DSP microcode (DspMicrocode/). Run it from
anywhere; it rewrites the files beside it.
"""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
STANDARDS = ["ns", "nr", "ps", "pr"]
NAMES = {"ns": "NTSC square pixel", "nr": "NTSC", "ps": "PAL square pixel", "pr": "PAL"}


def write(path, data, binary=False):
    full = os.path.join(HERE, path)
    os.makedirs(os.path.dirname(full), exist_ok=True)
    with open(full, "wb") as f:
        f.write(data if binary else data.encode("ascii"))


def encoder_template(chip, first, index, std):
    pal = std in ("ps", "pr")
    square = std in ("ns", "ps")
    lines = [
        f"; {chip} video encoder, {NAMES[std]}",
        "; sub-address and value, hexadecimal",
        f".STANDARD={index}",
        f".FIELDS={'32' if pal else '2A'}",
        "",
        f"{first + 0:02X} {0x05 if pal else 0x04:02X}  'mode 0'",
        f"{first + 1:02X} {0x10 if square else 0x00:02X}  'mode 1'",
        f"{first + 2:02X} 0x3E",
        f"{first + 3:02X} 0x7C",
        f"\t{first + 4:02X} \"{0xF0 if pal else 0x1F:02X}\"",
        f"{first + 5:02X} {0x3E if pal else 0x16:02X}  'subcarrier'",
    ]
    return "\r\n".join(lines) + "\r\n"


def gem_template(index, std):
    lines = [
        f"; GEM registers, {NAMES[std]}",
        f".STANDARD={index}",
        "000C0000 00000001",
        f"000C0004 {0x140 + 0x10 * index:08X}",
        f"000C0008 {0x0F0 if std in ('ns', 'nr') else 0x120:08X}",
        "000C000C 00000000",
    ]
    return "\n".join(lines) + "\n"


def microcode_records(base, part, index):
    # The control register first (the loader pauses after it), a few words
    # of control store, and the zero record that ends a text file.
    words = [(0x000F8000, 0x00000001)]
    for k in range(4):
        words.append((0x000F0000 + 0x1000 * (part - 1) + 4 * k,
                      (base << 16) | (part << 12) | (index << 8) | k))
    words.append((0, 0))
    return words


def microcode_text(records):
    return "".join(f"{o:08X} {v:08X}\r\n" for o, v in records)


def microcode_raw(records):
    return b"".join(struct.pack("<II", o, v) for o, v in records)


def dsp_file(n, seed):
    words = 8 * (n + 1)
    out = [f"{n:x}"]
    for k in range(words):
        word = (seed + 0x010203 * k) & 0xFFFFFF
        b1, b0, b2 = (word >> 16) & 0xFF, (word >> 8) & 0xFF, word & 0xFF
        out.append(f"{b0:02x} {b1:02x} {b2:02x}")
    return "\r\n".join(out) + "\r\n"


def main():
    for index, std in enumerate(STANDARDS):
        write(f"Registers/ADV7176_{std}.dat", encoder_template("ADV7176", 0x00, index, std))
        write(f"Registers/SAA7185_{std}.dat", encoder_template("SAA7185", 0x61, index, std))
        write(f"Registers/gem_{std}.dat", gem_template(index, std))
    bases = {1: ["mpegenc_p1_n_s", "mpegenc_p1_n_r", "mpegenc_p1_p_s", "mpegenc_p1_p_r"],
             2: ["mpgens", "mpgenr", "mpgeps", "mpgepr"]}
    for chip_pass, names in bases.items():
        for index, name in enumerate(names):
            for part in (1, 2):
                records = microcode_records(0x10 * chip_pass, part, index)
                write(f"Microcode/{name}_{part}.dat", microcode_text(records))
                write(f"Microcode/{name}_{part}.bin", microcode_raw(records), binary=True)
    write("DspMicrocode/dsp1.lod", dsp_file(0, 0x171000))
    write("DspMicrocode/2181.lod", dsp_file(1, 0x181000))


if __name__ == "__main__":
    main()
