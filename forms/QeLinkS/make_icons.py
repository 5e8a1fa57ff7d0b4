# Writes the station's icons (32 x 32, 16 colours): the two link ends, the
# line between them for TCP, a serial cable and a modem, the lost link's
# marks, and the arrows of the message list's button.
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..'))
from icon16 import blank, box, frame, write  # noqa: E402

BLACK, GREEN, NAVY, TEAL, LIGHT, GREY, RED, YELLOW, BLUE, WHITE = 0, 2, 4, 6, 7, 8, 9, 11, 12, 15


def screen(screen_colour):
    px = blank()
    frame(px, 3, 4, 28, 22, BLACK)
    box(px, 4, 5, 27, 21, screen_colour)
    box(px, 13, 23, 18, 25, GREY)
    box(px, 8, 26, 23, 27, BLACK)
    return px


def cross(px, c):
    for i in range(6, 26):
        for d in (0, 1):
            px[i][i + d - 1 if i + d - 1 >= 0 else 0] = c
            px[i][31 - i - d] = c


def line(colour, dashed=False):
    px = blank()
    for x in range(2, 30):
        if not dashed or (x // 4) % 2 == 0:
            box(px, x, 14, x, 17, colour)
    box(px, 0, 11, 3, 20, BLACK)
    box(px, 28, 11, 31, 20, BLACK)
    return px


def plug(colour):
    px = blank()
    box(px, 6, 8, 25, 23, colour)
    frame(px, 6, 8, 25, 23, BLACK)
    for x in range(9, 24, 4):
        box(px, x, 12, x + 1, 13, YELLOW)
    for x in range(11, 22, 4):
        box(px, x, 18, x + 1, 19, YELLOW)
    box(px, 13, 24, 18, 31, BLACK)
    return px


def modem():
    px = blank()
    box(px, 3, 14, 28, 25, LIGHT)
    frame(px, 3, 14, 28, 25, BLACK)
    for x in (7, 11, 15):
        box(px, x, 21, x + 1, 22, GREEN)
    box(px, 6, 6, 25, 9, BLACK)
    box(px, 6, 9, 9, 13, BLACK)
    box(px, 22, 9, 25, 13, BLACK)
    return px


def arrow(up):
    px = blank()
    for row in range(12):
        y = 10 + row if up else 21 - row
        box(px, 16 - row, y, 15 + row, y, NAVY)
    return px


def lost(base):
    cross(base, RED)
    return base


write('station', screen(BLUE))
write('object_server', screen(TEAL))
write('tcp_line', line(GREEN))
write('serial_line', line(NAVY, dashed=True))
write('serial_station', plug(BLUE))
write('serial_server', plug(TEAL))
write('modem', modem())
write('lost_line', lost(line(GREY)))
write('lost_serial', lost(line(GREY, dashed=True)))
write('lost_modem', lost(modem()))
write('lost_direct', lost(plug(LIGHT)))
write('lost_tcp', lost(screen(GREY)))
write('list_shown', arrow(True))
write('list_hidden', arrow(False))
