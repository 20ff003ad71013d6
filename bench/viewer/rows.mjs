// Rows, hotspots and deep zoom in our viewer, on the page sets that
// scripts/bench-rows made (rows/: 3 rows × 24 with a hotspot and zoom tiles;
// single/: the first row alone). In headless Chromium:
//  - first frame on a throttled link (Fast 4G), rows against the single row, medians;
//  - every (frame, row) pair reached by the keys and by mouse drags;
//  - the hotspot's mark against the dot the photos carry, on every frame of every row;
//  - bytes a 3x zoom of one view fetches against that frame's whole pyramid;
//  - axe-core with the hotspot shown; and a screenshot.
//   node rows.mjs SITE [RUNS] [SHOT]
import { createServer } from "node:http";
import { readFileSync, readdirSync, statSync } from "node:fs";
import { join, extname, resolve, dirname } from "node:path";
import { fileURLToPath } from "node:url";
import puppeteer from "puppeteer-core";

const here = dirname(fileURLToPath(import.meta.url));
const site = resolve(process.argv[2]);
const runs = +(process.argv[3] || 5);
const shot = resolve(process.argv[4] || join(site, "rows.png"));
const BOX = { width: 800, height: 520 };
const FAST_4G = { latency: 165, downloadThroughput: (9 * 0.9 * 1024 * 1024) / 8, uploadThroughput: (1.5 * 0.9 * 1024 * 1024) / 8 };

const PAGE = `<!DOCTYPE html><html lang="ja"><head><meta charset="utf-8"><title>rows</title>
<link rel="preload" href="kavdata.swf" as="fetch" crossorigin></head>
<body style="margin:0;padding:16px;font-family:sans-serif"><h1 style="font-size:18px;margin:0 0 8px">マグカップ</h1>
<div id="box" data-kavzoom data-src="kavdata.swf" style="width:${BOX.width}px;height:${BOX.height}px"></div>
<script src="kavzoom.js"></script></body></html>`;

const TYPES = { ".html": "text/html; charset=utf-8", ".js": "text/javascript", ".jpg": "image/jpeg" };
function serve() {
  const server = createServer((req, res) => {
    const url = new URL(req.url, "http://x");
    if (url.pathname.endsWith("/bench.html")) {
      res.writeHead(200, { "Content-Type": TYPES[".html"], "Cache-Control": "no-store" });
      return res.end(PAGE);
    }
    try {
      const body = readFileSync(join(site, decodeURIComponent(url.pathname)));
      res.writeHead(200, { "Content-Type": TYPES[extname(url.pathname)] || "application/octet-stream",
                           "Content-Length": body.length, "Cache-Control": "no-store" });
      res.end(body);
    } catch {
      res.writeHead(404);
      res.end();
    }
  });
  return new Promise((ok) => server.listen(0, "127.0.0.1", () => ok(server)));
}

async function inTab(work) {
  const browser = await puppeteer.launch({ executablePath: "/usr/bin/chromium", headless: true, networkEnabled: false,
                                           args: ["--no-sandbox", "--disable-gpu", "--no-first-run"] });
  try {
    const tab = await browser.newPage();
    await tab.setViewport({ width: BOX.width + 32, height: BOX.height + 80, deviceScaleFactor: 1 });
    return await work(tab);
  } finally {
    await browser.close();
  }
}

async function until(tab, fn, arg, ms = 120000) {
  const end = Date.now() + ms;
  while (Date.now() < end) {
    const v = await tab.evaluate(fn, arg);
    if (v) return v;
    await new Promise((r) => setTimeout(r, 30));
  }
  throw new Error("waited for " + fn);
}
const complete = () => document.getElementById("box").classList.contains("kz-complete");
const state = () => { const b = document.getElementById("box"); return b.getAttribute("data-frame") + "/" + b.getAttribute("data-row"); };

