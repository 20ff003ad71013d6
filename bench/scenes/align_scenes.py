#!/usr/bin/env python3
"""Ray-traced turntable series for the alignment benchmark (POV-Ray).

    align_scenes.py OUT FRAMES WIDTH HEIGHT [other|sweeps|fresh|later|last|probe]

Each scene is one turn of FRAMES photos of a product on a turntable, shot by
a camera that drifts and shakes by a few pixels: every render is moved by a
planted sub-pixel shift (the camera's), darkened towards its corners by the
lens (which stays with the frame), given sensor grain and saved as a JPEG of
quality 92. NAME/truth.txt lists each photo's planted shift ("i dx dy", photo
pixels; the turntable's axis moves with it) and NAME/series.kvj the project.
Scenes vary in product, plate, camera height, light and how far the product
stands off the turntable's centre; they are made for measuring, not for
tuning on. "other" renders a second set (other products on other plates,
lights, heights, offsets, shakes and seeds) to check that what holds on the
first holds elsewhere; "sweeps" a third, every product on a bare sweep with
nothing still beside it, from low and high cameras, on and off the centre;
"fresh" a fourth, made after the others had been worked on (round products
far off the centre among them), to check on what nothing was built with;
"later" a fifth, made once the fourth had judged a change (products orbiting
wide on bare sweeps and plates among them), to check again; "last" a sixth,
made once the fifth had judged the changes after it, for the same; "probe" a
seventh, made to look for results that are wrong and confident (products on
and near the table's centre among them).
"""
import os, random, subprocess, sys
from concurrent.futures import ThreadPoolExecutor

from products import PRODUCTS, SWEEP, povray

out, frames, width, height = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4])
other = len(sys.argv) > 5 and sys.argv[5] == "other"
sweeps = len(sys.argv) > 5 and sys.argv[5] == "sweeps"
fresh = len(sys.argv) > 5 and sys.argv[5] == "fresh"
later = len(sys.argv) > 5 and sys.argv[5] == "later"
last = len(sys.argv) > 5 and sys.argv[5] == "last"
MARGIN = 24  # rendered around the frame, so a shifted frame has no edge to show

PLATE = """union {
  cylinder { <0, 0, 0>, <0, 0.07, 0>, 1.7 pigment { rgb %s } }
  torus { 1.7, 0.035 translate <0, 0.035, 0> pigment { rgb 0.2 } }
}"""

SCENES = [  # name, product, plate colour (None: none), camera height, light x, off the centre, drift, jitter, seed
    ("box-centred", "box", "0.42", 2.2, -4.0, 0.0, 6.0, 2.5, 1),
    ("box-aside", "box", "0.42", 2.6, 3.0, 0.45, 6.0, 2.5, 2),
    ("bottle-plate", "bottle", "<0.3,0.28,0.26>", 1.6, 3.5, 0.3, -5.0, 2.0, 3),
    ("mug-handle", "mug", None, 2.8, -2.5, 0.0, 7.0, 3.0, 4),
    ("mug-plate-low", "mug", "0.5", 1.3, 2.0, 0.15, 4.0, 2.0, 5),
    ("shoe-sweep", "shoe", None, 2.0, 4.5, 0.2, -6.0, 2.5, 6),
]
if other:
    SCENES = [
        ("shoe-plate", "shoe", "0.35", 2.4, -3.0, 0.1, 5.0, 3.0, 11),
        ("box-sweep-aside", "box", None, 1.8, 2.5, 0.35, -4.0, 2.0, 12),
        ("bottle-sweep", "bottle", None, 2.9, -4.5, 0.0, 6.5, 3.0, 13),
        ("mug-dark-plate", "mug", "<0.2,0.22,0.25>", 2.0, 4.0, 0.3, -7.0, 2.5, 14),
        ("box-plate-high", "box", "0.6", 3.2, -2.0, 0.2, 3.0, 3.5, 15),
    ]
if sweeps:
    SCENES = [
        ("sweep-box-low", "box", None, 1.5, -3.5, 0.25, 5.0, 2.5, 21),
        ("sweep-box-high", "box", None, 3.4, 4.0, 0.4, -6.0, 3.0, 22),
        ("sweep-shoe-high", "shoe", None, 3.0, -2.0, 0.3, 7.0, 2.0, 23),
        ("sweep-shoe-low", "shoe", None, 1.6, 3.0, 0.0, -4.0, 3.0, 24),
        ("sweep-mug", "mug", None, 2.4, 2.5, 0.2, 6.0, 2.5, 25),
        ("sweep-bottle", "bottle", None, 2.2, -4.0, 0.35, -5.0, 2.0, 26),
    ]

if fresh:
    SCENES = [
        ("fresh-bottle-far", "bottle", None, 1.4, 3.0, 0.5, 6.0, 2.5, 31),
        ("fresh-bottle-high", "bottle", None, 3.2, -2.5, 0.25, -7.0, 3.0, 32),
        ("fresh-vase", "vase", None, 2.0, 4.0, 0.3, 5.0, 2.0, 33),
        ("fresh-jar-plate", "jar", "0.45", 2.6, -3.5, 0.2, -4.0, 2.5, 34),
        ("fresh-box-far", "box", None, 2.0, 2.0, 0.6, 4.0, 3.0, 35),
        ("fresh-mug-centre", "mug", None, 1.8, -4.5, 0.0, -5.0, 2.0, 36),
    ]

