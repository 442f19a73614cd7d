#!/usr/bin/env python3
"""Runs kscene as a user would and checks what it prints and draws.

Usage: scene_test.py KSCENE GROUP WORKDIR, GROUP one of default, round_trip, svg, picture, docs,
bad_input, output.
Prints 'N passed, N failed' and exits non-zero on a failure.
"""
import copy
import json
import os
import re
import shutil
import stat
from xml.etree import ElementTree
import subprocess
import sys

KSCENE, GROUP, WORK = sys.argv[1], sys.argv[2], sys.argv[3]
failures = []
passed = 0


def check(condition, what):
    global passed
    if condition:
        passed += 1
    else:
        failures.append(what)
        print("FAIL: " + what)


def run(*args):
    return subprocess.run([KSCENE, *args], capture_output=True, text=True, timeout=60)


def default_scene():
    return json.loads(run("--print-default-scene").stdout)


def write(name, text):
    path = os.path.join(WORK, name)
    with open(path, "wb" if isinstance(text, bytes) else "w") as f:
        f.write(text)
    return path


def parse_report(text):
    """{layer: {visible, edge_on, outline, behind, crossings}}, {(point, layer): inside}"""
    layers, hits, layer, point = {}, {}, None, None
    for line in text.splitlines():
        if m := re.match(r'layer "(.*)" \((2D|3D), .*\): (visible|not visible)', line):
            layer = layers[m[1]] = {"visible": m[3] == "visible", "edge_on": None,
                                    "behind": line.count("behind"), "crossings": 0}
        elif m := re.match(r"  edge-on: (yes|no)", line):
            layer["edge_on"] = m[1] == "yes"
        elif line.startswith("  corners:"):
            layer["behind"] = line.count("behind the near plane")
        elif re.match(r"  edge \d-\d crosses the near plane", line):
            layer["crossings"] += 1
        elif m := re.match(r"  outline: (\d+) points", line):
            layer["outline"] = int(m[1])
        elif m := re.match(r'  "(.*)" at \([^)]*\): inside (.*)', line):
            inside, _, outside = m[2].partition("; outside ")
            for answer, part in ((True, inside), (False, outside)):
                for name in re.findall(r'"([^"]*)" \[', part):
                    hits[(m[1], name)] = answer
    return layers, hits


# What the default scene shows: (outline points, corners behind, crossings, edge-on).
DEFAULT_LAYERS = {
    "card": (4, 0, 0, False),
    "floor": (5, 1, 2, False),
    "edge-on": (4, 0, 0, True),
    "label": (4, 0, 0, None),
}
# (point, layer) pairs inside at tolerance 0; every other pair is outside. The top edge of the
# card is inside with no tolerance at all.
DEFAULT_INSIDE = {("on the card", "card"), ("card's top edge", "card"),
                  ("on the floor", "floor"), ("on the label", "label")}


# The default report as committed for the WebAssembly module's tests, which print it from
# JavaScript (web/examples/scene.mjs) and compare.
WEB_REPORT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "web", "test",
                          "kscene-default.txt")


def group_default():
    result = run()
    check(result.returncode == 0 and result.stderr == "", "the default scene runs cleanly")
    with open(WEB_REPORT, encoding="utf-8") as f:
        check(result.stdout == f.read(), "the report is web/test/kscene-default.txt")
    layers, hits = parse_report(result.stdout)
    for name, (outline, behind, crossings, edge_on) in DEFAULT_LAYERS.items():
        got = layers.get(name, {})
        check(got.get("visible") is True, f"{name} is visible")
        check(got.get("outline") == outline, f"{name} has a {outline}-point outline: {got}")
        check(got.get("behind") == behind, f"{name} has {behind} corners behind: {got}")
        check(got.get("crossings") == crossings, f"{name} crosses the near plane {crossings} times")
        check(got.get("edge_on") == edge_on, f"{name} edge-on is {edge_on}")
    points = [p["name"] for p in default_scene()["points"]]
    for point in points:
        for layer in DEFAULT_LAYERS:
            want = (point, layer) in DEFAULT_INSIDE
            check(hits.get((point, layer)) == want, f"{point!r} in {layer!r} is {want}")
    # The point 5.11 pixels beside the edge-on card is inside once the tolerance reaches it.
    _, near = parse_report(run("--tolerance", "6").stdout)
    check(near.get(("beside the edge-on card", "edge-on")) is True, "--tolerance 6 reaches it")
    check(near.get(("empty sky", "edge-on")) is False, "--tolerance 6 leaves the sky outside")


