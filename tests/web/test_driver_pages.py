"""The driver's own sheets and dialogs as pages of the printer application, in a real
browser: the application runs in a temporary folder on a private port and headless chromium
uses its Card settings, Image adjustments, About and Printer configuration pages as a person
would; the jobs that follow are read back with the virtual printer and compared with
`quorl print` on the same printer store. A screenshot of every page goes to the screenshot
folder.
"""
import os
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tools", "app"))

import appserver  # noqa: E402
import pictures  # noqa: E402
from browser import Browser, main  # noqa: E402

PREVIEW = os.path.join(appserver.BIN, "QLGREY.BMP")
PREVIEW_AT = (10, 10)  # where the dialog paints its preview in its client area
INTENSITY, CONTRAST = 1101, 1104  # the dialog's trackbars
INTENSITY_LABEL, CONTRAST_LABEL = 1107, 1110
RESTORE, CLOSE = 1041, 1048
ABOUT_TEXT, ABOUT_OK = 1156, 1


def start_server(test_class, printers, app=appserver.APP, env=None):
    """The application with a file: printer of each name (each its own folder of jobs)."""
    server = appserver.AppServer(app=app)
    server.env.update(env or {})
    server.__enter__()
    test_class.addClassCleanup(server.close)
    folders = {}
    for name in printers:
        folders[name] = tempfile.mkdtemp(prefix="quorl-web-cards-", dir=server.folder)
        server.add_printer(name, "file://" + folders[name])
    return server, folders


class DriverPagesCase(unittest.TestCase):
    """A browser on a server of the test class with its printers; jobs printed over IPP and
    with quorl print."""

    printers = ["Card"]

    @classmethod
    def setUpClass(cls):
        cls.server, cls.folders = start_server(cls, cls.printers, **cls.installation())
        cls.browser = Browser()
        cls.addClassCleanup(cls.browser.close)

    @classmethod
    def installation(cls):
        """The application to start and its environment: the build's own."""
        return {}

    def url(self, printer, subpath):
        return f"http://localhost:{self.server.port}/{printer.replace(' ', '_')}/{subpath}"

    def ipp_job(self, printer):
        """The sample printed over IPP as a new job, as the printer receives it."""
        folder = self.folders[printer]
        for name in os.listdir(folder):
            os.remove(os.path.join(folder, name))
        resource = printer.replace(" ", "_")
        with open(appserver.SAMPLE, "rb") as f:
            status, job_id = self.server.print_job(resource, f.read())
        self.assertLess(status, 0x100, f"Print-Job status {status:#x}")
        self.assertEqual(self.server.wait_job(resource, job_id)["job-state"][0], 9)
        return appserver.only_file(folder)

    def quorl_job(self, printer, *options):
        out = os.path.join(self.server.folder, "quorl.prn")
        return appserver.quorl_print(self.server.env["QUORL_HOME"], printer, appserver.SAMPLE, out, *options)

    def dump(self, job):
        """The job's commands as the virtual printer reads them (it checks the job too)."""
        path = os.path.join(self.server.folder, "dumped.prn")
        with open(path, "wb") as f:
            f.write(job)
        viewed = subprocess.run([appserver.QUORL, "view", "--dump", path], capture_output=True, text=True)
        self.assertEqual(viewed.returncode, 0, viewed.stdout + viewed.stderr)
        return viewed.stdout

    def shown_defaults(self, printer):
        """The printer's stored defaults as `quorl printer show` words them."""
        shown = subprocess.run([appserver.QUORL, "printer", "show", printer], capture_output=True, text=True,
                               env=dict(os.environ, QUORL_HOME=self.server.env["QUORL_HOME"]), timeout=60)
        self.assertEqual(shown.returncode, 0, shown.stderr)
        return shown.stdout

    def label(self, control):
        return self.browser.text(f".quorl-dialog .quorl-text[data-id='{control}']").strip()

    def slider(self, control):
        return int(self.browser.evaluate(f"document.querySelector('input[name=track-{control}]').value"))


