# Writes the window list's icons (32 x 32, 16 colours): pools, windows and
# dialogs, the section marks, register pages and one per object type.
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..'))
from icon16 import blank, box, frame, write  # noqa: E402

BLACK, MAROON, GREEN, OLIVE, NAVY, PURPLE, TEAL, LIGHT, GREY, RED, LIME, YELLOW, BLUE, PINK, CYAN, WHITE = range(16)


def panel(px, x0, y0, x1, y1, fill, edge=BLACK):
    box(px, x0, y0, x1, y1, fill)
    frame(px, x0, y0, x1, y1, edge)


def lines(px, x0, x1, ys, c):
    for y in ys:
        box(px, x0, y, x1, y + 1, c)


def window(title, body=WHITE):
    px = blank()
    panel(px, 2, 4, 29, 27, body)
    box(px, 3, 5, 28, 9, title)
    return px


def icons():
    out = {}
    px = blank()  # text pool: a page of lines
    panel(px, 6, 3, 25, 28, WHITE)
    lines(px, 9, 22, range(7, 26, 4), GREY)
    out[3] = px
    px = blank()  # text
    box(px, 8, 5, 23, 8, NAVY)
    box(px, 14, 5, 17, 26, NAVY)
    out[8] = px
    px = blank()  # switch with a handle
    panel(px, 3, 10, 28, 21, LIGHT)
    box(px, 16, 12, 26, 19, GREEN)
    out[9] = px
    px = blank()  # button
    panel(px, 3, 9, 28, 22, LIGHT)
    box(px, 4, 21, 28, 21, GREY)
    box(px, 28, 10, 28, 21, GREY)
    lines(px, 9, 22, [15], BLACK)
    out[10] = px
    px = window(NAVY)  # main menu
    lines(px, 5, 10, [11], BLACK)
    lines(px, 13, 18, [11], BLACK)
    lines(px, 21, 26, [11], BLACK)
    out[11] = px
    px = blank()  # selection box
    panel(px, 3, 10, 28, 21, WHITE)
    box(px, 21, 11, 27, 20, LIGHT)
    box(px, 23, 14, 25, 15, BLACK)
    box(px, 24, 16, 24, 17, BLACK)
    out[12] = px
    px = blank()  # horizontal line
    box(px, 3, 15, 28, 16, BLACK)
    out[13] = px
    px = blank()  # group box with a title
    frame(px, 3, 8, 28, 27, GREY)
    box(px, 6, 6, 17, 10, WHITE)
    lines(px, 7, 16, [7], NAVY)
    out[14] = px
    px = blank()  # list
    panel(px, 4, 3, 27, 28, WHITE)
    box(px, 5, 8, 26, 11, BLUE)
    lines(px, 7, 24, [5, 15, 19, 23], GREY)
    out[15] = px
    px = blank()  # graphic box
    panel(px, 3, 3, 28, 28, WHITE)
    for i in range(6):
        box(px, 6 + i * 2, 24 - i * 3, 7 + i * 2, 25 - i * 3, RED)
    box(px, 18, 8, 25, 15, TEAL)
    out[16] = px
    px = blank()  # slider
    box(px, 3, 15, 28, 16, GREY)
    panel(px, 12, 9, 17, 22, LIGHT)
    out[17] = px
    px = blank()  # edit text
    panel(px, 3, 10, 28, 21, WHITE)
    box(px, 7, 12, 7, 19, BLACK)
    out[18] = px
    out[19] = window(NAVY)  # window with a main menu: see 11's bar
    lines(out[19], 5, 26, [11], GREY)
    px = window(NAVY)  # window with a list or drawing
    panel(px, 6, 13, 25, 24, WHITE)
    lines(px, 8, 23, [15, 19], GREY)
    out[20] = px
    out[21] = window(NAVY)  # plain window
    px = window(TEAL, LIGHT)  # dialog
    panel(px, 18, 21, 26, 25, LIGHT)
    out[22] = px
    px = blank()  # icon pool: a small picture
    panel(px, 5, 5, 26, 26, CYAN)
    box(px, 8, 18, 23, 23, GREEN)
    box(px, 18, 8, 22, 12, YELLOW)
    out[23] = px
    px = window(GREY)  # a window in general
    out[24] = px
    px = blank()  # arrow box
    panel(px, 5, 5, 26, 26, LIGHT)
    for i in range(6):
        box(px, 15 - i, 10 + i, 16 + i, 10 + i, BLACK)
    out[26] = px
    px = blank()  # bitmap
    panel(px, 3, 6, 28, 25, WHITE)
    for x in range(4, 28, 4):
        box(px, x, 7, x + 1, 24, [RED, YELLOW, GREEN, CYAN, BLUE, PURPLE][(x // 4) % 6])
    out[27] = px
    px = blank()  # menu entry
    lines(px, 6, 25, [15], BLACK)
    box(px, 3, 14, 4, 17, NAVY)
    out[28] = px
    px = blank()  # register
    panel(px, 3, 10, 28, 27, LIGHT)
    panel(px, 3, 5, 12, 10, LIGHT)
    panel(px, 13, 6, 21, 10, GREY)
    out[29] = px
    px = blank()  # combo box
    panel(px, 3, 10, 28, 21, WHITE)
    box(px, 21, 11, 27, 20, LIGHT)
    box(px, 22, 14, 26, 14, BLACK)
    box(px, 23, 15, 25, 15, BLACK)
    box(px, 24, 16, 24, 16, BLACK)
    out[30] = px
    px = blank()  # table: a list with columns
    panel(px, 3, 4, 28, 27, WHITE)
    box(px, 4, 5, 27, 9, LIGHT)
    box(px, 13, 5, 13, 26, GREY)
    box(px, 21, 5, 21, 26, GREY)
    lines(px, 4, 27, [14, 20], GREY)
    out[31] = px
    px = blank()  # I-box: a text field of lines
    panel(px, 3, 4, 28, 27, WHITE)
    lines(px, 6, 25, [8, 13, 18, 23], NAVY)
    out[32] = px
    px = blank()  # icon button
    panel(px, 3, 3, 28, 28, LIGHT)
    box(px, 9, 9, 22, 22, YELLOW)
    frame(px, 9, 9, 22, 22, OLIVE)
    out[40] = px
    px = blank()  # switch
    panel(px, 6, 9, 19, 22, WHITE)
    for i in range(5):
        box(px, 8 + i, 15 + i, 9 + i, 15 + i, BLACK)
        box(px, 13 + i, 18 - i * 2, 14 + i, 19 - i * 2, BLACK)
    lines(px, 21, 28, [15], GREY)
    out[41] = px
    px = blank()  # vertical line
    box(px, 15, 3, 16, 28, BLACK)
    out[42] = px
    px = blank()  # popup box
    panel(px, 3, 8, 28, 23, LIGHT)
    box(px, 20, 13, 26, 13, BLACK)
    box(px, 21, 14, 25, 14, BLACK)
    box(px, 22, 15, 24, 15, BLACK)
    box(px, 23, 16, 23, 16, BLACK)
    lines(px, 6, 16, [15], BLACK)
    out[43] = px
    px = blank()  # a page in general
    panel(px, 7, 4, 24, 27, WHITE)
    out[44] = px
    px = blank()  # separator entry
    box(px, 3, 15, 28, 15, GREY)
    box(px, 3, 16, 28, 16, WHITE)
    out[45] = px
    px = blank()  # a tab in general
    panel(px, 4, 10, 27, 26, LIGHT)
    panel(px, 4, 5, 14, 10, LIGHT)
    out[46] = px
    px = blank()  # group box without a title
    frame(px, 3, 6, 28, 27, GREY)
    out[47] = px
    px = blank()  # register page
    panel(px, 4, 11, 27, 26, LIGHT)
    panel(px, 8, 6, 18, 11, LIGHT)
    out[48] = px
    px = blank()  # a page's objects
    panel(px, 4, 11, 27, 26, LIGHT)
    panel(px, 8, 6, 18, 11, LIGHT)
    box(px, 8, 15, 14, 21, BLUE)
    out[49] = px
    px = blank()  # the register's current page
    panel(px, 4, 11, 27, 26, WHITE)
    panel(px, 8, 6, 18, 11, WHITE)
    box(px, 9, 11, 17, 11, WHITE)
    box(px, 9, 7, 17, 8, NAVY)
    out[50] = px
    px = blank()  # spin control
    panel(px, 3, 10, 28, 21, WHITE)
    panel(px, 21, 10, 28, 15, LIGHT)
    panel(px, 21, 16, 28, 21, LIGHT)
    out[58] = px
    px = blank()  # horizontal line, framed
    box(px, 3, 14, 28, 14, GREY)
    box(px, 3, 15, 28, 15, WHITE)
    box(px, 3, 16, 28, 16, GREY)
    out[59] = px
    px = blank()  # vertical line, framed
    box(px, 14, 3, 14, 28, GREY)
    box(px, 15, 3, 15, 28, WHITE)
    box(px, 16, 3, 16, 28, GREY)
    out[60] = px
    px = blank()  # font pool
    box(px, 7, 6, 24, 9, BLACK)
    box(px, 14, 6, 17, 26, BLACK)
    box(px, 11, 25, 20, 26, BLACK)
    out[63] = px
    px = blank()  # section: a folder
    panel(px, 3, 10, 28, 26, YELLOW, OLIVE)
    panel(px, 3, 6, 13, 10, YELLOW, OLIVE)
    out[69] = px
    px = window(RED)  # window being edited
    for i in range(10):
        box(px, 12 + i, 24 - i, 14 + i, 25 - i, MAROON)
    out[70] = px
    px = window(PURPLE, LIGHT)  # message dialog
    box(px, 14, 13, 17, 20, PURPLE)
    box(px, 14, 22, 17, 24, PURPLE)
    out[75] = px
    px = blank()  # vector-object pool
    for i in range(20):
        box(px, 5 + i, 25 - i, 6 + i, 26 - i, BLUE)
    panel(px, 3, 23, 8, 28, WHITE)
    panel(px, 23, 3, 28, 8, WHITE)
    out[76] = px
    return out


if __name__ == '__main__':
    here = os.path.dirname(os.path.abspath(__file__))
    for number, px in icons().items():
        write(os.path.join(here, 'list_%02d' % number), px)
