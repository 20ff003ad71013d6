#!/usr/bin/env python3
"""Opens a page in headless Chromium and waits, in real time, until the page
has its answer; prints the answer.

    drive.py URL [EXPRESSION]

Chromium is driven over the DevTools protocol on a pipe (no port to find or
share). EXPRESSION is JavaScript evaluated on the page every 100 ms; the first
value that is neither null nor undefined is the answer. The default reads the
text of the element #result once it is no longer "RUNNING". Nothing here
guesses how long a page needs: the only limit is one generous cap
(KAV_PAGE_CAP seconds, 120 by default) that only a hang reaches; then the
answer is "TIMEOUT" with what the page showed last, and the exit status is 1.
"""
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time

RESULT = ('(function () { var e = document.getElementById("result");'
          ' return e && e.textContent !== "RUNNING" ? e.textContent : null; })()')
LAST_SEEN = ('(function () { var e = document.getElementById("result");'
             ' return (e ? e.textContent + " | " : "") + (document.body ? document.body.innerText.slice(0, 300) : ""); })()')


class Browser:
    def __init__(self):
        self.profile = tempfile.mkdtemp(prefix="kav-drive-")
        to_browser_r, self.to_browser = os.pipe()
        self.from_browser, from_browser_w = os.pipe()

        def give_pipes():
            # The protocol pipe is fd 3 (commands in) and fd 4 (answers out).
            a, b = os.dup(to_browser_r), os.dup(from_browser_w)
            os.dup2(a, 3)
            os.dup2(b, 4)

        self.process = subprocess.Popen(
            ["chromium", "--headless", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
             "--disable-background-networking", "--disable-component-update", "--disable-sync",
             "--remote-debugging-pipe", "--user-data-dir=" + self.profile, "about:blank"],
            stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
            preexec_fn=give_pipes, close_fds=False)
        os.close(to_browser_r)
        os.close(from_browser_w)
        self.next_id = 0
        self.pending = b""

    def call(self, method, params=None, session=None):
        self.next_id += 1
        message = {"id": self.next_id, "method": method, "params": params or {}}
        if session:
            message["sessionId"] = session
        os.write(self.to_browser, json.dumps(message).encode() + b"\0")
        while True:
            answer = self._read()
            if answer.get("id") == self.next_id:
                if "error" in answer:
                    raise RuntimeError(method + ": " + answer["error"].get("message", ""))
                return answer.get("result", {})

    def _read(self):
        while b"\0" not in self.pending:
            chunk = os.read(self.from_browser, 1 << 16)
            if not chunk:
                raise RuntimeError("the browser closed its pipe")
            self.pending += chunk
        message, self.pending = self.pending.split(b"\0", 1)
        return json.loads(message)

    def close(self):
        try:
            self.call("Browser.close")
        except (RuntimeError, OSError):
            pass
        try:
            self.process.wait(timeout=30)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
        os.close(self.to_browser)
        os.close(self.from_browser)
        shutil.rmtree(self.profile, ignore_errors=True)


def evaluate(browser, session, expression):
    result = browser.call("Runtime.evaluate", {"expression": expression, "returnByValue": True}, session)
    if "exceptionDetails" in result:
        return None
    return result.get("result", {}).get("value")


def main():
    if len(sys.argv) not in (2, 3):
        sys.exit(__doc__)
    url = sys.argv[1]
    expression = sys.argv[2] if len(sys.argv) == 3 else RESULT
    cap = float(os.environ.get("KAV_PAGE_CAP", "120"))
    browser = Browser()
    try:
        target = browser.call("Target.createTarget", {"url": "about:blank"})["targetId"]
        session = browser.call("Target.attachToTarget", {"targetId": target, "flatten": True})["sessionId"]
        browser.call("Page.navigate", {"url": url}, session)
        until = time.monotonic() + cap
        while time.monotonic() < until:
            answer = evaluate(browser, session, expression)
            if answer is not None:
                print(answer)
                return 0
            time.sleep(0.1)
        print("TIMEOUT after %g s: %s" % (cap, evaluate(browser, session, LAST_SEEN)))
        return 1
    finally:
        browser.close()


if __name__ == "__main__":
    sys.exit(main())
