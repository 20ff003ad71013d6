
  import { ViewerError, addStyle } from "./head.js";
  import { MovieParser, streamMovie } from "./source.js";
  import { Viewer } from "./view.js";
  import "./input.js";
  import "./spots.js";
  import "./tiles.js";

  // --- Start ------------------------------------------------------------------------------

  // A viewer starts loading when it comes near the viewport; `data-eager` loads at once.
  function start() {
    addStyle();
    var roots = document.querySelectorAll("[data-kavzoom]"), lazy = [];
    for (var i = 0; i < roots.length; i++) {
      if (roots[i].kavzoom) continue;
      var viewer = roots[i].kavzoom = new Viewer(roots[i]);
      if (roots[i].hasAttribute("data-eager") || typeof IntersectionObserver === "undefined") viewer.load();
      else lazy.push(viewer);
    }
    if (!lazy.length) return;
    var near = new IntersectionObserver(function (entries) {
      entries.forEach(function (entry) {
        if (!entry.isIntersecting) return;
        near.unobserve(entry.target);
        entry.target.kavzoom.load();
      });
    }, { rootMargin: "600px 0px" });
    lazy.forEach(function (v) { near.observe(v.root); });
  }

  // The reader, for pages and tests that read data files themselves.
  window.KavZoom = { MovieParser: MovieParser, ViewerError: ViewerError, streamMovie: streamMovie };

  if (document.readyState === "loading") document.addEventListener("DOMContentLoaded", start);
  else start();
