"""The ray-traced products and the studio the benchmarks shoot them in (POV-Ray).

PRODUCTS: scene text of each product standing on y = 0 about the turntable's
axis; SWEEP % paper: a paper sweep (floor curving up into a wall), with the
finish given; without(text, word): the text without a block; povray(...):
renders one scene. Made for measuring, not for tuning on.
"""
import os, subprocess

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
    # A glazed vase: a round belly under a narrow neck with a lip, one colour.
    "vase": """union {
  sphere { <0, 0.75, 0>, 0.72 scale <1, 1.05, 1> }
  cylinder { <0, 1.3, 0>, <0, 2.0, 0>, 0.24 }
  torus { 0.26, 0.05 translate <0, 2.0, 0> }
  cylinder { <0, 0.0, 0>, <0, 0.2, 0>, 0.45 }
  pigment { rgb <0.2,0.35,0.6> } finish { specular 0.5 roughness 0.01 }
}""",
    # A squat jar with a lid, its label printed in small squares.
    "jar": """union {
  cylinder { <0, 0, 0>, <0, 1.0, 0>, 0.62 pigment { checker rgb <0.85,0.8,0.7> rgb <0.25,0.45,0.3> scale 0.12 } }
  cylinder { <0, 1.0, 0>, <0, 1.22, 0>, 0.66 pigment { rgb <0.55,0.1,0.1> } }
}""",
}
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


def povray(text, png, width, height):
    """Renders the scene `text` to `png` at width x height, antialiased, quietly."""
    pov = png[:-4] + ".pov"
    open(pov, "w").write(text)
    subprocess.run(["povray", "+I" + pov, "+O" + png, "+W%d" % width, "+H%d" % height, "+A0.1", "+AM2", "-D", "+Q9",
                    "-V", "+WT2"], check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.remove(pov)
