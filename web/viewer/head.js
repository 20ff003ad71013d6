/* Kavelin turntable viewer.
 * Reads the turntable data file (an SWF movie of JPEG frames) beside the page
 * and shows it on a canvas: drag to turn, zoom, full screen. No framework and
 * no network access beyond the data file. Built from the ES modules in
 * web/viewer/ into one file, in the order parts.txt lists them.
 * The page sets it up on the turntable's element: data-src, data-theme-color,
 * data-background, data-help="false", data-autospin, data-reverse,
 * data-stop-at-ends, data-eager. */
  export var TEXT = {
    label: "ターンテーブル ビューワー",
    loading: "読み込み中…",
    hint: ["ドラッグで回転", "・", "{0}で拡大"],
    hintTilt: "長押ししてから上下にドラッグで傾き",
    rowUp: "上の段",
    rowDown: "下の段",
    hintPinch: "ピンチ",
    hintWheel: "Ctrl+ホイール",
    hintBoth: "ピンチまたはCtrl+ホイール",
    zoomIn: "拡大",
    zoomOut: "縮小",
    reset: "元の大きさ",
    full: "全画面表示",
    rows: "回転と傾きのスライダー（左右で回転、上下で傾き）",
    rowOf: "、段 {0} / {1}",
    hotspot: "ポイント {0}",
    openLink: "リンクを開く",
    server: "データファイルを読み込めません。このページはWebサーバーから開いてください(ディスクから直接開いたページには、ブラウザがファイルの読み込みを許可しません)。",
    missing: "データファイル「{0}」が見つかりません。",
    notMovie: "「{0}」はターンテーブルのデータファイルではありません。",
    phone: "「{0}」は携帯電話用のムービーです。このページではPC用のデータファイル（kavdata.swf）を表示します。",
    broken: "データファイル「{0}」が壊れています。",
    noFrames: "データファイル「{0}」に画像がありません。",
    decode: "データファイル「{0}」の画像を表示できません。",
    compressed: "このブラウザは圧縮されたデータファイル「{0}」を読めません。"
  };

  // The viewer's own look; a page's stylesheet may override any of it.
  var STYLE = [
    ".kz-viewer { position: relative; overflow: hidden; background: var(--kz-bg, #fff); outline: none;",
    "  border-radius: inherit; }",
    ".kz-canvas:focus-visible { outline: 3px solid var(--kz-theme, #2f6fb0); outline-offset: -3px; }",
    ".kz-viewer > .kz-poster { position: absolute; inset: 0; pointer-events: none; }",
    ".kz-canvas { display: block; width: 100%; height: 100%; touch-action: pan-y; cursor: grab; user-select: none; }",
    ".kz-canvas:active { cursor: grabbing; }",
    ".kz-viewer:fullscreen { width: 100vw; height: 100vh; border-radius: 0; }",
    ".kz-progress { position: absolute; left: 10%; right: 10%; top: 50%; height: 6px; margin-top: -3px;",
    "  background: rgba(127, 127, 127, .25); border-radius: 3px; overflow: hidden; }",
    ".kz-progress-fill { width: 0; height: 100%; background: var(--kz-theme, #2f6fb0); transition: width .15s; }",
    // Once the first frame shows, the bar keeps to the bottom edge until every frame is in.
    ".kz-streaming .kz-progress { top: auto; bottom: 0; left: 0; right: 0; height: 3px; margin: 0; border-radius: 0; }",
    ".kz-status { position: absolute; left: 0; right: 0; top: 50%; margin: 14px 0 0; text-align: center;",
    "  font-size: .85rem; color: #888; }",
    ".kz-message { position: absolute; inset: 0; margin: 0; display: flex; align-items: center; justify-content: center;",
    "  padding: 1.5rem; text-align: center; line-height: 1.6; color: #a12a1c; background: #fff5f2; font-size: .95rem; }",
    ".kz-message[hidden] { display: none; }",
    // Centred across the whole box: with left: 50% it could take only half the width and wrap early.
    ".kz-hint { position: absolute; left: 0; right: 0; bottom: 3.2rem; margin: 0 auto; width: fit-content; max-width: 90%;",
    "  padding: .45rem .9rem; border-radius: 1rem; background: rgba(0, 0, 0, .62); color: #fff; font-size: .82rem;",
    "  text-align: center; pointer-events: none; transition: opacity .4s; }",
    ".kz-hint-gone { opacity: 0; }",
    ".kz-phrase { display: inline-block; }",
    // Japanese lines break where a reader allows: between phrases, never before small kana or closing marks.
    ".kz-hint, .kz-message, .kz-status { line-break: strict; word-break: keep-all; word-break: auto-phrase;",
    "  overflow-wrap: anywhere; }",
    ".kz-tools { position: absolute; right: .5rem; bottom: .5rem; display: flex; gap: .3rem; }",
    ".kz-failed .kz-tools, .kz-failed .kz-canvas { visibility: hidden; }",
    ".kz-button { min-width: 2.2rem; height: 2.2rem; padding: 0 .4rem; border: 0; border-radius: 1.1rem; cursor: pointer;",
    "  font: inherit; font-size: .9rem; color: #fff; background: var(--kz-theme, #2f6fb0); opacity: .85; }",
    ".kz-button:hover, .kz-button:focus-visible { opacity: 1; outline: 2px solid #fff; outline-offset: -4px; }",
    ".kz-button[aria-disabled=true] { opacity: .45; cursor: default; }",
    // Held to tilt: the picture says it listens to up and down now.
    ".kz-tilting .kz-canvas { outline: 3px dashed var(--kz-theme, #2f6fb0); outline-offset: -3px; }",
    ".kz-thumb { padding: 0; border: 2px solid transparent; border-radius: 4px; background: none; cursor: pointer;",
    "  line-height: 0; }",
    ".kz-thumb canvas { width: 72px; height: auto; border-radius: 2px; }",
    ".kz-thumb:hover, .kz-thumb:focus-visible { border-color: var(--kz-theme, #2f6fb0); outline: none; }",
    // A hotspot: its mark centred on the point, its label beside it on hover, focus or press.
    ".kz-spots { position: absolute; left: 0; top: 0; width: 0; height: 0; }",
    ".kz-spot { position: absolute; left: 0; top: 0; }",
    ".kz-spot[hidden] { display: none; }",
    ".kz-hotspot { position: absolute; left: -.85rem; top: -.85rem; display: flex; align-items: center; gap: .4rem;",
    "  padding: 0; border: 0; background: none; cursor: pointer; font: inherit; font-size: .82rem; }",
    ".kz-spot-mark { flex: none; width: 1.7rem; height: 1.7rem; border-radius: 50%; box-sizing: border-box;",
    "  border: 2px solid #fff; background: var(--kz-theme, #2f6fb0); box-shadow: 0 0 0 1px rgba(0, 0, 0, .35); }",
    ".kz-spot-mark::after { content: \"+\"; display: block; color: #fff; font-weight: bold; line-height: 1.45rem;",
    "  text-align: center; }",
    ".kz-hotspot:focus-visible { outline: none; }",
    ".kz-hotspot:focus-visible .kz-spot-mark { box-shadow: 0 0 0 3px var(--kz-theme, #2f6fb0); }",
    // Out of sight but read until it is shown.
    ".kz-spot-name { position: absolute; width: 1px; height: 1px; overflow: hidden; clip-path: inset(50%);",
    "  white-space: nowrap; }",
    ".kz-hotspot:hover .kz-spot-name, .kz-hotspot:focus-visible .kz-spot-name, .kz-spot-open .kz-spot-name {",
    "  position: static; width: auto; height: auto; overflow: visible; clip-path: none; padding: .2rem .55rem;",
    "  border-radius: .8rem; background: rgba(0, 0, 0, .72); color: #fff; }",
    ".kz-spot-link { position: absolute; left: 1.1rem; top: .9rem; white-space: nowrap; padding: .2rem .55rem;",
    "  border-radius: .8rem; background: #fff; color: #174a7c; font-size: .82rem; box-shadow: 0 1px 3px rgba(0, 0, 0, .3); }",
    ".kz-spot-link[hidden] { display: none; }"
  ].join("\n");

  // The zoom gesture of the input the device has: a pinch on touch, Ctrl+wheel
  // with a mouse, both where there are both.
  function media(q) { return !!(window.matchMedia && window.matchMedia(q).matches); }
  export function hasTouch() { return (navigator.maxTouchPoints || 0) > 0 || media("(any-pointer: coarse)"); }
  export function zoomGesture() {
    var touch = hasTouch();
    var mouse = media("(any-pointer: fine)") || !touch;
    return touch && mouse ? TEXT.hintBoth : touch ? TEXT.hintPinch : TEXT.hintWheel;
  }

  export function addStyle() {
    if (document.getElementById("kz-style")) return;
    var s = document.createElement("style");
    s.id = "kz-style";
    s.textContent = STYLE;
    document.head.insertBefore(s, document.head.firstChild);
  }

  export function fmt(text, name) { return text.replace("{0}", name); }

  // Colours are written with or without their leading "#".
  export function cssColor(value, fallback) {
    var c = String(value || "").trim();
    if (/^#?([0-9a-fA-F]{3}|[0-9a-fA-F]{6})$/.test(c)) return c.charAt(0) === "#" ? c : "#" + c;
    return fallback;
  }

  export function ViewerError(key) { this.key = key; }

  // An address a hotspot may open: http(s), mailto or a plain relative one;
  // never a script or data address, nothing with spaces or quotes.
  export function safeLink(link) {
    if (!link || link.length > 2000 || /[\u0000-\u0020\u007f"<>\\]/.test(link)) return false;
    var colon = link.indexOf(":"), stop = link.search(/[\/?#]/);
    if (colon < 0 || (stop >= 0 && stop < colon)) return link.slice(0, 2) !== "//";
    var scheme = link.slice(0, colon).toLowerCase();
    if (scheme === "mailto") return colon + 1 < link.length;
    return (scheme === "http" || scheme === "https") && link.slice(colon, colon + 3) === "://" && link.length > colon + 3;
  }

  // The lines either description may add to its frames, into `d` (its
  // `frames` read before): "hotspot LABEL" starts a hotspot, "hotspot-link
  // URL" and "hotspot-points F:X:Y;…" (ten-thousandths of the frame) belong to
  // the last one; "zoom-tiles W H TILE OVERLAP FOLDER" names the frames' deep
  // zoom pyramids. False for a key of another kind.
  export function extraLine(key, value, d) {
    if (key === "zoom-tiles") {
      var z = /^([1-9][0-9]{0,4}) ([1-9][0-9]{0,4}) ([1-9][0-9]{1,3}) (0|[1-9][0-9]{0,3}) ([A-Za-z0-9_-][A-Za-z0-9._-]*)$/.exec(value);
      d.zoom = z && +z[3] >= 16 && 2 * +z[4] < +z[3] ?
        { width: +z[1], height: +z[2], tile: +z[3], overlap: +z[4], folder: z[5] } : null;
      return true;
    }
    return hotspotLine(key, value, d.frames, d.hotspots);
  }

  function hotspotLine(key, value, frames, spots) {
    if (key === "hotspot") {
      spots.push({ label: value.slice(0, 200), link: "", points: {} });
      return true;
    }
    if (key !== "hotspot-link" && key !== "hotspot-points") return false;
    var spot = spots[spots.length - 1];
    if (!spot) return true;
    if (key === "hotspot-link") {
      spot.link = safeLink(value) ? value : "";
      return true;
    }
    var points = {}, entries = value.split(";"), n = /^(0|[1-9][0-9]{0,6}):(0|[1-9][0-9]{0,4}):(0|[1-9][0-9]{0,4})$/;
    for (var i = 0; i < entries.length; i++) {
      var m = n.exec(entries[i]);
      if (!m || +m[1] >= frames || +m[2] > 10000 || +m[3] > 10000) return true;  // not a list: no points at all
      points[+m[1]] = { x: +m[2] / 10000, y: +m[3] / 10000 };
    }
    spot.points = points;
    return true;
  }

