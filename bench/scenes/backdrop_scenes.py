#!/usr/bin/env python3
"""Ray-traced product shots for the backdrop benchmark (POV-Ray), one turn each.

    backdrop_scenes.py OUT FRAMES WIDTH HEIGHT

For every scene and frame it writes three renders: NAME/photoK.png (the shot:
a paper sweep lit by a soft area light, the product casting its shadow),
NAME/maskK.png (the product alone, white on black, its edge antialiased as
the shot's) and NAME/whiteK.png (the same product, lit the same, before a pure
white backdrop: how the frame should come out). Scenes vary in product,
light, camera height, sweep tint and how far the product stands off the
turntable's centre; they are made for measuring, not for tuning on.
"""
import math, os, subprocess, sys
from concurrent.futures import ThreadPoolExecutor

out, frames, width, height = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4])

PRODUCTS = {
    # A printed box: two colours of squares and a band.
    "box": """union {
  box { <-0.9, 0, -0.6>, <0.9, 1.4, 0.6> pigment { checker rgb <0.78,0.18,0.1> rgb <0.93,0.86,0.3> scale 0.28 } }
  box { <-0.92, 0.55, -0.62>, <0.92, 0.8, 0.62> pigment { rgb <0.1,0.2,0.55> } }
}""",
    # A dark bottle with a cream label and a cap.
    "bottle": """union {
  cylinder { <0, 0, 0>, <0, 1.6, 0>, 0.5 pigment { rgb <0.08,0.3,0.16> } finish { specular 0.4 roughness 0.02 } }
  cone { <0, 1.6, 0>, 0.5, <0, 2.1, 0>, 0.18 pigment { rgb <0.08,0.3,0.16> } }
  cylinder { <0, 2.1, 0>, <0, 2.4, 0>, 0.19 pigment { rgb <0.7,0.62,0.2> } }
  cylinder { <0, 0.5, 0>, <0, 1.15, 0>, 0.505 pigment { gradient x color_map { [0 rgb <0.92,0.88,0.78>] [0.7 rgb <0.92,0.88,0.78>] [0.7 rgb <0.6,0.1,0.1>] [1 rgb <0.6,0.1,0.1>] } scale 0.3 } }
}""",
    # A white mug with a handle, on white paper.
    "mug": """union {
  difference { cylinder { <0, 0, 0>, <0, 1.3, 0>, 0.6 } cylinder { <0, 0.12, 0>, <0, 1.4, 0>, 0.52 } }
  torus { 0.33, 0.07 rotate x*90 translate <0.78, 0.68, 0> }
  pigment { rgb <0.95,0.95,0.94> } finish { specular 0.3 roughness 0.03 }
}""",
    # A shoe-like shape: a long rounded body with a heel, in brown leather.
    "shoe": """blob { threshold 0.5
  sphere { <-0.9, 0.3, 0>, 0.75, 1 } sphere { <0, 0.32, 0>, 0.8, 1 } sphere { <0.8, 0.3, 0>, 0.7, 1 }
  sphere { <-0.85, 0.75, 0>, 0.6, 1 } sphere { <-0.3, 0.55, 0>, 0.55, 0.7 }
  scale <1, 1, 0.6> pigment { granite color_map { [0 rgb <0.42,0.22,0.1>] [1 rgb <0.3,0.15,0.07>] } scale 0.5 }
  finish { specular 0.2 roughness 0.05 }
}""",
}
SCENES = [  # product, light x, camera height, sweep tint, off the centre, seed
    ("box", -4.0, 2.2, (0.86, 0.85, 0.83), 0.0),
    ("bottle", 3.5, 1.6, (0.88, 0.88, 0.9), 0.35),
    ("mug", -2.5, 2.8, (0.9, 0.9, 0.89), 0.0),
    ("shoe", 4.5, 2.0, (0.84, 0.83, 0.8), 0.2),
]

SWEEP = """union {
  plane { y, 0 clipped_by { plane { z, 3 } } }
  difference { box { <-60, -1, 3>, <60, 3, 7> } cylinder { <-61, 3, 3>, <61, 3, 3>, 3 } }
  plane { -z, -6 clipped_by { plane { -y, -3 } } }
  %s
}"""

def without(text, word):
    """The text without any `word { ... }` block (braces nested)."""
    while True:
        at = text.find(word + " {")
        if at < 0:
            return text
        depth, end = 0, at
        for end in range(text.index("{", at), len(text)):
            depth += {"{": 1, "}": -1}.get(text[end], 0)
            if depth == 0:
                break
        text = text[:at] + text[end + 1:]

def scene(product, light, camera, tint, off, angle, kind):
    lit = kind != "mask"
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
    body.append("object { %s translate <%g, 0, 0> rotate y*%g }" % (thing, off, angle))
    return "\n".join(body) + "\n"

def render(job):
    name, i, kind, text = job
    folder = os.path.join(out, name)
    pov = os.path.join(folder, "%s%d.pov" % (kind, i))
    open(pov, "w").write(text)
    subprocess.run(["povray", "+I" + pov, "+O" + os.path.join(folder, "%s%d.png" % (kind, i)), "+W%d" % width,
                    "+H%d" % height, "+A0.1", "+AM2", "-D", "+Q9", "-V", "+WT2"], check=True,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.remove(pov)

jobs = []
for product, light, camera, tint, off in SCENES:
    os.makedirs(os.path.join(out, product), exist_ok=True)
    for i in range(frames):
        for kind in ("photo", "mask", "white"):
            jobs.append((product, i, kind, scene(product, light, camera, tint, off, 360.0 * i / frames, kind)))
with ThreadPoolExecutor(max_workers=max(1, (os.cpu_count() or 2) // 2)) as pool:
    list(pool.map(render, jobs))
print(" ".join(s[0] for s in SCENES))
