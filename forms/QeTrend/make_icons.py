# Writes the trend demonstration's task icon (32 x 32, 16 colours): a chart
# with a frame, three bars and a curve over them.
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..'))
from icon16 import blank, write  # noqa: E402

PALETTE = [(0, 0, 0), (255, 255, 255), (128, 128, 128), (0, 128, 0), (0, 200, 0), (200, 0, 0),
           (0, 64, 192), (240, 200, 0)] + [(0, 0, 0)] * 8
BLACK, WHITE, GREY, DARK_GREEN, GREEN, RED, BLUE, YELLOW = range(8)


def trend():
    px = blank()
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


write('trend', trend(), PALETTE)
