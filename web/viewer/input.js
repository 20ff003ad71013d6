
  import { Viewer } from "./view.js";

  // --- Input ----------------------------------------------------------------------------

  Viewer.prototype.listen = function () {
    var self = this, c = this.canvas;
    c.addEventListener("pointerdown", function (e) { self.down(e); });
    c.addEventListener("pointermove", function (e) { self.move(e); });
    c.addEventListener("pointerup", function (e) { self.up(e); });
    c.addEventListener("pointercancel", function (e) { self.up(e); });
    c.addEventListener("wheel", function (e) {
      if (!e.ctrlKey) return;  // a plain wheel scrolls the page
      e.preventDefault();
      self.touched();
      self.setZoom(self.state.zoom * (e.deltaY < 0 ? 1.2 : 1 / 1.2));
    }, { passive: false });
    this.root.addEventListener("keydown", function (e) { self.key(e); });
    // Once a finger has held still long enough to tilt, its drag no longer scrolls the page.
    c.addEventListener("touchmove", function (e) { if (self.tiltHeld && e.cancelable) e.preventDefault(); },
                       { passive: false });
  };

  // A finger tilts only after a deliberate hold: pressed still for HOLD_MS
  // (moving less than HOLD_SLOP pixels), then dragged up or down. Any other
  // vertical drag scrolls the page as ever; a horizontal one turns.
  var HOLD_MS = 400, HOLD_SLOP = 8;

  Viewer.prototype.startHold = function (e) {
    var self = this;
    this.endHold();
    if (e.pointerType !== "touch" || this.rows <= 1 || this.state.zoom > 1) return;
    this.holdFrom = { id: e.pointerId, x: e.clientX, y: e.clientY };
    this.holdTimer = setTimeout(function () {
      self.holdTimer = null;
      if (!self.pointers[e.pointerId]) return;
      self.tiltHeld = true;
      self.dragY = self.pointers[e.pointerId].y;
      self.dragRow = self.state.row;
      self.root.classList.add("kz-tilting");
    }, HOLD_MS);
  };

  Viewer.prototype.endHold = function () {
    clearTimeout(this.holdTimer);
    this.holdTimer = null;
    this.holdFrom = null;
    if (this.tiltHeld) this.root.classList.remove("kz-tilting");
    this.tiltHeld = false;
  };

  Viewer.prototype.down = function (e) {
    if (!this.interactive) return;
    this.touched();
    this.canvas.focus({ preventScroll: true });
    try { this.canvas.setPointerCapture(e.pointerId); } catch (err) { /* a pointer that has already gone */ }
    this.pointers[e.pointerId] = { x: e.clientX, y: e.clientY };
    this.moving = true;
    this.dragX = e.clientX;
    this.dragY = e.clientY;
    this.dragFrame = this.state.frame;
    this.dragRow = this.state.row;
    this.lastX = e.clientX;
    this.lastT = performance.now();
    this.velocity = 0;
    var ids = Object.keys(this.pointers);
    if (ids.length === 2) {
      this.endHold();
      var a = this.pointers[ids[0]], b = this.pointers[ids[1]];
      this.pinch = { d: Math.hypot(a.x - b.x, a.y - b.y) || 1, zoom: this.state.zoom };
    } else {
      this.startHold(e);
    }
  };

  Viewer.prototype.move = function (e) {
    var p = this.pointers[e.pointerId];
    if (!p) return;
    var dx = e.clientX - p.x, dy = e.clientY - p.y;
    p.x = e.clientX;
    p.y = e.clientY;
    var hold = this.holdFrom;
    if (this.holdTimer && hold && Math.hypot(e.clientX - hold.x, e.clientY - hold.y) > HOLD_SLOP) this.endHold();
    var ids = Object.keys(this.pointers);
    if (ids.length === 2 && this.pinch) {
      var a = this.pointers[ids[0]], b = this.pointers[ids[1]];
      this.setZoom(this.pinch.zoom * Math.hypot(a.x - b.x, a.y - b.y) / this.pinch.d);
      return;
    }
    var ratio = window.devicePixelRatio || 1;
    if (this.state.zoom > 1) {
      this.panX += dx * ratio;
      this.panY += dy * ratio;
      this.requestDraw();
      return;
    }
    // With rows, a mouse or pen dragged up or down tilts: one row per share of
    // the height; a finger does after its hold.
    if (this.rows > 1 && (e.pointerType !== "touch" || this.tiltHeld)) {
      var rowStep = Math.max(24, this.canvas.clientHeight / this.rows);
      var row = Math.max(0, Math.min(this.rows - 1, this.dragRow + Math.round((e.clientY - this.dragY) / rowStep)));
      if (row !== this.state.row) this.state.row = row;
    }
    // One turn across about one and a half widths of the viewer.
    var step = Math.max(2, this.canvas.clientWidth * 1.5 / this.perRow());
    this.show(this.dragFrame - this.direction * (e.clientX - this.dragX) / step);
    var now = performance.now(), dt = Math.max(1, now - this.lastT);
    this.velocity = 0.8 * this.velocity + 0.2 * (-(e.clientX - this.lastX) / step) / dt;
    this.lastX = e.clientX;
    this.lastT = now;
  };

  Viewer.prototype.up = function (e) {
    if (!this.pointers[e.pointerId]) return;
    delete this.pointers[e.pointerId];
    if (!Object.keys(this.pointers).length) this.endHold();
    if (Object.keys(this.pointers).length < 2) this.pinch = null;
    if (Object.keys(this.pointers).length) return;
    if (this.state.zoom > 1 || Math.abs(this.velocity) < 0.002) { this.rest(); return; }
    // A little inertia: the turn slows to a stop (or at an end, where the turn stops there).
    var self = this, v = this.velocity, pos = this.state.frame, last = performance.now();
    this.moving = true;
    var glide = function (now) {
      if (Object.keys(self.pointers).length) return;
      var dt = now - last;
      last = now;
      pos += self.direction * v * dt;
      v *= Math.pow(0.994, dt);
      self.show(pos);
      var atEnd = self.stopAtEnds && (pos <= 0 || pos >= self.perRow() - 1);
      if (Math.abs(v) > 0.0015 && !atEnd) requestAnimationFrame(glide);
      else self.rest();
    };
    requestAnimationFrame(glide);
  };

  // The turn has stopped: the frames around it are decoded again, and it is drawn at its best.
  Viewer.prototype.rest = function () {
    this.moving = false;
    this.frames.setAround(this.index(), false);
    this.requestDraw();
  };

  // As a slider: arrows step, Home and End go to the first and last frames; with
  // rows, up and down tilt to the row before and after.
  Viewer.prototype.key = function (e) {
    if (!this.interactive) return;
    var handled = true;
    switch (e.key) {
      case "ArrowLeft": this.turn(-1); break;
      case "ArrowRight": this.turn(1); break;
      case "ArrowDown": if (!this.tilt(1)) this.turn(-1); break;
      case "ArrowUp": if (!this.tilt(-1)) this.turn(1); break;
      case "Home": this.show(0); break;
      case "End": this.show(this.perRow() - 1); break;
      case "+": case "=": this.setZoom(this.state.zoom * 1.5); break;
      case "-": this.setZoom(this.state.zoom / 1.5); break;
      case "0": this.setZoom(1); break;
      case "f": this.fullScreen(); break;
      default: handled = false;
    }
    if (handled) { e.preventDefault(); this.touched(); }
  };

  // Turns by itself at the movie's rate until touched, or until the last frame
  // where the turn stops at the ends.
  Viewer.prototype.autospin = function () {
    var self = this, last = performance.now(), step = 1000 / Math.max(1, Math.min(this.rate || 12, 30));
    var spin = function (now) {
      if (!self.spinning) return;
      if (now - last >= step) {
        last = now;
        var before = self.state.frame;
        self.turn(1);
        if (self.state.frame === before) { self.spinning = false; return; }
      }
      requestAnimationFrame(spin);
    };
    requestAnimationFrame(spin);
  };
