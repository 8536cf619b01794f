#!/usr/bin/env python3
"""Draws the bundle's pictures into resources/: the two 16 by 16 list pictures, docIcon16.png and
folderIcon16.png, and the six 32 by 32 toolbar pictures, named after the symbols they stand for. The toolbar
pictures are black shapes on a transparent ground: they are drawn as template images, in the colour of the
text around them.

Standard library only, so the pictures can be redrawn on any machine: python3 scripts/draw_icons.py
"""
import os
import struct
import zlib

SIZE = 16
CLEAR = (0, 0, 0, 0)


def canvas():
    return [[CLEAR] * SIZE for _ in range(SIZE)]


def fill(pixels, x0, y0, x1, y1, colour):
    """Fills the inclusive rectangle x0..x1, y0..y1."""
    for y in range(y0, y1 + 1):
        for x in range(x0, x1 + 1):
            pixels[y][x] = colour


def document():
    outline = (96, 96, 104, 255)
    sheet = (252, 252, 252, 255)
    fold = (214, 214, 222, 255)
    lines = (168, 176, 196, 255)
    pixels = canvas()
    left, right, top, bottom, corner = 2, 13, 0, 15, 4
    fill(pixels, left, top, right, bottom, sheet)
    # Cut the top-right corner away, then draw the folded flap in its place.
    for y in range(top, top + corner):
        for x in range(right - corner + 1 + (y - top), right + 1):
            pixels[y][x] = CLEAR
    for y in range(top, top + corner):
        for x in range(right - corner + 1, right - corner + 1 + (y - top)):
            pixels[y][x] = fold
    for y in range(top, bottom + 1):
        pixels[y][left] = outline
    for x in range(left, right - corner + 2):
        pixels[top][x] = outline
    for x in range(left, right + 1):
        pixels[bottom][x] = outline
    for y in range(top + corner, bottom + 1):
        pixels[y][right] = outline
    for step in range(corner):
        pixels[top + step][right - corner + 1 + step] = outline
    for x in range(right - corner + 1, right + 1):
        pixels[top + corner][x] = outline
    for y in range(top, top + corner + 1):
        pixels[y][right - corner + 1] = outline
    for y in (6, 8, 10, 12):
        fill(pixels, left + 2, y, right - 2, y, lines)
    return pixels


def folder():
    outline = (58, 104, 168, 255)
    back = (110, 160, 222, 255)
    front = (146, 190, 240, 255)
    pixels = canvas()
    # The tab, the back panel behind it, then the front panel overlapping both.
    fill(pixels, 1, 2, 6, 4, back)
    fill(pixels, 1, 4, 14, 14, back)
    fill(pixels, 1, 6, 14, 14, front)
    for x in range(1, 7):
        pixels[2][x] = outline
    pixels[3][7] = outline
    for x in range(7, 15):
        pixels[4][x] = outline
    for y in range(2, 15):
        pixels[y][0] = outline
    for y in range(4, 15):
        pixels[y][15] = outline
    for x in range(0, 16):
        pixels[15][x] = outline
    for x in range(1, 15):
        pixels[6][x] = outline
    return pixels


def png(pixels):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    rows = b"".join(b"\x00" + bytes(channel for pixel in row for channel in pixel) for row in pixels)
    header = struct.pack(">IIBBBBB", len(pixels[0]), len(pixels), 8, 6, 0, 0, 0)  # 8 bits per channel, RGBA
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(rows, 9)) +
            chunk(b"IEND", b""))


# --- Toolbar pictures ------------------------------------------------------------------------------------
# Each is a set of shapes, each shape a test of a point; a pixel's opacity is the share of its sample points
# that fall inside, so edges come out smooth.

TOOLBAR_SIZE = 32
SAMPLES = 4


def ring(cx, cy, outer, inner):
    return lambda x, y: inner * inner <= (x - cx) ** 2 + (y - cy) ** 2 <= outer * outer


def box(x0, y0, x1, y1):
    return lambda x, y: x0 <= x <= x1 and y0 <= y <= y1


def rounded_box(x0, y0, x1, y1, radius):
    def inside(x, y):
        if not (x0 <= x <= x1 and y0 <= y <= y1):
            return False
        dx = max(x0 + radius - x, 0, x - (x1 - radius))
        dy = max(y0 + radius - y, 0, y - (y1 - radius))
        return dx * dx + dy * dy <= radius * radius
    return inside