def group_round_trip():
    default = run()
    printed = run("--print-default-scene")
    check(printed.returncode == 0, "--print-default-scene succeeds")
    same = run("--scene", write("printed.json", printed.stdout))
    check(same.returncode == 0 and same.stdout == default.stdout,
          "the printed scene read back gives the default's output")
    # Written by another JSON writer, in another layout: the same answers.
    compact = write("compact.json", json.dumps(json.loads(printed.stdout), separators=(",", ":")))
    check(run("--scene", compact).stdout == default.stdout, "a compact rewrite reads the same")


def svg_polygons(path):
    """The number of layer polygons, read by libxml2's xmllint, which refuses malformed XML."""
    well_formed = subprocess.run(["xmllint", "--noout", path], capture_output=True, text=True)
    check(well_formed.returncode == 0, f"{path} is well-formed XML: {well_formed.stderr}")
    count = subprocess.run(
        ["xmllint", "--xpath",
         "count(/*[local-name()='svg' and namespace-uri()='http://www.w3.org/2000/svg']"
         "//*[local-name()='polygon'][@class='layer'])", path],
        capture_output=True, text=True)
    return int(count.stdout) if count.returncode == 0 else -1


def group_svg():
    path = os.path.join(WORK, "scene.svg")
    write("scene.svg", "an older picture")
    result = run("--svg", path)
    check(result.returncode == 0, "--svg succeeds")
    polygons = svg_polygons(path)
    check(polygons == len(DEFAULT_LAYERS), f"one polygon per visible layer: {polygons}")
    check(os.listdir(WORK) == ["scene.svg"], f"no temporary file left: {os.listdir(WORK)}")

    # A layer wholly behind the camera is not drawn.
    scene = default_scene()
    hidden = copy.deepcopy(scene["layers"][0])
    hidden.update(name="behind the camera", position=[0, 0, -2000])
    scene["layers"].append(hidden)
    result = run("--scene", write("hidden.json", json.dumps(scene)), "--svg", path)
    layers, _ = parse_report(result.stdout)
    check(layers.get("behind the camera", {}).get("visible") is False, "the hidden layer is hidden")
    check(layers.get("behind the camera", {}).get("outline") == 0, "its outline is empty")
    check(svg_polygons(path) == len(DEFAULT_LAYERS), "hidden layer has no polygon")


SVG = "{http://www.w3.org/2000/svg}"


def label_box(text):
    """The box kscene allows a label: 0.6 em a character, 1 em high, baseline at 0.8 em."""
    size, x, y = float(text.get("font-size")), float(text.get("x")), float(text.get("y"))
    width = 0.6 * size * len(text.text)
    left = {"start": x, "middle": x - width / 2, "end": x - width}[text.get("text-anchor")]
    return (left, y - 0.8 * size, left + width, y + 0.2 * size)


def segment_meets_box(a, b, box, steps=200):
    return any(box[0] <= a[0] + (b[0] - a[0]) * t / steps <= box[2] and
               box[1] <= a[1] + (b[1] - a[1]) * t / steps <= box[3] for t in range(steps + 1))


def distance_to_segment(p, a, b):
    dx, dy = b[0] - a[0], b[1] - a[1]
    t = max(0, min(1, ((p[0] - a[0]) * dx + (p[1] - a[1]) * dy) / (dx * dx + dy * dy or 1)))
    return ((p[0] - a[0] - t * dx) ** 2 + (p[1] - a[1] - t * dy) ** 2) ** 0.5


