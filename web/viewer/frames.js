
  // --- Decoded frames --------------------------------------------------------------

  // Decoded frames kept at once, in bytes: the device's memory decides, a phone
  // keeping less than a desktop.
  function memoryBudget() {
    var mb = navigator.deviceMemory ? navigator.deviceMemory * 6
      : window.matchMedia && window.matchMedia("(pointer: coarse)").matches ? 24 : 48;
    return Math.max(24, Math.min(96, mb)) * 1024 * 1024;
  }

  // The pictures of the frames as they arrive, decoded a few at a time at the
  // size they are drawn, nearest to the shown frame first; the farthest go
  // when the budget is full. One frame may also be held at its full size, for
  // zooming in. `changed(i)` hears of each frame decoded.
  function FrameCache(changed) {
    this.changed = changed;
    this.blobs = [];
    this.bitmaps = {};
    this.bytes = 0;
    this.budget = memoryBudget();
    this.pending = {};
    this.running = 0;
    this.parallel = Math.max(2, Math.min(4, (navigator.hardwareConcurrency || 2) - 1));
    this.seen = 0;
    this.decodedOnce = {};
    this.size = null;
    this.full = null;
    this.around = 0;
    this.broken = null;
  }

  FrameCache.prototype.count = function () { return this.blobs.length; };

  FrameCache.prototype.add = function (blob) {
    this.blobs.push(blob);
    this.fill();
  };

  // Every frame here has been decoded once: each can be drawn.
  FrameCache.prototype.readyCount = function () { return this.seen; };

  // The size frames are decoded to; a new size lets the old pictures stand
  // until their replacements come.
  FrameCache.prototype.setSize = function (width, height) {
    if (this.size && this.size.width === width && this.size.height === height) return;
    this.size = { width: width, height: height };
    this.fill();
  };

  FrameCache.prototype.setAround = function (i) {
    this.around = i;
    this.fill();
  };

  FrameCache.prototype.get = function (i) { return this.bitmaps[i] || null; };

  // The decoded frame nearest to i, going round.
  FrameCache.prototype.nearest = function (i, n) {
    if (this.bitmaps[i]) return this.bitmaps[i];
    for (var d = 1; d <= n / 2; d++) {
      var a = this.bitmaps[(i + d) % n], b = this.bitmaps[(i - d + n) % n];
      if (a || b) return a || b;
    }
    return null;
  };

  FrameCache.prototype.fresh = function (bmp) {
    return !this.size || (bmp.width === this.size.width && bmp.height === this.size.height);
  };

  // Frame i at full size, for a zoomed view; null until it is decoded.
  FrameCache.prototype.fullSize = function (i) {
    var self = this;
    if (this.full && this.full.index === i) return this.full.bitmap;
    if (this.full && this.full.pending) return null;
    if (this.full && this.full.bitmap) this.full.bitmap.close();
    if (!this.blobs[i]) return null;
    var slot = this.full = { index: i, bitmap: null, pending: true };
    createImageBitmap(this.blobs[i]).then(function (bmp) {
      slot.pending = false;
      if (self.full !== slot) { bmp.close(); return; }
      slot.bitmap = bmp;
      self.changed(i);
    }, function () { slot.pending = false; });
    return null;
  };

  FrameCache.prototype.dropFull = function () {
    if (this.full && this.full.bitmap) this.full.bitmap.close();
    this.full = null;
  };

  // The next frames to decode: never decoded ones in arrival order first, so
  // every frame is ready when the last byte comes; then the missing or stale
  // nearest to the shown frame, as far as the budget reaches.
  FrameCache.prototype.next = function () {
    var n = this.blobs.length;
    for (var i = 0; i < n; i++) if (!this.decodedOnce[i] && !this.pending[i]) return i;
    if (!this.frameBytes) return -1;
    var reach = Math.min(Math.floor(n / 2), Math.floor(this.budget / this.frameBytes / 2));
    for (var d = 0; d <= reach; d++) {
      var a = (this.around + d) % n, b = (this.around - d + n) % n;
      if (this.wants(a)) return a;
      if (this.wants(b)) return b;
    }
    return -1;
  };

  FrameCache.prototype.wants = function (i) {
    return !this.pending[i] && (!this.bitmaps[i] || !this.fresh(this.bitmaps[i]));
  };

  FrameCache.prototype.fill = function () {
    if (!this.size || this.broken) return;
    while (this.running < this.parallel) {
      var i = this.next();
      if (i < 0) return;
      this.decode(i);
    }
  };

  FrameCache.prototype.decode = function (i) {
    var self = this, size = this.size;
    this.pending[i] = true;
    this.running++;
    var options = size.width > 0 && size.height > 0
      ? { resizeWidth: size.width, resizeHeight: size.height, resizeQuality: "high" } : undefined;
    createImageBitmap(this.blobs[i], options).then(function (bmp) {
      self.running--;
      delete self.pending[i];
      if (!self.decodedOnce[i]) { self.decodedOnce[i] = true; self.seen++; }
      self.store(i, bmp);
      self.changed(i);
      self.fill();
    }, function () {
      self.running--;
      delete self.pending[i];
      self.broken = i;
      self.changed(i);
    });
  };

  FrameCache.prototype.store = function (i, bmp) {
    var old = this.bitmaps[i];
    if (old) { this.bytes -= old.width * old.height * 4; old.close(); }
    this.bitmaps[i] = bmp;
    this.frameBytes = Math.max(1, bmp.width * bmp.height * 4);
    this.bytes += bmp.width * bmp.height * 4;
    this.trim();
  };

  // Drops the frames farthest from the shown one until the rest fit.
  FrameCache.prototype.trim = function () {
    var n = this.blobs.length;
    while (this.bytes > this.budget) {
      var far = -1, farthest = -1;
      for (var k in this.bitmaps) {
        var d = Math.abs(+k - this.around);
        d = Math.min(d, n - d);
        if (+k !== this.around && d > farthest) { farthest = d; far = +k; }
      }
      if (far < 0) return;
      var bmp = this.bitmaps[far];
      delete this.bitmaps[far];
      this.bytes -= bmp.width * bmp.height * 4;
      bmp.close();
    }
  };
