"""CUPS's own IPP test files against the running application: ipp-2.0.test passes whole;
ipp-everywhere.test passes but for overrides-supported, which the printer does not offer
because jobs take no per-page overrides. Its print tests ask for PWG raster samples at
resolutions the printer does not have (150 … 720 dpi) and are left out by the file itself."""
import os
import shutil
import subprocess
import unittest

from appserver import AppServer

IPPTOOL_FOLDER = "/usr/share/cups/ipptool"
# What may fail, and why: the printer takes no overrides (per-page options) in a job.
EXPECTED_MISSING = {"overrides-supported"}


def failures(output):
    """The names ipptool reports as EXPECTED but missing or wrong."""
    return {line.split("EXPECTED:", 1)[1].split()[0] for line in output.splitlines() if "EXPECTED:" in line}


@unittest.skipUnless(shutil.which("ipptool") and os.path.isdir(IPPTOOL_FOLDER), "ipptool is not installed")
class IpptoolTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.server = AppServer().__enter__()
        # Stopped even when the rest of the set-up fails.
        cls.addClassCleanup(cls.server.close)
        os.mkdir(os.path.join(cls.server.folder, "out"))
        cls.server.add_printer("Card", "file://" + os.path.join(cls.server.folder, "out"))

    def ipptool(self, test_file):
        shutil.copy(os.path.join(IPPTOOL_FOLDER, test_file), self.server.folder)
        run = subprocess.run(["ipptool", "-c", "-t", "-T", "30", self.server.uri("Card"), test_file],
                             cwd=self.server.folder, capture_output=True, text=True, timeout=300)
        print(run.stdout)
        return run

    def test_ipp_2_0(self):
        run = self.ipptool("ipp-2.0.test")
        self.assertEqual(run.returncode, 0, run.stdout + run.stderr)
        self.assertIn("[PASS]", run.stdout)

    def test_ipp_everywhere(self):
        run = self.ipptool("ipp-everywhere.test")
        self.assertEqual(failures(run.stdout), EXPECTED_MISSING, run.stdout)


if __name__ == "__main__":
    unittest.main()
