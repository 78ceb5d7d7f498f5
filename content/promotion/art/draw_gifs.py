#!/usr/bin/env python3
"""Draws the three made-up games' animated pictures (art/<name>_gif.gif), eight 64 x 64 frames each,
and writes them as GIFs. Run by hand when the drawings change; the GIFs are kept beside it."""
import math, os

S = 64
def hexrgb(h): return (int(h[1:3], 16), int(h[3:5], 16), int(h[5:7], 16))

def rounded(x, y, r=14):
    cx = min(max(x, r), S - 1 - r); cy = min(max(y, r), S - 1 - r)
    return (x - cx) ** 2 + (y - cy) ** 2 <= r * r

def pebblehop(t):
    # a blue pebble hops across three yellow-ringed stones
    img = [[1 if rounded(x, y) else 0 for x in range(S)] for y in range(S)]
    for sx in (14, 32, 50):
        for y in range(S):
            for x in range(S):
                if ((x - sx) / 9) ** 2 + ((y - 48) / 4) ** 2 <= 1: img[y][x] = 3
    p = t / 8 * 2  # two hops a cycle
    hop = p % 1; start = 14 + 18 * int(p)
    px = start + 18 * hop; py = 42 - 22 * math.sin(math.pi * hop)
    for y in range(S):
        for x in range(S):
            if (x - px) ** 2 + (y - py) ** 2 <= 36: img[y][x] = 2
    return img, ["#000000", "#FFD166", "#4FA3E0", "#8C8A9E"]

def lanternmaze(t):
    img = [[1 if rounded(x, y) else 0 for x in range(S)] for y in range(S)]
    path = [(12, 12), (52, 12), (52, 52), (22, 52), (22, 26), (40, 26), (40, 40)]
    def seg_dist(x, y, a, b):
        (ax, ay), (bx, by) = a, b
        l = (bx - ax) ** 2 + (by - ay) ** 2
        u = max(0, min(1, ((x - ax) * (bx - ax) + (y - ay) * (by - ay)) / l))
        return math.hypot(x - (ax + u * (bx - ax)), y - (ay + u * (by - ay)))
    for y in range(S):
        for x in range(S):
            if img[y][x] and min(seg_dist(x, y, path[i], path[i + 1]) for i in range(len(path) - 1)) <= 3: img[y][x] = 2
    lengths = [math.dist(path[i], path[i + 1]) for i in range(len(path) - 1)]
    d = sum(lengths) * t / 8
    for i, l in enumerate(lengths):
        if d <= l: break
        d -= l
    (ax, ay), (bx, by) = path[i], path[i + 1]
    lx, ly = ax + (bx - ax) * d / l, ay + (by - ay) * d / l
    for y in range(S):
        for x in range(S):
            r2 = (x - lx) ** 2 + (y - ly) ** 2
            if r2 <= 49: img[y][x] = 3 if r2 <= 16 else (img[y][x] if img[y][x] == 0 else 4)
    return img, ["#000000", "#FFB031", "#2D2A4A", "#FFFBF3", "#FFD166"]

def tidegarden(t):
    img = [[1 if rounded(x, y) else 0 for x in range(S)] for y in range(S)]
    for y in range(S):
        for x in range(S):
            if not img[y][x]: continue
            for row, shade in ((24, 2), (38, 3)):
                wave = row + 4 * math.sin((x / S) * 2 * math.pi * 1.5 + t / 8 * 2 * math.pi + row)
                if abs(y - wave) <= 2.2: img[y][x] = shade
            if (x - 48) ** 2 + (y - 50 + 3 * math.sin(t / 8 * 2 * math.pi)) ** 2 <= 25: img[y][x] = 2
    return img, ["#000000", "#F2F7F5", "#3BB58E", "#8FD8BE"]

def gif(frames, palette):
    size = 16
    pal = [hexrgb(c) for c in palette] + [(0, 0, 0)] * (size - len(palette))
    b = bytearray(b"GIF89a") + bytes([S, 0, S, 0, 0x83, 0, 0])
    for c in pal: b += bytes(c)
    b += bytes([0x21, 0xFF, 11]) + b"NETSCAPE2.0" + bytes([3, 1, 0, 0, 0])  # loop for ever
    for img in frames:
        b += bytes([0x21, 0xF9, 4, (2 << 2) | 1, 12, 0, 0, 0])  # 0.12 s, index 0 clear
        b += bytes([0x2C, 0, 0, 0, 0, S, 0, S, 0, 0, 4])
        # literal codes only, a clear code every 14 literals: the code size stays at 5 bits
        codes = []
        flat = [v for row in img for v in row]
        for i, v in enumerate(flat):
            if i % 14 == 0: codes.append(16)
            codes.append(v)
        codes.append(17)
        bits = count = 0; data = bytearray()
        for c in codes:
            bits |= c << count; count += 5
            while count >= 8: data.append(bits & 255); bits >>= 8; count -= 8
        if count: data.append(bits)
        for at in range(0, len(data), 255):
            chunk = data[at:at + 255]; b += bytes([len(chunk)]) + chunk
        b += b"\0"
    return bytes(b + b";")

here = os.path.dirname(os.path.abspath(__file__))
for name, draw in (("pebblehop", pebblehop), ("lanternmaze", lanternmaze), ("tidegarden", tidegarden)):
    frames, palette = [], None
    for t in range(8):
        img, palette = draw(t)
        frames.append(img)
    with open(os.path.join(here, f"{name}_gif.gif"), "wb") as f: f.write(gif(frames, palette))