class CardSettingsTest(DriverPagesCase):
    printers = ["Card", "Kept"]

    def test_ok_stores_orientation_and_tray_for_the_next_ipp_job(self):
        before = self.ipp_job("Card")
        self.assertIn("ESC 1     other card source", self.dump(before))
        self.assertEqual(self.browser.goto(self.url("Card", "card")), 200)
        self.browser.screenshot("card-settings")
        # The document sheet's four items, with the driver's texts and the printer's defaults.
        self.assertEqual(self.browser.text(".quorl-items tr[data-item='0'] th"), "Orientation")
        self.assertEqual(self.browser.text(".quorl-items tr[data-item='2'] th"), "Flip image 180\u00ba")
        self.assertEqual(self.browser.text(".quorl-items tr[data-item='3'] th"), "Paperticket")
        self.assertTrue(self.browser.evaluate("document.querySelector('input[name=item-0][value=\"1\"]').checked"))
        self.assertEqual(self.browser.evaluate("document.querySelector('select[name=item-1]').value"), "0")

        self.browser.click("input[name=item-0][value='0']")  # Portrait
        self.browser.select("select[name=item-1]", "1")     # Card tray
        self.browser.screenshot("card-settings-changed")
        self.browser.click("button[name=action][value=ok]")
        self.browser.screenshot("card-settings-stored")
        self.assertIn("Stored as the printer's defaults", self.browser.text(".banner"))
        self.assertIn("portrait, card tray", self.shown_defaults("Card"))

        # The next job over IPP carries them, byte for byte as quorl print asked for them.
        after = self.ipp_job("Card")
        commands = self.dump(after)
        self.assertIn("ESC c     card tray", commands)
        self.assertNotEqual(after, before)
        self.assertEqual(after, self.quorl_job("Card", "--orientation", "portrait", "--source", "tray"))
        # The sheet opens again on the stored defaults.
        self.browser.goto(self.url("Card", "card"))
        self.assertTrue(self.browser.evaluate("document.querySelector('input[name=item-0][value=\"0\"]').checked"))
        self.assertEqual(self.browser.evaluate("document.querySelector('select[name=item-1]').value"), "1")

    def test_cancel_changes_nothing(self):
        before = self.ipp_job("Kept")
        shown = self.shown_defaults("Kept")
        self.browser.goto(self.url("Kept", "card"))
        self.browser.click("input[name=item-0][value='0']")
        self.browser.click("input[name=item-2][value='1']")  # flip
        self.browser.click("input[name=item-3][value='1']")  # paper ticket
        self.browser.click("button[name=action][value=cancel]")
        self.assertIn("Cancelled", self.browser.text(".banner"))
        self.assertEqual(self.shown_defaults("Kept"), shown)
        self.assertEqual(self.ipp_job("Kept"), before)

    def test_about_and_help_open_in_the_page(self):
        self.browser.goto(self.url("Kept", "card"))
        self.browser.click("button[name=help][value='1']")
        self.browser.screenshot("card-settings-help")
        self.assertNotEqual(self.browser.text(".quorl-box-text"), "")
        self.browser.click(".quorl-box button[name=answer]")
        self.assertEqual(self.browser.count(".quorl-box"), 0)
        self.browser.click("button[name=action][value=about]")
        self.browser.screenshot("card-settings-about")
        self.assertIn("QUORL Printer Driver", self.label(ABOUT_TEXT))
        self.browser.click(f"button[name=click][value='{ABOUT_OK}']")
        # Back on the sheet, which is still open.
        self.assertEqual(self.browser.text(".quorl-items tr[data-item='0'] th"), "Orientation")
        self.browser.click("button[name=action][value=cancel]")

    def test_two_browsers_have_two_sheets(self):
        with Browser() as other:
            self.browser.goto(self.url("Kept", "card"))
            other.goto(self.url("Kept", "card"))
            mine = self.browser.evaluate("document.querySelector('input[name=dialog]').value")
            theirs = other.evaluate("document.querySelector('input[name=dialog]').value")
            self.assertNotEqual(mine, theirs)
            other.click("input[name=item-0][value='0']")
            other.click("button[name=action][value=cancel]")
            # This browser's sheet is untouched by the other's choice and its end.
            self.browser.click("button[name=help][value='1']")
            self.assertTrue(self.browser.evaluate("document.querySelector('input[name=item-0][value=\"1\"]').checked"))
            self.browser.click(".quorl-box button[name=answer]")
            self.browser.click("button[name=action][value=cancel]")
            self.assertIn("Cancelled", self.browser.text(".banner"))