if later:
    SCENES = [
        ("later-box-wide", "box", None, 2.4, -3.0, 0.55, 5.0, 2.5, 41),
        ("later-box-low-far", "box", None, 1.6, 3.5, 0.5, -6.0, 3.0, 42),
        ("later-jar-sweep", "jar", None, 2.2, 2.5, 0.45, 4.0, 2.0, 43),
        ("later-box-plate-far", "box", "0.5", 2.8, -4.0, 0.5, -5.0, 2.5, 44),
        ("later-shoe-far", "shoe", None, 2.6, 4.0, 0.45, 6.0, 2.5, 45),
        ("later-bottle-centre", "bottle", None, 2.0, -3.0, 0.0, -4.0, 3.0, 46),
        ("later-vase-far", "vase", None, 2.6, -3.5, 0.45, -5.0, 2.5, 47),
        ("later-vase-low", "vase", None, 1.5, 3.0, 0.3, 6.0, 3.0, 48),
        ("later-bottle-far-high", "bottle", None, 3.0, 2.0, 0.5, 4.0, 2.5, 49),
    ]

if len(sys.argv) > 5 and sys.argv[5] == "probe":
    SCENES = [
        ("probe-shoe-centre", "shoe", None, 2.2, 3.0, 0.0, 5.0, 2.5, 61),
        ("probe-box-centre-sweep", "box", None, 2.4, -3.5, 0.0, -5.0, 2.5, 62),
        ("probe-bottle-centre-plate", "bottle", "0.5", 2.0, 2.5, 0.02, 4.0, 2.0, 63),
        ("probe-vase-plate", "vase", "0.35", 2.8, -2.0, 0.1, -6.0, 3.0, 64),
        ("probe-mug-far", "mug", None, 2.6, 4.0, 0.5, 5.0, 2.5, 65),
        ("probe-jar-centre", "jar", None, 1.8, -3.0, 0.03, -4.0, 2.5, 66),
    ]

if last:
    SCENES = [
        ("last-bottle-low-far", "bottle", None, 1.5, 3.5, 0.4, 5.0, 2.5, 51),
        ("last-bottle-high-far", "bottle", None, 3.3, -2.0, 0.55, -6.0, 3.0, 52),
        ("last-mug-sweep", "mug", None, 2.2, -3.0, 0.3, 4.0, 2.5, 53),
        ("last-vase-centre", "vase", None, 2.4, 2.5, 0.05, -5.0, 2.0, 54),
        ("last-jar-plate-far", "jar", "0.4", 2.0, -4.0, 0.45, 6.0, 3.0, 55),
        ("last-box-sweep", "box", None, 2.2, 3.0, 0.3, -4.0, 2.5, 56),
    ]

def scene(product, plate, camera, light, off, angle):
    lift = 0.07 if plate else 0.0
    body = [
        "#version 3.7;", "global_settings { assumed_gamma 1.0 }",
        "camera { location <0, %g, -7.5> look_at <0, 1.0, 0> angle 40 }" % camera,
        "background { rgb 0 }",
        "light_source { <%g, 9, -5> color rgb 1.1 area_light <3,0,0>, <0,0,3>, 5, 5 adaptive 1 jitter }" % light,
        "light_source { <%g, 4, -6> color rgb 0.35 shadowless }" % (-light),
        SWEEP % "pigment { rgb <0.88,0.87,0.85> } finish { diffuse 0.9 ambient 0.06 }",
    ]
    # The turntable turns about its own centre, the plate with it; the product may stand off it.
    turning = "object { %s translate <%g, %g, 0> }" % (PRODUCTS[product], off, lift)
    if plate:
        turning = "union { %s object { %s } }" % (turning, PLATE % plate)
    body.append("object { %s rotate y*%g }" % (turning, angle))
    return "\n".join(body) + "\n"

def shoot(job):
    name, i, text, dx, dy = job
    folder = os.path.join(out, name)
    raw = os.path.join(folder, "raw%02d.png" % i)
    povray(text, raw, width + 2 * MARGIN, height + 2 * MARGIN)
    # The camera's shift, the lens's fall-off, grain, then the camera's JPEG.
    subprocess.run(["convert", raw, "-virtual-pixel", "edge", "-distort", "SRT", "0,0 1 0 %.4f,%.4f" % (dx, dy),
                    "-crop", "%dx%d+%d+%d" % (width, height, MARGIN, MARGIN), "+repage",
                    "(", "-size", "%dx%d" % (width, height), "radial-gradient:white-gray78", ")",
                    "-compose", "multiply", "-composite", "-seed", str(i + 7), "-attenuate", "0.35", "+noise",
                    "Gaussian", "-quality", "92", os.path.join(folder, "view_%02d.jpg" % i)], check=True)
    os.remove(raw)

jobs = []
for name, product, plate, camera, light, off, drift, jitter, seed in SCENES:
    folder = os.path.join(out, name)
    os.makedirs(folder, exist_ok=True)
    shake = random.Random(seed)
    truth, project = [], ["[project]", "itemCount=%d" % frames]
    for i in range(frames):
        t = i / (frames - 1)
        dx = drift * (t - 0.5) + shake.uniform(-jitter, jitter)
        dy = 0.4 * drift * (t - 0.5) + shake.uniform(-jitter, jitter)
        truth.append("%d %.4f %.4f" % (i, dx, dy))
        project += ["[projectItem%d]" % i, "name=%s" % os.path.abspath(os.path.join(folder, "view_%02d.jpg" % i))]
        jobs.append((name, i, scene(product, plate, camera, light, off, 360.0 * i / frames), dx, dy))
    open(os.path.join(folder, "truth.txt"), "w").write("\n".join(truth) + "\n")
    open(os.path.join(folder, "series.kvj"), "w").write("\r\n".join(project) + "\r\n")
with ThreadPoolExecutor(max_workers=max(1, (os.cpu_count() or 2) // 2)) as pool:
    list(pool.map(shoot, jobs))
print(" ".join(s[0] for s in SCENES))
