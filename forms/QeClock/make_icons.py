# Writes the clock's task-icon images (32 x 32, 16 colours): fifteen hands at
# 0, 6, ... 84 degrees clockwise from 12 o'clock, the dial and the centre cap.
# Quarter turns of these give every other minute.
import math
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..'))
from icon16 import blank, write  # noqa: E402

BLACK, GREY, LIGHT, RED, WHITE, NAVY = 0, 8, 7, 9, 15, 4
C = 15.5  # the centre, between the four middle pixels


def hand(degrees):
    px = blank()
    a = math.radians(degrees)
    dx, dy = math.sin(a), -math.cos(a)
    for x in range(32):
        for y in range(32):
            vx, vy = x + 0.5 - (C + 0.5), y + 0.5 - (C + 0.5)
            along = vx * dx + vy * dy
            across = abs(vx * dy - vy * dx)
            if -1.5 <= along <= 12.5 and across <= 1.0:
                px[y][x] = NAVY
    return px


def dial():
    px = blank()
    for x in range(32):
        for y in range(32):
            r = math.hypot(x - C, y - C)
            if r <= 15.6:
                px[y][x] = BLACK if r > 14.4 else WHITE
    for h in range(12):
        a = math.radians(h * 30)
        for k in (11.5, 12.5, 13.0) if h % 3 == 0 else (12.5, 13.0):
            x, y = int(round(C + k * math.sin(a))), int(round(C - k * math.cos(a)))
            px[y][x] = BLACK if h % 3 == 0 else GREY
    return px


def cap():
    px = blank()
    for x in range(32):
        for y in range(32):
            if math.hypot(x - C, y - C) <= 2.3:
                px[y][x] = RED
    return px


for i in range(15):
    write('hand_%02d' % (6 * i), hand(6 * i))
write('dial', dial())
write('cap', cap())
