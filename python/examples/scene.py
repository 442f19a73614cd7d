#!/usr/bin/env python3
"""kscene's built-in scene computed with kgeom: four layers in front of an 800 x 600 screen.

Prints the layers' outlines, near-plane crossings, areas and the hit tests in kscene's own
format (the two agree to the last digit), and with --png FILE draws the screen with Matplotlib.
--scene FILE reads another scene in kscene's JSON format.
"""

import argparse
import json
import math
import sys

import numpy as np

import kgeom

DEFAULT_SCENE = {
    "screen": {"width": 800, "height": 600},
    "camera": {"eye": [0, 0, -800], "target": [0, 0, 0], "up": [0, 1, 0], "focalLength": 800},
    "layers": [
        {"name": "card", "width": 240, "height": 160, "position": [-200, 100, 0],
         "rotation": [0, 0, 0], "scale": [1, 1]},
        {"name": "floor", "width": 600, "height": 1400, "position": [100, -200, -200],
         "rotation": [90, 0, 30], "scale": [1, 1]},
        {"name": "edge-on", "width": 200, "height": 150, "position": [200, 100, 100],
         "rotation": [0, -76, 0], "scale": [1, 1]},
        {"name": "label", "2d": True, "width": 160, "height": 56, "position": [650, 60, 0],
         "rotation": [0, 0, 8], "scale": [1, 1]},
    ],
    "points": [
        {"name": "on the card", "at": [200, 200]},
        {"name": "card's top edge", "at": [200, 120]},
        {"name": "empty sky", "at": [460, 200]},
        {"name": "on the floor", "at": [300, 520]},
        {"name": "beside the edge-on card", "at": [585, 200]},
        {"name": "on the label", "at": [610, 60]},
    ],
}

RADIANS_PER_DEGREE = math.pi / 180
EDGE_ON_COSINE = 0.05


def corners_of(layer):
    w, h = layer["width"], layer["height"]
    return np.array([[0, 0], [w, 0], [w, h], [0, h]], dtype=float)


def layer_to_world(layer):
    """Layer pixels (y down) to the world (y up), the layer's centre at its position."""
    m = kgeom.translate4(kgeom.identity4(), -layer["width"] / 2, -layer["height"] / 2, 0)
    m = kgeom.scale4(m, layer["scale"][0], -layer["scale"][1], 1)
    rx, ry, rz = (a * RADIANS_PER_DEGREE for a in layer["rotation"])
    m = kgeom.rotate4_xyz(m, rx, ry, rz)
    return kgeom.translate4(m, *layer["position"])


def world_to_eye(camera):
    """The eye to the origin, then the look-at rotation transposed (its inverse)."""
    m = kgeom.translate4(kgeom.identity4(), *(-c for c in camera["eye"]))
    look = kgeom.look_at(camera["eye"], camera["target"], camera["up"])
    return kgeom.concat(m, look.T)


def eye_to_screen(scene):
    m = kgeom.perspective4(kgeom.identity4(), scene["camera"]["focalLength"])
    m = kgeom.scale4(m, 1, -1, 1)
    return kgeom.translate4(m, scene["screen"]["width"] / 2, scene["screen"]["height"] / 2, 0)


def layer_to_screen_2d(layer):
    m = kgeom.translate3(kgeom.identity3(), -layer["width"] / 2, -layer["height"] / 2)
    m = kgeom.scale3(m, layer["scale"][0], layer["scale"][1])
    m = kgeom.rotate3(m, layer["rotation"][2])
    return kgeom.translate3(m, layer["position"][0], layer["position"][1])


def view_scene(scene):
    """Each layer's outline object and, for 3D layers, whether it is seen edge-on."""
    to_eye, to_screen = world_to_eye(scene["camera"]), eye_to_screen(scene)
    views = []
    for layer in scene["layers"]:
        corners = corners_of(layer)
        if layer.get("2d", False):
            views.append((layer, kgeom.Layer2D(corners, layer_to_screen_2d(layer)), None))
            continue
        layer_to_eye = kgeom.concat(layer_to_world(layer), to_eye)
        quad = np.column_stack([corners, np.zeros(4)])
        edge_on = kgeom.is_quad_edge_on(layer_to_eye, quad, EDGE_ON_COSINE)
        views.append((layer, kgeom.Layer3D(corners, layer_to_eye, to_screen), edge_on))
    return views


def point_text(p):
    return f"({p[0]:.2f}, {p[1]:.2f})"


