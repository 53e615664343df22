"""The printer application's web pages in a real browser: the application runs in a temporary
folder on a private port (stopped by its process id) and headless chromium looks at its
pages; a screenshot of each page goes to the screenshot folder.
"""
import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tools", "app"))

import appserver  # noqa: E402
from browser import Browser, main  # noqa: E402

PRINTER = "Card"
# A printer name that a page must show as text, not run.
HOSTILE = "Card<script>window.pwned=1</script>"


class PrinterPagesTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.cards = tempfile.mkdtemp(prefix="quorl-web-cards-")
        cls.server = appserver.AppServer().__enter__()
        cls.addClassCleanup(cls.server.close)
        cls.server.add_printer(PRINTER, "file://" + cls.cards)
        cls.browser = Browser()
        cls.addClassCleanup(cls.browser.close)

    def url(self, path):
        return f"http://localhost:{self.server.port}{path}"

    def test_system_and_printer_pages_show_the_printer(self):
        self.assertEqual(self.browser.goto(self.url("/")), 200)
        self.browser.screenshot("system")
        self.assertIn(PRINTER, self.browser.text("body"))

        self.assertEqual(self.browser.goto(self.url(f"/{PRINTER}")), 200)
        self.browser.screenshot("printer")
        body = self.browser.text("body")
        self.assertIn(PRINTER, body)
        self.assertIn("QUORL card printer", self.browser.text("body") + self.browser.html("body"))


if __name__ == "__main__":
    main()