class ImageAdjustmentsTest(DriverPagesCase):
    printers = ["Card", "Kept"]

    def preview(self):
        """The part of the dialog's picture where it paints the preview."""
        source = self.browser.evaluate("document.querySelector('.quorl-dialog img.quorl-picture').src")
        expected = pictures.bmp_rows(PREVIEW)[0]
        return pictures.crop(pictures.png_rows(source.encode()), *PREVIEW_AT, len(expected[0]), len(expected))

    def drag(self, control, fraction):
        """Drags a slider; waits until the dialog's label shows where it stands."""
        self.browser.drag(f"input[name=track-{control}]", fraction)
        label = INTENSITY_LABEL if control == INTENSITY else CONTRAST_LABEL
        script = (f"document.querySelector('.quorl-text[data-id=\"{label}\"]').textContent.trim() == "
                  f"document.querySelector('input[name=track-{control}]').value && !document.body.dataset.quorlBusy")
        self.assertTrue(self.browser.wait_for(script), "the label did not follow the slider")
        return self.slider(control)

    def assert_preview(self, intensity, contrast):
        expected = pictures.expected_preview(PREVIEW, intensity, contrast)
        got = self.preview()
        differing = sum(a != b for row_a, row_b in zip(got, expected) for a, b in zip(row_a, row_b))
        self.assertEqual(differing, 0, f"{differing} preview pixels differ at intensity {intensity}, contrast {contrast}")

    def test_sliders_change_the_preview_and_close_stores_the_values(self):
        self.assertEqual(self.browser.goto(self.url("Card", "adjustments")), 200)
        self.browser.screenshot("image-adjustments")
        self.assertEqual((self.label(INTENSITY_LABEL), self.label(CONTRAST_LABEL)), ("0", "0"))
        self.assert_preview(0, 0)
        first = self.preview()

        intensity = self.drag(INTENSITY, 0.8)
        self.assertGreater(intensity, 0)
        self.browser.screenshot("image-adjustments-intensity")
        self.assert_preview(intensity, 0)
        self.assertNotEqual(self.preview(), first)

        self.browser.click(f"button[name=click][value='{RESTORE}']")
        self.assertEqual((self.label(INTENSITY_LABEL), self.label(CONTRAST_LABEL)), ("0", "0"))
        self.assertEqual((self.slider(INTENSITY), self.slider(CONTRAST)), (0, 0))
        self.assert_preview(0, 0)

        intensity = self.drag(INTENSITY, 0.3)
        contrast = self.drag(CONTRAST, 0.65)
        self.assert_preview(intensity, contrast)
        self.browser.click(f"button[name=click][value='{CLOSE}']")
        self.browser.screenshot("image-adjustments-closed")
        self.assertIn(f"intensity {intensity}, contrast {contrast}", self.browser.text(".banner"))
        self.assertIn(f"intensity {intensity}, contrast {contrast}", self.shown_defaults("Card"))
        self.assertEqual(self.ipp_job("Card"),
                         self.quorl_job("Card", "--intensity", str(intensity), "--contrast", str(contrast)))
        # The dialog opens again on the stored values.
        self.browser.goto(self.url("Card", "adjustments"))
        self.assertEqual((self.label(INTENSITY_LABEL), self.label(CONTRAST_LABEL)), (str(intensity), str(contrast)))
        self.browser.key("Escape")

    def test_an_uploaded_picture_is_shown_as_the_printer_prints_it(self):
        self.browser.goto(self.url("Kept", "adjustments"))
        intensity = self.drag(INTENSITY, 0.75)
        self.browser.upload("input[name=picture]", appserver.SAMPLE)
        self.browser.click("button[name=print-preview]")
        self.browser.screenshot("image-adjustments-printed")
        self.assertIn(f"intensity {intensity}, contrast 0", self.browser.text("figure.quorl-print figcaption"))
        shown = pictures.png_rows(self.browser.evaluate("document.querySelector('img.quorl-print-preview').src").encode())
        # The same picture printed by quorl print at those values, its card as the virtual printer renders it.
        folder = tempfile.mkdtemp(dir=self.server.folder)
        self.quorl_job("Kept", "--intensity", str(intensity), "--preview", os.path.join(folder, "card-%d.png"))
        with open(os.path.join(folder, "card-1.png"), "rb") as f:
            self.assertEqual(shown, pictures.png_rows(f.read()))
        # The dialog is still open, at its values.
        self.assertEqual(self.label(INTENSITY_LABEL), str(intensity))

        refused = [("not-a-picture.png", b"plain text, not a picture\n", ".quorl-print-error",
                    "The picture was not printed: the picture: not a picture quorl can read"),
                   ("just-too-big.png", b"\0" * (1 << 20), ".quorl-print-error", "larger than the 1023 KiB"),
                   ("huge.png", b"\0" * (3 << 20), ".banner", "larger than the printer's pages take")]
        for name, content, where, words in refused:
            with self.subTest(upload=name):
                path = os.path.join(folder, name)
                with open(path, "wb") as f:
                    f.write(content)
                self.browser.upload("input[name=picture]", path)
                self.browser.click("button[name=print-preview]")
                self.assertIn(words, self.browser.text(where))
                self.assertEqual(self.browser.count("img.quorl-print-preview"), 0)
        # Uploads do not stay behind in the application's folder for temporary files.
        self.assertEqual([n for n in os.listdir(self.server.folder) if all(c in "0123456789abcdef" for c in n)], [])

    def test_escape_keeps_the_old_values(self):
        before = self.ipp_job("Kept")
        self.browser.goto(self.url("Kept", "adjustments"))
        self.drag(INTENSITY, 0.1)
        self.browser.key("Escape")
        self.assertIn("Cancelled", self.browser.text(".banner"))
        self.assertIn("intensity 0, contrast 0", self.shown_defaults("Kept"))
        self.assertEqual(self.ipp_job("Kept"), before)


