"""The browser of the web page tests: Debian's chromium, headless, driven by browser.mjs
(playwright-core) in a node process of its own, stopped by its process id.
"""
import json
import os
import shutil
import subprocess
import sys
import time
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
SKIP_CODE = 77  # ctest's SKIP_RETURN_CODE for these tests
SHOTS = os.environ.get("QUORL_WEB_SHOTS", os.path.join(HERE, "screenshots"))


def missing_tools():
    """What of node and chromium this machine lacks (the tests are skipped without them)."""
    return [tool for tool in ("node", "chromium") if shutil.which(tool) is None]


class BrowserError(RuntimeError):
    pass


class Browser:
    """One headless chromium; each method is one command of browser.mjs."""

    def __init__(self):
        if not os.path.isdir(os.path.join(HERE, "node_modules", "playwright-core")):
            raise BrowserError("playwright-core is not installed in tests/web: run scripts/setup.sh")
        env = dict(os.environ, CHROMIUM=shutil.which("chromium"))
        self.proc = subprocess.Popen(["node", os.path.join(HERE, "browser.mjs")], cwd=HERE, env=env,
                                     stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()

    def command(self, op, **arguments):
        self.proc.stdin.write(json.dumps(dict(op=op, **arguments)) + "\n")
        self.proc.stdin.flush()
        line = self.proc.stdout.readline()
        if not line:
            raise BrowserError(f"the browser ended ({self.proc.poll()}) during {op}")
        answer = json.loads(line)
        if not answer.pop("ok"):
            raise BrowserError(f"{op} {arguments}: {answer['error']}")
        return answer

    def goto(self, url):
        return self.command("goto", url=url)["status"]

    def text(self, selector):
        return self.command("text", selector=selector)["text"]

    def html(self, selector):
        return self.command("html", selector=selector)["html"]

    def count(self, selector):
        return self.command("count", selector=selector)["count"]

    def attribute(self, selector, name):
        return self.command("attribute", selector=selector, name=name)["value"]

    def click(self, selector):
        return self.command("click", selector=selector)["url"]

    def dblclick(self, selector):
        return self.command("dblclick", selector=selector)["url"]

    def select(self, selector, value):
        self.command("select", selector=selector, value=value)

    def upload(self, selector, path):
        self.command("upload", selector=selector, path=path)

    def key(self, key):
        return self.command("key", key=key)["url"]

    def wait_for(self, script, seconds=20):
        """Waits until the script's value is true on the page; its last value."""
        deadline = time.monotonic() + seconds
        while True:
            value = self.evaluate(script)
            if value or time.monotonic() > deadline:
                return value
            time.sleep(0.05)

    def fill(self, selector, value):
        self.command("fill", selector=selector, value=value)

    def drag(self, selector, fraction):
        self.command("drag", selector=selector, fraction=fraction)

    def evaluate(self, script):
        return self.command("evaluate", script=script).get("value")  # undefined comes as no value

    def login(self, user, password):
        self.command("auth", user=user, password=password)

    def screenshot(self, name):
        """A picture of the whole page into the screenshot folder (kept as a CI artifact)."""
        os.makedirs(SHOTS, exist_ok=True)
        path = os.path.join(SHOTS, name + ".png")
        self.command("screenshot", path=path)
        return path

    def close(self):
        if self.proc.poll() is None:
            try:
                self.proc.stdin.write(json.dumps({"op": "quit"}) + "\n")
                self.proc.stdin.close()
                self.proc.wait(15)
            except (OSError, subprocess.TimeoutExpired):
                self.proc.kill()
                self.proc.wait()


def main():
    """unittest's main, or the skip code with a message when node or chromium is absent."""
    if missing := missing_tools():
        print(f"SKIP: browser tests need {' and '.join(missing)} (scripts/setup.sh installs them)")
        sys.exit(SKIP_CODE)
    unittest.main(verbosity=2)
