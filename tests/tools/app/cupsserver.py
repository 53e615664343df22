"""A CUPS of the test's own: cupsd with a private configuration in a temporary folder, on a
private port and a socket there, started and stopped by its process id; lpadmin and lp talk
to it through CUPS_SERVER."""
import os
import pwd
import grp
import shutil
import subprocess
import tempfile
import time

from appserver import Served, free_port, stop, wait_for_port

CUPSD = shutil.which("cupsd") or "/usr/sbin/cupsd"


class CupsServer(Served):
    def __init__(self):
        self.folder = tempfile.mkdtemp(prefix="quorl-cups-test-")
        self.port = free_port()
        self.socket = os.path.join(self.folder, "cups.sock")
        self.proc = None
        self.env = dict(os.environ, CUPS_SERVER=self.socket)

    def write_configuration(self):
        for name in ["cache", "spool", "spool/tmp", "state", "logs", "ppd", "certs"]:
            os.makedirs(os.path.join(self.folder, name), exist_ok=True)
        # cupsd drops to this user for its filters; as root the unprivileged lp user, else ourselves.
        user = "lp" if os.getuid() == 0 else pwd.getpwuid(os.getuid()).pw_name
        group = "lp" if os.getuid() == 0 else grp.getgrgid(os.getgid()).gr_name
        # The administrators: root's group as root, else ours (then Group and SystemGroup are
        # the same, which cupsd refuses, so Group is left out).
        system_group = "root" if os.getuid() == 0 else group
        if os.getuid() == 0:
            lp = pwd.getpwnam("lp")
            for root, dirs, _ in os.walk(self.folder):
                for d in dirs:
                    os.chown(os.path.join(root, d), lp.pw_uid, lp.pw_gid)
            os.chmod(self.folder, 0o755)
        with open(os.path.join(self.folder, "cupsd.conf"), "w") as f:
            f.write(f"""Listen localhost:{self.port}
Listen {self.socket}
Browsing No
DefaultAuthType None
LogLevel info
WebInterface No
<Location />
  Order allow,deny
  Allow all
</Location>
<Policy default>
  <Limit All>
    Order deny,allow
  </Limit>
</Policy>
""")
        d = self.folder
        with open(os.path.join(d, "cups-files.conf"), "w") as f:
            group_line = f"Group {group}\n" if group != system_group else ""
            f.write(f"""User {user}
{group_line}SystemGroup {system_group}
ServerRoot {d}
StateDir {d}/state
CacheDir {d}/cache
RequestRoot {d}/spool
TempDir {d}/spool/tmp
ServerBin /usr/lib/cups
DataDir /usr/share/cups
AccessLog {d}/logs/access_log
ErrorLog {d}/logs/error_log
PageLog {d}/logs/page_log
Printcap {d}/printcap
""")

    def start(self):
        self.write_configuration()
        self.proc = subprocess.Popen([CUPSD, "-f", "-c", os.path.join(self.folder, "cupsd.conf"),
                                      "-s", os.path.join(self.folder, "cups-files.conf")], env=self.env)
        wait_for_port(self.port, self.proc)
        deadline = time.monotonic() + 10
        while not os.path.exists(self.socket):
            if time.monotonic() > deadline:
                raise RuntimeError("cupsd made no socket")
            time.sleep(0.02)
        return self

    def close(self):
        stop(self.proc)
        self.proc = None
        shutil.rmtree(self.folder, ignore_errors=True)

    def ended(self):
        """Whether cupsd has ended by itself."""
        return self.proc is not None and self.proc.poll() is not None

    def run(self, *args):
        """A CUPS command against this server; a failure says what the command printed and,
        when the server itself has ended, how it ended and the end of its log."""
        try:
            return subprocess.run(args, env=self.env, check=True, capture_output=True, text=True, timeout=120)
        except subprocess.CalledProcessError as failed:
            said = f"{args[0]} exited {failed.returncode}: {failed.stderr.strip()}"
            if self.ended():
                log = self.error_log()[-4000:] if os.path.exists(os.path.join(self.folder, "logs", "error_log")) else ""
                said += f"\ncupsd has ended with status {self.proc.returncode}; its log ends:\n{log}"
            raise RuntimeError(said) from failed

    def error_log(self):
        with open(os.path.join(self.folder, "logs", "error_log"), errors="replace") as f:
            return f.read()
