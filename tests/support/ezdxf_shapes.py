#!/usr/bin/python3
# Small drawings of closed and periodic splines, smoothed meshes and fitted polylines, made with ezdxf.
"""Writes, for each shape, OUT_FOLDER/<name>.dxf (the shape as the CAD program writes it) and
OUT_FOLDER/<name>.shown.dxf (what the CAD program shows of it, in entities that ezdxf's drawing add-on draws just
as the CAD program does), and the names, one a line, to OUT_FOLDER/shapes.txt. Where ezdxf draws the shape itself
as the CAD program does, the second file is the first. Usage: ezdxf_shapes.py OUT_FOLDER
"""

import math
import os
import sys

import ezdxf
from ezdxf.math import BSpline, global_bspline_interpolation

# Vertex flags (group 70 of VERTEX) and polyline flags (group 70 of POLYLINE).
CURVE_FIT_EXTRA = 1
SPLINE_FIT = 8
SPLINE_FRAME = 16
MESH_VERTEX = 64
POLYLINE_CURVE_FIT = 2
POLYLINE_SPLINE_FIT = 4
# Group 70 of SPLINE.
SPLINE_CLOSED = 1
SPLINE_PERIODIC = 2
SPLINE_RATIONAL = 4
SPLINE_PLANAR = 8

# A star-like ring of control points, and a few fit points around a loop.
RING = [(10 * math.cos(k * math.tau / 7) * (1.0 if k % 2 else 0.55), 10 * math.sin(k * math.tau / 7) *
         (1.0 if k % 2 else 0.55), 0.0) for k in range(7)]
LOOP = [(0, 0, 0), (12, -3, 0), (20, 6, 0), (11, 15, 0), (2, 9, 0)]


def new_drawing():
    document = ezdxf.new("R2000")
    return document, document.modelspace()


def solve(a, b):
    """The solution of the square system a x = b (b a list of vectors), by elimination with partial pivoting."""
    n = len(a)
    a = [row[:] + [list(b[i])] for i, row in enumerate(a)]
    for col in range(n):
        pivot = max(range(col, n), key=lambda r: abs(a[r][col]))
        a[col], a[pivot] = a[pivot], a[col]
        for r in range(col + 1, n):
            f = a[r][col] / a[col][col]
            for c in range(col, n):
                a[r][c] -= f * a[col][c]
            a[r][n] = [x - f * y for x, y in zip(a[r][n], a[col][n])]
    x = [None] * n
    for r in range(n - 1, -1, -1):
        rest = a[r][n]
        for c in range(r + 1, n):
            rest = [v - a[r][c] * w for v, w in zip(rest, x[c])]
        x[r] = [v / a[r][r] for v in rest]
    return x


def periodic_through(points):
    """The closed C2 cubic through the points by chord length (what the CAD program makes of a closed periodic
    spline through fit points), as Bezier pieces: control points and knots of a degree-3 B-spline."""
    p = [(q[0], q[1]) for q in points]
    n = len(p)
    h = [math.dist(p[(i + 1) % n], p[i]) for i in range(n)]
    a = [[0.0] * n for _ in range(n)]
    b = []
    for i in range(n):
        left, right = h[i - 1], h[i]
        a[i][i - 1] += right
        a[i][i] += 2 * (left + right)
        a[i][(i + 1) % n] += left
        b.append([3 * (right / left * (p[i][k] - p[i - 1][k]) + left / right * (p[(i + 1) % n][k] - p[i][k]))
                  for k in range(2)])
    d = solve(a, b)
    control, knots, u = [], [0.0] * 4, 0.0
    for i in range(n):
        j = (i + 1) % n
        control += [p[i], tuple(p[i][k] + d[i][k] * h[i] / 3 for k in range(2)),
                    tuple(p[j][k] - d[j][k] * h[i] / 3 for k in range(2))]
        u += h[i]
        knots += [u] * (4 if i == n - 1 else 3)
    control.append(p[0])
    return [(c[0], c[1], 0.0) for c in control], knots


def de_boor(control, knots, weights, degree, count=2000):
    """The points of a (rational) B-spline over the span its knots define, [knots[degree], knots[n]] (n control
    points), however its knots are spaced: what the CAD program draws of it."""
    h = [(c[0] * w, c[1] * w, w) for c, w in zip(control, weights)]
    n = len(control)
    start, end = knots[degree], knots[n]
    points = []
    for step in range(count + 1):
        t = start + (end - start) * step / count
        span = max(k for k in range(degree, n) if knots[k] <= t or k == degree)
        d = [h[j] for j in range(span - degree, span + 1)]
        for r in range(1, degree + 1):
            for j in range(degree, r - 1, -1):
                i = span - degree + j
                alpha = (t - knots[i]) / (knots[i + degree + 1 - r] - knots[i])
                d[j] = tuple((1 - alpha) * x + alpha * y for x, y in zip(d[j - 1], d[j]))
        points.append((d[degree][0] / d[degree][2], d[degree][1] / d[degree][2]))
    return points


