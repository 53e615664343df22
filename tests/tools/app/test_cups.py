"""A real CUPS as the client: a queue made with `lpadmin -m everywhere` on the application, and
`lp` with options; the bytes that reach the file device are those of `quorl print` with the
same options, and the virtual printer reads the expected cards from them."""
import os
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

from appserver import AppServer, QUORL, SAMPLE, quorl_print
from cupsserver import CupsServer

# The card's size (the queue's page sizes are borderless variants).
CARD = ["-o", "media=om_card_54.1x86.1mm"]
# The queue that lpadmin makes takes its colour modes from urf-supported, which has no one-bit
# mode: it sends print-color-mode=monochrome (four grey levels) and cannot ask for bi-level.
GREY = ["--colour", "grey"]

# name, lp options, the same job as quorl print options, cards. CUPS 2.4's IPP backend sends a PNG
# as it is with the options its queue knows (media, InputSlot, MediaType, ColorModel) and the
# copies; it does not pass orientation-requested, print-darkness or the vendor attributes on.
CASES = [
    ("queue defaults", [], GREY, 1),
    ("card size", CARD, GREY, 1),
    ("tray", [*CARD, "-o", "InputSlot=Tray1"], [*GREY, "--source", "tray"], 1),
    ("paper ticket", ["-o", "MediaType=Stationery"], [*GREY, "--ticket"], 1),
    ("grey asked for", ["-o", "ColorModel=Gray"], GREY, 1),
    ("tray and ticket", [*CARD, "-o", "InputSlot=Tray1", "-o", "MediaType=Stationery"],
     [*GREY, "--source", "tray", "--ticket"], 1),
    ("three copies from the tray", [*CARD, "-n", "3", "-o", "InputSlot=Tray1"],
     [*GREY, "--copies", "3", "--source", "tray"], 3),
]


def wait_for_file(folder, name_part, seconds=20):
    """The bytes of the job file whose name holds `name_part`, once its job is done."""
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        for name in os.listdir(folder):
            if name_part in name:
                return os.path.join(folder, name)
        time.sleep(0.05)
    raise RuntimeError(f"no job file for {name_part} in {os.listdir(folder)}")


@unittest.skipUnless(shutil.which("lpadmin") and os.path.exists("/usr/sbin/cupsd"), "CUPS is not installed")
class CupsTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.app = AppServer().__enter__()
        # Stopped even when the rest of the set-up fails.
        cls.addClassCleanup(cls.app.close)
        cls.out = os.path.join(cls.app.folder, "out")
        os.mkdir(cls.out)
        cls.app.add_printer("Card", "file://" + cls.out)
        cls.start_cups()

    @classmethod
    def start_cups(cls):
        """A new cupsd with the queue on the application's printer."""
        cls.cups = CupsServer().__enter__()
        # Stopped even when the rest of the set-up fails.
        cls.addClassCleanup(cls.cups.close)
        cls.cups.run("lpadmin", "-p", "Cards", "-E", "-v", cls.app.uri("Card"), "-m", "everywhere")

    def print_with_cups(self, name, options):
        """print_once, and once more on a new cupsd when the old one has died under the job.
        Debian's cupsd 2.4.2 now and then crashes (SIGSEGV, or glibc's heap check) while it
        starts a queued job, before anything reaches the application; that is a fault of the
        client, not of what is tested here, so the case is tried again once, and said so."""
        try:
            return self.print_once(name, options)
        except Exception as failure:  # noqa: BLE001 — anything, if cupsd is what ended
            if not self.cups.ended():
                raise
            print(f"\nnote: cupsd ended with status {self.cups.proc.returncode} under \"{name}\" "
                  f"({failure}); trying it once more on a new cupsd", file=sys.stderr)
            type(self).start_cups()
            return self.print_once(name, options)

    def print_once(self, name, options):
        """lp of the sample under a name of its own; the bytes the device got."""
        folder = tempfile.mkdtemp(dir=self.app.folder)
        picture = os.path.join(folder, name.replace(" ", "-") + ".png")
        shutil.copy(SAMPLE, picture)
        self.cups.run("lp", "-d", "Cards", *options, picture)
        path = wait_for_file(self.out, os.path.basename(picture))
        jobs = self.app.run("jobs", "-d", "Card").stdout
        deadline = time.monotonic() + 60
        while "processing" in jobs or "pending" in jobs:
            self.assertLess(time.monotonic(), deadline, jobs)
            time.sleep(0.05)
            jobs = self.app.run("jobs", "-d", "Card").stdout
        with open(path, "rb") as f:
            return f.read()

    def test_lp_options_give_quorl_print_bytes(self):
        home = os.path.join(self.app.folder, "home")
        for name, lp_options, quorl_options, cards in CASES:
            with self.subTest(name):
                got = self.print_with_cups(name, lp_options)
                expected = quorl_print(home, "Card", SAMPLE, os.path.join(self.app.folder, "quorl.prn"),
                                       *quorl_options)
                self.assertEqual(len(got), len(expected), f"{name}: {len(got)} bytes, quorl print {len(expected)}")
                self.assertEqual(got, expected, name)
                with tempfile.TemporaryDirectory() as view:
                    job = os.path.join(view, "job.prn")
                    with open(job, "wb") as f:
                        f.write(got)
                    viewed = subprocess.run([QUORL, "view", job], cwd=view, capture_output=True, text=True)
                    self.assertEqual(viewed.returncode, 0, viewed.stderr)
                    self.assertEqual(len([n for n in os.listdir(view) if n.startswith("card-")]), cards, name)


if __name__ == "__main__":
    unittest.main()
