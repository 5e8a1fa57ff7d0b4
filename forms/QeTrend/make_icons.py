# Writes the trend demonstration's task icon (32 x 32, 16 colours): a chart
# with a frame, three bars and a curve over them.
import struct

PALETTE = [(0, 0, 0), (255, 255, 255), (128, 128, 128), (0, 128, 0), (0, 200, 0), (200, 0, 0),
           (0, 64, 192), (240, 200, 0)] + [(0, 0, 0)] * 8
BLACK, WHITE, GREY, DARK_GREEN, GREEN, RED, BLUE, YELLOW = range(8)


def write(name, px):
    pal = b''.join(struct.pack('<BBBB', b, g, r, 0) for (r, g, b) in PALETTE)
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


def trend():
    px = [[None] * 32 for _ in range(32)]
    for y in range(3, 29):
        for x in range(2, 30):
            edge = y in (3, 28) or x in (2, 29)
            px[y][x] = GREY if edge else WHITE
    for x0, top, colour in ((6, 18, RED), (13, 12, BLUE), (20, 15, YELLOW)):
        for y in range(top, 27):
            for x in range(x0, x0 + 5):
                px[y][x] = colour
    points = [(4, 22), (9, 16), (14, 19), (19, 9), (24, 12), (27, 6)]
    for (xa, ya), (xb, yb) in zip(points, points[1:]):
        for x in range(xa, xb + 1):
            y = round(ya + (yb - ya) * (x - xa) / (xb - xa))
            px[y][x] = DARK_GREEN
            px[y + 1][x] = DARK_GREEN
    return px


write('trend', trend())
