"""The printer application under test: started in a temporary folder on a private port,
waited for, and stopped by its process id whatever happens; a small IPP client; PWG rasters.
"""
import contextlib
import http.client
import itertools
import os
import shutil
import signal
import socket
import struct
import subprocess
import tempfile
import time

BIN = os.environ.get("QUORL_BIN", "")
APP = os.path.join(BIN, "quorl-app")
QUORL = os.path.join(BIN, "quorl")
SAMPLE = os.path.join(os.path.dirname(__file__), "..", "..", "..", "samples", "card.png")

# IPP operations and tags used by the tests.
PRINT_JOB, CREATE_JOB, SEND_DOCUMENT, CANCEL_JOB = 0x0002, 0x0005, 0x0006, 0x0008
GET_JOB_ATTRIBUTES, GET_PRINTER_ATTRIBUTES, SET_PRINTER_ATTRIBUTES = 0x0009, 0x000B, 0x0013
OPERATION, JOB, PRINTER, END = 0x01, 0x02, 0x04, 0x03
INTEGER, BOOLEAN, ENUM = 0x21, 0x22, 0x23
TEXT, NAME, KEYWORD, URI, CHARSET, LANGUAGE, MIME = 0x41, 0x42, 0x44, 0x45, 0x47, 0x48, 0x49
COLLECTION, END_COLLECTION, MEMBER = 0x34, 0x37, 0x4A

_ids = itertools.count(1)


def free_port():
    """A TCP port nobody listens on now."""
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def wait_for_port(port, proc, seconds=20):
    """Waits until something answers on the port; fails when the process ended first."""
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        if proc is not None and proc.poll() is not None:
            raise RuntimeError(f"the server ended with {proc.returncode} before it answered")
        with contextlib.suppress(OSError), socket.create_connection(("127.0.0.1", port), timeout=0.2):
            return
        time.sleep(0.05)
    raise RuntimeError(f"nothing answered on port {port}")


def stop(proc):
    """Stops a process by its id: SIGTERM, then SIGKILL."""
    if proc is None or proc.poll() is not None:
        return
    proc.send_signal(signal.SIGTERM)
    try:
        proc.wait(10)
    except subprocess.TimeoutExpired:
        proc.kill()
        proc.wait()


def encode_attribute(tag, name, value):
    """One value (a collection: a dict of name -> (tag, value))."""
    key = name.encode()
    if tag == COLLECTION:
        out = struct.pack(">BH", tag, len(key)) + key + struct.pack(">H", 0)
        for member, (member_tag, member_value) in value.items():
            out += struct.pack(">BHH", MEMBER, 0, len(member)) + member.encode()
            out += encode_attribute(member_tag, "", member_value)
        return out + struct.pack(">BHH", END_COLLECTION, 0, 0)
    data = encode_value(tag, value)
    return struct.pack(">BH", tag, len(key)) + key + struct.pack(">H", len(data)) + data


def encode_value(tag, value):
    if tag in (INTEGER, ENUM):
        return struct.pack(">i", value)
    if tag == BOOLEAN:
        return bytes([1 if value else 0])
    return value if isinstance(value, bytes) else value.encode()


def ipp_request(operation, attributes, uri, user="tester"):
    """An IPP/2.0 request: the operation attributes first, then (group, tag, name, values)."""
    out = struct.pack(">BBHI", 2, 0, operation, next(_ids))
    groups = [(OPERATION, CHARSET, "attributes-charset", ["utf-8"]),
              (OPERATION, LANGUAGE, "attributes-natural-language", ["en"]),
              (OPERATION, URI, "printer-uri", [uri]),
              (OPERATION, NAME, "requesting-user-name", [user])] + list(attributes)
    current = None
    for group, tag, name, values in groups:
        if group != current:
            out += bytes([group])
            current = group
        for i, value in enumerate(values):
            out += encode_attribute(tag, name if i == 0 else "", value)
    return out + bytes([END])


def ipp_parse(body):
    """The status and the attributes of a response (name -> list of values; integers as int)."""
    status = struct.unpack(">H", body[2:4])[0]
    attrs, pos, name = {}, 8, None
    while pos < len(body):
        tag = body[pos]
        pos += 1
        if tag <= 0x0F:
            if tag == END:
                break
            continue
        nlen = struct.unpack(">H", body[pos:pos + 2])[0]
        key = body[pos + 2:pos + 2 + nlen].decode()
        pos += 2 + nlen
        vlen = struct.unpack(">H", body[pos:pos + 2])[0]
        data = body[pos + 2:pos + 2 + vlen]
        pos += 2 + vlen
        if key:
            name = key
        if tag == COLLECTION:  # members are skipped: the tests read no collection
            depth = 1
            while depth and pos < len(body):
                tag = body[pos]
                nlen = struct.unpack(">H", body[pos + 1:pos + 3])[0]
                vlen = struct.unpack(">H", body[pos + 3 + nlen:pos + 5 + nlen])[0]
                pos += 5 + nlen + vlen
                depth += 1 if tag == COLLECTION else -1 if tag == END_COLLECTION else 0
            attrs.setdefault(name, []).append({})
            continue
        if tag in (INTEGER, ENUM) and vlen == 4:
            value = struct.unpack(">i", data)[0]
        elif tag == BOOLEAN:
            value = data != b"\0"
        elif 0x40 <= tag <= 0x4F:
            value = data.decode(errors="replace")
        else:
            value = data
        attrs.setdefault(name, []).append(value)
    return status, attrs