def as_drawn(document):
    """The document's splines as the CAD program draws them, each as a 2D polyline of its points: ezdxf draws an
    unclamped spline from its first control point over the whole knot vector instead."""
    shown, msp = new_drawing()
    for spline in document.modelspace().query("SPLINE"):
        control = [(p[0], p[1]) for p in spline.control_points]
        weights = list(spline.weights) or [1.0] * len(control)
        msp.add_polyline2d(de_boor(control, list(spline.knots), weights, spline.dxf.degree))
    return shown


def write(folder, name, document, shown=None):
    document.saveas(os.path.join(folder, name + ".dxf"))
    (shown or document).saveas(os.path.join(folder, name + ".shown.dxf"))
    return name


def splines(folder):
    names = []
    document, msp = new_drawing()
    msp.add_spline().set_closed(RING, degree=3)
    names.append(write(folder, "spline_closed_periodic", document, as_drawn(document)))

    document, msp = new_drawing()
    msp.add_spline().set_closed(RING, degree=2)
    names.append(write(folder, "spline_closed_periodic_quadratic", document, as_drawn(document)))

    document, msp = new_drawing()
    msp.add_spline().set_closed_rational(RING, [1, 3, 0.5, 2, 1, 4, 0.7], degree=3)
    names.append(write(folder, "spline_closed_periodic_rational", document, as_drawn(document)))

    document, msp = new_drawing()
    msp.add_open_spline(RING, degree=3)
    names.append(write(folder, "spline_open_uniform", document))

    # The closed flag on an open spline's data (as some programs write it): the data is the curve, open.
    document, msp = new_drawing()
    msp.add_open_spline(RING, degree=3).dxf.flags = SPLINE_CLOSED | SPLINE_PERIODIC
    names.append(write(folder, "spline_closed_flag_open_data", document))

    # As the CAD program writes a closed spline: periodic and closed, its knots clamped, the first control point
    # again at the end (here through the loop's points, the same tangent where it closes).
    document, msp = new_drawing()
    curve = global_bspline_interpolation(LOOP + [LOOP[0]], degree=3, tangents=[(20, -35, 0), (20, -35, 0)])
    spline = msp.add_spline()
    spline.control_points, spline.knots = curve.control_points, curve.knots()
    spline.dxf.flags = SPLINE_CLOSED | SPLINE_PERIODIC | SPLINE_PLANAR
    names.append(write(folder, "spline_closed_clamped", document))

    # Fit points only, closed: the curve runs on through the first point again, smooth there. ezdxf leaves the
    # flag aside and draws an open curve; what the CAD program shows is the closed one.
    for name, fit in (("spline_closed_fit", LOOP), ("spline_closed_fit_first_again", LOOP + [LOOP[0]])):
        document, msp = new_drawing()
        spline = msp.add_spline(fit)
        spline.dxf.flags = SPLINE_CLOSED | SPLINE_PERIODIC | SPLINE_PLANAR
        shown, shown_msp = new_drawing()
        spline = shown_msp.add_spline()
        spline.control_points, spline.knots = periodic_through(LOOP)
        names.append(write(folder, name, document, shown))

    # Open through fit points with its end tangents (without them, how the CAD program chooses them is not told).
    document, msp = new_drawing()
    spline = msp.add_spline(LOOP)
    spline.dxf.start_tangent, spline.dxf.end_tangent = (1, -1, 0), (-1, -0.5, 0)
    names.append(write(folder, "spline_open_fit", document))
    return names


def bezier_surface(net, count):
    """The cubic Bezier patch of a 4 x 4 net at count x count parameters: the smoothed surface's vertices."""
    def bernstein(t):
        return [(1 - t) ** 3, 3 * t * (1 - t) ** 2, 3 * t * t * (1 - t), t ** 3]

    rows = []
    for i in range(count):
        bu = bernstein(i / (count - 1))
        for j in range(count):
            bv = bernstein(j / (count - 1))
            rows.append(tuple(sum(bu[a] * bv[b] * net[a][b][k] for a in range(4) for b in range(4)) for k in range(3)))
    return rows


