"""An installed tree works on its own: installed with cmake --install, moved elsewhere, it
prints the same card as the build tree without a path into the build; the Debian package
holds the same tree and states its dependencies."""
import os
import shutil
import subprocess
import tempfile
import unittest

from appserver import AppServer, QUORL, SAMPLE, only_file, quorl_print

BUILD = os.environ.get("QUORL_BUILD_DIR", "")
PROGRAMS = ["quorl", "quorl-app"]
PRIVATE = ["quorl", "quorl-app", "quorldrv.so", "quorlui.so", "libquorlplatform.so", "quorlpdf.so", "quorlformats.so", "QLGREY.BMP"]
# The private files that are not built on the platform library: itself, and the picture modules.
WITHOUT_PLATFORM = ["libquorlplatform.so", "quorlpdf.so", "quorlformats.so"]


def run(*args, **kwargs):
    return subprocess.run(args, check=True, capture_output=True, text=True, timeout=300, **kwargs)


def runpaths(path):
    """The RPATH and RUNPATH entries of an ELF file."""
    dynamic = run("readelf", "-d", path).stdout
    return [line.split("[", 1)[1].rstrip("]") for line in dynamic.splitlines() if "PATH)" in line]


@unittest.skipUnless(BUILD, "QUORL_BUILD_DIR names the build tree")
class InstallTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.mkdtemp(prefix="quorl-install-test-")
        first = os.path.join(cls.folder, "first")
        run("cmake", "--install", BUILD, "--prefix", first)
        # Moved as a whole: nothing may still point at where it was installed or built.
        cls.tree = os.path.join(cls.folder, "moved")
        shutil.copytree(first, cls.tree, symlinks=True)
        shutil.rmtree(first)
        cls.private = os.path.join(cls.tree, "lib", "quorl")

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.folder, ignore_errors=True)

    def test_tree_holds_everything_with_run_paths_of_its_own(self):
        for name in PRIVATE:
            self.assertTrue(os.path.isfile(os.path.join(self.private, name)), name)
        for name in PROGRAMS:
            link = os.path.join(self.tree, "bin", name)
            self.assertEqual(os.readlink(link), os.path.join("..", "lib", "quorl", name))
        for name in ["quorl.1", "quorl-print.1", "quorl-app.1"]:
            self.assertTrue(os.path.isfile(os.path.join(self.tree, "share", "man", "man1", name)), name)
        with open(os.path.join(self.tree, "lib", "systemd", "system", "quorl-app.service")) as f:
            unit = f.read()
        self.assertIn(f"ExecStart={self.folder}/first/bin/quorl-app server", unit)
        for name in PRIVATE[:-1]:
            with self.subTest(name):
                self.assertEqual(runpaths(os.path.join(self.private, name)), ["$ORIGIN"])
                libraries = run("ldd", os.path.join(self.private, name)).stdout
                self.assertNotIn(BUILD, libraries)
                if name not in WITHOUT_PLATFORM:
                    self.assertIn(os.path.join(self.private, "libquorlplatform.so"), libraries)

    def test_moved_tree_prints_what_the_build_prints(self):
        home = os.path.join(self.folder, "home")
        expected = quorl_print(home, "QUORL Card", SAMPLE, os.path.join(self.folder, "built.prn"), "--copies", "2")
        env = dict(os.environ, QUORL_HOME=home)
        out = os.path.join(self.folder, "installed.prn")
        run(os.path.join(self.tree, "bin", "quorl"), "print", "-P", "QUORL Card", "-o", out, "--copies", "2", SAMPLE,
            env=env)
        with open(out, "rb") as f:
            self.assertEqual(f.read(), expected)

        with AppServer(app=os.path.join(self.tree, "bin", "quorl-app")) as server:
            device = os.path.join(server.folder, "out")
            os.mkdir(device)
            server.add_printer("Card", "file://" + device)
            with open(SAMPLE, "rb") as f:
                status, job_id = server.print_job("Card", f.read())
            self.assertLess(status, 0x0100)
            self.assertEqual(server.wait_job("Card", job_id)["job-state"], [9])
            got = only_file(device)
            ours = quorl_print(os.path.join(server.folder, "home"), "Card", SAMPLE,
                               os.path.join(server.folder, "quorl.prn"))
            self.assertEqual(got, ours)

    def test_debian_package_lists_its_dependencies_and_files(self):
        out = os.path.join(self.folder, "deb")
        run("cpack", "-G", "DEB", "--config", os.path.join(BUILD, "CPackConfig.cmake"), "-B", out)
        packages = [n for n in os.listdir(out) if n.endswith(".deb")]
        self.assertEqual(len(packages), 1, os.listdir(out))
        deb = os.path.join(out, packages[0])
        depends = run("dpkg-deb", "-f", deb, "Depends").stdout
        print("Depends:", depends.strip())
        for package in ["libpappl1", "libcups2", "libpng16-16", "libjpeg62-turbo", "libstdc++6", "libfreetype6", "libexif12", "libdeflate0"]:
            self.assertIn(package, depends)
        # The platform reads library files' sections itself: no ELF library is needed.
        self.assertNotIn("libelf", depends)
        files = run("dpkg-deb", "-c", deb).stdout
        for path in ["./usr/lib/quorl/quorldrv.so", "./usr/lib/quorl/quorl-app", "./usr/bin/quorl-app -> ",
                     "./usr/lib/systemd/system/quorl-app.service", "./usr/share/man/man1/quorl-app.1"]:
            self.assertIn(path, files)
        unpacked = os.path.join(out, "root")
        run("dpkg-deb", "-x", deb, unpacked)
        with open(os.path.join(unpacked, "usr", "lib", "systemd", "system", "quorl-app.service")) as f:
            self.assertIn("ExecStart=/usr/bin/quorl-app server", f.read())


if __name__ == "__main__":
    unittest.main()
