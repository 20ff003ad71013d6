
  import { ViewerError, extraLine } from "./head.js";
  import { MAX_FRAMES } from "./source.js";

  // --- A page set of picture files (WebP, AVIF, JPEG) ------------------------------

  // The description beside the frames: "kavelin-frames 1", then "key value"
  // lines: frames N, rows R, size W H, type MIME, and one "frame NAME" per
  // frame in order (a plain name beside the description), "alpha 1" when the
  // frames are transparent around the product, and the hotspots'
  // lines. Keys not known here are skipped. Null when it is not one.
  var FORMAT = "kavelin-frames 1", NAME = /^[A-Za-z0-9][A-Za-z0-9._-]*$/, COUNT = /^[1-9][0-9]{0,6}$/;
  export function describeFrames(text) {
    var lines = text.split("\n");
    if (lines[0] !== FORMAT) return null;
    var d = { frames: 0, rows: 1, width: 0, height: 0, type: "image/jpeg", alpha: false, files: [], hotspots: [], zoom: null };
    for (var i = 1; i < lines.length; i++) {
      var space = lines[i].indexOf(" ");
      if (space < 0) continue;
      var key = lines[i].slice(0, space), value = lines[i].slice(space + 1);
      if (extraLine(key, value, d)) continue;
      if (key === "frame") {
        if (!NAME.test(value)) return null;
        d.files.push(value);
      } else if (key === "frames" || key === "rows") {
        if (!COUNT.test(value)) return null;
        d[key] = +value;
      } else if (key === "size") {
        var wh = value.split(" ");
        if (wh.length !== 2 || !COUNT.test(wh[0]) || !COUNT.test(wh[1])) return null;
        d.width = +wh[0];
        d.height = +wh[1];
      } else if (key === "alpha") {
        d.alpha = value === "1";
      } else if (key === "type") {
        if (!/^image\/[a-z0-9.+-]+$/.test(value)) return null;
        d.type = value;
      }
    }
    if (!d.frames || d.files.length !== d.frames || d.frames > MAX_FRAMES) return null;
    if (d.rows > d.frames || d.frames % d.rows) d.rows = 1;
    return d;
  }

  // Loads the description at `src` and its frames into `sink` (as the data
  // file's parser feeds it): the first frame first, then the others a few at a
  // time, handed on in their order. `progress(done, total)` counts the frames.
  // Resolves with the description (its rows, hotspots and zoom tiles).
  export function loadFrames(src, sink, progress) {
    function get(url) {
      return fetch(url, { credentials: "same-origin" }).catch(function () {
        throw new ViewerError(location.protocol === "file:" ? "server" : "missing");
      }).then(function (response) {
        if (!response.ok) throw new ViewerError("missing");
        return response;
      });
    }
    return get(src).then(function (r) { return r.text(); }).then(function (text) {
      var d = describeFrames(text);
      if (!d) throw new ViewerError("broken");
      var base = new URL(src, location.href);
      sink.header({ rate: 12, frameCount: d.frames, width: d.width, height: d.height, alpha: d.alpha });
      var pending = {}, next = 0, done = 0;
      function arrived(i, bytes) {
        pending[i] = bytes;
        for (; pending[next]; next++) {
          sink.picture(next + 1, pending[next], d.type);
          delete pending[next];
        }
        progress(++done, d.frames);
      }
      function fetchOne(i) {
        return get(new URL(d.files[i], base).href).then(function (r) { return r.arrayBuffer(); }).then(function (b) {
          if (!b.byteLength) throw new ViewerError("broken");
          arrived(i, new Uint8Array(b));
        });
      }
      var queue = 1;
      function worker() {
        if (queue >= d.frames) return Promise.resolve();
        return fetchOne(queue++).then(worker);
      }
      return fetchOne(0).then(function () {
        var workers = [];
        for (var w = 0; w < 4; w++) workers.push(worker());
        return Promise.all(workers);
      }).then(function () {
        for (var i = 0; i < d.frames; i++) sink.frame(i, i + 1);
        return d;
      });
    }).catch(function (e) {
      throw e instanceof ViewerError ? e : new ViewerError("broken");
    });
  }
