
  // --- Decoded frames --------------------------------------------------------------

  // Decoded frames kept at once, in bytes: the device's memory decides (24 MB
  // for each of its gigabytes, so that a desktop holds a whole turn of large
  // frames on a sharp display), a phone that does not say keeping the least.
  function memoryBudget() {
    var mb = navigator.deviceMemory ? navigator.deviceMemory * 24
      : window.matchMedia && window.matchMedia("(pointer: coarse)").matches ? 48 : 128;
    return Math.max(48, Math.min(256, mb)) * 1024 * 1024;
  }

  // The pictures of the frames as they arrive, decoded a few at a time at the
  // size they are drawn, nearest to the shown frame first; the farthest go when
  // the budget is full. One frame may also be held at its full size, for
  // zooming in. `changed()` hears of each picture decoded.
  //
  // A movie defines its pictures before the frames that show them, so until
  // its frame list is in, the pictures stand as frames in the order they came
  // (the order a movie of ours shows them in); the list, once whole, decides.
  function FrameCache(changed) {
    this.changed = changed;
    this.pictures = {};  // the JPEG bytes of each picture
    this.order = [];
    this.listed = [];
    this.bitmaps = {};
    this.bytes = 0;
    this.budget = memoryBudget();
    this.pending = {};
    this.running = 0;
    this.parallel = Math.max(2, Math.min(4, (navigator.hardwareConcurrency || 2) - 1));
    this.decodedOnce = {};
    // How many frames of `order` were decoded once, and where in `order` the
    // first never decoded may be: each picture costs the same however many came before.
    this.ready = 0;
    this.firstUndecoded = 0;
    this.uses = {};  // how many frames of `order` show each picture
    this.size = null;
    this.full = null;
    this.around = 0;
    this.broken = false;
  }

  FrameCache.prototype.count = function () { return this.order.length; };

  FrameCache.prototype.addPicture = function (id, bytes) {
    this.pictures[id] = bytes;
    if (!this.listed.length && !this.uses[id]) {
      this.order.push(id);
      this.uses[id] = 1;
    }
    this.fill();
  };

  // Frame `index` of the movie's own list shows picture `id`.
  FrameCache.prototype.addFrame = function (index, id) {
    this.listed[index] = id;
  };

  // The movie is whole: its frame list replaces the order pictures came in.
  FrameCache.prototype.settle = function () {
    if (this.listed.length) this.order = this.listed.slice();
    var uses = this.uses = {};
    this.ready = 0;
    for (var i = 0; i < this.order.length; i++) {
      uses[this.order[i]] = (uses[this.order[i]] || 0) + 1;
      if (this.decodedOnce[this.order[i]]) this.ready++;
    }
    this.firstUndecoded = 0;
    for (var id in this.bitmaps) if (!uses[id]) this.drop(+id);
    this.fill();
  };

  // Every frame so far has been decoded once: each can be drawn.
  FrameCache.prototype.readyCount = function () { return this.ready; };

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

  FrameCache.prototype.get = function (i) { return this.bitmaps[this.order[i]] || null; };

  // Frame i's picture as it came, still compressed.
  FrameCache.prototype.blob = function (i) { return this.blobOf(this.order[i]); };

  FrameCache.prototype.blobOf = function (id) {
    var bytes = this.pictures[id];
    return bytes ? new Blob([bytes], { type: "image/jpeg" }) : null;
  };

  // The decoded frame nearest to i, going round.
  FrameCache.prototype.nearest = function (i) {
    var n = this.order.length;
    if (this.get(i)) return this.get(i);
    for (var d = 1; d <= n / 2; d++) {
      var a = this.get((i + d) % n), b = this.get((i - d + n) % n);
      if (a || b) return a || b;
    }
    return null;
  };

  FrameCache.prototype.fresh = function (bmp) {
    return !this.size || !this.size.width || (bmp.width === this.size.width && bmp.height === this.size.height);
  };

  // Frame i at full size, for a zoomed view; null until it is decoded.
  FrameCache.prototype.fullSize = function (i) {
    var self = this, id = this.order[i];
    if (this.full && this.full.id === id) return this.full.bitmap;
    if (this.full && this.full.pending) return null;
    this.dropFull();
    var blob = this.blob(i);
    if (!blob) return null;
    var slot = this.full = { id: id, bitmap: null, pending: true };
    createImageBitmap(blob).then(function (bmp) {
      slot.pending = false;
      if (self.full !== slot) { bmp.close(); return; }
      slot.bitmap = bmp;
      self.changed();
    }, function () { slot.pending = false; });
    return null;
  };

  FrameCache.prototype.dropFull = function () {
    if (this.full && this.full.bitmap) this.full.bitmap.close();
    this.full = null;
  };

  // The next picture to decode: never decoded ones in the order they came
  // first, so that every frame is ready when the last byte comes; then the
  // missing or stale nearest to the shown frame, as far as the budget reaches.
  FrameCache.prototype.next = function () {
    var n = this.order.length, i;
    while (this.firstUndecoded < n && this.decodedOnce[this.order[this.firstUndecoded]]) this.firstUndecoded++;
    // Past the first never decoded only those in flight are skipped: a few.
    for (i = this.firstUndecoded; i < n; i++)
      if (!this.decodedOnce[this.order[i]] && !this.pending[this.order[i]]) return this.order[i];
    if (!this.frameBytes) return -1;
    var reach = Math.min(Math.floor(n / 2), Math.floor(this.budget / this.frameBytes / 2));
    for (var d = 0; d <= reach; d++) {
      var a = this.order[(this.around + d) % n], b = this.order[(this.around - d + n) % n];
      if (this.wants(a)) return a;
      if (this.wants(b)) return b;
    }
    return -1;
  };

  FrameCache.prototype.wants = function (id) {
    return !this.pending[id] && (!this.bitmaps[id] || !this.fresh(this.bitmaps[id]));
  };

  FrameCache.prototype.fill = function () {
    if (!this.size || this.broken) return;
    while (this.running < this.parallel) {
      var id = this.next();
      if (id < 0) return;
      this.decode(id);
    }
  };

  FrameCache.prototype.decode = function (id) {
    var self = this, size = this.size;
    this.pending[id] = true;
    this.running++;
    var options = size.width > 0 && size.height > 0
      ? { resizeWidth: size.width, resizeHeight: size.height, resizeQuality: "high" } : undefined;
    createImageBitmap(this.blobOf(id), options).then(function (bmp) {
      self.running--;
      delete self.pending[id];
      if (!self.decodedOnce[id]) self.ready += self.uses[id] || 0;
      self.decodedOnce[id] = true;
      self.store(id, bmp);
      self.changed();
      self.fill();
    }, function () {
      self.running--;
      delete self.pending[id];
      self.broken = true;
      self.changed();
    });
  };

  FrameCache.prototype.store = function (id, bmp) {
    this.drop(id);
    this.bitmaps[id] = bmp;
    this.frameBytes = Math.max(1, bmp.width * bmp.height * 4);
    this.bytes += bmp.width * bmp.height * 4;
    this.trim();
  };

  FrameCache.prototype.drop = function (id) {
    var bmp = this.bitmaps[id];
    if (!bmp) return;
    delete this.bitmaps[id];
    this.bytes -= bmp.width * bmp.height * 4;
    bmp.close();
  };

  // Drops the frames farthest from the shown one until the rest fit.
  FrameCache.prototype.trim = function () {
    var n = this.order.length, shown = this.order[this.around];
    while (this.bytes > this.budget) {
      var far = -1, farthest = -1;
      for (var i = 0; i < n; i++) {
        var id = this.order[i];
        if (!this.bitmaps[id] || id === shown) continue;
        var d = Math.abs(i - this.around);
        d = Math.min(d, n - d);
        if (d > farthest) { farthest = d; far = id; }
      }
      if (far < 0) return;
      this.drop(far);
    }
  };