def pwg_raster(pages, width, height, xdpi=312, ydpi=312):
    """A PWG raster of 8-bit grey pages (each a function y -> bytes of one line)."""
    out = b"RaS2"
    for page in pages:
        header = bytearray(1796)
        header[0:9] = b"PwgRaster"
        struct.pack_into(">II", header, 276, xdpi, ydpi)
        struct.pack_into(">II", header, 352, width * 72 // xdpi, height * 72 // ydpi)
        struct.pack_into(">IIIIIIII", header, 372, width, height, 0, 8, 8, width, 0, 18)
        struct.pack_into(">I", header, 420, 1)
        struct.pack_into(">I", header, 452, len(pages))
        struct.pack_into(">ii", header, 456, 1, 1)
        out += bytes(header)
        for y in range(height):
            line = page(y)
            encoded = bytearray([0])  # the line once
            x = 0
            while x < width:
                run = 1
                while x + run < width and run < 128 and line[x + run] == line[x]:
                    run += 1
                encoded += bytes([run - 1, line[x]])
                x += run
            out += bytes(encoded)
    return out


class Served:
    """A server of a test as a context: started on entry, closed on exit or when it fails to start."""

    def __enter__(self):
        try:
            return self.start()
        except BaseException:
            self.close()
            raise

    def __exit__(self, *exc):
        self.close()


class AppServer(Served):
    """quorl-app serving in a temporary folder of its own, on a private port."""

    def __init__(self, extra_options=(), folder=None, name=None, app=APP):
        self.owned = folder is None
        self.folder = folder or tempfile.mkdtemp(prefix="quorl-app-test-")
        # The program's name gives its control socket (under /run as root), so a name of its own
        # keeps the test apart from any other instance.
        self.name = name or f"qapp{os.getpid()}x{next(_ids)}"
        self.exe = os.path.join(self.folder, self.name)
        if not os.path.exists(self.exe):
            os.symlink(app, self.exe)
        self.port = free_port()
        self.env = dict(os.environ, QUORL_HOME=os.path.join(self.folder, "home"), TMPDIR=self.folder,
                        HOME=self.folder, XDG_CONFIG_HOME=os.path.join(self.folder, "config"))
        self.log = os.path.join(self.folder, "server.log")
        self.extra = list(extra_options)
        self.proc = None

    def start(self):
        options = ["server-port=%d" % self.port, "state-directory=" + os.path.join(self.folder, "state"),
                   "log-level=info", "log-file=" + self.log] + self.extra
        args = [self.exe, "server"] + [a for o in options for a in ("-o", o)]
        self.proc = subprocess.Popen(args, env=self.env, cwd=self.folder)
        wait_for_port(self.port, self.proc)
        return self

    def stop(self):
        stop(self.proc)
        self.proc = None

    def close(self):
        self.stop()
        if self.owned:
            shutil.rmtree(self.folder, ignore_errors=True)

    def run(self, *args, check=True):
        """A sub-command of the application against this server."""
        return subprocess.run([self.exe, *args], env=self.env, cwd=self.folder, check=check,
                              capture_output=True, text=True, timeout=60)

    def add_printer(self, printer, uri):
        self.run("add", "-d", printer, "-v", uri, "-m", "quorl_card")

    def uri(self, printer):
        return f"ipp://localhost:{self.port}/ipp/print/{printer}"

    def post(self, body, path, content_type="application/ipp", timeout=60):
        """Sends a request body; the HTTP status and the reply's bytes."""
        conn = http.client.HTTPConnection("127.0.0.1", self.port, timeout=timeout)
        try:
            conn.request("POST", path, body=body, headers={"Content-Type": content_type})
            reply = conn.getresponse()
            return reply.status, reply.read()
        finally:
            conn.close()

    def ipp(self, printer, operation, attributes=(), document=b""):
        """An IPP operation on the printer: the status and the reply's attributes."""
        http_status, body = self.post(ipp_request(operation, attributes, self.uri(printer)) + document,
                                      f"/ipp/print/{printer}")
        if http_status != 200:
            raise RuntimeError(f"HTTP {http_status}")
        return ipp_parse(body)

    def print_job(self, printer, document, attributes=(), format_name="image/png"):
        status, attrs = self.ipp(printer, PRINT_JOB,
                                 [(OPERATION, MIME, "document-format", [format_name])] + list(attributes), document)
        return status, attrs.get("job-id", [0])[0]

    def job(self, printer, job_id):
        return self.ipp(printer, GET_JOB_ATTRIBUTES, [(OPERATION, INTEGER, "job-id", [job_id])])[1]

    def wait_job(self, printer, job_id, seconds=60):
        """Waits until the job ends; its attributes."""
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            attrs = self.job(printer, job_id)
            if attrs.get("job-state", [0])[0] >= 7:
                return attrs
            time.sleep(0.05)
        raise RuntimeError(f"job {job_id} did not end")

    def printer_attributes(self, printer, names=()):
        request = [(OPERATION, KEYWORD, "requested-attributes", list(names))] if names else []
        return self.ipp(printer, GET_PRINTER_ATTRIBUTES, request)[1]


def quorl_print(home, printer, picture, output, *options):
    """`quorl print` of the same picture on the same printer store, into a file."""
    subprocess.run([QUORL, "print", "-P", printer, "-o", output, *options, picture],
                   env=dict(os.environ, QUORL_HOME=home), check=True, capture_output=True, timeout=60)
    with open(output, "rb") as f:
        return f.read()


def only_file(folder, seconds=20):
    """The one file a file: device folder holds once it is written whole."""
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        names = os.listdir(folder)
        if len(names) == 1:
            with open(os.path.join(folder, names[0]), "rb") as f:
                return f.read()
        time.sleep(0.05)
    raise RuntimeError(f"{folder} holds {os.listdir(folder)}")
