#!/usr/bin/env python3
"""Writes the corpus files no program in Debian writes: TIFF strips in
codings that only old or foreign writers produce.

    handmade.py lzw-oldstyle PAGE.pgm OUT.tif
        8-bit grey, one strip of LZW in the pre-1992 bit order: codes packed
        least significant bit first, each code width kept until the table
        is full at that width (no "early change"), as the first LZW writers
        made them and as libtiff still reads them.
    handmade.py packbits-0x80 PAGE.pgm OUT.tif
        8-bit grey, one strip of PackBits with a 0x80 byte (a no-op run
        header, which some old writers emitted) before every row.

Both are little-endian baseline TIFFs at 100 dpi, written by the
functions below; nothing in them depends on the time or the machine.
"""
import struct
import sys


def read_pgm(path):
    """A binary PGM of maxval 255, without comments: (width, height, bytes)."""
    data = open(path, "rb").read()
    fields = data.split(maxsplit=4)
    if fields[0] != b"P5" or int(fields[3]) != 255:
        sys.exit("handmade.py: %s is not an 8-bit binary PGM" % path)
    width, height = int(fields[1]), int(fields[2])
    pixels = fields[4]
    return width, height, pixels[: width * height]


def lzw_oldstyle(data):
    """LZW codes LSB first, the width growing once the next free code needs
    one more bit (free code 512 starts 10-bit codes, where the current
    coding starts them at 511)."""
    clear, eoi = 256, 257
    out = bytearray()
    acc = nacc = 0

    def put(code, width):
        nonlocal acc, nacc
        acc |= code << nacc
        nacc += width
        while nacc >= 8:
            out.append(acc & 0xFF)
            acc >>= 8
            nacc -= 8

    table = {}
    width, free = 9, 258
    put(clear, width)
    prefix = None
    for byte in data:
        if prefix is None:
            prefix = byte
            continue
        key = (prefix, byte)
        if key in table:
            prefix = table[key]
            continue
        put(prefix, width)
        table[key] = free
        free += 1
        if free == 4094:
            # The table is full: start again, as the writers did.
            put(clear, width)
            table, width, free = {}, 9, 258
        elif free > (1 << width) and width < 12:
            width += 1
        prefix = byte
    if prefix is not None:
        put(prefix, width)
        free += 1
        if free > (1 << width) and width < 12:
            width += 1
    put(eoi, width)
    if nacc:
        out.append(acc & 0xFF)
    return bytes(out)


def packbits_with_0x80(data, width):
    """PackBits of each row (literal runs, and repeats of 3 or more), each
    row preceded by the no-op header 0x80."""
    out = bytearray()
    for start in range(0, len(data), width):
        row = data[start : start + width]
        out.append(0x80)
        i = 0
        while i < len(row):
            run = 1
            while i + run < len(row) and run < 128 and row[i + run] == row[i]:
                run += 1
            if run >= 3:
                out += bytes([257 - run, row[i]])
                i += run
                continue
            j = i
            while j < len(row) and j - i < 128:
                if j + 2 < len(row) and row[j] == row[j + 1] == row[j + 2]:
                    break
                j += 1
            out.append(j - i - 1)
            out += row[i:j]
            i = j
    return bytes(out)


def write_tiff(path, width, height, compression, strip):
    """One page of 8-bit min-is-black grey, its strip after the header."""
    entries = [
        (256, 3, 1, width),        # ImageWidth
        (257, 3, 1, height),       # ImageLength
        (258, 3, 1, 8),            # BitsPerSample
        (259, 3, 1, compression),  # Compression
        (262, 3, 1, 1),            # PhotometricInterpretation: min-is-black
        (273, 4, 1, 8),            # StripOffsets
        (277, 3, 1, 1),            # SamplesPerPixel
        (278, 3, 1, height),       # RowsPerStrip
        (279, 4, 1, len(strip)),   # StripByteCounts
        (282, 5, 1, None),         # XResolution
        (283, 5, 1, None),         # YResolution
        (296, 3, 1, 2),            # ResolutionUnit: inch
    ]
    ifd = 8 + len(strip) + (len(strip) & 1)
    rationals = ifd + 2 + 12 * len(entries) + 4
    body = bytearray(b"II*\0" + struct.pack("<I", ifd) + strip)
    if len(strip) & 1:
        body.append(0)
    body += struct.pack("<H", len(entries))
    extra = bytearray()
    for tag, kind, count, value in entries:
        if kind == 5:
            body += struct.pack("<HHII", tag, kind, count, rationals + len(extra))
            extra += struct.pack("<II", 100, 1)
        elif kind == 3:
            body += struct.pack("<HHIHH", tag, kind, count, value, 0)
        else:
            body += struct.pack("<HHII", tag, kind, count, value)
    body += struct.pack("<I", 0) + extra
    open(path, "wb").write(body)


def main():
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    what, source, out = sys.argv[1:]
    width, height, pixels = read_pgm(source)
    if what == "lzw-oldstyle":
        write_tiff(out, width, height, 5, lzw_oldstyle(pixels))
    elif what == "packbits-0x80":
        write_tiff(out, width, height, 32773, packbits_with_0x80(pixels, width))
    else:
        sys.exit(__doc__)


main()
