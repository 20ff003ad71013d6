
  import { ViewerError, extraLine } from "./head.js";

  // --- The data file, read as it arrives -----------------------------------------

  // The most a data file may hold once inflated (the editor's own reader has the
  // same limit), and the most tags, depths, pictures and frames read: a small
  // hostile file must end in the "broken" message, not in a frozen tab.
  export var MAX_INFLATED = 256 * 1024 * 1024, MAX_TAGS = 200000, MAX_DEPTHS = 4096, MAX_FRAMES = 5000,
      MAX_PICTURES = 5000;

  function u16(b, p) { return b[p] | (b[p + 1] << 8); }
  function u32(b, p) { return (b[p] | (b[p + 1] << 8) | (b[p + 2] << 16)) + b[p + 3] * 16777216; }

  // The bitmap a shape is filled with, or -1.
  function shapeBitmap(body) {
    if (body.length < 3) return -1;
    var nBits = body[2] >> 3, p = 2 + Math.ceil((5 + 4 * nBits) / 8);
    if (p + 1 > body.length || body[p] === 0) return -1;
    var type = body[p + 1];
    // Only picture fills matter here.
    return type >= 0x40 && type <= 0x43 && p + 4 <= body.length ? u16(body, p + 2) : -1;
  }

  // Signed `n`-bit fields read from the bit position `bit` on.
  function bits(b, bit, n) {
    var v = 0;
    for (var i = 0; i < n; i++, bit++) v = v * 2 + ((b[bit >> 3] >> (7 - (bit & 7))) & 1);
    return n && v >= Math.pow(2, n - 1) ? v - Math.pow(2, n) : v;
  }

  // The file's description of itself (a metadata tag SWF players skip): its
  // frame count and rows as "key value" lines after the format's name; keys
  // not known here are skipped. Null for another format or no frame count.
  var DESCRIPTION_FORMAT = "kavelin-movie 1";
  function describe(body) {
    var end = body.indexOf(0);
    var text = new TextDecoder("utf-8").decode(end < 0 ? body : body.subarray(0, end));
    var lines = text.split("\n");
    if (lines[0] !== DESCRIPTION_FORMAT) return null;
    var d = { frames: 0, rows: 1, hotspots: [], zoom: null };
    for (var j = 1; j < lines.length; j++) {
      var space = lines[j].indexOf(" ");
      if (space < 0) continue;
      var key = lines[j].slice(0, space), value = lines[j].slice(space + 1);
      if (extraLine(key, value, d)) continue;
      if (key !== "frames" && key !== "rows") continue;
      if (!/^[1-9][0-9]{0,6}$/.test(value) || +value > 1000000) return null;
      d[key] = +value;
    }
    return d.frames ? d : null;
  }

  // Takes the file in pieces as they come. `sink.header(info)` hears the stage
  // size, rate and stated frame count first; `sink.picture(id, bytes)` each
  // picture as soon as it is in (a movie defines its pictures before the frames
  // that show them; the bytes are the parser's own, to be copied before the
  // call returns); `sink.frame(index, id)` each frame's picture as its frame
  // ends. The first eight bytes go to begin(), the rest (inflated, for a
  // compressed file) to push(). Anything malformed throws a ViewerError.
  export function MovieParser(sink) {
    this.sink = sink;
    this.buf = new Uint8Array(64 * 1024);
    this.start = 0;
    this.end = 0;
    this.taken = 0;
    this.stated = 0;
    this.state = "head";
    this.pictures = {};
    this.shapes = {};
    // What each depth shows (-1: nothing), with a count per block of 256
    // depths, so that the top depth is found in at most 512 steps and only
    // after the top itself was removed.
    this.depthIds = new Int32Array(65536).fill(-1);
    this.depthBlocks = new Uint16Array(256);
    this.depthCount = 0;
    this.top = -1;
    this.topStale = false;
    this.pictureCount = 0;
    this.tags = 0;
    this.frames = 0;
    this.frameCount = 0;
    this.description = null;
  }

  // The file header: whether the rest comes compressed.
  MovieParser.prototype.begin = function (head) {
    if (head.length < 8) throw new ViewerError("notMovie");
    var sig = String.fromCharCode(head[0], head[1], head[2]);
    if (sig !== "FWS" && sig !== "CWS") throw new ViewerError("notMovie");
    this.compressed = sig === "CWS";
    this.stated = u32(head, 4);
    if (this.compressed && (this.stated < 8 || this.stated > MAX_INFLATED)) throw new ViewerError("broken");
    this.taken = 8;
    this.state = "movie";
    return this.compressed;
  };

  MovieParser.prototype.done = function () { return this.state === "end"; };

  MovieParser.prototype.push = function (bytes) {
    if (this.state === "end" || !bytes.length) return;
    this.taken += bytes.length;
    // A compressed file never inflates past what its header states.
    if (this.taken > MAX_INFLATED || (this.compressed && this.taken > this.stated)) throw new ViewerError("broken");
    var kept = this.end - this.start;
    if (this.end + bytes.length > this.buf.length) {
      var grown = this.buf;
      if (kept + bytes.length > this.buf.length) grown = new Uint8Array(Math.max(2 * this.buf.length, kept + bytes.length));
      grown.set(this.buf.subarray(this.start, this.end), 0);
      this.buf = grown;
      this.start = 0;
      this.end = kept;
    }
    this.buf.set(bytes, this.end);
    this.end += bytes.length;
    while (this.state !== "end" && this.step()) { /* one header or tag each */ }
  };

  // Reads one movie header or tag if all of it is here.
  MovieParser.prototype.step = function () {
    var b = this.buf, p = this.start, have = this.end - p;
    if (this.state === "movie") {
      if (have < 1) return false;
      var nBits = b[p] >> 3, rect = Math.ceil((5 + 4 * nBits) / 8);
      if (have < rect + 4) return false;
      var xMin = bits(b, p * 8 + 5, nBits), xMax = bits(b, p * 8 + 5 + nBits, nBits);
      var yMin = bits(b, p * 8 + 5 + 2 * nBits, nBits), yMax = bits(b, p * 8 + 5 + 3 * nBits, nBits);
      this.frameCount = u16(b, p + rect + 2);
      this.sink.header({ rate: u16(b, p + rect) / 256 || 12, frameCount: this.frameCount,
                         width: Math.max(0, Math.round((xMax - xMin) / 20)),
                         height: Math.max(0, Math.round((yMax - yMin) / 20)) });
      this.start += rect + 4;
      this.state = "tags";
      return true;
    }
    if (have < 2) return false;
    var head = u16(b, p), code = head >> 6, length = head & 0x3f, size = 2;
    if (length === 0x3f) {
      if (have < 6) return false;
      length = u32(b, p + 2);
      size = 6;
    }
    if (length > MAX_INFLATED) throw new ViewerError("broken");
    if (have < size + length) return false;
    if (++this.tags > MAX_TAGS) throw new ViewerError("broken");
    this.tag(code, b.subarray(p + size, p + size + length));
    this.start += size + length;
    return true;
  };

  MovieParser.prototype.tag = function (code, body) {
    var length = body.length;
    if (code === 0) {
      this.state = "end";
    } else if (code === 21 && length > 2) {
      var jpeg = body.subarray(2);
      // Old writers put an empty JPEG before the picture.
      if (jpeg[0] === 0xff && jpeg[1] === 0xd9 && jpeg[2] === 0xff && jpeg[3] === 0xd8) jpeg = jpeg.subarray(4);
      var picture = u16(body, 0);
      if (!this.pictures[picture] && ++this.pictureCount > MAX_PICTURES) throw new ViewerError("broken");
      this.pictures[picture] = true;
      if (this.sink.picture) this.sink.picture(picture, jpeg);
    } else if (code === 77 && !this.description) {
      this.description = describe(body);
    } else if (code === 39) {
      // A sprite: our data files have none; a phone movie plays its frames in one.
      throw new ViewerError("phone");
    } else if ((code === 2 || code === 22 || code === 32) && length > 2) {
      this.shapes[u16(body, 0)] = shapeBitmap(body);
    } else if (code === 26 && length >= 3) {
      var depth = u16(body, 1);
      if (body[0] & 0x02) {
        if (length < 5) throw new ViewerError("broken");
        if (this.depthIds[depth] < 0) {
          if (++this.depthCount > MAX_DEPTHS) throw new ViewerError("broken");
          this.depthBlocks[depth >> 8]++;
        }
        this.depthIds[depth] = u16(body, 3);
        if (depth > this.top && !this.topStale) this.top = depth;
      }
    } else if (code === 28 && length >= 2) {
      var gone = u16(body, 0);
      if (this.depthIds[gone] >= 0) {
        this.depthIds[gone] = -1;
        this.depthBlocks[gone >> 8]--;
        this.depthCount--;
        if (gone === this.top) this.topStale = true;
      }
    } else if (code === 1) {
      // At each frame end, the picture at the top depth.
      if (this.topStale) this.findTop();
      var shown = this.top >= 0 ? this.depthIds[this.top] : null;
      var id = shown !== null && this.shapes[shown] !== undefined ? this.shapes[shown] : shown;
      if (id !== null && this.pictures[id]) {
        this.sink.frame(this.frames++, id);
        if (this.frames >= MAX_FRAMES) this.state = "end";
      }
    }
  };

  // The rows the frames turn in: the description's when it holds for the
  // frames shown (the same count, rows that divide it), else one.
  MovieParser.prototype.rows = function () {
    var d = this.description, n = this.frames;
    return d && d.frames === n && d.rows <= n && n % d.rows === 0 ? d.rows : 1;
  };

  // The hotspots on the frames and their zoom tiles, when the description holds for the frames shown.
  MovieParser.prototype.hotspots = function () {
    var d = this.description;
    return d && d.frames === this.frames ? d.hotspots : [];
  };
  MovieParser.prototype.zoom = function () {
    var d = this.description;
    return d && d.frames === this.frames ? d.zoom : null;
  };

  MovieParser.prototype.findTop = function () {
    this.top = -1;
    this.topStale = false;
    for (var block = 255; block >= 0; block--) {
      if (!this.depthBlocks[block]) continue;
      for (var d = block * 256 + 255; d >= block * 256; d--) if (this.depthIds[d] >= 0) { this.top = d; return; }
    }
  };

  // The end of the bytes: a tag cut short or a movie without frames is an error.
  MovieParser.prototype.finish = function () {
    if (this.state === "head") throw new ViewerError("notMovie");
    if (this.state !== "end" && this.end > this.start) throw new ViewerError("broken");
    // A plain file shorter than its header says lost its end, though what is left may read.
    if (!this.compressed && this.state !== "end" && this.taken < this.stated) throw new ViewerError("broken");
    if (!this.frames) throw new ViewerError(this.frameCount || this.state === "movie" ? "broken" : "noFrames");
  };

  // Reads `src` as it downloads into `parser`; `progress(received, total)`
  // follows the bytes on the wire. Resolves when the movie is whole.
  export function streamMovie(src, parser, progress) {
    var received = 0, total = 0;
    function counted(part) {
      received += part.length;
      progress(received, total);
      return part;
    }
    return fetch(src, { credentials: "same-origin" }).catch(function () {
      throw new ViewerError(location.protocol === "file:" ? "server" : "missing");
    }).then(function (response) {
      if (!response.ok) throw new ViewerError("missing");
      total = +response.headers.get("Content-Length") || 0;
      if (!response.body || !response.body.getReader) {
        return response.arrayBuffer().then(function (whole) { return readChunks(singleChunk(counted(new Uint8Array(whole)))); });
      }
      var raw = response.body.getReader();
      return readChunks({
        read: function () {
          return raw.read().then(function (part) { if (!part.done) counted(part.value); return part; });
        },
        cancel: function () { return raw.cancel(); }
      });
    }).catch(function (e) {
      throw e instanceof ViewerError ? e : new ViewerError("broken");
    });

    function singleChunk(bytes) {
      var given = false;
      return {
        read: function () { var r = given ? { done: true } : { done: false, value: bytes }; given = true; return Promise.resolve(r); },
        cancel: function () { return Promise.resolve(); }
      };
    }

    // The first eight bytes decide; the rest goes straight on or through an inflater.
    function readChunks(source) {
      var head = new Uint8Array(8), have = 0;
      function readHead() {
        return source.read().then(function (part) {
          if (part.done) { parser.finish(); return; }
          var take = Math.min(8 - have, part.value.length);
          head.set(part.value.subarray(0, take), have);
          have += take;
          if (have < 8) return readHead();
          var rest = part.value.subarray(take);
          return parser.begin(head) ? inflated(source, rest) : drain(source, rest);
        });
      }
      // Bytes that turn out malformed stop the download too.
      return readHead().catch(function (e) {
        source.cancel().catch(function () {});
        throw e;
      });
    }

    // Feeds the parser until the movie ends; a reader no longer needed is let go.
    function drain(reader, first) {
      function next() {
        if (parser.done()) { reader.cancel().catch(function () {}); return parser.finish(); }
        return reader.read().then(function (part) {
          if (part.done) return parser.finish();
          parser.push(part.value);
          return next();
        });
      }
      parser.push(first);
      return next();
    }

    function inflated(source, first) {
      if (typeof DecompressionStream === "undefined") throw new ViewerError("compressed");
      var compressed = new ReadableStream({
        start: function (c) { if (first.length) c.enqueue(first); },
        pull: function (c) {
          return source.read().then(function (part) { if (part.done) c.close(); else c.enqueue(part.value); });
        },
        cancel: function () { return source.cancel(); }
      });
      return drain(compressed.pipeThrough(new DecompressionStream("deflate")).getReader(), new Uint8Array(0));
    }
  }
