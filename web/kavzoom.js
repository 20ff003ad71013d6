/* Kavelin turntable viewer.
 * Reads the turntable data file (an SWF movie of JPEG frames) beside the page
 * and shows it on a canvas: drag to turn, zoom, full screen. No framework and
 * no network access beyond the data file. */
var themeColor = "#2f6fb0";
var bgcolor = "#ffffff";
var help = "true";

(function () {
  "use strict";

  var TEXT = {
    label: "ターンテーブル ビューワー",
    loading: "読み込み中…",
    hint: "ドラッグで回転 ・ {0}で拡大",
    hintPinch: "ピンチ",
    hintWheel: "Ctrl+ホイール",
    hintBoth: "ピンチまたはCtrl+ホイール",
    zoomIn: "拡大",
    zoomOut: "縮小",
    reset: "元の大きさ",
    full: "全画面表示",
    server: "データファイルを読み込めません。このページはWebサーバーから開いてください(ディスクから直接開いたページには、ブラウザがファイルの読み込みを許可しません)。",
    missing: "データファイル「{0}」が見つかりません。",
    notMovie: "「{0}」はターンテーブルのデータファイルではありません。",
    broken: "データファイル「{0}」が壊れています。",
    noFrames: "データファイル「{0}」に画像がありません。",
    decode: "データファイル「{0}」の画像を表示できません。",
    compressed: "このブラウザは圧縮されたデータファイル「{0}」を読めません。"
  };

  // The viewer's own look; a page's stylesheet may override any of it.
  var STYLE = [
    ".kz-viewer { position: relative; overflow: hidden; background: var(--kz-bg, #fff); outline: none;",
    "  border-radius: inherit; }",
    ".kz-viewer:focus-visible { box-shadow: 0 0 0 3px var(--kz-theme, #2f6fb0); }",
    ".kz-canvas { display: block; width: 100%; height: 100%; touch-action: pan-y; cursor: grab; user-select: none; }",
    ".kz-canvas:active { cursor: grabbing; }",
    ".kz-viewer:fullscreen { width: 100vw; height: 100vh; border-radius: 0; }",
    ".kz-progress { position: absolute; left: 10%; right: 10%; top: 50%; height: 6px; margin-top: -3px;",
    "  background: rgba(127, 127, 127, .25); border-radius: 3px; overflow: hidden; }",
    ".kz-progress-fill { width: 0; height: 100%; background: var(--kz-theme, #2f6fb0); transition: width .15s; }",
    ".kz-status { position: absolute; left: 0; right: 0; top: 50%; margin: 14px 0 0; text-align: center;",
    "  font-size: .85rem; color: #888; }",
    ".kz-message { position: absolute; inset: 0; margin: 0; display: flex; align-items: center; justify-content: center;",
    "  padding: 1.5rem; text-align: center; line-height: 1.6; color: #a12a1c; background: #fff5f2; font-size: .95rem; }",
    ".kz-message[hidden] { display: none; }",
    ".kz-hint { position: absolute; left: 50%; bottom: 3.2rem; transform: translateX(-50%); margin: 0; max-width: 90%;",
    "  padding: .45rem .9rem; border-radius: 1rem; background: rgba(0, 0, 0, .62); color: #fff; font-size: .82rem;",
    "  text-align: center; pointer-events: none; transition: opacity .4s; }",
    ".kz-hint-gone { opacity: 0; }",
    ".kz-tools { position: absolute; right: .5rem; bottom: .5rem; display: flex; gap: .3rem; }",
    ".kz-failed .kz-tools, .kz-failed .kz-canvas { visibility: hidden; }",
    ".kz-button { min-width: 2.2rem; height: 2.2rem; padding: 0 .4rem; border: 0; border-radius: 1.1rem; cursor: pointer;",
    "  font: inherit; font-size: .9rem; color: #fff; background: var(--kz-theme, #2f6fb0); opacity: .85; }",
    ".kz-button:hover, .kz-button:focus-visible { opacity: 1; outline: 2px solid #fff; outline-offset: -4px; }",
    ".kz-thumb { padding: 0; border: 2px solid transparent; border-radius: 4px; background: none; cursor: pointer;",
    "  line-height: 0; }",
    ".kz-thumb canvas { width: 72px; height: auto; border-radius: 2px; }",
    ".kz-thumb:hover, .kz-thumb:focus-visible { border-color: var(--kz-theme, #2f6fb0); outline: none; }"
  ].join("\n");

  // The zoom gesture of the input the device has: a pinch on touch, Ctrl+wheel
  // with a mouse, both where there are both.
  function zoomGesture() {
    var media = function (q) { return !!(window.matchMedia && window.matchMedia(q).matches); };
    var touch = (navigator.maxTouchPoints || 0) > 0 || media("(any-pointer: coarse)");
    var mouse = media("(any-pointer: fine)") || !touch;
    return touch && mouse ? TEXT.hintBoth : touch ? TEXT.hintPinch : TEXT.hintWheel;
  }

  function addStyle() {
    if (document.getElementById("kz-style")) return;
    var s = document.createElement("style");
    s.id = "kz-style";
    s.textContent = STYLE;
    document.head.insertBefore(s, document.head.firstChild);
  }

  // Decoded frames kept at once, in bytes: a long movie of large frames is
  // decoded around the shown frame instead of all at once.
  var MEMORY = 384 * 1024 * 1024;

  function fmt(text, name) { return text.replace("{0}", name); }

  // Colours are written with or without their leading "#".
  function cssColor(value, fallback) {
    var c = String(value || "").trim();
    if (/^#?([0-9a-fA-F]{3}|[0-9a-fA-F]{6})$/.test(c)) return c.charAt(0) === "#" ? c : "#" + c;
    return fallback;
  }

  function ViewerError(key) { this.key = key; }

  // --- Reading the data file --------------------------------------------------

  function Reader(bytes) { this.b = bytes; this.p = 0; }
  Reader.prototype.need = function (n) { if (n < 0 || this.p + n > this.b.length) throw new ViewerError("broken"); };
  Reader.prototype.u8 = function () { this.need(1); return this.b[this.p++]; };
  Reader.prototype.u16 = function () { this.need(2); var v = this.b[this.p] | (this.b[this.p + 1] << 8); this.p += 2; return v; };
  Reader.prototype.u32 = function () { this.need(4); var b = this.b, p = this.p; this.p += 4; return (b[p] | (b[p + 1] << 8) | (b[p + 2] << 16)) + b[p + 3] * 16777216; };

  // The most a data file may hold once inflated (the editor's own reader has the
  // same limit), and the most tags and depths read: a small hostile file must
  // end in the "broken" message, not in a frozen tab.
  var MAX_INFLATED = 256 * 1024 * 1024, MAX_TAGS = 200000, MAX_DEPTHS = 4096;

  // Inflates a compressed movie, never past the length its header states nor the limit.
  function inflate(bytes) {
    if (typeof DecompressionStream === "undefined") return Promise.reject(new ViewerError("compressed"));
    var stated = bytes.length >= 8 ? (bytes[4] | (bytes[5] << 8) | (bytes[6] << 16)) + bytes[7] * 16777216 : 0;
    if (stated < 8 || stated > MAX_INFLATED) return Promise.reject(new ViewerError("broken"));
    var reader = new Blob([bytes.subarray(8)]).stream().pipeThrough(new DecompressionStream("deflate")).getReader();
    var whole = new Uint8Array(stated), at = 8;
    whole.set(bytes.subarray(0, 8), 0);
    function next() {
      return reader.read().then(function (part) {
        if (part.done) return whole.subarray(0, at);
        if (at + part.value.length > stated) {
          reader.cancel();
          throw new ViewerError("broken");
        }
        whole.set(part.value, at);
        at += part.value.length;
        return next();
      });
    }
    return next().catch(function (e) { throw e instanceof ViewerError ? e : new ViewerError("broken"); });
  }

  // The bitmap a shape is filled with, if any.
  function shapeBitmap(body) {
    var r = new Reader(body);
    r.u16();
    var nBits = r.u8() >> 3;
    r.p += Math.ceil((5 + 4 * nBits) / 8) - 1;
    var count = r.u8();
    for (var i = 0; i < count; i++) {
      var type = r.u8();
      if (type >= 0x40 && type <= 0x43) return r.u16();
      return -1;  // only picture fills matter here
    }
    return -1;
  }

  // Frames in display order: at each frame end, the picture at the top depth.
  function readMovie(bytes) {
    if (bytes.length < 8) throw new ViewerError("notMovie");
    var sig = String.fromCharCode(bytes[0], bytes[1], bytes[2]);
    if (sig !== "FWS" && sig !== "CWS") throw new ViewerError("notMovie");
    var r = new Reader(bytes);
    r.p = 8;
    var nBits = r.u8() >> 3;
    r.p = 8 + Math.ceil((5 + 4 * nBits) / 8);
    var rate = r.u16() / 256, frameCount = r.u16();
    var pictures = {}, shapes = {}, depths = {}, depthCount = 0, frames = [], tags = 0;
    while (r.p < bytes.length) {
      if (++tags > MAX_TAGS) throw new ViewerError("broken");
      var head = r.u16(), code = head >> 6, length = head & 0x3f;
      if (length === 0x3f) length = r.u32();
      r.need(length);
      var body = bytes.subarray(r.p, r.p + length);
      r.p += length;
      if (code === 0) break;
      if (code === 21 && length > 2) {
        var jpeg = body.subarray(2);
        // Old writers put an empty JPEG before the picture.
        if (jpeg[0] === 0xff && jpeg[1] === 0xd9 && jpeg[2] === 0xff && jpeg[3] === 0xd8) jpeg = jpeg.subarray(4);
        pictures[body[0] | (body[1] << 8)] = jpeg;
      } else if ((code === 2 || code === 22 || code === 32) && length > 2) {
        shapes[body[0] | (body[1] << 8)] = shapeBitmap(body);
      } else if (code === 26 && length >= 3) {
        var flags = body[0], depth = body[1] | (body[2] << 8);
        if (flags & 0x02) {
          new Reader(body).need(5);
          if (!(depth in depths) && ++depthCount > MAX_DEPTHS) throw new ViewerError("broken");
          depths[depth] = body[3] | (body[4] << 8);
        }
      } else if (code === 28 && length >= 2) {
        var gone = body[0] | (body[1] << 8);
        if (gone in depths) { delete depths[gone]; depthCount--; }
      } else if (code === 1) {
        var top = -1, shown = null;
        for (var d in depths) if (+d > top) { top = +d; shown = depths[d]; }
        var id = shown !== null && shapes[shown] !== undefined ? shapes[shown] : shown;
        if (id !== null && pictures[id]) frames.push(pictures[id]);
      }
      if (frames.length > 5000) break;
    }
    if (!frames.length) throw new ViewerError(frameCount ? "broken" : "noFrames");
    return { frames: frames, rate: rate || 12 };
  }

  // --- The viewer ---------------------------------------------------------------

  function el(tag, cls, parent) {
    var e = document.createElement(tag);
    if (cls) e.className = cls;
    if (parent) parent.appendChild(e);
    return e;
  }

  function Viewer(root) {
    this.root = root;
    this.src = root.getAttribute("data-src") || "kavdata.swf";
    this.theme = cssColor(themeColor, "#2f6fb0");
    this.bg = cssColor(bgcolor, "#ffffff");
    this.blobs = [];
    this.cache = {};
    this.pending = {};
    this.cacheBytes = 0;
    this.shown = null;
    this.index = 0;
    this.zoom = 1;
    this.panX = 0;
    this.panY = 0;
    this.pointers = {};
    this.velocity = 0;
    this.spinning = root.hasAttribute("data-autospin");
    this.build();
    this.load();
  }

  Viewer.prototype.build = function () {
    var root = this.root, self = this;
    root.classList.add("kz-viewer");
    root.style.setProperty("--kz-theme", this.theme);
    root.style.setProperty("--kz-bg", this.bg);
    root.setAttribute("tabindex", "0");
    root.setAttribute("role", "application");
    root.setAttribute("aria-label", TEXT.label);
    this.canvas = el("canvas", "kz-canvas", root);
    this.canvas.setAttribute("aria-hidden", "true");
    this.bar = el("div", "kz-progress", root);
    this.barFill = el("div", "kz-progress-fill", this.bar);
    this.bar.setAttribute("role", "progressbar");
    this.bar.setAttribute("aria-label", TEXT.loading);
    this.bar.setAttribute("aria-valuemin", "0");
    this.bar.setAttribute("aria-valuemax", "100");
    this.bar.setAttribute("aria-valuenow", "0");
    this.message = el("p", "kz-message", root);
    this.message.setAttribute("role", "alert");
    this.message.hidden = true;
    this.status = el("p", "kz-status", root);
    this.status.setAttribute("aria-live", "polite");
    this.status.textContent = TEXT.loading;
    if (help === "true") {
      // Shown once the turntable is there: while loading it would cover the status.
      this.hint = el("p", "kz-hint", root);
      this.hint.textContent = fmt(TEXT.hint, zoomGesture());
      this.hint.hidden = true;
    }
    var tools = el("div", "kz-tools", root);
    [["+", TEXT.zoomIn, function () { self.setZoom(self.zoom * 1.5); }],
     ["−", TEXT.zoomOut, function () { self.setZoom(self.zoom / 1.5); }],
     ["1:1", TEXT.reset, function () { self.setZoom(1); }],
     ["", TEXT.full, function () { self.fullScreen(); }]].forEach(function (t) {
      var b = el("button", "kz-button", tools);
      b.type = "button";
      if (t[0]) b.textContent = t[0];
      else b.innerHTML = '<svg viewBox="0 0 16 16" width="14" height="14" aria-hidden="true">' +
        '<path d="M1 6V1h5M10 1h5v5M15 10v5h-5M6 15H1v-5" fill="none" stroke="currentColor" stroke-width="2"/></svg>';
      b.title = t[1];
      // The name a reader hears starts with what the button shows.
      b.setAttribute("aria-label", t[0] ? t[0] + " " + t[1] : t[1]);
      b.addEventListener("click", function (e) { e.stopPropagation(); self.touched(); t[2](); });
    });
    var c = this.canvas;
    c.addEventListener("pointerdown", function (e) { self.down(e); });
    c.addEventListener("pointermove", function (e) { self.move(e); });
    c.addEventListener("pointerup", function (e) { self.up(e); });
    c.addEventListener("pointercancel", function (e) { self.up(e); });
    c.addEventListener("wheel", function (e) {
      if (!e.ctrlKey) return;  // a plain wheel scrolls the page
      e.preventDefault();
      self.touched();
      self.setZoom(self.zoom * (e.deltaY < 0 ? 1.2 : 1 / 1.2));
    }, { passive: false });
    root.addEventListener("keydown", function (e) { self.key(e); });
    window.addEventListener("resize", function () { self.draw(); });
    document.addEventListener("fullscreenchange", function () { self.draw(); });
  };

  Viewer.prototype.fail = function (key) {
    var text = TEXT[key] || TEXT.broken;
    if (key === "missing" && location.protocol === "file:") text = TEXT.server;
    this.message.textContent = fmt(text, this.src);
    this.message.hidden = false;
    this.bar.hidden = true;
    this.status.textContent = "";
    if (this.hint) this.hint.hidden = true;
    this.root.classList.add("kz-failed");
  };

  // The bar's width and the value it tells a screen reader, in percent.
  Viewer.prototype.progress = function (percent) {
    this.barFill.style.width = percent.toFixed(1) + "%";
    this.bar.setAttribute("aria-valuenow", String(Math.round(percent)));
  };

  Viewer.prototype.load = function () {
    var self = this, xhr = new XMLHttpRequest();
    try {
      xhr.open("GET", this.src, true);
    } catch (e) {
      this.fail(location.protocol === "file:" ? "server" : "missing");
      return;
    }
    xhr.responseType = "arraybuffer";
    xhr.onprogress = function (e) {
      if (e.lengthComputable && e.total > 0) self.progress(100 * e.loaded / e.total);
    };
    xhr.onerror = function () { self.fail(location.protocol === "file:" ? "server" : "missing"); };
    xhr.onload = function () {
      if (xhr.status !== 200 && !(xhr.status === 0 && xhr.response)) {
        self.fail("missing");
        return;
      }
      self.progress(100);
      var bytes = new Uint8Array(xhr.response);
      var start = bytes.length >= 3 && bytes[0] === 0x43 ? inflate(bytes) : Promise.resolve(bytes);
      start.then(readMovie).then(function (movie) { return self.decode(movie); }).then(function () {
        self.ready();
      }, function (e) {
        self.fail(e instanceof ViewerError ? e.key : "decode");
      });
    };
    xhr.send();
  };

  Viewer.prototype.decode = function (movie) {
    var self = this;
    this.rate = movie.rate;
    this.blobs = movie.frames.map(function (jpeg) { return new Blob([jpeg], { type: "image/jpeg" }); });
    return this.bitmap(0).then(function (first) {
      self.frameBytes = Math.max(1, first.width * first.height * 4);
      self.shown = first;
    }, function () { throw new ViewerError("decode"); });
  };

  // Frame i, decoded once and kept while there is room.
  Viewer.prototype.bitmap = function (i) {
    var self = this;
    if (this.cache[i]) return Promise.resolve(this.cache[i]);
    if (!this.pending[i]) {
      this.pending[i] = createImageBitmap(this.blobs[i]).then(function (bmp) {
        delete self.pending[i];
        self.cache[i] = bmp;
        self.cacheBytes += bmp.width * bmp.height * 4;
        self.trim();
        return bmp;
      }, function (e) {
        delete self.pending[i];
        throw e;
      });
    }
    return this.pending[i];
  };

  // Drops the frames farthest from the shown one until the rest fit.
  Viewer.prototype.trim = function () {
    var n = this.blobs.length;
    while (this.cacheBytes > MEMORY) {
      var far = -1, farthest = -1;
      for (var k in this.cache) {
        var d = Math.abs(+k - this.index);
        d = Math.min(d, n - d);
        if (+k !== this.index && d > farthest) { farthest = d; far = +k; }
      }
      if (far < 0) return;
      var bmp = this.cache[far];
      delete this.cache[far];
      this.cacheBytes -= bmp.width * bmp.height * 4;
      if (bmp !== this.shown) bmp.close();
    }
  };

  // Decodes the frames nearest to the shown one, one at a time, as far as they fit.
  Viewer.prototype.warm = function () {
    if (this.warming) return;
    var self = this, n = this.blobs.length, reach = Math.floor(MEMORY / this.frameBytes / 2), next = -1;
    for (var d = 0; d <= n / 2 && d <= reach && next < 0; d++) {
      var a = (this.index + d) % n, b = (this.index - d + n) % n;
      if (!this.cache[a]) next = a;
      else if (!this.cache[b]) next = b;
    }
    if (next < 0) return;
    this.warming = true;
    this.bitmap(next).then(function () {
      self.warming = false;
      if (next === self.index) self.draw();
      self.warm();
    }, function () {
      self.warming = false;
      self.fail("decode");
    });
  };

  Viewer.prototype.ready = function () {
    var self = this;
    this.bar.hidden = true;
    this.status.textContent = "";
    if (this.hint && !this.hint.classList.contains("kz-hint-gone")) this.hint.hidden = false;
    this.root.classList.add("kz-ready");
    this.root.setAttribute("data-frames", String(this.blobs.length));
    this.root.setAttribute("data-frame", "0");
    this.draw();
    this.warm();
    this.thumbs();
    if (this.spinning) {
      var last = performance.now(), step = 1000 / Math.max(1, Math.min(this.rate, 30));
      var spin = function (now) {
        if (!self.spinning) return;
        if (now - last >= step) { last = now; self.show(self.index + 1); }
        requestAnimationFrame(spin);
      };
      requestAnimationFrame(spin);
    }
  };

  // A strip of evenly spaced frames, for designs that have a place for it.
  Viewer.prototype.thumbs = function () {
    var strip = document.querySelector("[data-kz-thumbs]"), self = this;
    if (!strip) return;
    var n = this.blobs.length, count = Math.min(12, n), jobs = [];
    for (var i = 0; i < count; i++) {
      var frame = Math.round(i * n / count);
      var b = el("button", "kz-thumb", strip), c = el("canvas", "", b);
      b.type = "button";
      b.setAttribute("aria-label", (frame + 1) + " / " + n);
      c.width = 96;
      c.height = Math.max(1, Math.round(96 * this.shown.height / this.shown.width));
      b.addEventListener("click", (function (f) { return function () { self.touched(); self.show(f); }; })(frame));
      jobs.push([frame, c]);
    }
    // Drawn one after the other, each picture let go once it is in its button.
    var chain = Promise.resolve();
    jobs.forEach(function (job) {
      chain = chain.then(function () { return createImageBitmap(self.blobs[job[0]]); }).then(function (bmp) {
        job[1].getContext("2d").drawImage(bmp, 0, 0, job[1].width, job[1].height);
        bmp.close();
      });
    });
    chain.catch(function () { /* a thumbnail that cannot be drawn stays empty */ });
  };

  Viewer.prototype.touched = function () {
    this.spinning = false;
    if (this.hint && !this.hint.hidden) {
      this.hint.classList.add("kz-hint-gone");
      var h = this.hint;
      setTimeout(function () { h.hidden = true; }, 400);
    }
  };

  Viewer.prototype.show = function (i) {
    var n = this.blobs.length, self = this;
    if (!n) return;
    this.index = ((Math.round(i) % n) + n) % n;
    this.root.setAttribute("data-frame", String(this.index));
    this.draw();
    if (!this.cache[this.index]) {
      var wanted = this.index;
      this.bitmap(wanted).then(function () { if (self.index === wanted) self.draw(); }, function () { self.fail("decode"); });
    }
    this.warm();
  };

  Viewer.prototype.setZoom = function (z) {
    this.zoom = Math.max(1, Math.min(6, z));
    if (this.zoom === 1) this.panX = this.panY = 0;
    this.canvas.style.touchAction = this.zoom > 1 ? "none" : "pan-y";
    this.draw();
  };

  Viewer.prototype.fullScreen = function () {
    if (document.fullscreenElement) document.exitFullscreen();
    else if (this.root.requestFullscreen) this.root.requestFullscreen();
  };

  Viewer.prototype.draw = function () {
    var c = this.canvas, ratio = window.devicePixelRatio || 1;
    var w = Math.max(1, Math.round(c.clientWidth * ratio)), h = Math.max(1, Math.round(c.clientHeight * ratio));
    if (c.width !== w || c.height !== h) { c.width = w; c.height = h; }
    var g = c.getContext("2d");
    g.fillStyle = this.bg;
    g.fillRect(0, 0, w, h);
    // Until a frame is decoded, the last one drawn stays.
    var img = this.cache[this.index] || this.shown;
    if (!img) return;
    this.shown = img;
    var s = Math.min(w / img.width, h / img.height) * this.zoom;
    var dw = img.width * s, dh = img.height * s;
    // Panning never shows more than the picture's edge.
    var maxX = Math.max(0, (dw - w) / 2), maxY = Math.max(0, (dh - h) / 2);
    this.panX = Math.max(-maxX, Math.min(maxX, this.panX));
    this.panY = Math.max(-maxY, Math.min(maxY, this.panY));
    g.imageSmoothingQuality = "high";
    g.drawImage(img, (w - dw) / 2 + this.panX, (h - dh) / 2 + this.panY, dw, dh);
  };

  Viewer.prototype.down = function (e) {
    if (!this.blobs.length) return;
    this.touched();
    this.root.focus({ preventScroll: true });
    try { this.canvas.setPointerCapture(e.pointerId); } catch (err) { /* a pointer that has already gone */ }
    this.pointers[e.pointerId] = { x: e.clientX, y: e.clientY };
    this.dragX = e.clientX;
    this.dragY = e.clientY;
    this.dragFrame = this.index;
    this.lastX = e.clientX;
    this.lastT = performance.now();
    this.velocity = 0;
    var ids = Object.keys(this.pointers);
    if (ids.length === 2) {
      var a = this.pointers[ids[0]], b = this.pointers[ids[1]];
      this.pinch = { d: Math.hypot(a.x - b.x, a.y - b.y) || 1, zoom: this.zoom };
    }
  };

  Viewer.prototype.move = function (e) {
    var p = this.pointers[e.pointerId];
    if (!p) return;
    var dx = e.clientX - p.x, dy = e.clientY - p.y;
    p.x = e.clientX;
    p.y = e.clientY;
    var ids = Object.keys(this.pointers);
    if (ids.length === 2 && this.pinch) {
      var a = this.pointers[ids[0]], b = this.pointers[ids[1]];
      this.setZoom(this.pinch.zoom * Math.hypot(a.x - b.x, a.y - b.y) / this.pinch.d);
      return;
    }
    var ratio = window.devicePixelRatio || 1;
    if (this.zoom > 1) {
      this.panX += dx * ratio;
      this.panY += dy * ratio;
      this.draw();
      return;
    }
    // One turn across about one and a half widths of the viewer.
    var step = Math.max(2, this.canvas.clientWidth * 1.5 / this.blobs.length);
    this.show(this.dragFrame - (e.clientX - this.dragX) / step);
    var now = performance.now(), dt = Math.max(1, now - this.lastT);
    this.velocity = 0.8 * this.velocity + 0.2 * (-(e.clientX - this.lastX) / step) / dt;
    this.lastX = e.clientX;
    this.lastT = now;
  };

  Viewer.prototype.up = function (e) {
    if (!this.pointers[e.pointerId]) return;
    delete this.pointers[e.pointerId];
    if (Object.keys(this.pointers).length < 2) this.pinch = null;
    if (this.zoom > 1 || Math.abs(this.velocity) < 0.002) return;
    // A little inertia: the turn slows to a stop.
    var self = this, v = this.velocity, pos = this.index, last = performance.now();
    var glide = function (now) {
      if (Object.keys(self.pointers).length) return;
      var dt = now - last;
      last = now;
      pos += v * dt;
      v *= Math.pow(0.994, dt);
      self.show(pos);
      if (Math.abs(v) > 0.0015) requestAnimationFrame(glide);
    };
    requestAnimationFrame(glide);
  };

  Viewer.prototype.key = function (e) {
    var handled = true;
    switch (e.key) {
      case "ArrowLeft": this.show(this.index - 1); break;
      case "ArrowRight": this.show(this.index + 1); break;
      case "+": case "=": this.setZoom(this.zoom * 1.5); break;
      case "-": this.setZoom(this.zoom / 1.5); break;
      case "0": this.setZoom(1); break;
      case "f": this.fullScreen(); break;
      default: handled = false;
    }
    if (handled) { e.preventDefault(); this.touched(); }
  };

  function start() {
    addStyle();
    var roots = document.querySelectorAll("[data-kavzoom]");
    for (var i = 0; i < roots.length; i++) roots[i].kavzoom = new Viewer(roots[i]);
  }
  if (document.readyState === "loading") document.addEventListener("DOMContentLoaded", start);
  else start();
})();
