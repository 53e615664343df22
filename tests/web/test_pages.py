"""The printer application's web pages in a real browser: the application runs in a temporary
folder on a private port (stopped by its process id) and headless chromium looks at its
pages; a screenshot of each page goes to the screenshot folder.
"""
import os
import sys
import tempfile
import unittest
import urllib.error
import urllib.request

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tools", "app"))

import appserver  # noqa: E402
from browser import Browser, main  # noqa: E402

PRINTER = "Card"
# A printer name that every page must show as text, not run.
HOSTILE = "Card<script>window.pwned=1</script>"
# The driver's pages of a printer: (path under the printer, link label).
DRIVER_PAGES = [("about", "About"), ("adjustments", "Image adjustments"), ("card", "Card settings"),
                ("configuration", "Printer configuration")]


def served_with_printers(test_class, extra_options=(), printers=(PRINTER,)):
    """Starts the application for a test class, with file: printers of the given names."""
    cards = tempfile.mkdtemp(prefix="quorl-web-cards-")
    server = appserver.AppServer(extra_options).__enter__()
    test_class.addClassCleanup(server.close)
    for number, name in enumerate(printers):
        folder = os.path.join(cards, str(number))
        os.mkdir(folder)
        server.add_printer(name, "file://" + folder)
    return server


class PrinterPagesTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.server = served_with_printers(cls, printers=(PRINTER, HOSTILE))
        cls.browser = Browser()
        cls.addClassCleanup(cls.browser.close)

    def url(self, path):
        return f"http://localhost:{self.server.port}{path}"

    def test_the_printers_page_links_the_driver_pages_in_papps_look(self):
        self.assertEqual(self.browser.goto(self.url("/")), 200)
        self.browser.screenshot("system")
        self.assertEqual(self.browser.goto(self.url(f"/{PRINTER}")), 200)
        self.browser.screenshot("printer")
        self.assertIn("QUORL card printer", self.browser.text(".content"))
        for subpath, label in DRIVER_PAGES:
            with self.subTest(page=label):
                self.browser.goto(self.url(f"/{PRINTER}"))
                # The status section's button, as PAPPL shows its own printer pages.
                url = self.browser.click(f".content a.btn:text-is('{label}')")
                self.assertEqual(url, self.url(f"/{PRINTER}/{subpath}"))
                self.browser.screenshot(f"page-{subpath}")
                self.assertEqual(self.browser.text("h1.title"), label)
                self.assertEqual(self.browser.text(".header2 .nav span.active"), label)
                self.assertIn(f"{PRINTER} \u2014 quorl_card", self.browser.text(".quorl-printer"))
                # Every form of the page carries PAPPL's session token.
                forms = self.browser.count("form")
                self.assertGreaterEqual(forms, 1)
                self.assertEqual(self.browser.count("form input[name=session]"), forms)

    def test_a_form_without_its_session_token_is_refused(self):
        page = self.url(f"/{PRINTER}/adjustments")
        restore = "form button[name=click][data-id='1041']"  # the dialog's Restore defaults
        self.browser.goto(page)
        self.browser.click(restore)
        self.assertEqual(self.browser.count(".banner"), 0, self.browser.text(".content"))

        # A form from elsewhere: the same fields without the token PAPPL gave this browser.
        self.browser.goto(page)
        self.browser.evaluate("document.querySelector('form input[name=session]').remove()")
        self.browser.click(restore)
        self.browser.screenshot("forged-form")
        self.assertEqual(self.browser.text(".banner"), "Invalid form submission.")

        self.browser.goto(page)
        self.browser.evaluate("document.querySelector('form input[name=session]').value = '0'.repeat(64)")
        self.browser.click(restore)
        self.assertEqual(self.browser.text(".banner"), "Invalid form submission.")

    def test_a_printer_name_with_markup_is_shown_as_text(self):
        for subpath, label in DRIVER_PAGES:
            with self.subTest(page=label):
                self.browser.goto(self.url("/"))
                # The hostile printer's link, the second of each label on the system's page.
                href = self.browser.evaluate(
                    f"[...document.querySelectorAll('a')].filter(a => a.textContent == '{label}')[1].href")
                self.assertEqual(self.browser.goto(href), 200, href)
                self.assertIn(HOSTILE + " \u2014 quorl_card", self.browser.text(".quorl-printer"))
                self.assertIsNone(self.browser.evaluate("window.pwned === undefined ? null : window.pwned"))
                # The pages' own scripts are there; none comes from the name.
                self.assertEqual(self.browser.evaluate(
                    "[...document.scripts].filter(s => s.textContent.includes('pwned')).length"), 0)
                self.browser.screenshot(f"hostile-{subpath}")


class LoginTest(unittest.TestCase):
    """With an authentication service the driver's pages ask for a login as PAPPL's own
    printer settings do; the service named here knows no one, so every login fails."""

    @classmethod
    def setUpClass(cls):
        cls.server = served_with_printers(cls, ["auth-service=quorl-test-no-such-service"])
        cls.browser = Browser()
        cls.addClassCleanup(cls.browser.close)

    def status(self, path, body=None):
        request = urllib.request.Request(f"http://localhost:{self.server.port}{path}", data=body)
        try:
            with urllib.request.urlopen(request, timeout=30) as reply:
                return reply.status
        except urllib.error.HTTPError as error:
            return error.code

    def test_without_a_login_the_pages_and_their_forms_are_refused(self):
        self.assertEqual(self.status(f"/{PRINTER}/printing"), 401)  # PAPPL's own settings page
        for subpath, _ in DRIVER_PAGES:
            with self.subTest(page=subpath):
                self.assertEqual(self.status(f"/{PRINTER}/{subpath}"), 401)
                self.assertEqual(self.status(f"/{PRINTER}/{subpath}", b"click=Close&session=x"), 401)
        self.assertEqual(self.browser.goto(f"http://localhost:{self.server.port}/{PRINTER}/adjustments"), 401)
        self.browser.login("nobody", "wrong")
        self.assertEqual(self.browser.goto(f"http://localhost:{self.server.port}/{PRINTER}/adjustments"), 401)


if __name__ == "__main__":
    main()