class AboutTest(DriverPagesCase):
    printers = ["Card"]

    def test_the_about_box_and_its_release_box(self):
        self.assertEqual(self.browser.goto(self.url("Card", "about")), 200)
        self.browser.screenshot("about")
        self.assertEqual(self.label(ABOUT_TEXT), "QUORL Printer Driver\nVersion 3.0")
        self.browser.dblclick(f".quorl-text[data-id='{ABOUT_TEXT}']")
        self.browser.screenshot("about-release")
        self.assertEqual(self.browser.text(".quorl-box-caption"), "QUORL Printer Driver")
        self.assertEqual(self.browser.text(".quorl-box-text"), "Release 3.0.15")
        self.browser.click(".quorl-box button[name=answer]")
        self.assertEqual(self.browser.count(".quorl-box"), 0)
        self.browser.click(f"button[name=click][value='{ABOUT_OK}']")
        self.assertIn("closed", self.browser.text(".banner"))


class ConfigurationTest(DriverPagesCase):
    printers = ["Card"]

    def test_the_form_reaches_the_printer_data_and_the_next_jobs_area_commands(self):
        self.assertEqual(self.browser.goto(self.url("Card", "configuration")), 200)
        self.browser.screenshot("configuration")
        self.assertEqual(self.browser.text(".quorl-items tr[data-item='0'] th"), "Printer configuration")
        values = {"cfgPrintingArea1": "120", "cfgPrintingArea2": "700", "cfgErasingArea1": "100",
                  "cfgErasingArea2": "750"}
        for name, value in values.items():
            self.browser.fill(f"input[name=cfg-{name}]", value)
        self.browser.click("button[name=config][value=store]")
        self.assertEqual(self.browser.count(".banner"), 0, self.browser.text(".content"))
        for name, value in values.items():
            self.assertEqual(self.browser.evaluate(f"document.querySelector('input[name=cfg-{name}]').value"), value)

        # quorlcfg's own check refuses a printing area that ends before it starts.
        self.browser.fill("input[name=cfg-cfgPrintingArea2]", "50")
        self.browser.click("button[name=config][value=store]")
        self.browser.screenshot("configuration-refused")
        self.assertIn("cfgPrintingArea2", self.browser.text(".banner"))
        self.browser.fill("input[name=cfg-cfgPrintingArea2]", "700")

        self.browser.click("button[name=action][value=ok]")
        self.assertIn("published", self.browser.text(".banner"))
        shown = self.shown_defaults("Card")
        self.assertIn("Private devmode", shown)
        commands = self.dump(self.ipp_job("Card"))
        self.assertIn("ESC d     printing area 120 700", commands)
        self.assertIn("ESC e     erasing area 100 750", commands)