def print_report(scene, views, out):
    c = scene["camera"]
    g = "{:g}".format
    print(f"screen {g(scene['screen']['width'])} x {g(scene['screen']['height'])}; camera at "
          f"({', '.join(map(g, c['eye']))}) looking at ({', '.join(map(g, c['target']))}), "
          f"focal length {g(c['focalLength'])}; near plane at eye z = 0.1", file=out)
    for layer, poly, edge_on in views:
        flat = edge_on is None
        print(f"\nlayer \"{layer['name']}\" ({'2D' if flat else '3D'}, {g(layer['width'])} x "
              f"{g(layer['height'])}): {'visible' if poly.visible else 'not visible'}", file=out)
        if not flat:
            print(f"  edge-on: {'yes' if edge_on else 'no'}", file=out)
        corners = " ".join(
            f"{i} " + ("behind the near plane" if np.isnan(p[0]) else point_text(p))
            for i, p in enumerate(poly.corners))
        print(f"  corners: {corners}", file=out)
        for edge, at in [] if flat else poly.crossings:
            print(f"  edge {edge}-{(edge + 1) % 4} crosses the near plane at {point_text(at)}",
                  file=out)
        outline = poly.outline
        points = "".join(" " + point_text(p) for p in outline)
        print(f"  outline: {len(outline)} points{points}", file=out)
        area = kgeom.signed_area(outline)
        facing = ("front towards the camera" if area > 0 else
                  "back towards the camera" if area < 0 else "no area")
        print(f"  signed area: {area:.2f} ({facing})", file=out)

    at = np.array([p["at"] for p in scene["points"]], dtype=float)
    inside = [poly.contains(at) for _, poly, _ in views]
    distance = [poly.edge_distance(at) for _, poly, _ in views]
    print("\nhit tests (tolerance 0; distance to each outline in brackets):", file=out)
    for k, point in enumerate(scene["points"]):
        def listed(wanted):
            return ", ".join(
                f"\"{layer['name']}\" [" + ("no visible edge]" if distance[i][k] < 0 else
                                            f"{distance[i][k]:.2f}]")
                for i, (layer, _, _) in enumerate(views) if inside[i][k] == wanted)
        inner = listed(True)
        line = f"  \"{point['name']}\" at ({g(point['at'][0])}, {g(point['at'][1])}):"
        line += f" inside {inner}" if inner else " inside no layer"
        outer = listed(False)
        if outer:
            line += f"; outside {outer}"
        print(line, file=out)


def draw(scene, views, path):
    import matplotlib

    matplotlib.use("Agg")
    import matplotlib.pyplot as plt

    width, height = scene["screen"]["width"], scene["screen"]["height"]
    fig, ax = plt.subplots(figsize=(8, 6.4), dpi=100)
    colours = plt.rcParams["axes.prop_cycle"].by_key()["color"]
    for i, (layer, poly, _) in enumerate(views):
        outline = poly.outline
        if len(outline) == 0:
            continue
        colour = colours[i % len(colours)]
        ax.fill(outline[:, 0], outline[:, 1], color=colour, alpha=0.25)
        ax.plot(*np.vstack([outline, outline[:1]]).T, color=colour, label=layer["name"])
        for _, at in getattr(poly, "crossings", []):
            ax.plot(*at, marker="x", color=colour, markersize=9)
    for point in scene["points"]:
        ax.plot(*point["at"], marker="o", color="black", markersize=4)
        ax.annotate(point["name"], point["at"], textcoords="offset points", xytext=(5, 5),
                    fontsize=8)
    ax.add_patch(plt.Rectangle((0, 0), width, height, fill=False, linestyle="--", color="gray"))
    ax.set_xlim(-20, width + 20)
    ax.set_ylim(height + 20, -20)  # y grows downward on the screen
    ax.set_aspect("equal")
    ax.set_title("kscene's built-in scene through kgeom (x marks a near-plane crossing)")
    ax.legend(loc="center right", fontsize=8)
    fig.tight_layout()
    fig.savefig(path)
    plt.close(fig)


def main(argv=None):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--scene", help="a scene in kscene's JSON format")
    parser.add_argument("--png", help="draw the screen into this PNG file")
    args = parser.parse_args(argv)
    scene = DEFAULT_SCENE
    if args.scene:
        with open(args.scene, encoding="utf-8") as f:
            scene = json.load(f)
    views = view_scene(scene)
    print_report(scene, views, sys.stdout)
    if args.png:
        draw(scene, views, args.png)


if __name__ == "__main__":
    main()