def group_picture():
    """The default picture: labels clear of each other and of every line, markers clear of the
    outlines they are outside of, every crossing named, and a picture that scales to its window."""
    path = os.path.join(WORK, "scene.svg")
    check(run("--svg", path).returncode == 0, "--svg succeeds")
    root = ElementTree.parse(path).getroot()
    check("viewBox" in root.attrib and "width" not in root.attrib and "height" not in root.attrib,
          f"the picture scales to its window: {root.attrib}")
    polygons = {p.find(SVG + "title").text: [tuple(map(float, xy.split(",")))
                                             for xy in p.get("points").split()]
                for p in root.iter(SVG + "polygon") if p.get("class") == "layer"}
    screen = root.find(SVG + "rect[@class='screen']")
    w, h = float(screen.get("width")), float(screen.get("height"))
    lines = [((0, 0), (w, 0)), ((w, 0), (w, h)), ((w, h), (0, h)), ((0, h), (0, 0))]
    for points in polygons.values():
        lines += [(points[i], points[(i + 1) % len(points)]) for i in range(len(points))]
    labels = [(t.text, label_box(t)) for t in root.iter(SVG + "text") if t.get("class") == "label"]
    for i, (text, box) in enumerate(labels):
        for other, box2 in labels[i + 1:]:
            check(box[2] <= box2[0] or box2[2] <= box[0] or box[3] <= box2[1] or box2[3] <= box[1],
                  f"label {text!r} clear of label {other!r}")
        check(not any(segment_meets_box(a, b, box) for a, b in lines), f"label {text!r} on no line")
    for circle in root.iter(SVG + "circle"):
        if circle.get("class") != "point":
            continue
        centre, r = (float(circle.get("cx")), float(circle.get("cy"))), float(circle.get("r"))
        title = circle.find(SVG + "title").text
        for layer, points in polygons.items():
            if f"inside {layer}" in title:
                continue
            gap = min(distance_to_segment(centre, points[k], points[(k + 1) % len(points)])
                      for k in range(len(points)))
            check(gap > r + 0.5 + 1, f"{title!r}: marker r={r} clear of {layer} ({gap:.2f} away)")
    texts = [text for text, _ in labels]
    check("2-3" in texts and "3-0" in texts, f"each crossing named by its edge: {texts}")


def group_docs():
    """The README's output and docs/scene.svg are what kscene makes today (scripts/docs-scene)."""
    root = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
    path = os.path.join(WORK, "scene.svg")
    result = run("--svg", path)
    with open(path) as made, open(os.path.join(root, "docs", "scene.svg")) as committed:
        check(made.read() == committed.read(), "docs/scene.svg is current")
    with open(os.path.join(root, "README.md")) as readme:
        check("$ scripts/demo\n" + result.stdout + "```" in readme.read(),
              "the README shows the current output")


def mutate(edit):
    scene = default_scene()
    edit(scene)
    return json.dumps(scene, indent=1)


def replace(old, new):
    text = run("--print-default-scene").stdout
    assert old in text, old
    return text.replace(old, new, 1)


def drop(obj, key):
    del obj[key]


def rename(kind, index, name):
    return mutate(lambda s: s[kind][index].update(name=name))