class ConfigurationProgramTest(DriverPagesCase):
    """The button starts the configuration program beside the driver: here a probe that
    reports its arguments, in an installation of the application of the test's own."""

    printers = ["Card A"]

    @classmethod
    def installation(cls):
        install = tempfile.mkdtemp(prefix="quorl-web-install-")
        cls.addClassCleanup(shutil.rmtree, install, True)
        # The programs find their libraries beside themselves, as installed.
        for name in ("quorl-app", "libquorlplatform.so", "compstui.so", "quorlui.so", "quorldrv.so", "QLGREY.BMP",
                     "qprobe"):
            shutil.copy2(os.path.join(appserver.BIN, name), install)
        # quorlcfg is the probe, each run reporting into a file of its own.
        cls.probe_runs = os.path.join(install, "runs")
        os.mkdir(cls.probe_runs)
        with open(os.path.join(install, "quorlcfg"), "w") as script:
            script.write('#!/bin/sh\nQUORL_PROBE_OUT="$QUORL_PROBE_RUNS/$$" exec "${0%/*}/qprobe" "$@"\n')
        os.chmod(os.path.join(install, "quorlcfg"), 0o755)
        return {"app": os.path.join(install, "quorl-app"), "env": {"QUORL_PROBE_RUNS": cls.probe_runs}}

    def probe_starts(self):
        """What each run of the program reported: (descriptors, arguments after its name),
        the page's own runs for the values' form (--show) left out."""
        starts = []
        for name in sorted(os.listdir(self.probe_runs)):
            with open(os.path.join(self.probe_runs, name), "rb") as f:
                entries = [e.decode() for e in f.read().split(b"\0")[:-1]]
            if len(entries) >= 3 and "--show" not in entries:
                starts.append((entries[1], entries[3:]))
        return starts

    def wait_for_start(self, seconds=20):
        deadline = time.monotonic() + seconds
        while not self.probe_starts() and time.monotonic() < deadline:
            time.sleep(0.05)
        return bool(self.probe_starts())

    def test_the_button_starts_quorlcfg_with_the_port_and_the_quoted_name(self):
        self.browser.goto(self.url("Card A", "configuration"))
        self.browser.click("button[name=press][value='0']")
        self.browser.screenshot("configuration-pressed")
        self.assertTrue(self.browser.wait_for("true") and self.wait_for_start(), "quorlcfg was not started")
        [(descriptors, arguments)] = self.probe_starts()
        # One argument each: the port as it is, the name that its quotes kept whole.
        self.assertEqual(arguments, ["HOST:Card A", "Card A"])
        # The application's sockets and files are not handed to the program.
        self.assertEqual(descriptors, "0,1,2")
        self.browser.click("button[name=action][value=cancel]")


if __name__ == "__main__":
    main()
