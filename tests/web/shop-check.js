// Appended to a shop page that pasted the page set's embed.html twice (the
// second far below, with a data file of its own): the first turntable loads
// at once, the second only once scrolled near; both draw and hold their frames.
(function () {
  var out = document.getElementById("result");
  var roots = document.querySelectorAll("[data-kavzoom]");
  function loaded(r) { return r.hasAttribute("data-rows"); }
  function drawn(r) { var c = r.querySelector("canvas"); return c && c.width > 0 && c.height > 0; }
  var scrolled = false;
  function check() {
    if (roots.length !== 2) { out.textContent = "FAIL " + roots.length + " turntables on the page"; return; }
    if (!scrolled) {
      if (!loaded(roots[0])) return setTimeout(check, 50);
      // The first is in; the second, far below, has not been asked for.
      if (roots[1].hasAttribute("data-frames") && roots[1].getAttribute("data-frames") !== "1") {
        out.textContent = "FAIL the second turntable loaded before it was near"; return;
      }
      if (performance.getEntriesByType("resource").some(function (e) { return /kavdata2\.swf/.test(e.name); })) {
        out.textContent = "FAIL the second data file was fetched before it was near"; return;
      }
      scrolled = true;
      roots[1].scrollIntoView();
    }
    if (!loaded(roots[1])) return setTimeout(check, 50);
    if (!drawn(roots[0]) || !drawn(roots[1])) { out.textContent = "FAIL a turntable has no picture"; return; }
    out.textContent = "PASS frames=" + roots[0].getAttribute("data-frames") + "+" + roots[1].getAttribute("data-frames");
  }
  check();
})();
