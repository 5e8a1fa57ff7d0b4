# 32 x 32 icon files of 16 colours, as the forms' icon generators write them:
# pixels given as rows from the top, None for transparent.
import struct

# The server's first sixteen palette entries.
SERVER_COLOURS = [(0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0), (0, 0, 128), (128, 0, 128), (0, 128, 128),
                  (192, 192, 192), (128, 128, 128), (255, 0, 0), (0, 255, 0), (255, 255, 0), (0, 0, 255),
                  (255, 0, 255), (0, 255, 255), (255, 255, 255)]


def blank():
    return [[None] * 32 for _ in range(32)]  # rows from the top


def box(px, x0, y0, x1, y1, c):
    for y in range(y0, y1 + 1):
        for x in range(x0, x1 + 1):
            px[y][x] = c


def frame(px, x0, y0, x1, y1, c):
    box(px, x0, y0, x1, y0, c)
    box(px, x0, y1, x1, y1, c)
    box(px, x0, y0, x0, y1, c)
    box(px, x1, y0, x1, y1, c)


def write(name, px, palette=SERVER_COLOURS):
    pal = b''.join(struct.pack('<BBBB', b, g, r, 0) for (r, g, b) in palette)
    xor = b''
    andm = b''
    for row in reversed(px):
        cols = [0 if c is None else c for c in row]
        xor += bytes((cols[i] << 4) | cols[i + 1] for i in range(0, 32, 2))
        mask = 0
        for i, c in enumerate(row):
            if c is None:
                mask |= 1 << (31 - i)
        andm += struct.pack('>I', mask)
    info = struct.pack('<IiiHHIIiiII', 40, 32, 64, 1, 4, 0, len(xor) + len(andm), 0, 0, 16, 0)
    image = info + pal + xor + andm
    head = struct.pack('<HHH', 0, 1, 1) + struct.pack('<BBBBHHII', 32, 32, 16, 0, 1, 4, len(image), 22)
    with open(name + '.ico', 'wb') as f:
        f.write(head + image)
