// The react-image-turntable peer as a page would use it: one component in the
// box, given the frame files. Bundled by run.mjs with esbuild; nothing ships.
import { createElement } from "react";
import { createRoot } from "react-dom/client";
import { ReactImageTurntable } from "react-image-turntable";

const box = document.getElementById("box");
const images = Array.from({ length: +box.dataset.count }, (_, i) => `frames/frame-${i + 1}.jpg`);
createRoot(box).render(createElement(ReactImageTurntable, { images, autoRotate: { disabled: true }, style: { width: "100%", height: "100%" } }));