# (case, scene text (None: the file is missing; a directory: unreadable), extra arguments,
#  what the message must contain after "kscene: FILE: ", or with "^" what it must start with).
BAD_INPUT = [
    ("missing file", None, [], "cannot open"),
    ("a directory", "DIR", [], "cannot read"),
    # Placed where the parser stopped, not blamed on the field read before the break.
    ("truncated file", '{"screen": {"width": 800,', [],
     "^parse error at line 1, column 26: syntax error"),
    ("not UTF-8", b'{"screen": {"width": 800, "caf\xe9": 1}}', [],
     "ill-formed UTF-8 byte; last read: '\"caf\\xE9\"'"),
    ("missing field", mutate(lambda s: drop(s["layers"][1], "width")), [], "layers[1].width: missing"),
    ("wrong type", mutate(lambda s: s["camera"].update(focalLength="800")), [],
     "camera.focalLength: expected a number, got string"),
    ("string nan", mutate(lambda s: s["layers"][0]["position"].__setitem__(0, "nan")), [],
     "layers[0].position[0]: expected a number, got string"),
    ("NaN literal", replace('"focalLength": 800', '"focalLength": NaN'), [],
     "^parse error at line 3, column 88: syntax error"),
    ("too large for a double", replace("[585, 200]", "[585, 1e400]"), [],
     "points[4].at[1]: number overflow"),
    ("a number beyond 1e6", replace('"width": 240', '"width": 1e300'), [],
     "layers[0].width: out of range"),
    ("zero-size layer", replace('"height": 160', '"height": 0'), [],
     "layers[0].height: must be greater than 0"),
    ("zero scale", mutate(lambda s: s["layers"][2].update(scale=[1, 0])), [],
     "layers[2].scale[1]: must not be 0"),
    ("eye equals target", mutate(lambda s: s["camera"].update(target=[0, 0, -800])), [],
     "camera.target: equals camera.eye"),
    ("up along the view", mutate(lambda s: s["camera"].update(up=[0, 0, 5])), [],
     "camera.up: zero or parallel"),
    ("misspelt field", replace('"width": 240', '"widht": 240'), [], "layers[0].widht: unknown field"),
    ("array for a screen", mutate(lambda s: s.update(screen=[800, 600])), [],
     "screen: expected an object, got array"),
    ("short position", mutate(lambda s: s["layers"][0].update(position=[1, 2])), [],
     "layers[0].position: expected an array of 3 numbers"),
    ("2D layer off the screen plane", mutate(lambda s: s["layers"][3].update(position=[1, 2, 3])), [],
     "layers[3].position[2]: must be 0 for a 2D layer"),
    ("2d not a boolean", mutate(lambda s: s["layers"][0].update({"2d": 1})), [],
     "layers[0].2d: expected true or false"),
    ("control character in a name", mutate(lambda s: s["points"][0].update(name="a\u0001b")), [],
     "points[0].name: control characters are not allowed"),
    ("two layers of one name", rename("layers", 2, "card"), [],
     'layers[2].name: "card" is also the name of layers[0]'),
    ("a default name taken",
     mutate(lambda s: (s["layers"][0].update(name="layer 3"), s["layers"][3].pop("name"))), [],
     'layers[3]: "layer 3" is also the name of layers[0]'),
    ("two points of one name", rename("points", 5, "empty sky"), [],
     'points[5].name: "empty sky" is also the name of points[2]'),
    ("SVG into a missing directory", mutate(lambda s: None), ["--svg", "no/such/dir/out.svg"],
     "cannot write"),
    # The temporary file is made, then the rename fails: it must go again.
    ("SVG onto a directory", mutate(lambda s: None), ["--svg", "a-directory.svg"],
     "a directory, not a regular file: left as it is"),
]


def group_bad_input():
    for case, text, extra, expect in BAD_INPUT:
        shutil.rmtree(WORK)
        os.makedirs(WORK)
        scene = os.path.join(WORK, "scene.json")
        if text == "DIR":
            os.makedirs(scene)
        elif text is not None:
            write("scene.json", text)
        svg = os.path.join(WORK, "out.svg")
        # A case with arguments of its own is about the picture, and names it.
        named = os.path.join(WORK, extra[1]) if extra else scene
        extra = [os.path.join(WORK, a) if a.endswith(".svg") else a for a in extra] or ["--svg", svg]
        if extra[1].endswith("a-directory.svg"):
            os.makedirs(extra[1])
        before = sorted(os.listdir(WORK))
        result = run("--scene", scene, *extra)
        lines = result.stderr.splitlines()
        prefix = f"kscene: {named}: "
        check(result.returncode == 1, f"{case}: exit status 1, got {result.returncode}")
        said = lines[0] if len(lines) == 1 else ""
        check(said.startswith(prefix + expect[1:]) if expect.startswith("^")
              else said.startswith(prefix) and expect in said,
              f"{case}: one line '{prefix}...{expect}...', got {result.stderr!r}")
        check(result.stdout == "", f"{case}: nothing on standard output")
        check(sorted(os.listdir(WORK)) == before, f"{case}: no file left behind: {os.listdir(WORK)}")

    out = os.path.join(WORK, "out.svg")
    for option in (["--tolerance", "nan"], ["--tolerance", "-1"], ["--edge-on", "inf"],
                   ["--edge-on", "2"], ["--edge-on", "-0.5"], ["--svg", out, "--nope"],
                   ["--svg", out, "--svg", ""]):
        result = run(*(option if "--svg" in option else [*option, "--svg", out]))
        check(result.returncode not in (0, 1) and "out.svg" not in os.listdir(WORK),
              f"{option}: refused by the argument parser, no picture")


