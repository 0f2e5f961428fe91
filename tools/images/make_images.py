#!/usr/bin/python3
"""Draws the application icon, the two home-page images and the two Resources rail images and
writes them under assets/.

Run from anywhere: /usr/bin/python3 tools/images/make_images.py
Needs python3-pil (Debian). The drawings are simple and original: a golden tile with a
stylised V and a staff, an eagle silhouette (drawn tinted by the home page, so only its
shape matters) and a round emblem with the same eagle.
"""

import math
import os

from PIL import Image, ImageDraw, ImageFilter

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
SEED = (201, 168, 76)  # the application's seed colour
DEEP = (74, 52, 0)
CREAM = (255, 248, 231)

# The eagle with spread wings in a 100 x 60 box, as one outline.
EAGLE = [
    (50, 14), (53, 11), (57, 11), (55, 15), (58, 20), (66, 14), (76, 8), (88, 4),
    (100, 3), (93, 9), (98, 10), (89, 15), (94, 17), (84, 21), (88, 24), (78, 27),
    (70, 31), (62, 36), (60, 44), (66, 54), (58, 51), (54, 58), (50, 52), (46, 58),
    (42, 51), (34, 54), (40, 44), (38, 36), (30, 31), (22, 27), (12, 24), (16, 21),
    (6, 17), (11, 15), (2, 10), (7, 9), (0, 3), (12, 4), (24, 8), (34, 14), (42, 20),
    (45, 15), (46, 11),
]


def eagle_points(left, top, width):
    scale = width / 100.0
    return [(left + x * scale, top + y * scale) for x, y in EAGLE]


def supersampled(size, draw, factor=4):
    big = Image.new("RGBA", (size[0] * factor, size[1] * factor), (0, 0, 0, 0))
    draw(ImageDraw.Draw(big), factor)
    return big.resize(size, Image.LANCZOS)


def app_icon(path):
    size = 512
    inset, radius = 24, 96

    # Golden tile, lighter towards the top, cut to a rounded square.
    gradient = Image.new("RGBA", (size, size))
    for y in range(size):
        t = 0.45 * (1 - y / (size - 1))
        colour = tuple(int(SEED[c] + (CREAM[c] - SEED[c]) * t) for c in range(3))
        ImageDraw.Draw(gradient).line([(0, y), (size, y)], fill=colour + (255,))
    mask = supersampled((size, size), lambda d, f: d.rounded_rectangle(
        [inset * f, inset * f, (size - inset) * f, (size - inset) * f], radius=radius * f,
        fill=(255, 255, 255, 255))).split()[3]
    tile = Image.new("RGBA", (size, size), (0, 0, 0, 0))
    tile.paste(gradient, mask=mask)

    def draw(d, f):
        s = size * f
        d.rounded_rectangle([inset * f, inset * f, s - inset * f, s - inset * f],
                            radius=radius * f, outline=DEEP + (255,), width=10 * f)
        # A staff of five lines behind the letter.
        for line in range(5):
            y = (170 + line * 44) * f
            d.line([(70 * f, y), (s - 70 * f, y)], fill=DEEP + (90,), width=6 * f)
        # The V, as two strokes meeting at the bottom.
        d.polygon([(130 * f, 120 * f), (196 * f, 120 * f), (256 * f, 330 * f),
                   (316 * f, 120 * f), (382 * f, 120 * f), (286 * f, 400 * f),
                   (226 * f, 400 * f)], fill=DEEP + (255,))
        # A note head resting on the V's point.
        d.ellipse([(224 * f, 372 * f), (300 * f, 428 * f)], fill=CREAM + (255,),
                  outline=DEEP + (255,), width=10 * f)

    Image.alpha_composite(tile, supersampled((size, size), draw)).save(path, optimize=True)


def eagle(path):
    width, height = 400, 250

    def draw(d, f):
        d.polygon(eagle_points(8 * f, 8 * f, (width - 16) * f), fill=(0, 0, 0, 255))

    supersampled((width, height), draw).save(path, optimize=True)


def eagle_emblem(path):
    size = 300

    def draw(d, f):
        s = size * f
        d.ellipse([6 * f, 6 * f, s - 6 * f, s - 6 * f], fill=(34, 58, 94, 255))
        d.ellipse([20 * f, 20 * f, s - 20 * f, s - 20 * f], outline=SEED + (255,), width=8 * f)
        # Twelve small stars round the rim.
        for i in range(12):
            a = 2 * math.pi * i / 12
            cx, cy = s / 2 + math.cos(a) * 112 * f, s / 2 + math.sin(a) * 112 * f
            r = 7 * f
            star = []
            for k in range(10):
                b = a + math.pi * k / 5
                rr = r if k % 2 == 0 else r * 0.45
                star.append((cx + math.cos(b) * rr, cy + math.sin(b) * rr))
            d.polygon(star, fill=CREAM + (255,))
        d.polygon(eagle_points(62 * f, 100 * f, 176 * f), fill=SEED + (255,))

    image = supersampled((size, size), draw)
    shadow = Image.new("RGBA", image.size, (0, 0, 0, 0))
    shadow.paste((0, 0, 0, 60), mask=image.split()[3])
    shadow = shadow.filter(ImageFilter.GaussianBlur(3))
    Image.alpha_composite(shadow, image).save(path, optimize=True)


def lumenhall(path):
    # A hall with a lit window: the community's rail icon, in one colour (the rail tints it).
    size = 24

    def draw(d, f):
        d.polygon([(2 * f, 10 * f), (12 * f, 3 * f), (22 * f, 10 * f)], fill=(0, 0, 0, 255))
        d.rectangle([4 * f, 10 * f, 20 * f, 21 * f], fill=(0, 0, 0, 255))
        d.ellipse([9 * f, 12 * f, 15 * f, 18 * f], fill=(0, 0, 0, 0))

    supersampled((size, size), draw).save(path, optimize=True)


def orvanta(path):
    # A ring around a rising peak: the course site's rail icon, in one colour.
    size = 24

    def draw(d, f):
        d.ellipse([2 * f, 2 * f, 22 * f, 22 * f], outline=(0, 0, 0, 255), width=3 * f)
        d.polygon([(7 * f, 17 * f), (12 * f, 7 * f), (17 * f, 17 * f)], fill=(0, 0, 0, 255))

    supersampled((size, size), draw).save(path, optimize=True)


def main():
    os.makedirs(os.path.join(ROOT, "assets", "icon"), exist_ok=True)
    os.makedirs(os.path.join(ROOT, "assets", "images"), exist_ok=True)
    app_icon(os.path.join(ROOT, "assets", "icon", "app_icon.png"))
    eagle(os.path.join(ROOT, "assets", "images", "eagle.png"))
    eagle_emblem(os.path.join(ROOT, "assets", "images", "eagle_emblem.png"))
    lumenhall(os.path.join(ROOT, "assets", "images", "lumenhall.png"))
    orvanta(os.path.join(ROOT, "assets", "images", "quorvel.png"))


if __name__ == "__main__":
    main()
