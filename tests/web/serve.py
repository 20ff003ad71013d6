#!/usr/bin/env python3
"""Serves a folder on 127.0.0.1 for the page checks. Data files (.swf) under
/slow/ come in small pieces with pauses between them, as over a slow link, so
that a page can be seen drawing before its data file has finished. /hold
answers after three seconds: a page that shows it holds its load event, and
with it the browser's dump of the page, that long in real time."""
import http.server
import os
import sys
import time

PIECE, PAUSE, HOLD = 1024, 0.03, 3.0


class Handler(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args):
        pass

    def do_GET(self):
        if self.path != "/hold":
            return super().do_GET()
        time.sleep(HOLD)
        self.send_response(204)
        self.end_headers()

    def copyfile(self, source, outputfile):
        if not (self.path.startswith("/slow/") and self.path.endswith(".swf")):
            return super().copyfile(source, outputfile)
        while True:
            piece = source.read(PIECE)
            if not piece:
                return
            outputfile.write(piece)
            outputfile.flush()
            time.sleep(PAUSE)


port, folder = int(sys.argv[1]), sys.argv[2]
os.chdir(folder)
http.server.ThreadingHTTPServer(("127.0.0.1", port), Handler).serve_forever()
