"""Jobs sent to the application yield exactly the bytes `quorl print` writes for the same
picture and options; rasters print; the printer's defaults persist and reach quorl print."""
import os
import subprocess
import tempfile
import unittest

from appserver import (AppServer, JOB, PRINTER, INTEGER, ENUM, KEYWORD, COLLECTION, SET_PRINTER_ATTRIBUTES,
                       SAMPLE, OPERATION, only_file, pwg_raster, quorl_print, QUORL)

PHOTO = os.path.join(os.path.dirname(SAMPLE), "photo.png")


def media_col(source=None, media_type=None):
    members = {"media-size": (COLLECTION, {"x-dimension": (INTEGER, 5410), "y-dimension": (INTEGER, 8610)})}
    if source:
        members["media-source"] = (KEYWORD, source)
    if media_type:
        members["media-type"] = (KEYWORD, media_type)
    return (JOB, COLLECTION, "media-col", [members])


# name, picture, IPP job attributes, the same job as quorl print options
CASES = [
    ("defaults", SAMPLE, [], []),
    ("portrait", SAMPLE, [(JOB, ENUM, "orientation-requested", [3])], ["--orientation", "portrait"]),
    ("reverse landscape", SAMPLE, [(JOB, ENUM, "orientation-requested", [5])], ["--flip"]),
    ("reverse portrait", SAMPLE, [(JOB, ENUM, "orientation-requested", [6])],
     ["--orientation", "portrait", "--flip"]),
    ("tray", SAMPLE, [media_col(source="tray-1")], ["--source", "tray"]),
    ("paper ticket", SAMPLE, [media_col(media_type="stationery")], ["--ticket"]),
    ("darkness", SAMPLE, [(JOB, INTEGER, "print-darkness", [40])], ["--intensity", "40"]),
    ("copies", SAMPLE, [(JOB, INTEGER, "copies", [3])], ["--copies", "3"]),
    ("grey", SAMPLE, [(JOB, KEYWORD, "print-color-mode", ["monochrome"])], ["--colour", "grey"]),
    ("text", SAMPLE, [(JOB, KEYWORD, "print-content-optimize", ["text"])], ["--halftone", "threshold"]),
    ("graphic", SAMPLE, [(JOB, KEYWORD, "print-content-optimize", ["graphic"])], ["--halftone", "ordered"]),
    ("vendor tones", SAMPLE, [(JOB, INTEGER, "quorl-contrast", [30]), (JOB, INTEGER, "quorl-gamma", [-20])],
     ["--contrast", "30", "--gamma", "-20"]),
    ("vendor halftone", SAMPLE, [(JOB, KEYWORD, "quorl-halftone", ["threshold"]),
                                 (JOB, KEYWORD, "print-content-optimize", ["photo"])], ["--halftone", "threshold"]),
    ("fit", PHOTO, [(JOB, KEYWORD, "print-scaling", ["fit"])], ["--fit", "contain"]),
    ("fill", PHOTO, [(JOB, KEYWORD, "print-scaling", ["fill"])], ["--fit", "cover"]),
    ("all at once", PHOTO, [(JOB, ENUM, "orientation-requested", [4]), media_col("tray-1"),
                            (JOB, INTEGER, "print-darkness", [-25]), (JOB, INTEGER, "copies", [2]),
                            (JOB, KEYWORD, "print-color-mode", ["bi-level"])],
     ["--orientation", "landscape", "--source", "tray", "--intensity", "-25", "--copies", "2",
      "--colour", "bw"]),
]


def two_page_pdf():
    """A PDF of two card-sized pages, a black bar on the first and a frame on the second."""
    pages = [b"0 g 20 40 200 30 re f", b"0 G 4 w 10 10 224 133 re S"]
    objects = [b"<< /Type /Catalog /Pages 2 0 R >>",
               b"<< /Type /Pages /Kids [3 0 R 5 0 R] /Count 2 >>"]
    for i, content in enumerate(pages):
        objects.append(b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 244 153] /Contents %d 0 R >>" % (4 + 2 * i))
        objects.append(b"<< /Length %d >>\nstream\n%s\nendstream" % (len(content), content))
    out, offsets = b"%PDF-1.4\n", []
    for number, body in enumerate(objects, 1):
        offsets.append(len(out))
        out += b"%d 0 obj\n%s\nendobj\n" % (number, body)
    xref = len(out)
    out += b"xref\n0 %d\n0000000000 65535 f \n" % (len(objects) + 1)
    out += b"".join(b"%010d 00000 n \n" % offset for offset in offsets)
    out += b"trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (len(objects) + 1, xref)
    return out


class PrintTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.server = AppServer().__enter__()
        # Stopped even when the rest of the set-up fails.
        cls.addClassCleanup(cls.server.close)
        cls.out = os.path.join(cls.server.folder, "out")
        os.mkdir(cls.out)
        cls.server.add_printer("Card", "file://" + cls.out)
        cls.home = cls.server.env["QUORL_HOME"]

    def setUp(self):
        for name in os.listdir(self.out):
            os.remove(os.path.join(self.out, name))

    def print_and_wait(self, document, attributes, format_name="image/png"):
        status, job_id = self.server.print_job("Card", document, attributes, format_name)
        self.assertLess(status, 0x0100, f"print-job status 0x{status:04x}")
        attrs = self.server.wait_job("Card", job_id)
        return attrs, only_file(self.out)

    def test_pictures_match_quorl_print(self):
        for name, picture, attributes, options in CASES:
            with self.subTest(name):
                self.setUp()
                with open(picture, "rb") as f:
                    attrs, sent = self.print_and_wait(f.read(), attributes)
                self.assertEqual(attrs["job-state"], [9], attrs.get("job-state-message"))
                expected = quorl_print(self.home, "Card", picture, os.path.join(self.server.folder, "ref.prn"),
                                       *options)
                self.assertEqual(len(sent), len(expected))
                self.assertTrue(sent == expected, f"{name}: the bytes differ from quorl print's")

    def test_raster_pages_print_one_card_each(self):
        raster = pwg_raster([lambda y: bytes([0 if (x // 40 + y // 40) % 2 else 255 for x in range(664)])] * 2,
                            664, 1057)
        attrs, sent = self.print_and_wait(raster, [], "image/pwg-raster")
        self.assertEqual(attrs["job-state"], [9], attrs.get("job-state-message"))
        self.assertEqual(attrs["job-impressions-completed"], [2])
        with tempfile.TemporaryDirectory() as folder:
            job = os.path.join(folder, "job.prn")
            with open(job, "wb") as f:
                f.write(sent)
            viewed = subprocess.run([QUORL, "view", job], cwd=folder, capture_output=True, text=True)
            self.assertEqual(viewed.returncode, 0, viewed.stdout + viewed.stderr)
            self.assertEqual(sorted(n for n in os.listdir(folder) if n.endswith(".png")),
                             ["card-1.png", "card-2.png"])

    def test_pdf_pages_match_quorl_print(self):
        pdf = os.path.join(self.server.folder, "two.pdf")
        with open(pdf, "wb") as f:
            f.write(two_page_pdf())
        with open(pdf, "rb") as f:
            attrs, got = self.print_and_wait(f.read(), [], "application/pdf")
        self.assertEqual(attrs["job-state"], [9], attrs.get("job-state-message"))
        expected = quorl_print(self.home, "Card", pdf, os.path.join(self.server.folder, "quorl.prn"))
        self.assertEqual(got, expected)
        self.assertEqual(attrs["job-impressions-completed"], [2])

    def test_pdf_is_not_printed(self):
        # A PDF without pages goes to the same reader as quorl print's, which refuses it: the
        # job is aborted with a format error and not a byte reaches the device.
        status, job_id = self.server.print_job("Card", b"%PDF-1.4\n%%EOF\n", [], "application/pdf")
        if status == 0x040A:  # client-error-document-format-not-supported, where PAPPL checks it
            return
        attrs = self.server.wait_job("Card", job_id)
        self.assertEqual(attrs["job-state"], [8])
        self.assertIn("document-format-error", attrs["job-state-reasons"])
        self.assertEqual([os.path.getsize(os.path.join(self.out, n)) for n in os.listdir(self.out)], [0] * len(
            os.listdir(self.out)))

    def test_defaults_persist_and_reach_quorl_print(self):
        # PAPPL 1.3 takes these defaults over IPP (orientation and darkness only on the web page).
        status, _ = self.server.ipp("Card", SET_PRINTER_ATTRIBUTES, [
            (PRINTER, KEYWORD, "print-content-optimize-default", ["text"]),
            (PRINTER, INTEGER, "quorl-contrast-default", [25])])
        self.assertLess(status, 0x0100, f"set-printer-attributes status 0x{status:04x}")
        try:
            self.server.stop()
            self.server.start()
            attrs = self.server.printer_attributes("Card", ["print-content-optimize-default",
                                                            "quorl-contrast-default"])
            self.assertEqual(attrs["print-content-optimize-default"], ["text"])
            self.assertEqual(attrs["quorl-contrast-default"], [25])
            with open(SAMPLE, "rb") as f:
                _, sent = self.print_and_wait(f.read(), [])
            # quorl print with no option takes the printer's stored defaults.
            expected = quorl_print(self.home, "Card", SAMPLE, os.path.join(self.server.folder, "ref.prn"))
            self.assertTrue(sent == expected, "a default job differs from quorl print's on the same printer")
            explicit = quorl_print(self.home, "Card", SAMPLE, os.path.join(self.server.folder, "ref2.prn"),
                                   "--halftone", "threshold", "--contrast", "25")
            self.assertTrue(sent == explicit, "the stored defaults are not threshold at contrast 25")
        finally:
            self.server.ipp("Card", SET_PRINTER_ATTRIBUTES, [
                (PRINTER, KEYWORD, "print-content-optimize-default", ["photo"]),
                (PRINTER, INTEGER, "quorl-contrast-default", [0])])


if __name__ == "__main__":
    unittest.main()
