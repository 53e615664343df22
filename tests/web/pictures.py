"""The pictures the page tests compare: PNG (as the pages send them) and BMP (the preview
file) read into rows of (r, g, b), and the driver's tone tables computed on their own from
their formulas, to check the preview the dialog paints.
"""
import base64
import math
import struct
import zlib


def png_rows(data):
    """An 8-bit grey, grey-alpha, RGB or RGBA PNG as rows of (r, g, b) tuples."""
    if data.startswith(b"data:"):
        data = base64.b64decode(data.split(b",", 1)[1])
    assert data[:8] == b"\x89PNG\r\n\x1a\n", "not a PNG"
    pos, idat, width, height, channels = 8, b"", 0, 0, 3
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour = struct.unpack(">IIBB", body[:10])
            assert depth == 8 and colour in (0, 2, 4, 6), f"depth {depth} colour type {colour}"
            channels = {0: 1, 2: 3, 4: 2, 6: 4}[colour]
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    raw = zlib.decompress(idat)
    stride = width * channels
    rows, previous, at = [], bytearray(stride), 0
    for _ in range(height):
        kind, line = raw[at], bytearray(raw[at + 1:at + 1 + stride])
        at += 1 + stride
        for i in range(stride):
            left = line[i - channels] if i >= channels else 0
            up = previous[i]
            corner = previous[i - channels] if i >= channels else 0
            if kind == 1:
                line[i] = (line[i] + left) & 0xFF
            elif kind == 2:
                line[i] = (line[i] + up) & 0xFF
            elif kind == 3:
                line[i] = (line[i] + (left + up) // 2) & 0xFF
            elif kind == 4:
                p = left + up - corner
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - corner)
                line[i] = (line[i] + (left if pa <= pb and pa <= pc else up if pb <= pc else corner)) & 0xFF
        if channels < 3:
            rows.append([(line[x * channels],) * 3 for x in range(width)])
        else:
            rows.append([tuple(line[x * channels:x * channels + 3]) for x in range(width)])
        previous = line
    return rows


def bmp_rows(path):
    """An uncompressed BMP as top-down rows: of colour indices with its colour table of
    (r, g, b) for 8 bits, of (r, g, b) with no table for 24 bits."""
    with open(path, "rb") as f:
        data = f.read()
    offset = struct.unpack("<I", data[10:14])[0]
    size, width, height, _, bits, compression = struct.unpack("<IiiHHI", data[14:34])
    assert compression == 0 and bits in (8, 24), f"{bits} bits, compression {compression}"
    colours = struct.unpack("<I", data[46:50])[0] or 256
    table = [tuple(data[14 + size + 4 * i:14 + size + 4 * i + 3][::-1]) for i in range(colours)] if bits == 8 else []
    stride = (bits * width + 31) // 32 * 4
    rows = []
    for y in range(abs(height)):
        stored = abs(height) - 1 - y if height > 0 else y
        line = data[offset + stored * stride:offset + stored * stride + stride]
        rows.append(list(line[:width]) if bits == 8 else
                    [tuple(line[3 * x:3 * x + 3][::-1]) for x in range(width)])
    return rows, table


def intensity_table(value):
    """The intensity table: i moved by value per cent towards 255 (above 0) or 0."""
    table = []
    for i in range(256):
        t = int(((255.0 - i) / -100.0) * value) if value > 0 else int((i / -100.0) * value)
        table.append((i - t) % 256)
    return table


def contrast_curve(value):
    """The preview's contrast curve: 1 - (1 - (1 - i/256)^p)^(1/p) with p = (101 + value) / 100."""
    p = (101.0 + value) / 100.0
    q = 1.0 / p
    return [int(math.pow(1.0 - math.pow(1.0 - i * 0.00390625, p), q) * 256.0) & 0xFF for i in range(256)]


def expected_preview(path, intensity, contrast):
    """The preview picture as the dialog should paint it: each sample (an 8-bit picture's
    colour index) through the intensity table, then the contrast curve, then shown in its
    colours."""
    rows, table = bmp_rows(path)
    first, second = intensity_table(intensity), contrast_curve(contrast)
    if not table:
        return [[tuple(second[first[c]] for c in pixel) for pixel in row] for row in rows]
    return [[table[second[first[index]]] for index in row] for row in rows]


def crop(rows, left, top, width, height):
    return [row[left:left + width] for row in rows[top:top + height]]
