
  import { Viewer } from "./view.js";

  // --- Deep zoom --------------------------------------------------------------------------

  // Zoomed in, the picture is drawn again from the tiles of the frame's
  // pyramid that are in view, at the level that matches the drawn size; until
  // they are in, the frame itself shows. Tiles are fetched only at rest (a turn
  // while zoomed asks for none), the view's own first, and a bounded number
  // stay decoded.
  var MOST_TILES = 256, AT_ONCE = 8;

  // A pyramid's levels, from one pixel to the whole: each half the next, rounded up.
  function levels(w, h) {
    var sizes = [[w, h]];
    while (w > 1 || h > 1) {
      w = Math.ceil(w / 2);
      h = Math.ceil(h / 2);
      sizes.unshift([w, h]);
    }
    return sizes;
  }

  function pad(n) {
    var s = String(n);
    while (s.length < 3) s = "0" + s;
    return s;
  }

  Viewer.prototype.setZoomTiles = function (zoom) {
    if (!zoom) return;
    this.zoomTiles = zoom;
    this.zoomLevels = levels(zoom.width, zoom.height);
    this.zoomBase = new URL(zoom.folder + "/", new URL(this.src, location.href));
    this.tiles = new Map();
    this.tileQueue = [];
    this.tilesLoading = 0;
  };

  // Draws the tiles in view over the picture drawn at (x, y), `dw` device
  // pixels wide, in a canvas of `w` × `h`; asks for those missing.
  Viewer.prototype.drawTiles = function (g, x, y, dw, w, h) {
    var z = this.zoomTiles;
    if (!z) return;
    var L = 0;
    while (L < this.zoomLevels.length - 1 && this.zoomLevels[L][0] < dw) L++;
    var size = this.zoomLevels[L], s = dw / size[0], t = z.tile, ov = z.overlap;
    var x0 = Math.max(0, -x / s), x1 = Math.min(size[0], (w - x) / s);
    var y0 = Math.max(0, -y / s), y1 = Math.min(size[1], (h - y) / s);
    if (x1 <= x0 || y1 <= y0) return;
    var frame = this.index(), need = 0, have = 0;
    this.tileView = frame + "/" + L;
    for (var r = Math.floor(y0 / t); r * t < y1; r++) {
      for (var c = Math.floor(x0 / t); c * t < x1; c++) {
        var key = this.tileView + "/" + c + "_" + r, tile = this.tiles.get(key);
        need++;
        if (tile && tile.bitmap) {
          have++;
          this.tiles.delete(key);  // the most recently drawn go last
          this.tiles.set(key, tile);
          var left = c * t - (c ? ov : 0), top = r * t - (r ? ov : 0);
          g.drawImage(tile.bitmap, x + left * s, y + top * s, tile.bitmap.width * s, tile.bitmap.height * s);
        } else if (!tile && !this.moving) {
          this.askTile(key, this.tileView, "f" + pad(frame) + "_files/" + L + "/" + c + "_" + r + ".jpg");
        }
      }
    }
    this.tilesNeeded = need;
    this.root.setAttribute("data-tiles", have + "/" + need);
  };

  Viewer.prototype.askTile = function (key, view, path) {
    var entry = { bitmap: null, view: view };
    this.tiles.set(key, entry);
    this.tileQueue.push({ key: key, entry: entry, url: new URL(path, this.zoomBase).href });
    this.pumpTiles();
  };

  // Fetches what is queued, a few at a time; a tile of a view left meanwhile is not fetched.
  Viewer.prototype.pumpTiles = function () {
    var self = this;
    while (this.tilesLoading < AT_ONCE && this.tileQueue.length) {
      var job = this.tileQueue.shift();
      if (job.entry.view !== this.tileView || this.tiles.get(job.key) !== job.entry) {
        if (this.tiles.get(job.key) === job.entry) this.tiles.delete(job.key);
        continue;
      }
      this.tilesLoading++;
      (function (job) {
        fetch(job.url, { credentials: "same-origin" }).then(function (r) {
          if (!r.ok) throw new Error("missing");
          return r.blob();
        }).then(function (blob) { return createImageBitmap(blob); }).then(function (bitmap) {
          if (self.tiles.get(job.key) !== job.entry) { bitmap.close(); return; }
          job.entry.bitmap = bitmap;
          self.keepTiles();
          self.requestDraw();
        }, function () {
          job.entry.failed = true;  // the frame shows there; it is not asked for again
        }).then(function () {
          self.tilesLoading--;
          self.pumpTiles();
        });
      })(job);
    }
  };

  // At most MOST_TILES decoded (twice the view's own, on a screen that needs
  // more): the least recently drawn go first.
  Viewer.prototype.keepTiles = function () {
    var decoded = 0, most = Math.max(MOST_TILES, 2 * (this.tilesNeeded || 0));
    this.tiles.forEach(function (t) { if (t.bitmap) decoded++; });
    var it = this.tiles.entries();
    while (decoded > most) {
      var next = it.next().value;
      if (!next[1].bitmap) continue;
      next[1].bitmap.close();
      this.tiles.delete(next[0]);
      decoded--;
    }
  };

  // Back at the whole picture: no tile is kept.
  Viewer.prototype.dropTiles = function () {
    if (!this.tiles) return;
    this.tiles.forEach(function (t) { if (t.bitmap) t.bitmap.close(); });
    this.tiles.clear();
    this.tileQueue = [];
    this.root.removeAttribute("data-tiles");
  };
