
  import { TEXT, ViewerError, cssColor, fmt, hasTouch, zoomGesture } from "./head.js";
  import { MAX_FRAMES, MovieParser, streamMovie } from "./source.js";
  import { FrameCache } from "./frames.js";
  import { loadFrames } from "./frameset.js";

  // --- The view -----------------------------------------------------------------------

  function el(tag, cls, parent) {
    var e = document.createElement(tag);
    if (cls) e.className = cls;
    if (parent) parent.appendChild(e);
    return e;
  }

  export function Viewer(root) {
    var self = this;
    this.root = root;
    this.src = root.getAttribute("data-src") || "kavdata.swf";
    // The page says how its turntable looks, on its element.
    this.theme = cssColor(root.getAttribute("data-theme-color"), "#2f6fb0");
    this.bg = cssColor(root.getAttribute("data-background"), "#ffffff");
    this.help = root.getAttribute("data-help") !== "false";
    // Which way a drag, a key or the autospin turns, and whether the turn stops at the first and last frames.
    this.direction = root.hasAttribute("data-reverse") ? -1 : 1;
    this.stopAtEnds = root.hasAttribute("data-stop-at-ends");
    this.frames = new FrameCache(function () { self.decoded(); });
    this.expected = 0;
    // What the viewer shows, in one place: the frame of the turn, the row of
    // views it is in (one row for now), and how far it is zoomed in.
    this.state = { frame: 0, row: 0, zoom: 1 };
    this.rows = 1;  // rows of one turn each, as the file describes them once it is in
    this.panX = 0;
    this.panY = 0;
    this.pointers = {};
    this.velocity = 0;
    this.spinning = root.hasAttribute("data-autospin");
    this.build();
  }

  Viewer.prototype.build = function () {
    var root = this.root, self = this;
    root.classList.add("kz-viewer");
    root.style.setProperty("--kz-theme", this.theme);
    root.style.setProperty("--kz-bg", this.bg);
    root.setAttribute("role", "group");
    root.setAttribute("aria-label", TEXT.label);
    // The picture is the control: a slider whose value is the frame shown.
    // The page's own picture of the first frame, shown until the canvas has one.
    this.poster = root.querySelector(".kz-poster");
    this.canvas = el("canvas", "kz-canvas", root);
    this.canvas.setAttribute("tabindex", "0");
    this.canvas.setAttribute("role", "slider");
    this.canvas.setAttribute("aria-label", TEXT.label);
    this.canvas.setAttribute("aria-valuemin", "1");
    this.canvas.setAttribute("aria-valuemax", "1");
    this.canvas.setAttribute("aria-valuenow", "1");
    this.canvas.setAttribute("aria-disabled", "true");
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
    if (this.help) {
      // Shown once the turntable is there: while loading it would cover the status.
      // Phrase by phrase: a narrow box breaks the line between them, never inside a word.
      this.hint = el("p", "kz-hint", root);
      TEXT.hint.forEach(function (phrase, i) {
        if (i) self.hint.appendChild(document.createTextNode(" "));
        el("span", "kz-phrase", self.hint).textContent = fmt(phrase, zoomGesture());
      });
      this.hint.hidden = true;
    }
    var tools = this.tools = el("div", "kz-tools", root);
    [["+", TEXT.zoomIn, function () { self.setZoom(self.state.zoom * 1.5); }],
     ["−", TEXT.zoomOut, function () { self.setZoom(self.state.zoom / 1.5); }],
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
    this.listen();
    var resized = function () { self.fitFrames(); self.requestDraw(); };
    window.addEventListener("resize", resized);
    document.addEventListener("fullscreenchange", resized);
  };

  Viewer.prototype.fail = function (key) {
    if (this.failed) return;
    this.failed = true;
    var text = TEXT[key] || TEXT.broken;
    if (key === "missing" && location.protocol === "file:") text = TEXT.server;
    this.message.textContent = fmt(text, this.src);
    this.message.hidden = false;
    this.dropPoster();
    this.bar.hidden = true;
    this.status.textContent = "";
    this.spinning = false;
    if (this.hint) this.hint.hidden = true;
    this.canvas.setAttribute("aria-disabled", "true");
    this.root.classList.add("kz-failed");
  };

  // The bar follows at most once per animation frame: thousands of small
  // pictures must not each cost a style change.
  Viewer.prototype.progress = function () {
    var self = this;
    if (this.progressQueued) return;
    this.progressQueued = true;
    requestAnimationFrame(function () {
      self.progressQueued = false;
      self.progressNow();
    });
  };

  // The bar's width and the value it tells a screen reader, in percent: half
  // for the bytes, half for the frames that can be drawn.
  Viewer.prototype.progressNow = function () {
    var bytes = this.total ? Math.min(1, this.received / this.total) : (this.arrived ? 1 : 0);
    var count = Math.max(this.expected, this.frames.count(), 1);
    var percent = 50 * bytes + 50 * Math.min(1, this.frames.readyCount() / count);
    if (!this.arrived || this.frames.readyCount() < this.frames.count()) percent = Math.min(percent, 99);
    this.barFill.style.width = percent.toFixed(1) + "%";
    this.bar.setAttribute("aria-valuenow", String(Math.round(percent)));
  };

  Viewer.prototype.load = function () {
    var self = this;
    this.received = 0;
    this.total = 0;
    var sink = {
      header: function (info) {
        self.rate = info.rate;
        self.expected = Math.min(info.frameCount, MAX_FRAMES);
        self.stage = info;
        self.seeThrough = !!info.alpha;
        self.setCount(self.expected);
        self.takeShape(info);
      },
      picture: function (id, bytes, type) {
        self.frames.addPicture(id, bytes, type);
        if (self.frames.count() > self.count) self.setCount(self.frames.count());
        // The size is known from the first picture on; later ones ask no layout.
        if (!self.frames.size || !self.frames.size.width) self.fitFrames();
        self.progress();
      },
      frame: function (i, id) { self.frames.addFrame(i, id); }
    };
    var parser = new MovieParser(sink);
    // A data file streams; a page set of picture files has its description (.txt) beside them.
    var pictureFiles = /\.txt(?:[?#]|$)/.test(this.src);
    var told = function (received, total) {
      self.received = received;
      self.total = total;
      self.progress();
    };
    (pictureFiles ? loadFrames(this.src, sink, told) : streamMovie(this.src, parser, told)).then(function (described) {
      self.arrived = true;
      self.rows = pictureFiles ? described.rows : parser.rows();
      self.setHotspots(pictureFiles ? described.hotspots : parser.hotspots());
      self.setZoomTiles(pictureFiles ? described.zoom : parser.zoom());
      self.root.setAttribute("data-rows", String(self.rows));
      // With rows the slider is one turn; the rows are a second axis.
      if (self.rows > 1) self.offerRows();
      self.frames.settle();
      self.expected = self.frames.count();
      self.setCount(self.expected);
      if (self.rows > 1) self.show(self.state.frame);  // a frame of the whole ring becomes one of the first row's turn
      self.progress();
      self.checkComplete();
    }, function (e) {
      self.fail(e instanceof ViewerError ? e.key : "broken");
    });
  };

  // With rows: the slider says its second axis, two buttons tilt, and on a
  // touch screen the hint tells the hold that tilts.
  Viewer.prototype.offerRows = function () {
    var self = this;
    this.canvas.setAttribute("aria-roledescription", TEXT.rows);
    this.rowButtons = [["▲", TEXT.rowUp, -1], ["▼", TEXT.rowDown, 1]].map(function (t) {
      var b = el("button", "kz-button kz-row-button", null);
      b.type = "button";
      b.textContent = t[0];
      b.title = t[1];
      b.setAttribute("aria-label", t[0] + " " + t[1]);
      b.addEventListener("click", function (e) { e.stopPropagation(); self.touched(); self.tilt(t[2]); });
      return b;
    });
    this.tools.insertBefore(this.rowButtons[0], this.tools.firstChild);
    this.tools.insertBefore(this.rowButtons[1], this.rowButtons[0].nextSibling);
    this.showRowButtons();
    if (this.hint && hasTouch()) {
      this.hint.appendChild(document.createTextNode(" "));
      el("span", "kz-phrase", this.hint).textContent = "・";
      this.hint.appendChild(document.createTextNode(" "));
      el("span", "kz-phrase", this.hint).textContent = TEXT.hintTilt;
    }
  };

  // A row button at the first or last row says it can go no further.
  Viewer.prototype.showRowButtons = function () {
    if (!this.rowButtons) return;
    this.rowButtons[0].setAttribute("aria-disabled", String(this.state.row === 0));
    this.rowButtons[1].setAttribute("aria-disabled", String(this.state.row === this.rows - 1));
  };

  // The box takes the frames' shape where the page sizes it by them (a page
  // set says it already; a page that does not learns it here).
  Viewer.prototype.takeShape = function (info) {
    if (!info.width || !info.height || this.root.style.getPropertyValue("--kz-aspect")) return;
    this.root.style.setProperty("--kz-aspect", info.width + " / " + info.height);
    this.root.style.setProperty("--kz-ratio", (info.width / info.height).toFixed(4));
  };

  Viewer.prototype.setCount = function (n) {
    this.count = Math.max(1, n);
    this.root.setAttribute("data-frames", String(this.count));
    this.canvas.setAttribute("aria-valuemax", String(this.perRow()));
  };

  // Frames are decoded at the size they are drawn: fitted into the canvas's
  // device pixels, never larger than the frame itself.
  Viewer.prototype.fitFrames = function () {
    var box = this.canvasSize(), st = this.stage;
    if (!st || !st.width || !st.height || !box.width || !box.height) {
      this.frames.setSize(0, 0);
      return;
    }
    var s = Math.min(1, box.width / st.width, box.height / st.height);
    this.frames.setSize(Math.max(1, Math.round(st.width * s)), Math.max(1, Math.round(st.height * s)));
  };

  Viewer.prototype.canvasSize = function () {
    var ratio = window.devicePixelRatio || 1, c = this.canvas;
    return { width: Math.round(c.clientWidth * ratio), height: Math.round(c.clientHeight * ratio) };
  };

  Viewer.prototype.decoded = function () {
    if (this.frames.broken) {
      this.fail("decode");
      return;
    }
    if (!this.interactive) this.becomeInteractive();
    else this.requestDraw();
    this.progress();
    this.checkComplete();
  };

  // The first frame is drawn: the turntable can be turned while the rest comes.
  Viewer.prototype.becomeInteractive = function () {
    if (this.failed) return;  // a picture decoded after the failure shows nothing, and no hint
    this.interactive = true;
    this.status.textContent = "";
    this.root.classList.add("kz-streaming");
    if (this.hint && !this.hint.classList.contains("kz-hint-gone")) this.hint.hidden = false;
    this.canvas.removeAttribute("aria-disabled");
    this.show(this.state.frame);
    this.draw();
    this.dropPoster();
    this.root.classList.add("kz-ready");
  };

  Viewer.prototype.dropPoster = function () {
    if (this.poster && this.poster.parentNode) this.poster.parentNode.removeChild(this.poster);
    this.poster = null;
  };

  // Every frame is here and can be drawn.
  Viewer.prototype.checkComplete = function () {
    if (this.complete || !this.arrived || this.failed || this.frames.readyCount() < this.frames.count()) return;
    this.complete = true;
    this.progressNow();
    this.bar.hidden = true;
    this.root.classList.remove("kz-streaming");
    this.root.classList.add("kz-complete");
    this.thumbs();
    if (this.spinning) this.autospin();
  };

  // A strip of evenly spaced frames, for designs that have a place for it.
  Viewer.prototype.thumbs = function () {
    var strip = document.querySelector("[data-kz-thumbs]"), self = this;
    if (!strip || strip.hasAttribute("data-kz-filled")) return;
    strip.setAttribute("data-kz-filled", "");
    var n = this.frames.count(), count = Math.min(12, n), jobs = [];
    var st = this.stage && this.stage.width ? this.stage : { width: 4, height: 3 };
    for (var i = 0; i < count; i++) {
      var frame = Math.round(i * n / count);
      var b = el("button", "kz-thumb", strip), c = el("canvas", "", b);
      b.type = "button";
      b.setAttribute("aria-label", (frame + 1) + " / " + n);
      c.width = 96;
      c.height = Math.max(1, Math.round(96 * st.height / st.width));
      b.addEventListener("click", (function (f) { return function () { self.touched(); self.show(f); }; })(frame));
      jobs.push([frame, c]);
    }
    // Drawn one after the other at their own small size.
    var chain = Promise.resolve();
    jobs.forEach(function (job) {
      chain = chain.then(function () {
        return createImageBitmap(self.frames.blob(job[0]), { resizeWidth: job[1].width, resizeHeight: job[1].height,
                                                             resizeQuality: "high" });
      }).then(function (bmp) {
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

  // The frames of one turn, and the frame shown of all of them: its row's turn, then its place in it.
  Viewer.prototype.perRow = function () { return Math.max(1, Math.floor((this.count || 1) / this.rows)); };
  Viewer.prototype.index = function () { return this.state.row * this.perRow() + this.state.frame; };

  // Frame i of the row's turn, going round or held at the ends; the slider tells it.
  Viewer.prototype.show = function (i) {
    var n = this.perRow();
    var k = Math.round(i);
    this.state.frame = this.stopAtEnds ? Math.max(0, Math.min(n - 1, k)) : ((k % n) + n) % n;
    this.root.setAttribute("data-frame", String(this.state.frame));
    this.root.setAttribute("data-row", String(this.state.row));
    this.showRowButtons();
    this.canvas.setAttribute("aria-valuenow", String(this.state.frame + 1));
    this.canvas.setAttribute("aria-valuetext", (this.state.frame + 1) + " / " + n +
      (this.rows > 1 ? TEXT.rowOf.replace("{0}", this.state.row + 1).replace("{1}", this.rows) : ""));
    this.frames.setAround(this.index(), this.moving);
    this.requestDraw();
  };

  // Moves to the row `steps` away (up is the row before), held at the first and last; false with one row.
  Viewer.prototype.tilt = function (steps) {
    if (this.rows <= 1) return false;
    this.state.row = Math.max(0, Math.min(this.rows - 1, this.state.row + steps));
    this.show(this.state.frame);
    return true;
  };

  // Moves by `steps` frames in the turntable's own direction.
  Viewer.prototype.turn = function (steps) { this.show(this.state.frame + this.direction * steps); };

  Viewer.prototype.setZoom = function (z) {
    this.state.zoom = Math.max(1, Math.min(6, z));
    if (this.state.zoom === 1) {
      this.panX = this.panY = 0;
      this.frames.dropFull();
      this.dropTiles();
    }
    this.canvas.style.touchAction = this.state.zoom > 1 ? "none" : "pan-y";
    this.requestDraw();
  };

  Viewer.prototype.fullScreen = function () {
    if (document.fullscreenElement) document.exitFullscreen();
    else if (this.root.requestFullscreen) this.root.requestFullscreen();
  };

  // Draws at the next animation frame, once however many moves came before it.
  Viewer.prototype.requestDraw = function () {
    var self = this;
    if (this.drawQueued) return;
    this.drawQueued = true;
    requestAnimationFrame(function () { self.drawQueued = false; self.draw(); });
  };

  // Unzoomed, the canvas holds the frame at the size it was decoded to and the
  // browser fits it into the box: a turn is one plain copy, with nothing scaled
  // or blended on the page's thread.
  Viewer.prototype.draw = function () {
    var img = this.frames.nearest(this.index());
    if (!img) return;
    if (this.state.zoom > 1) {
      this.drawZoomed(img);
      return;
    }
    var c = this.canvas;
    if (c.width !== img.width || c.height !== img.height) {
      c.width = img.width;
      c.height = img.height;
    }
    c.style.objectFit = "contain";
    var g = this.context2d();
    // A frame with see-through parts would keep the one before it showing there.
    if (this.seeThrough) g.clearRect(0, 0, c.width, c.height);
    g.drawImage(img, 0, 0);
    // Where the browser shows it: fitted into the box, centred.
    var cw = c.clientWidth, ch = c.clientHeight, s = Math.min(cw / img.width, ch / img.height);
    this.picture = { x: (cw - img.width * s) / 2, y: (ch - img.height * s) / 2, w: img.width * s, h: img.height * s };
    this.placeSpots();
  };

  // Opaque, unless the frames are transparent around the product: the
  // compositor then takes the picture as it is, with nothing to blend.
  Viewer.prototype.context2d = function () {
    return this.context || (this.context = this.canvas.getContext("2d", { alpha: !!this.seeThrough }));
  };

  // The zoomed view, at the box's device pixels, from the full-size frame once it is in.
  Viewer.prototype.drawZoomed = function (img) {
    var c = this.canvas, box = this.canvasSize(), w = Math.max(1, box.width), h = Math.max(1, box.height);
    if (c.width !== w || c.height !== h) {
      c.width = w;
      c.height = h;
    }
    c.style.objectFit = "fill";
    var g = this.context2d();
    if (this.seeThrough) {
      g.clearRect(0, 0, w, h);
    } else {
      g.fillStyle = this.bg;
      g.fillRect(0, 0, w, h);
    }
    var full = this.frames.fullSize(this.index());
    if (full) img = full;
    var st = this.stage && this.stage.width ? this.stage : img;
    var s = Math.min(w / st.width, h / st.height) * this.state.zoom * st.width / img.width;
    var dw = img.width * s, dh = img.height * s;
    // Panning never shows more than the picture's edge.
    var maxX = Math.max(0, (dw - w) / 2), maxY = Math.max(0, (dh - h) / 2);
    this.panX = Math.max(-maxX, Math.min(maxX, this.panX));
    this.panY = Math.max(-maxY, Math.min(maxY, this.panY));
    g.imageSmoothingEnabled = true;
    g.imageSmoothingQuality = this.moving ? "low" : "high";
    g.drawImage(img, (w - dw) / 2 + this.panX, (h - dh) / 2 + this.panY, dw, dh);
    this.drawTiles(g, (w - dw) / 2 + this.panX, (h - dh) / 2 + this.panY, dw, w, h);
    var ratio = w / Math.max(1, c.clientWidth);
    this.picture = { x: ((w - dw) / 2 + this.panX) / ratio, y: ((h - dh) / 2 + this.panY) / ratio, w: dw / ratio, h: dh / ratio };
    this.placeSpots();
    // At rest the zoomed frame is drawn again at its best.
    if (this.moving) this.redrawAtRest();
  };

  Viewer.prototype.redrawAtRest = function () {
    var self = this;
    clearTimeout(this.restTimer);
    this.restTimer = setTimeout(function () { if (!self.moving) self.requestDraw(); else self.redrawAtRest(); }, 150);
  };
