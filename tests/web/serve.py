#!/usr/bin/env python3
"""Serves a folder on 127.0.0.1 for the page checks. Data files (.swf) under
/slow/ come in small pieces, as over a slow link, and their last quarter is
held back until the page asks for /release: a page can then be seen drawing
before its data file has finished however fast or slow the machine is. Only a
page that never asks waits out the cap (60 s) and then gets the rest."""
import http.server
import os
import sys
import threading
import time

PIECE, PAUSE, CAP = 1024, 0.01, 60.0
released = threading.Event()


class Handler(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args):
        pass

    def end_headers(self):
        self.send_header("Cache-Control", "no-store")
        super().end_headers()

    def do_GET(self):
        if self.path != "/release":
            return super().do_GET()
        released.set()
        self.send_response(204)
        self.end_headers()

    def copyfile(self, source, outputfile):
        if not (self.path.startswith("/slow/") and self.path.endswith(".swf")):
            return super().copyfile(source, outputfile)
        whole = source.read()
        held = len(whole) * 3 // 4
        for at in range(0, held, PIECE):
            outputfile.write(whole[at:min(at + PIECE, held)])
            outputfile.flush()
            time.sleep(PAUSE)
        released.wait(CAP)
        outputfile.write(whole[held:])
        outputfile.flush()


port, folder = int(sys.argv[1]), sys.argv[2]
os.chdir(folder)
http.server.ThreadingHTTPServer(("127.0.0.1", port), Handler).serve_forever()
