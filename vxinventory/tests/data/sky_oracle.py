"""Independent reference for sky rotations: reads lines of numbers from standard input and prints results.

"dir az alt"              -> the rotation that turns the X axis toward azimuth/altitude, built from axis and
                             angle, then applied to X as a rotation matrix: prints x y z
"slerp t x y z w x y z w" -> spherical interpolation of two unit quaternions (x, y, z, w): prints x y z w
"""
import sys

import numpy as np


def quat_from_axis_angle(axis, angle):
    n = np.linalg.norm(axis)
    if n <= 1e-7:
        return np.array([0.0, 0.0, 0.0, 1.0])
    axis = axis / n
    s = np.sin(angle / 2.0)
    return np.array([axis[0] * s, axis[1] * s, axis[2] * s, np.cos(angle / 2.0)])


def rotation_matrix(q):
    x, y, z, w = q
    return np.array([
        [1 - 2 * (y * y + z * z), 2 * (x * y - z * w), 2 * (x * z + y * w)],
        [2 * (x * y + z * w), 1 - 2 * (x * x + z * z), 2 * (y * z - x * w)],
        [2 * (x * z - y * w), 2 * (y * z + x * w), 1 - 2 * (x * x + y * y)],
    ])


def slerp(t, a, b):
    a = a / np.linalg.norm(a)
    b = b / np.linalg.norm(b)
    dot = float(np.dot(a, b))
    if dot < 0.0:
        b = -b
        dot = -dot
    if dot > 1.0 - 1e-5:
        r = (1.0 - t) * a + t * b
        return r / np.linalg.norm(r)
    theta = np.arccos(dot)
    return (np.sin((1.0 - t) * theta) * a + np.sin(t * theta) * b) / np.sin(theta)


for line in sys.stdin:
    parts = line.split()
    if not parts:
        continue
    values = [float(v) for v in parts[1:]]
    if parts[0] == "dir":
        az, alt = values
        d = np.array([np.cos(az) * np.cos(alt), np.sin(az) * np.cos(alt), np.sin(alt)])
        x = np.array([1.0, 0.0, 0.0])
        q = quat_from_axis_angle(np.cross(x, d), np.arccos(np.clip(np.dot(x, d), -1.0, 1.0)))
        r = rotation_matrix(q) @ x
        print("%.9f %.9f %.9f" % tuple(r))
    elif parts[0] == "slerp":
        t = values[0]
        r = slerp(t, np.array(values[1:5]), np.array(values[5:9]))
        print("%.9f %.9f %.9f %.9f" % tuple(r))
