import puppeteer from "puppeteer-core";
import { createServer } from "node:http";
import { readFileSync } from "node:fs";
const server = createServer((q, r) => { try { r.end(readFileSync("/tmp/cexp" + q.url)); } catch { r.statusCode = 404; r.end(); } }).listen(8798);
const b = await puppeteer.launch({ executablePath: "/usr/bin/chromium", headless: true, args: ["--no-sandbox", "--disable-gpu"] });
for (const [mode, opts] of [["bitmap", null], ["bitmap", { resizeWidth: 1200, resizeHeight: 915, resizeQuality: "high" }], ["bitmap", { resizeWidth: 1199, resizeHeight: 914, resizeQuality: "high" }], ["bitmap", {premultiplyAlpha: "none"}]]) {
  const p = await b.newPage();
  await p.setViewport({ width: 1000, height: 800, deviceScaleFactor: 2 });
  await p.goto("http://127.0.0.1:8798/page.html");
  await p.evaluate((o) => { window.OPTS = o || undefined; }, opts);
  await p.tracing.start({ categories: ["devtools.timeline", "disabled-by-default-devtools.timeline", "disabled-by-default-devtools.timeline.frame", "toplevel"] });
  const n = await p.evaluate((m) => window.run(m), mode);
  const ev = JSON.parse(new TextDecoder().decode(await p.tracing.stop())).traceEvents;
  const main = ev.find((e) => e.name === "thread_name" && e.args && e.args.name === "CrRendererMain");
  const on = (e) => e.pid === main.pid && e.tid === main.tid && e.ph === "X";
  const commits = ev.filter((e) => e.name === "Commit" && on(e)).map((e) => (e.dur) / 1000).sort((a, b) => b - a);
  const tasks = ev.filter((e) => e.name === "RunTask" && on(e)).map((e) => (e.tdur ?? e.dur) / 1000).sort((a, b) => b - a);
  console.log(JSON.stringify(opts), "frames", n, "draws", ev.filter((e) => e.name === "DrawFrame").length, "commit wall max", commits[0]?.toFixed(1), "median", commits[commits.length >> 1]?.toFixed(1), "task max cpu", tasks[0]?.toFixed(1));
  await p.close();
}
await b.close(); server.close();
