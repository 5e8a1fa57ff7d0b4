# Writes the manual's icons (16 x 16, 16 colours) from the pictures below.
# '.' is transparent; the letters are palette colours.
import struct

PALETTE = {  # letter: (r, g, b)
    'k': (0, 0, 0), 'w': (255, 255, 255), 'g': (128, 128, 128), 'l': (192, 192, 192),
    'b': (0, 64, 160), 'c': (96, 160, 224), 'y': (240, 200, 64), 'o': (200, 140, 30),
    'r': (176, 32, 32),
}
ICONS = {
    'page': [
        "................", "...kkkkkkkk.....", "...kwwwwwwkk....", "...kwggggwkwk...",
        "...kwwwwwwkkkk..", "...kwggggggwwk..", "...kwwwwwwwwwk..", "...kwgggggggwk..",
        "...kwwwwwwwwwk..", "...kwgggggggwk..", "...kwwwwwwwwwk..", "...kwggggggwwk..",
        "...kwwwwwwwwwk..", "...kwwwwwwwwwk..", "...kkkkkkkkkkk..", "................"],
    'closed': [
        "................", "................", "..kkkkkk........", ".kyyyyyyk.......",
        ".kyyyyyyykkkkkk.", ".kyyyyyyyyyyyyk.", ".kyyyyyyyyyyyyk.", ".kyyyyyyyyyyyyk.",
        ".kyyyyyyyyyyyyk.", ".kyyyyyyyyyyyyk.", ".kyyyyyyyyyyyyk.", ".kooooooooooook.",
        ".kkkkkkkkkkkkkk.", "................", "................", "................"],
    'opened': [
        "................", "................", "..kkkkkk........", ".kyyyyyyk.......",
        ".kyyyyyyykkkkk..", ".kyyykkkkkkkkkk.", ".kyyk.yyyyyyyyk.", ".kyk.yyyyyyyyk..",
        ".kyk.yyyyyyyyk..", ".kk.yyyyyyyyk...", ".kk.yyyyyyyyk...", ".k.oooooooook...",
        ".kkkkkkkkkkkk...", "................", "................", "................"],
    'bullet': [
        "................", "................", "................", "................",
        "................", "......kkkk......", ".....kbbbbk.....", ".....kbccbk.....",
        ".....kbccbk.....", ".....kbbbbk.....", "......kkkk......", "................",
        "................", "................", "................", "................"],
    'book': [
        "................", "..kkkkkkkkkkk...", "..kbbbbbbbbbbk..", "..kbcccccccbbk..",
        "..kbbbbbbbbbbk..", "..kbccccccbbbk..", "..kbbbbbbbbbbk..", "..kbbbbbbbbbbk..",
        "..kbbbbbbbbbbk..", "..kbbbbbbbbbbk..", "..kbbbbbbbbbbk..", "..kbbbbbbbbbbk..",
        "..kkkkkkkkkkkkk.", "..kwwwwwwwwwwk..", "...kkkkkkkkkkk..", "................"],
    'arrow': [
        "k...............", "kk..............", "kwk.............", "kwwk............",
        "kwwwk...........", "kwwwwk..........", "kwwwwwk.........", "kwwwwwwk........",
        "kwwwwwwwk.......", "kwwwwwkkkk......", "kwwkwwk.........", "kwk.kwwk........",
        "kk..kwwk........", "k....kwwk.......", ".....kwwk.......", "......kk........"],
    'hand': [
        ".....kk.........", "....kwwk........", "....kwwk........", "....kwwk........",
        "....kwwkkk......", "....kwwkwwkkk...", ".kk.kwwkwwkwwkk.", "kwwkkwwkwwkwwkwk",
        "kwwwkwwwwwwwwkwk", ".kwwkwwwwwwwwwwk", "..kwwwwwwwwwwwwk", "..kwwwwwwwwwwwk.",
        "...kwwwwwwwwwwk.", "....kwwwwwwwwk..", ".....kwwwwwwwk..", ".....kkkkkkkkk.."],
}

def write(name, rows):
    letters = sorted(PALETTE)
    index = {c: i for i, c in enumerate(letters)}
    pal = b''.join(struct.pack('<BBBB', b, g, r, 0) for (r, g, b) in (PALETTE[c] for c in letters))
    pal += b'\0\0\0\0' * (16 - len(letters))
    xor = b''
    andm = b''
    for row in reversed(rows):
        bits = [index.get(c, 0) for c in row]
        xor += bytes((bits[i] << 4) | bits[i + 1] for i in range(0, 16, 2))
        mask = 0
        for i, c in enumerate(row):
            if c == '.':
                mask |= 1 << (15 - i)
        andm += struct.pack('>H', mask) + b'\0\0'
    info = struct.pack('<IiiHHIIiiII', 40, 16, 32, 1, 4, 0, len(xor) + len(andm), 0, 0, 16, 0)
    image = info + pal + xor + andm
    head = struct.pack('<HHH', 0, 1, 1) + struct.pack('<BBBBHHII', 16, 16, 16, 0, 1, 4, len(image), 22)
    with open(name + '.ico', 'wb') as f:
        f.write(head + image)

for n, rows in ICONS.items():
    assert len(rows) == 16 and all(len(r) == 16 for r in rows), n
    write(n, rows)
