#!/usr/bin/env python3
"""Ray-traced product shots for the backdrop benchmark (POV-Ray), one turn each.

    backdrop_scenes.py OUT FRAMES WIDTH HEIGHT [other|third]

For every scene and frame it writes three renders: NAME/photoK.png (the shot:
a paper sweep lit by a soft area light, the product casting its shadow),
NAME/maskK.png (the product alone, white on black, its edge antialiased as
the shot's) and NAME/whiteK.png (the same product, lit the same, before a pure
white backdrop: how the frame should come out), and once a scene NAME/empty0.png
(the sweep without the product, as a user shoots it for the key). Scenes vary in product,
light, camera height, sweep tint and how far the product stands off the
turntable's centre; they are made for measuring, not for tuning on. "other"
renders a second set, other lights, heights, tints and offsets, to check that
a change found on the first holds elsewhere; "third" another again, with a
grey sweep among them, for a change found on both.
"""
import math, os, sys
from concurrent.futures import ThreadPoolExecutor

from products import PRODUCTS, SWEEP, povray, without

out, frames, width, height = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4])
chosen = sys.argv[5] if len(sys.argv) > 5 else "first"

SCENES = [  # product, light x, camera height, sweep tint, off the centre, seed
    ("box", -4.0, 2.2, (0.86, 0.85, 0.83), 0.0),
    ("bottle", 3.5, 1.6, (0.88, 0.88, 0.9), 0.35),
    ("mug", -2.5, 2.8, (0.9, 0.9, 0.89), 0.0),
    ("shoe", 4.5, 2.0, (0.84, 0.83, 0.8), 0.2),
]
if chosen == "other":
    SCENES = [
        ("box", 3.0, 1.7, (0.9, 0.88, 0.84), 0.25),
        ("bottle", -2.0, 2.4, (0.84, 0.86, 0.88), 0.0),
        ("mug", 3.5, 2.0, (0.93, 0.93, 0.92), 0.3),
        ("shoe", -3.5, 2.6, (0.88, 0.86, 0.82), 0.0),
    ]
elif chosen == "third":
    SCENES = [
        ("box", -1.5, 2.9, (0.95, 0.94, 0.93), 0.1),
        ("bottle", 5.0, 1.9, (0.7, 0.71, 0.72), 0.2),
        ("mug", -4.5, 1.8, (0.86, 0.84, 0.8), 0.15),
        ("shoe", 2.0, 2.3, (0.92, 0.92, 0.94), 0.3),
    ]

def scene(product, light, camera, tint, off, angle, kind):
    lit = kind != "mask"
    empty = kind == "empty"
    kind = "photo" if empty else kind
    paper = {"photo": "pigment { rgb <%g,%g,%g> } finish { diffuse 0.9 ambient 0.06 }" % tint,
             "white": "pigment { rgb 1 } finish { diffuse 0 ambient 1 }", "mask": ""}[kind]
    thing = PRODUCTS[product]
    if kind == "mask":
        thing = "object { %s texture { pigment { rgb 1 } finish { ambient 1 diffuse 0 } } }" % without(without(thing, "pigment"), "finish")
    body = [
        "#version 3.7;", "global_settings { assumed_gamma 1.0 }",
        "camera { location <0, %g, -7.5> look_at <0, 0.9, 0> angle 34 }" % camera,
        "background { rgb 0 }",
    ]
    if lit:
        body += ["light_source { <%g, 9, -5> color rgb 1.1 area_light <3,0,0>, <0,0,3>, 5, 5 adaptive 1 jitter }" % light,
                 "light_source { <%g, 4, -6> color rgb 0.35 shadowless }" % (-light)]
    if kind != "mask":
        body.append(SWEEP % paper)
    # The turntable turns about its own centre; the product may stand off it.
    if not empty:
        body.append("object { %s translate <%g, 0, 0> rotate y*%g }" % (thing, off, angle))
    return "\n".join(body) + "\n"

def render(job):
    name, i, kind, text = job
    povray(text, os.path.join(out, name, "%s%d.png" % (kind, i)), width, height)

jobs = []
for product, light, camera, tint, off in SCENES:
    os.makedirs(os.path.join(out, product), exist_ok=True)
    for i in range(frames):
        for kind in ("photo", "mask", "white"):
            jobs.append((product, i, kind, scene(product, light, camera, tint, off, 360.0 * i / frames, kind)))
    jobs.append((product, 0, "empty", scene(product, light, camera, tint, off, 0, "empty")))
with ThreadPoolExecutor(max_workers=max(1, (os.cpu_count() or 2) // 2)) as pool:
    list(pool.map(render, jobs))
print(" ".join(s[0] for s in SCENES))
