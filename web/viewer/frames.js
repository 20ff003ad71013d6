
  // --- Decoded frames --------------------------------------------------------------

  // Decoded frames kept at once, in bytes: a window around the shown frame, as
  // wide as half a megabyte for each gigabyte of the device's memory buys at the
  // size the frames are drawn (a phone that does not say keeping the least).
  // The rest of the turn stays as it came, compressed, like the pictures of a
  // page: a decode at the drawn size is quicker than a drag passes a frame.
  function memoryBudget() {
    var gb = navigator.deviceMemory ||
      (window.matchMedia && window.matchMedia("(pointer: coarse)").matches ? 2 : 4);
    return Math.max(2, Math.min(8, gb / 2)) * 1024 * 1024;
  }

  // The fewest frames kept decoded: the shown one and one to each side.
  var MIN_WINDOW = 3;

  // The pictures of the frames as they arrive, decoded a few at a time at the
  // size they are drawn: each once as it comes (so that a broken one shows at
  // once and every frame is known to be drawable), and kept only within a
  // window around the shown frame, two thirds of it in the way the turn last
  // went. One frame may also be held at its full size, for zooming in.
  // `changed()` hears of each picture decoded.
  //
  // A movie defines its pictures before the frames that show them, so until
  // its frame list is in, the pictures stand as frames in the order they came
  // (the order a movie of ours shows them in); the list, once whole, decides.
  export function FrameCache(changed) {
    this.changed = changed;
    this.pictures = {};  // each picture as it came, a JPEG blob
    this.order = [];
    this.listed = [];
    this.bitmaps = {};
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
    this.heading = 1;
    this.moving = false;
    this.latest = -1;
    this.kept = null;  // the pictures the window holds, by id; null until worked out again
    this.broken = false;
  }

  FrameCache.prototype.count = function () { return this.order.length; };

  // The picture's bytes go to the browser's blob store as they come: the page
  // holds none of them, as it holds none of the pictures of its <img>s.
  FrameCache.prototype.addPicture = function (id, bytes, type) {
    this.pictures[id] = new Blob([bytes], { type: type || "image/jpeg" });
    if (!this.listed.length && !this.uses[id]) {
      this.order.push(id);
      this.uses[id] = 1;
      this.kept = null;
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
    this.kept = null;
    for (var id in this.bitmaps) if (!uses[id]) this.drop(+id);
    this.trim();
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

  // Frame i is shown. While the turn moves, only its own frame is decoded: one
  // the turn has passed by the time it is done is no use, and decoders kept on
  // those would keep the next shown frame waiting.
  FrameCache.prototype.setAround = function (i, moving) {
    var n = this.order.length, d = n ? ((i - this.around) % n + n) % n : 0;
    if (d) this.heading = d <= n / 2 ? 1 : -1;
    this.around = i;
    this.moving = !!moving;
    this.kept = null;
    this.trim();
    this.fill();
  };

  // The frames of the window, the shown one first, then by nearness with two
  // ahead for one behind.
  FrameCache.prototype.windowOrder = function () {
    var n = this.order.length, wide = this.frameBytes ? Math.floor(this.budget / this.frameBytes) : n;
    if (!n) return [];
    var size = this.moving ? 1 : Math.min(n, Math.max(MIN_WINDOW, wide));
    var behind = Math.floor(size / 3), ahead = size - 1 - behind;
    var h = this.heading, at = this.around, out = [(at % n + n) % n], a = 1, b = 1;
    while (out.length < size) {
      if (a <= ahead) out.push(((at + h * a++) % n + n) % n);
      if (a <= ahead && out.length < size) out.push(((at + h * a++) % n + n) % n);
      if (b <= behind && out.length < size) out.push(((at - h * b++) % n + n) % n);
    }
    return out;
  };

  // The pictures the window holds, worked out once each time it moves.
  FrameCache.prototype.keeps = function (id) {
    if (!this.kept) {
      var kept = this.kept = {}, order = this.windowOrder();
      for (var i = 0; i < order.length; i++) kept[this.order[order[i]]] = true;
    }
    return !!this.kept[id];
  };

  FrameCache.prototype.get = function (i) { return this.bitmaps[this.order[i]] || null; };

  // Frame i's picture as it came, still compressed.
  FrameCache.prototype.blob = function (i) { return this.blobOf(this.order[i]); };

  FrameCache.prototype.blobOf = function (id) { return this.pictures[id] || null; };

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
  // window's missing or stale ones, nearest to the shown frame first.
  FrameCache.prototype.next = function () {
    var n = this.order.length, i;
    while (this.firstUndecoded < n && this.decodedOnce[this.order[this.firstUndecoded]]) this.firstUndecoded++;
    // Past the first never decoded only those in flight are skipped: a few.
    for (i = this.firstUndecoded; i < n; i++)
      if (!this.decodedOnce[this.order[i]] && !this.pending[this.order[i]]) return this.order[i];
    if (!this.frameBytes) return -1;
    var order = this.windowOrder();
    for (var k = 0; k < order.length; k++) if (this.wants(this.order[order[k]])) return this.order[order[k]];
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
    var frameBytes = Math.max(1, bmp.width * bmp.height * 4);
    if (frameBytes !== this.frameBytes) this.kept = null;
    this.frameBytes = frameBytes;
    this.latest = id;
    this.trim();
  };

  FrameCache.prototype.drop = function (id) {
    var bmp = this.bitmaps[id];
    if (!bmp) return;
    delete this.bitmaps[id];
    bmp.close();
  };

  // Lets go of the pictures outside the window, but for the one decoded last
  // while the shown frame has none: in a quick drag the window has moved on
  // before its decode is done, and that picture is the nearest there is to draw.
  FrameCache.prototype.trim = function () {
    if (!this.frameBytes) return;
    var spare = this.bitmaps[this.order[this.around]] ? -1 : this.latest;
    for (var id in this.bitmaps) if (+id !== spare && !this.keeps(+id)) this.drop(+id);
  };