// The first frame drawn, from the navigation's start, on Fast 4G.
async function firstFrame(base, kase) {
  return inTab(async (tab) => {
    const cdp = await tab.createCDPSession();
    await cdp.send("Network.enable", { maxTotalBufferSize: 0, maxResourceBufferSize: 0 });
    await cdp.send("Network.setCacheDisabled", { cacheDisabled: true });
    await cdp.send("Network.emulateNetworkConditions", { offline: false, ...FAST_4G });
    await tab.evaluateOnNewDocument(() => {
      window.__first = null;
      const check = () => {
        const b = document.getElementById("box");
        if (b && b.classList.contains("kz-ready")) window.__first = performance.now();
        else requestAnimationFrame(check);
      };
      requestAnimationFrame(check);
    });
    await tab.goto(`${base}/${kase}/bench.html`, { waitUntil: "domcontentloaded", timeout: 180000 });
    return until(tab, () => window.__first);
  });
}

// The dot's centre and the hotspot's mark on the page, for the frame shown.
const PLACES = () => {
  const box = document.getElementById("box"), c = box.querySelector("canvas");
  const g = c.getContext("2d"), d = g.getImageData(0, 0, c.width, c.height).data;
  let sx = 0, sy = 0, n = 0;
  for (let y = 0; y < c.height; y++)
    for (let x = 0; x < c.width; x++) {
      const i = 4 * (y * c.width + x);
      if (d[i] + d[i + 1] + d[i + 2] < 120) { sx += x + 0.5; sy += y + 0.5; n++; }
    }
  const r = c.getBoundingClientRect(), s = Math.min(r.width / c.width, r.height / c.height);
  const spot = box.querySelector(".kz-spot");
  const m = spot && !spot.hidden ? spot.querySelector(".kz-spot-mark").getBoundingClientRect() : null;
  return {
    dot: n ? { x: r.left + (r.width - c.width * s) / 2 + sx / n * s, y: r.top + (r.height - c.height * s) / 2 + sy / n * s } : null,
    mark: m ? { x: m.left + m.width / 2, y: m.top + m.height / 2 } : null,
  };
};

async function reachAndFollow(base) {
  return inTab(async (tab) => {
    await tab.goto(`${base}/rows/bench.html`, { waitUntil: "load" });
    await until(tab, complete);
    await tab.focus("#box canvas");
    const byKeys = new Set(), off = [];
    let hidden = 0;
    for (let row = 0; row < 3; row++) {
      for (let f = 0; f < 24; f++) {
        const at = await tab.evaluate(state);
        byKeys.add(at);
        // Drawn: wait for the frame's own picture (the dot where the file's frame has it) to settle.
        let p = await tab.evaluate(PLACES), tries = 0;
        while (p.dot && p.mark && Math.hypot(p.dot.x - p.mark.x, p.dot.y - p.mark.y) > 2 && tries++ < 100) {
          await new Promise((r) => setTimeout(r, 20));
          p = await tab.evaluate(PLACES);
        }
        if (!p.mark) hidden++;
        else if (p.dot) off.push(Math.hypot(p.dot.x - p.mark.x, p.dot.y - p.mark.y));
        await tab.keyboard.press("ArrowRight");
      }
      await tab.keyboard.press("ArrowDown");
    }
    // Drags: down to each row from the top row, then one slow turn across.
    const byDrag = new Set();
    const r = await tab.evaluate(() => { const b = document.getElementById("box").getBoundingClientRect(); return { x: b.left, y: b.top, w: b.width, h: b.height }; });
    // A drag turns about 15 frames across the box (one turn per one and a half
    // widths), and the glide after it a few more: three per row.
    for (let row = 0; row < 3; row++) {
      await tab.keyboard.press("Home");
      for (let i = 0; i < 3; i++) await tab.keyboard.press("ArrowUp");
      const right = r.x + r.w - 20, left = r.x + 20, yRow = r.y + 20 + (row * r.h) / 3 + 4;
      for (let pass = 0; pass < 3; pass++) {
        await tab.mouse.move(right, pass ? yRow : r.y + 20);
        await tab.mouse.down();
        await tab.mouse.move(right, yRow, { steps: 4 });
        for (let x = right; x >= left; x -= 10) {
          await tab.mouse.move(x, yRow);
          byDrag.add(await tab.evaluate(state));
        }
        await tab.mouse.up();
        await until(tab, () => !document.getElementById("box").kavzoom.moving);  // the glide has stopped
      }
    }
    return { byKeys: byKeys.size, byDrag: [...byDrag].filter((s) => /^\d+\/\d+$/.test(s)).length, off, hidden };
  });
}