def meshes(folder):
    names = []
    # The net: a 4 x 4 grid whose inner points are pulled apart, so that the net and its surface differ in plan.
    net = [[(10.0 * col + (6 if col == 2 else -6 if col == 1 else 0) * (0 < row < 3),
             10.0 * row + (6 if row == 2 else -6 if row == 1 else 0) * (0 < col < 3), 3.0 * row * col)
            for col in range(4)] for row in range(4)]
    density = 8
    surface = bezier_surface(net, density)

    def mesh(document, msp, rows, columns, points, flags, smoothed):
        polyline = msp.add_polymesh(size=(rows, columns))
        for k, point in enumerate(points):
            polyline.set_mesh_vertex((k // columns, k % columns), point, dxfattribs={"flags": flags})
        if smoothed:
            # The file holds the M x N control net (flagged as a spline frame), then the surface's vertices; the
            # densities say how many of those, the type which surface.
            polyline.dxf.flags |= POLYLINE_SPLINE_FIT
            polyline.dxf.m_smooth_density = density
            polyline.dxf.n_smooth_density = density
            polyline.dxf.smooth_type = 8
            for point in surface:
                polyline.append_vertex(point, dxfattribs={"flags": MESH_VERTEX})
        return polyline

    flat = [point for row in net for point in row]
    document, msp = new_drawing()
    mesh(document, msp, 4, 4, flat, MESH_VERTEX, False)
    names.append(write(folder, "mesh_plain", document))

    # Closed in M and N: the CAD program draws the edges back to the first row and column, which ezdxf leaves out;
    # shown as the open mesh with them again at the ends.
    document, msp = new_drawing()
    mesh(document, msp, 4, 4, flat, MESH_VERTEX, False).dxf.flags |= 1 | 32
    shown, shown_msp = new_drawing()
    wrapped = [row + row[:1] for row in net]
    wrapped.append(wrapped[0])
    mesh(shown, shown_msp, 5, 5, [point for row in wrapped for point in row], MESH_VERTEX, False)
    names.append(write(folder, "mesh_closed", document, shown))

    # Smoothed: the CAD program shows the surface; ezdxf draws the first M x N vertices, the net.
    document, msp = new_drawing()
    mesh(document, msp, 4, 4, flat, MESH_VERTEX | SPLINE_FRAME, True)
    shown, shown_msp = new_drawing()
    mesh(shown, shown_msp, density, density, surface, MESH_VERTEX, False)
    names.append(write(folder, "mesh_smoothed", document, shown))
    return names


def polylines(folder):
    names = []
    frame = [(0, 0, 0), (8, 14, 0), (18, -6, 0), (28, 12, 0), (36, 0, 0)]
    fitted = list(BSpline(frame, order=4).approximate(40))

    # Spline-fit: the frame's control points (not drawn) and the fit vertices (drawn), in the file's order. ezdxf
    # draws the frame's too; the CAD program shows the curve alone.
    for name, three_d in (("polyline_spline_fit", False), ("polyline3d_spline_fit", True)):
        document, msp = new_drawing()
        add = msp.add_polyline3d if three_d else msp.add_polyline2d
        polyline = add([])
        polyline.dxf.flags |= POLYLINE_SPLINE_FIT
        extra = 32 if three_d else 0
        for point in fitted:
            polyline.append_vertex((point.x, point.y, 0), dxfattribs={"flags": SPLINE_FIT | extra})
        for point in frame:
            polyline.append_vertex((point[0], point[1], 0), dxfattribs={"flags": SPLINE_FRAME | extra})
        shown, shown_msp = new_drawing()
        (shown_msp.add_polyline3d if three_d else shown_msp.add_polyline2d)([(p.x, p.y, 0) for p in fitted])
        names.append(write(folder, name, document, shown))

    # Curve-fit: arcs through the given vertices, an extra vertex between each two, all of them drawn with bulges.
    document, msp = new_drawing()
    polyline = msp.add_polyline2d([])
    polyline.dxf.flags |= POLYLINE_CURVE_FIT
    for k, (x, y) in enumerate([(0, 0), (5, 6), (12, 7), (18, 3), (22, -4), (30, -5), (36, 2)]):
        polyline.append_vertex((x, y), dxfattribs={"flags": CURVE_FIT_EXTRA if k % 2 else 0,
                                                   "bulge": 0.3 if k % 3 else -0.2})
    names.append(write(folder, "polyline_curve_fit", document))
    return names


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: ezdxf_shapes.py OUT_FOLDER")
    folder = sys.argv[1]
    names = splines(folder) + meshes(folder) + polylines(folder)
    with open(os.path.join(folder, "shapes.txt"), "w") as out:
        out.write("".join(name + "\n" for name in names))


if __name__ == "__main__":
    main()
