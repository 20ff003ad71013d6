
  import { TEXT } from "./head.js";
  import { Viewer } from "./view.js";

  // --- Hotspots ---------------------------------------------------------------------------

  // Each hotspot is a button on the picture, named by its label, that follows
  // the product from frame to frame and hides where the file says it is not
  // on the frame. Pressed, it shows its label (and its link, if it has one).
  Viewer.prototype.setHotspots = function (spots) {
    var self = this;
    if (!spots || !spots.length) return;
    this.spots = [];
    this.spotLayer = document.createElement("div");
    this.spotLayer.className = "kz-spots";
    // After the canvas and before the tools: the order a keyboard reaches them in.
    this.root.insertBefore(this.spotLayer, this.canvas.nextSibling);
    spots.forEach(function (spot, i) {
      var box = document.createElement("div"), button = document.createElement("button");
      box.className = "kz-spot";
      box.hidden = true;
      button.type = "button";
      button.className = "kz-hotspot";
      button.setAttribute("aria-expanded", "false");
      var mark = document.createElement("span"), name = document.createElement("span");
      mark.className = "kz-spot-mark";
      mark.setAttribute("aria-hidden", "true");
      name.className = "kz-spot-name";
      name.textContent = spot.label || TEXT.hotspot.replace("{0}", i + 1);
      button.appendChild(mark);
      button.appendChild(name);
      box.appendChild(button);
      if (spot.link) {
        var card = document.createElement("a");
        card.className = "kz-spot-link";
        card.href = spot.link;
        card.target = "_blank";
        card.rel = "noopener noreferrer";
        card.textContent = TEXT.openLink;
        card.hidden = true;
        card.id = self.spotId(i);
        button.setAttribute("aria-controls", card.id);
        box.appendChild(card);
      }
      button.addEventListener("click", function (e) {
        e.stopPropagation();
        self.touched();
        self.openSpot(self.spots[i].open ? -1 : i);
      });
      self.spotLayer.appendChild(box);
      self.spots.push({ points: spot.points, box: box, button: button, card: card || null, open: false });
    });
    this.root.addEventListener("keydown", function (e) {
      if (e.key === "Escape" && self.openSpot(-1)) e.preventDefault();
    });
    this.placeSpots();
  };

  // A page-wide unique id for a hotspot's link.
  Viewer.prototype.spotId = function (i) {
    if (!this.idBase) this.idBase = "kz" + Math.random().toString(36).slice(2, 8);
    return this.idBase + "-spot" + i;
  };

  // Opens hotspot `i` and closes the others (-1 closes all); true when one was open.
  Viewer.prototype.openSpot = function (i) {
    var was = false;
    (this.spots || []).forEach(function (s, k) {
      was = was || s.open;
      s.open = k === i;
      s.button.setAttribute("aria-expanded", String(s.open));
      s.box.classList.toggle("kz-spot-open", s.open);
      if (s.card) s.card.hidden = !s.open;
    });
    return was;
  };

  // Puts every hotspot where it is on the frame shown, as the picture is drawn
  // now (fitted into the box, or zoomed and panned).
  Viewer.prototype.placeSpots = function () {
    if (!this.spots) return;
    var pic = this.picture, c = this.canvas, frame = this.index(), focused = document.activeElement;
    var w = c.clientWidth, h = c.clientHeight;
    this.spots.forEach(function (s) {
      var p = pic && s.points[frame];
      var x = p ? pic.x + p.x * pic.w : 0, y = p ? pic.y + p.y * pic.h : 0;
      var shown = !!p && x >= 0 && y >= 0 && x <= w && y <= h;
      if (!shown) {
        if (s.box.contains(focused)) c.focus({ preventScroll: true });  // focus never stays on what went away
        s.box.hidden = true;
        return;
      }
      s.box.hidden = false;
      s.box.style.transform = "translate(" + (c.offsetLeft + x).toFixed(1) + "px," + (c.offsetTop + y).toFixed(1) + "px)";
    });
  };