function pyramidBytes(folder) {
  let sum = 0;
  for (const level of readdirSync(folder)) {
    if (!statSync(join(folder, level)).isDirectory()) continue;
    for (const tile of readdirSync(join(folder, level))) if (tile.endsWith(".jpg")) sum += statSync(join(folder, level, tile)).size;
  }
  return sum;
}

async function zoom(base) {
  return inTab(async (tab) => {
    await tab.goto(`${base}/rows/bench.html`, { waitUntil: "load" });
    await until(tab, complete);
    await tab.evaluate(() => document.getElementById("box").kavzoom.setZoom(3));
    await until(tab, () => { const t = (document.getElementById("box").getAttribute("data-tiles") || "").split("/"); return t.length === 2 && +t[1] > 0 && t[0] === t[1]; });
    return tab.evaluate(() => {
      let n = 0, bytes = 0;
      for (const e of performance.getEntriesByType("resource"))
        if (e.name.includes("/kavzoom_tiles/f000_files/")) { n++; bytes += e.encodedBodySize; }
      return { n, bytes };
    });
  });
}

async function axeAndShot(base) {
  return inTab(async (tab) => {
    await tab.goto(`${base}/rows/bench.html`, { waitUntil: "load" });
    await until(tab, complete);
    await tab.focus("#box canvas");
    for (let i = 0; i < 3; i++) await tab.keyboard.press("ArrowRight");
    await tab.keyboard.press("ArrowDown");
    await until(tab, () => { const s = document.querySelector(".kz-spot"); return s && !s.hidden; });
    await tab.addScriptTag({ path: join(here, "node_modules/axe-core/axe.min.js") });
    const findings = await tab.evaluate(async () => {
      const r = await window.axe.run(document, { resultTypes: ["violations"] });
      return r.violations.filter((v) => v.impact === "serious" || v.impact === "critical").map((v) => v.id + " (" + v.impact + ")");
    });
    await tab.keyboard.press("Tab");  // to the hotspot: its label shows
    await tab.keyboard.press("Enter");  // and its link
    await new Promise((r) => setTimeout(r, 300));
    await tab.screenshot({ path: shot });
    return findings;
  });
}

const median = (xs) => { const v = [...xs].sort((a, b) => a - b); return v[(v.length - 1) >> 1]; };
const load = () => readFileSync("/proc/loadavg", "utf8").split(" ").slice(0, 3).join(" ");

async function main() {
  const server = await serve();
  const base = `http://127.0.0.1:${server.address().port}`;
  console.log(`load average ${load()}; box ${BOX.width}x${BOX.height} at 1x; ${runs} runs`);
  const first = { rows: [], single: [] };
  for (let i = 0; i < runs; i++)
    for (const kase of ["single", "rows"]) first[kase].push(await firstFrame(base, kase));
  console.log(`first frame on Fast 4G (ms, median): 3 rows x 24 ${median(first.rows).toFixed(0)}, one row of 24 ` +
              `${median(first.single).toFixed(0)}, ratio ${(median(first.rows) / median(first.single)).toFixed(2)}`);
  const reach = await reachAndFollow(base);
  console.log(`(frame, row) pairs reached: by keys ${reach.byKeys} of 72, by drags ${reach.byDrag} of 72`);
  console.log(`hotspot mark to the photos' dot over every frame of the 3 rows: worst ${Math.max(...reach.off).toFixed(2)} px, ` +
              `median ${median(reach.off).toFixed(2)} px, frames without the mark ${reach.hidden}`);
  const z = await zoom(base), whole = pyramidBytes(join(site, "rows/kavzoom_tiles/f000_files"));
  console.log(`3x zoom of one view: ${z.n} tiles, ${(z.bytes / 1024).toFixed(0)} KB of the frame's pyramid ` +
              `${(whole / 1024).toFixed(0)} KB (${((100 * z.bytes) / whole).toFixed(1)} %)`);
  console.log(`axe-core serious or critical with the hotspot shown: ${JSON.stringify(await axeAndShot(base))}`);
  console.log(`screenshot: ${shot}`);
  console.log(`load average ${load()}`);
  server.close();
}

main().catch((e) => { console.error(e); process.exit(1); });
