// Our page viewer against three open-source turntable viewers from npm, on the
// same frames served the same way, in headless Chromium with network
// throttling. Prints medians of five runs and our ratios to the best peer.
//   node run.mjs SITE [RUNS]
// SITE holds one folder per case (an exported page set: kavzoom.js, kavdata.swf,
// and frames/frame-N.jpg taken out of the data file), made by scripts/bench-viewer.
import { createServer } from "node:http";
import { readFileSync, statSync, readdirSync } from "node:fs";
import { join, extname, dirname, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import puppeteer from "puppeteer-core";
import { build } from "esbuild";

const here = dirname(fileURLToPath(import.meta.url));
const site = resolve(process.argv[2]);
const runs = +(process.argv[3] || 5);
const BOX = { width: 458, height: 420 };
// Chromium's own presets for its fast 4G and fast 3G links.
const NETWORKS = {
  "Fast 4G": { latency: 165, downloadThroughput: (9 * 0.9 * 1024 * 1024) / 8, uploadThroughput: (1.5 * 0.9 * 1024 * 1024) / 8 },
  "Fast 3G": { latency: 562.5, downloadThroughput: (1.44 * 1024 * 1024) / 8, uploadThroughput: (0.675 * 1024 * 1024) / 8 },
};
const LIB = {
  "jquery.js": join(here, "node_modules/jquery/dist/jquery.min.js"),
  "spritespin.js": join(here, "node_modules/spritespin/release/spritespin.min.js"),
  "ci360.js": join(here, "node_modules/js-cloudimage-360-view/dist/js-cloudimage-360-view.min.js"),
  "axe.js": join(here, "node_modules/axe-core/axe.min.js"),
  "turntable.js": join(site, "turntable.js"),
};

// The React peer as a page would ship it: one minified bundle with React.
async function bundleTurntable() {
  await build({ entryPoints: [join(here, "turntable.jsx")], bundle: true, minify: true, format: "iife",
                define: { "process.env.NODE_ENV": '"production"' }, outfile: LIB["turntable.js"], logLevel: "warning" });
}

// --- the pages -----------------------------------------------------------------
function page(body, spacer, head = "") {
  return `<!DOCTYPE html><html lang="en"><head><meta charset="utf-8"><title>viewer</title>
<meta name="viewport" content="width=device-width, initial-scale=1">${head}</head>
<body style="margin:0">${spacer ? '<div style="height:3000px"></div>' : ""}${body}</body></html>`;
}
const box = `width:${BOX.width}px;height:${BOX.height}px`;
// What our page designs put in their head for the viewer (a page with the viewer
// far below the fold leaves the preload out, as such a page would).
const OUR_HEAD = '<link rel="preload" href="kavdata.swf" as="fetch" crossorigin>';
// What the exported page puts inside the turntable's element (its poster), as it wrote it.
function ourPoster(kase, folder = "") {
  const m = /data-kavzoom[^>]*>(<img class="kz-poster"[^>]*>)/.exec(readFileSync(join(site, kase, folder, "kavzoom.html"), "utf8"));
  // A poster in the page stays as it is; a poster's file is beside that page set's own page.
  return m ? m[1].replace(/src="(?!data:)/, `src="${folder ? folder + "/" : ""}`) : "";
}
// A WebP or AVIF page set as it was exported: its head's requests and its poster.
const modernPage = (folder, first) => (n, spacer, kase) => page(`<div id="box" data-kavzoom data-src="${folder}/kavframes.txt" style="${box}">${ourPoster(kase, folder)}</div>
<script src="kavzoom.js"></script>`, spacer, spacer ? "" : [`${folder}/kavframes.txt`, `${folder}/${first}`].map((f) => `<link rel="preload" href="${f}" as="fetch" crossorigin>`).join(""));
// Ours without the poster, reading the data file's JPEGs or the WebP or AVIF
// page set's frames: what each frame format costs before the first frame shows.
// Its head asks for what the exported page's head asks for: the file it reads and, for picture frames, the first.
const bare = (src, first) => (n, spacer) => page(`<div id="box" data-kavzoom data-src="${src}" style="${box}"></div>
<script src="kavzoom.js"></script>`, spacer, spacer ? "" : [src, first].filter(Boolean).map((f) => `<link rel="preload" href="${f}" as="fetch" crossorigin>`).join(""));
const VIEWERS = {
  ours: (n, spacer, kase) => page(`<div id="box" data-kavzoom data-src="kavdata.swf" style="${box}">${ourPoster(kase)}</div>
<script src="kavzoom.js"></script>`, spacer, spacer ? "" : OUR_HEAD),
  oursjpeg: bare("kavdata.swf"),
  ourswebp: bare("webp/kavframes.txt", "webp/f000.webp"),
  oursavif: bare("avif/kavframes.txt", "avif/f000.avif"),
  ourswebppage: modernPage("webp", "f000.webp"),
  oursavifpage: modernPage("avif", "f000.avif"),
  // The floor under every first frame: the page itself with a picture already
  // in it (one pixel, inline), no viewer and nothing more to fetch.
  floor: (n, spacer) => page(`<div id="box" style="${box}"><img alt="" style="display:block;width:100%;height:100%"
  src="data:image/gif;base64,R0lGODlhAQABAIAAAP///wAAACH5BAEAAAAALAAAAAABAAEAAAICRAEAOw=="></div>`, spacer),
  spritespin: (n, spacer) => page(`<div id="box" style="${box}"></div>
<script src="/lib/jquery.js"></script><script src="/lib/spritespin.js"></script>
<script>$("#box").spritespin({ source: ${JSON.stringify(Array.from({ length: n }, (_, i) => `frames/frame-${i + 1}.jpg`))},
  width: ${BOX.width}, height: ${BOX.height}, animate: false, sense: -1 });</script>`, spacer),
  turntable: (n, spacer) => page(`<div id="box" data-count="${n}" style="${box}"></div>
<script src="/lib/turntable.js"></script>`, spacer),
  cloudimage: (n, spacer) => page(`<div id="box" class="cloudimage-360" data-folder="frames/" data-filename-x="frame-{index}.jpg"
  data-amount-x="${n}" style="${box}"></div>
<script src="/lib/ci360.js"></script><script>window.CI360.initAll();</script>`, spacer),
};

// --- the server ------------------------------------------------------------------
const TYPES = { ".html": "text/html; charset=utf-8", ".js": "text/javascript", ".jpg": "image/jpeg", ".swf": "application/x-shockwave-flash" };
function serve() {
  const server = createServer((req, res) => {
    const url = new URL(req.url, "http://x");
    let file;
    if (url.pathname.startsWith("/lib/")) file = LIB[url.pathname.slice(5)];
    else if (url.pathname.endsWith(".html")) {
      const [, kase, name] = url.pathname.split("/");
      const [viewer, spacer] = name.replace(".html", "").split("-");
      const n = readdirSync(join(site, kase, "frames")).length;
      const html = VIEWERS[viewer](n, spacer === "below", kase);
      res.writeHead(200, { "Content-Type": TYPES[".html"], "Content-Length": Buffer.byteLength(html), "Cache-Control": "no-store" });
      return res.end(html);
    } else file = join(site, decodeURIComponent(url.pathname));
    try {
      const body = readFileSync(file);
      res.writeHead(200, { "Content-Type": TYPES[extname(file)] || "application/octet-stream", "Content-Length": body.length, "Cache-Control": "no-store" });
      res.end(body);
    } catch {
      res.writeHead(404);
      res.end();
    }
  });
  return new Promise((ok) => server.listen(0, "127.0.0.1", () => ok(server)));
}

// --- one run -----------------------------------------------------------------------
// In the page: when a frame first shows in the box (a canvas with a picture in
// its middle, or a loaded picture element), and when ours says every frame is ready.
const PROBE = `(() => {
  window.__first = null; window.__complete = null;
  const seen = (e) => { const r = e.getBoundingClientRect(); return r.width > 0 && r.height > 0 && getComputedStyle(e).visibility !== "hidden" && +getComputedStyle(e).opacity > 0; };
  function check() {
    const box = document.getElementById("box");
    if (box && window.__first === null) {
      for (const c of box.querySelectorAll("canvas")) {
        if (!c.width || !c.height || !seen(c)) continue;
        // Through a one-pixel copy: a canvas of any kind, 2D, WebGL or bitmap renderer.
        let d = null;
        try {
          const probe = document.createElement("canvas");
          probe.width = probe.height = 1;
          const g = probe.getContext("2d");
          g.drawImage(c, c.width >> 1, c.height >> 1, 1, 1, 0, 0, 1, 1);
          d = g.getImageData(0, 0, 1, 1).data;
        } catch (e) {}
        if (d && d[3] > 0 && !(d[0] > 250 && d[1] > 250 && d[2] > 250)) { window.__first = performance.now(); break; }
      }
      for (const i of box.querySelectorAll("img")) if (window.__first === null && i.complete && i.naturalWidth && seen(i)) window.__first = performance.now();
    }
    if (box && window.__complete === null && box.classList.contains("kz-complete")) window.__complete = performance.now();
    requestAnimationFrame(check);
  }
  requestAnimationFrame(check);
})();`;

async function launch(extra = []) {
  return puppeteer.launch({
    executablePath: "/usr/bin/chromium", headless: true,
    // Puppeteer's own network watch keeps the body of every fetch for DevTools,
    // which a visitor's browser never does; our own sessions throttle and count.
    networkEnabled: false,
    args: ["--no-sandbox", "--disable-gpu", "--no-first-run", "--disable-background-networking", ...extra],
  });
}

// A fresh browser with one tab of 1000 × 800 CSS pixels at `scale` device
// pixels each, closed whatever happens.
async function inTab(scale, work) {
  const browser = await launch();
  try {
    const tab = await browser.newPage();
    await tab.setViewport({ width: 1000, height: 800, deviceScaleFactor: scale });
    return await work(tab, browser);
  } finally {
    await browser.close();
  }
}

function pss(pid) {
  try {
    const m = /Pss:\s+(\d+) kB/.exec(readFileSync(`/proc/${pid}/smaps_rollup`, "utf8"));
    return m ? +m[1] / 1024 : 0;
  } catch { return 0; }
}

// The renderer's memory, and the browser's as a whole (what a viewer hands to
// other processes, such as blobs or decoded pictures, counts there).
async function memoryMb(browser) {
  const session = await browser.target().createCDPSession();
  const { processInfo } = await session.send("SystemInfo.getProcessInfo");
  const all = [...processInfo.map((p) => p.id), browser.process().pid];
  return {
    renderer: Math.max(0, ...processInfo.filter((p) => p.type === "renderer").map((p) => pss(p.id))),
    total: [...new Set(all)].reduce((sum, pid) => sum + pss(pid), 0),
  };
}

async function wait(fn, ms) {
  if (process.env.KAV_WAIT) ms = Math.min(ms, +process.env.KAV_WAIT);
  const end = Date.now() + ms;
  while (Date.now() < end) { const v = await fn(); if (v) return v; await new Promise((r) => setTimeout(r, 50)); }
  return null;
}

// Loads one viewer on one link: first frame, every frame ready, bytes, requests
// and the renderer's memory once all is in. Times are from the navigation's start.
async function loadRun(base, kase, viewer, network, full, scale) {
  return inTab(scale, async (tab, browser) => {
    const cdp = await tab.createCDPSession();
    await cdp.send("Network.enable", { maxTotalBufferSize: 0, maxResourceBufferSize: 0 });
    await cdp.send("Network.setCacheDisabled", { cacheDisabled: true });
    await cdp.send("Network.emulateNetworkConditions", { offline: false, ...NETWORKS[network] });
    const urls = {}, finished = {}, received = {};
    let bytes = 0, requests = 0, start = null;
    cdp.on("Network.requestWillBeSent", (e) => {
      urls[e.requestId] = e.request.url;
      if (start === null) start = e.timestamp;
    });
    cdp.on("Network.dataReceived", (e) => { received[e.requestId] = (received[e.requestId] || 0) + e.encodedDataLength; });
    cdp.on("Network.loadingFinished", (e) => { bytes += e.encodedDataLength; requests++; finished[e.requestId] = e.timestamp; });
    // A reader that stops at the movie's end tag ends its request as cancelled: what came still counts.
    cdp.on("Network.loadingFailed", (e) => { bytes += received[e.requestId] || 0; requests++; });
    // The frame files a peer has whole, each counted once however often it asked.
    const framesIn = () => {
      const got = {};
      for (const id of Object.keys(finished)) {
        const m = /frame-(\d+)\.jpg/.exec(urls[id]);
        if (m && !(m[1] in got)) got[m[1]] = finished[id];
      }
      return Object.values(got);
    };
    await tab.evaluateOnNewDocument(PROBE);
    await tab.goto(`${base}/${kase}/${viewer}.html`, { waitUntil: "domcontentloaded", timeout: 180000 });
    const out = { first: await wait(() => tab.evaluate(() => window.__first), 120000) };
    if (!full || viewer === "floor") return out;
    const n = readdirSync(join(site, kase, "frames")).length;
    if (viewer.startsWith("ours")) {
      out.ready = await wait(() => tab.evaluate(() => window.__complete), 120000);
    } else {
      // A peer counts as ready when the last of its frame files is in: no later than it could be.
      out.ready = (await wait(() => framesIn().length >= n, 120000)) ? (Math.max(...framesIn()) - start) * 1000 : null;
    }
    await new Promise((r) => setTimeout(r, 2000));
    await cdp.send("HeapProfiler.collectGarbage");
    await new Promise((r) => setTimeout(r, 500));
    const memory = await memoryMb(browser);
    out.memory = memory.renderer;
    out.allMemory = memory.total;
    out.bytes = bytes;
    out.requests = requests;
    return out;
  });
}

// A viewer 3,000 px below the fold: bytes taken in the first three seconds.
async function lazyRun(base, kase, viewer) {
  return inTab(1, async (tab) => {
    const cdp = await tab.createCDPSession();
    await cdp.send("Network.enable", { maxTotalBufferSize: 0, maxResourceBufferSize: 0 });
    let bytes = 0;
    const received = {};
    cdp.on("Network.dataReceived", (e) => { received[e.requestId] = (received[e.requestId] || 0) + e.encodedDataLength; });
    cdp.on("Network.loadingFinished", (e) => { bytes += e.encodedDataLength; delete received[e.requestId]; });
    cdp.on("Network.loadingFailed", (e) => { bytes += received[e.requestId] || 0; delete received[e.requestId]; });
    await tab.goto(`${base}/${kase}/${viewer}-below.html`, { waitUntil: "load", timeout: 60000 });
    await new Promise((r) => setTimeout(r, 3000));
    // Whatever is still coming counts as far as it came.
    return { bytes: bytes + Object.values(received).reduce((a, b) => a + b, 0) };
  });
}

// Once every frame is in, on a display of two device pixels to the CSS pixel: a
// mouse drag across the box for two seconds. Painted frames per second, and the
// longest task of the page's main thread in CPU time.
async function dragRun(base, kase, viewer) {
  return inTab(2, async (tab) => {
    await tab.evaluateOnNewDocument(PROBE);
    await tab.goto(`${base}/${kase}/${viewer}.html`, { waitUntil: "load", timeout: 120000 });
    await wait(() => tab.evaluate(() => window.__first), 60000);
    if (viewer.startsWith("ours")) await wait(() => tab.evaluate(() => window.__complete), 120000);
    await new Promise((r) => setTimeout(r, 1500));
    const r = await tab.evaluate(() => { const b = document.getElementById("box").getBoundingClientRect(); return { x: b.left, y: b.top, w: b.width, h: b.height }; });
    await tab.tracing.start({ categories: ["devtools.timeline", "disabled-by-default-devtools.timeline", "disabled-by-default-devtools.timeline.frame", "toplevel"] });
    // A brisk drag, back and forth across most of the box: 30 px every 16 ms, more
    // than any of the viewers needs to turn by a frame, so each move asks for a paint.
    const y = r.y + r.h / 2, x0 = r.x + r.w * 0.15, span = r.w * 0.7, moves = 120;
    await tab.mouse.move(x0, y);
    await tab.mouse.down();
    const t0 = Date.now();
    for (let i = 1; i <= moves; i++) {
      const travel = (i * 30) % (2 * span), f = travel <= span ? travel : 2 * span - travel;
      await tab.mouse.move(x0 + f, y);
      const due = t0 + i * 16 - Date.now();
      if (due > 0) await new Promise((ok) => setTimeout(ok, due));
    }
    await tab.mouse.up();
    const seconds = (Date.now() - t0) / 1000;
    const trace = JSON.parse(new TextDecoder().decode(await tab.tracing.stop()));
    const events = trace.traceEvents;
    const main = events.find((e) => e.name === "thread_name" && e.args && e.args.name === "CrRendererMain");
    const frames = events.filter((e) => e.name === "DrawFrame").length;
    const tasks = events.filter((e) => e.name === "RunTask" && main && e.pid === main.pid && e.tid === main.tid && e.ph === "X");
    const cpu = (e) => (e.tdur !== undefined ? e.tdur : e.dur) / 1000;
    const longest = Math.max(0, ...tasks.map(cpu));
    if (process.env.KAV_DEBUG) {
      const top = tasks.sort((a, b) => cpu(b) - cpu(a))[0];
      const inside = top ? events.filter((e) => e.tid === top.tid && e.pid === top.pid && e.ts >= top.ts && e.ts <= top.ts + top.dur && e.dur > 500) : [];
      console.error(viewer, "longest task", longest.toFixed(1), inside.map((e) => e.name + " " + (e.dur / 1000).toFixed(1)).join(", "));
    }
    return { fps: frames / seconds, longestTaskMs: longest };
  });
}

// axe-core on our page once the turntable shows: serious and critical findings.
async function axeRun(base, kase) {
  return inTab(1, async (tab) => {
    await tab.evaluateOnNewDocument(PROBE);
    await tab.goto(`${base}/${kase}/ours.html`, { waitUntil: "load" });
    await wait(() => tab.evaluate(() => window.__complete), 120000);
    await tab.addScriptTag({ path: LIB["axe.js"] });
    return await tab.evaluate(async () => {
      const r = await window.axe.run(document, { resultTypes: ["violations"] });
      return r.violations.filter((v) => v.impact === "serious" || v.impact === "critical").map((v) => v.id + " (" + v.impact + ")");
    });
  });
}

// --- the whole run ---------------------------------------------------------------------
const median = (xs) => { const v = xs.filter((x) => x !== null && x !== undefined).sort((a, b) => a - b); return v.length ? v[(v.length - 1) >> 1] : NaN; };
const fmt = (v, unit) => (Number.isFinite(v) ? (unit === "MB" ? v.toFixed(1) : unit === "KB" ? (v / 1024).toFixed(0) : v.toFixed(unit === "fps" ? 1 : 0)) : "-");

async function main() {
  await bundleTurntable();
  const server = await serve();
  const base = `http://127.0.0.1:${server.address().port}`;
  const cases = readdirSync(site).filter((d) => statSync(join(site, d)).isDirectory()).sort();
  // KAV_VIEWERS=ours,turntable leaves the other peers out while working.
  const viewers = process.env.KAV_VIEWERS ? process.env.KAV_VIEWERS.split(",") : Object.keys(VIEWERS);
  console.log(`load average ${readFileSync("/proc/loadavg", "utf8").split(" ").slice(0, 3).join(" ")}; box ${BOX.width}x${BOX.height}; ${runs} runs, medians`);
  const table = [];
  const row = (what, unit, values, better) => {
    const peers = viewers.slice(1).map((v) => values[v]).filter(Number.isFinite);
    const best = peers.length ? (better === "low" ? Math.min(...peers) : Math.max(...peers)) : NaN;
    const line = `${what.padEnd(44)} ${viewers.map((v) => `${v} ${fmt(values[v], unit)}`.padEnd(20)).join("")} ours/best ${(values.ours / best).toFixed(2)}`;
    console.log(line);
    table.push(line);
  };
  for (const kase of cases) {
    // KAV_ONLY=drag measures the drag alone, KAV_ONLY=load the loads alone, while working on them.
    // Fast 4G loads every frame at two and at one device pixel to the CSS pixel;
    // Fast 3G times the first frame on a sharp display.
    const loads = [["Fast 4G", 2], ["Fast 4G", 1], ["Fast 3G", 2]];
    for (const [network, scale] of process.env.KAV_ONLY === "drag" ? [] : loads) {
      const full = network === "Fast 4G";
      const results = {};
      for (const v of viewers) {
        results[v] = [];
        for (let i = 0; i < runs; i++) {
          results[v].push(await loadRun(base, kase, v, network, full, scale));
          console.error(kase, network, scale, v, JSON.stringify(results[v][i]));
        }
      }
      const m = (key) => Object.fromEntries(viewers.map((v) => [v, median(results[v].map((r) => r[key]))]));
      const at = `${kase} ${network} at ${scale}x`;
      row(`${at}: first frame (ms)`, "ms", m("first"), "low");
      if (full) {
        row(`${at}: every frame ready (ms)`, "ms", m("ready"), "low");
        row(`${at}: renderer memory (MB)`, "MB", m("memory"), "low");
        row(`${at}: browser memory (MB)`, "MB", m("allMemory"), "low");
      }
      if (full && scale === 2) {
        row(`${kase}: bytes (KB)`, "KB", m("bytes"), "low");
        row(`${kase}: requests`, "n", m("requests"), "low");
      }
    }
    if (process.env.KAV_ONLY === "load") continue;
    const lazy = {}, drag = {};
    for (const v of viewers) {
      // What a page takes before it is scrolled near does not vary: one run.
      lazy[v] = (await lazyRun(base, kase, v)).bytes;
      const d = [];
      for (let i = 0; i < runs; i++) d.push(await dragRun(base, kase, v));
      drag[v] = { fps: median(d.map((x) => x.fps)), longest: median(d.map((x) => x.longestTaskMs)) };
    }
    row(`${kase}: 3000 px below the fold (KB)`, "KB", lazy, "low");
    row(`${kase}: drag at 2x, painted fps`, "fps", Object.fromEntries(viewers.map((v) => [v, drag[v].fps])), "high");
    row(`${kase}: drag at 2x, longest task (ms CPU)`, "ms", Object.fromEntries(viewers.map((v) => [v, drag[v].longest])), "low");
    console.log(`${kase}: axe-core serious or critical on ours: ${JSON.stringify(await axeRun(base, kase))}`);
  }
  console.log(`load average ${readFileSync("/proc/loadavg", "utf8").split(" ").slice(0, 3).join(" ")}`);
  server.close();
}

main().catch((e) => { console.error(e); process.exit(1); });
