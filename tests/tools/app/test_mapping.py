"""The README's table of options is the one `quorl-app mapping` prints from the program's own
mapping table, so the two cannot drift apart."""
import os
import subprocess
import unittest

from appserver import APP

README = os.path.join(os.path.dirname(__file__), "..", "..", "..", "README.md")


class MappingTest(unittest.TestCase):
    def test_readme_holds_the_program_table(self):
        table = subprocess.run([APP, "mapping"], check=True, capture_output=True, text=True, timeout=60).stdout
        self.assertTrue(table.startswith("| IPP attribute |"), table[:200])
        with open(README) as f:
            readme = f.read()
        self.assertIn(table, readme, "README.md's option table differs from `quorl-app mapping`:\n" + table)


if __name__ == "__main__":
    unittest.main()