def rounded_frame(x0, y0, x1, y1, radius, stroke):
    outer = rounded_box(x0, y0, x1, y1, radius)
    inner = rounded_box(x0 + stroke, y0 + stroke, x1 - stroke, y1 - stroke, max(radius - stroke, 0))
    return lambda x, y: outer(x, y) and not inner(x, y)


def stroke(ax, ay, bx, by, width):
    """A straight stroke with round ends."""
    length2 = (bx - ax) ** 2 + (by - ay) ** 2

    def inside(x, y):
        t = max(0.0, min(1.0, ((x - ax) * (bx - ax) + (y - ay) * (by - ay)) / length2))
        px, py = ax + t * (bx - ax), ay + t * (by - ay)
        return (x - px) ** 2 + (y - py) ** 2 <= (width / 2) ** 2
    return inside


def polygon(*points):
    def inside(x, y):
        crossings = False
        for (x0, y0), (x1, y1) in zip(points, points[1:] + points[:1]):
            if (y0 > y) != (y1 > y) and x < x0 + (y - y0) * (x1 - x0) / (y1 - y0):
                crossings = not crossings
        return crossings
    return inside


def quarter(cx, cy, outer, inner):
    """The top right quarter of a ring."""
    band = ring(cx, cy, outer, inner)
    return lambda x, y: x >= cx and y <= cy and band(x, y)


def render(*shapes):
    pixels = [[CLEAR] * TOOLBAR_SIZE for _ in range(TOOLBAR_SIZE)]
    step = 1.0 / SAMPLES
    for row in range(TOOLBAR_SIZE):
        for column in range(TOOLBAR_SIZE):
            covered = 0
            for sy in range(SAMPLES):
                for sx in range(SAMPLES):
                    x, y = column + (sx + 0.5) * step, row + (sy + 0.5) * step
                    if any(shape(x, y) for shape in shapes):
                        covered += 1
            if covered:
                pixels[row][column] = (0, 0, 0, round(255 * covered / (SAMPLES * SAMPLES)))
    return pixels


def play_circle():
    return render(ring(16, 16, 14.5, 12), polygon((12.5, 9.5), (12.5, 22.5), (23, 16)))


def stop_circle():
    return render(ring(16, 16, 14.5, 12), rounded_box(10.5, 10.5, 21.5, 21.5, 1.5))


def xmark_square():
    return render(rounded_frame(2.5, 2.5, 29.5, 29.5, 6, 2.5), stroke(11, 11, 21, 21, 2.8),
                  stroke(21, 11, 11, 21, 2.8))


def trash():
    body = polygon((7.5, 10), (24.5, 10), (22.5, 29.5), (9.5, 29.5))
    hollow = polygon((10.2, 12.5), (21.8, 12.5), (20.3, 27), (11.7, 27))
    return render(rounded_box(4.5, 6.5, 27.5, 9, 1.2), rounded_frame(11.5, 2.5, 20.5, 8, 1.5, 2),
                  lambda x, y: body(x, y) and not hollow(x, y), stroke(13.5, 15, 13.8, 24.5, 1.8),
                  stroke(16, 15, 16, 24.5, 1.8), stroke(18.5, 15, 18.2, 24.5, 1.8))


def magnifyingglass():
    return render(ring(13, 13, 10, 7.2), stroke(20.5, 20.5, 28.5, 28.5, 3.6))


def arrowshape_turn_up_left():
    return render(polygon((2, 10.5), (12, 1.5), (12, 19.5)), box(11, 8, 17.5, 13),
                  quarter(17, 21.5, 13.5, 8.5), box(25.5, 21, 30.5, 29.5))


TOOLBAR_PICTURES = (
    ("play.circle.png", play_circle),
    ("trash.png", trash),
    ("magnifyingglass.png", magnifyingglass),
    ("arrowshape.turn.up.left.png", arrowshape_turn_up_left),
    ("stop.circle.png", stop_circle),
    ("xmark.square.png", xmark_square),
)


def main():
    resources = os.path.join(os.path.dirname(os.path.abspath(__file__)), os.pardir, "resources")
    pictures = [("docIcon16.png", document), ("folderIcon16.png", folder)] + list(TOOLBAR_PICTURES)
    for name, draw in pictures:
        with open(os.path.join(resources, name), "wb") as out:
            out.write(png(draw()))


if __name__ == "__main__":
    main()
