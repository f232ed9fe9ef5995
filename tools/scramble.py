#!/usr/bin/env python3
"""Scrambles the program's stored constants (src/app/stored_constants.cpp).

    tools/scramble.py "http://www.vsklumivo.example/" ...

prints each text's scrambled form, which Unscramble (app/words_proc.h) turns back
with the same multiplier, addend and start key. Each byte b of the text
becomes c = b XOR bits 8-15 of the key, then key = (c + key) * multiplier +
addend (32 bits), and c is written as two letters whose codes give
first * 26 + second - 1755 = c.
"""
import sys

MULTIPLIER = 48271
ADDEND = 1013904223
START_KEY = 0x5EED1057
LETTER_OFFSET = 1755


def scramble(text: str) -> str:
    key = START_KEY
    out = []
    for b in text.encode("utf-8"):
        c = b ^ ((key >> 8) & 0xFF)
        key = ((c + key) * MULTIPLIER + ADDEND) & 0xFFFFFFFF
        v = c + LETTER_OFFSET - 26 * ord("A") - ord("A")  # 0..255
        out.append(chr(ord("A") + v // 26) + chr(ord("A") + v % 26))
    return "".join(out)


if __name__ == "__main__":
    for arg in sys.argv[1:]:
        print(scramble(arg))