def refused(args, expect, what):
    """kscene ends with one line on standard error containing `expect`, status 1."""
    result = run(*args)
    check(result.returncode == 1 and result.stdout == "" and len(result.stderr.splitlines()) == 1
          and expect in result.stderr, f"{what}: refused with {expect!r}, got {result.stderr!r}")


def group_output():
    """The picture replaces only a regular file that is not the scene; no output is lost unseen."""
    path = lambda name: os.path.join(WORK, name)  # noqa: E731
    scene = write("scene.json", run("--print-default-scene").stdout)

    os.mkfifo(path("fifo.svg"))
    refused(["--svg", path("fifo.svg")], "a FIFO, not a regular file: left as it is", "a FIFO")
    check(stat.S_ISFIFO(os.lstat(path("fifo.svg")).st_mode), "the FIFO is still a FIFO")

    refused(["--scene", scene, "--svg", scene], "the scene file", "the scene itself")
    os.symlink("scene.json", path("scene-link.svg"))
    os.link(scene, path("scene-hard.svg"))
    for alias in ("scene-link.svg", "scene-hard.svg"):
        refused(["--scene", scene, "--svg", path(alias)], "the scene file", f"the scene as {alias}")
    check(json.load(open(scene)) == default_scene(), "the scene is left as it was")

    # Through a link the picture replaces the file the link leads to; the link stays.
    write("real.svg", "an older picture")
    os.chmod(path("real.svg"), 0o640)
    os.symlink("real.svg", path("link.svg"))
    check(run("--svg", path("link.svg")).returncode == 0, "writing through a link succeeds")
    check(os.readlink(path("link.svg")) == "real.svg", "the link is still the link")
    check(open(path("real.svg")).read().startswith("<?xml"), "its target holds the picture")
    check(stat.S_IMODE(os.stat(path("real.svg")).st_mode) == 0o640, "the target keeps mode 0640")
    os.symlink("nothing.svg", path("dangling.svg"))
    refused(["--svg", path("dangling.svg")], "a symbolic link to nothing", "a dangling link")
    check(os.path.islink(path("dangling.svg")) and not os.path.exists(path("nothing.svg")),
          "the dangling link is left as it was")
    check(sorted(os.listdir(WORK)) == ["dangling.svg", "fifo.svg", "link.svg", "real.svg",
                                       "scene-hard.svg", "scene-link.svg", "scene.json"],
          f"no temporary file left: {sorted(os.listdir(WORK))}")

    # A full disk on standard output is an error, not a silent success.
    if os.path.exists("/dev/full"):
        for args in ([], ["--print-default-scene"]):
            with open("/dev/full", "w") as full:
                result = subprocess.run([KSCENE, *args], stdout=full, stderr=subprocess.PIPE,
                                        text=True, timeout=60)
            check(result.returncode == 1 and result.stderr ==
                  "kscene: standard output: cannot write: No space left on device\n",
                  f"{args}: a lost report is an error: {result.returncode} {result.stderr!r}")


if __name__ == "__main__":
    shutil.rmtree(WORK, ignore_errors=True)
    os.makedirs(WORK)
    globals()["group_" + GROUP]()
    print(f"{passed} passed, {len(failures)} failed")
    sys.exit(1 if failures else 0)
