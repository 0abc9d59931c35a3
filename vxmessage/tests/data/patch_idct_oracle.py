#!/usr/bin/python3
"""Independent reference for layer-data patches: dequantises stream-order coefficients through a zig-zag
walk built by diagonals and applies the orthonormal 2-D inverse DCT as two matrix products in float64.
Reads one JSON object per line on stdin ({"n", "quant", "range", "dc", "coefficients"}) and writes one JSON
list of N*N row-major floats per line."""
import json
import sys

import numpy as np


def zigzag(n):
    table = np.zeros((n, n), dtype=np.int64)
    count = 0
    for s in range(2 * n - 1):
        rows = range(max(0, s - n + 1), min(s, n - 1) + 1)
        # Odd diagonals run down-left (row rising), even ones up-right (row falling).
        for r in (rows if s % 2 else reversed(rows)):
            table[r, s - r] = count
            count += 1
    return table


def idct_matrix(n):
    k = np.arange(n)
    m = np.sqrt(2.0 / n) * np.cos(np.pi * (2 * k[:, None] + 1) * k[None, :] / (2 * n))
    m[:, 0] /= np.sqrt(2.0)
    return m  # m[x, u]


def decode(job):
    n = job["n"]
    coefficients = np.array(job["coefficients"], dtype=np.float64)
    i, j = np.meshgrid(np.arange(n), np.arange(n))  # i column, j row
    block = coefficients[zigzag(n)] * (1 + 2 * (i + j))
    m = idct_matrix(n)
    spatial = m @ block @ m.T
    q = (job["quant"] >> 4) + 2
    mult = job["range"] / float(2 ** q)
    add = 2 ** (q - 1) * mult + job["dc"]
    return (spatial * mult + add).reshape(-1).tolist()


for line in sys.stdin:
    if line.strip():
        print(json.dumps(decode(json.loads(line))), flush=True)
