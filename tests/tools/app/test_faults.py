"""Faults and bad input: the server keeps serving, each job ends with the right state and
reason, and no card that was cut off counts as printed."""
import os
import socket
import struct
import subprocess
import tempfile
import threading
import time
import unittest
import zlib

from appserver import (AppServer, CANCEL_JOB, JOB, INTEGER, NAME, OPERATION, QUORL, SAMPLE, free_port,
                       ipp_request, quorl_print)


def png_header(width, height):
    """A PNG that declares its size and holds no picture."""
    ihdr = struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)
    chunk = b"IHDR" + ihdr
    return (b"\x89PNG\r\n\x1a\n" + struct.pack(">I", len(ihdr)) + chunk +
            struct.pack(">I", zlib.crc32(chunk)) + b"\0\0\0\0IEND\xaeB`\x82")


class Receiver:
    """A socket device: takes `limit` bytes (then drops the connection), `pace` seconds per 4 KB;
    with `hold`, stops reading after that many bytes until `resume` is set, as a printer busy
    with its cards does, so that the sender waits on it; on `port`, or on one of its own."""

    def __init__(self, limit=None, pace=0.0, hold=None, port=0):
        self.listener = socket.socket()
        # A small window, so that the sender waits on the device as on a real printer.
        self.listener.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 4096)
        self.listener.bind(("127.0.0.1", port))
        self.listener.listen(4)
        self.port = self.listener.getsockname()[1]
        self.limit, self.pace, self.hold = limit, pace, hold
        self.resume = threading.Event()
        self.holding = threading.Event()
        self.data = bytearray()
        self.done = threading.Event()
        self.thread = threading.Thread(target=self.serve, daemon=True)
        self.thread.start()

    def serve(self):
        with self.listener:
            conn, _ = self.listener.accept()
            with conn:
                while self.limit is None or len(self.data) < self.limit:
                    chunk = conn.recv(4096)
                    if not chunk:
                        break
                    self.data += chunk
                    time.sleep(self.pace)
                    if self.hold is not None and len(self.data) >= self.hold and not self.resume.is_set():
                        self.holding.set()
                        self.resume.wait(60)
                # A reset, as a printer that was unplugged or switched off gives.
                conn.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
        self.done.set()

    def uri(self):
        return f"socket://127.0.0.1:{self.port}"


def cards_in(job_bytes):
    """The cards the virtual printer reads in a job, and whether it found the job sound."""
    with tempfile.TemporaryDirectory() as folder:
        path = os.path.join(folder, "job.prn")
        with open(path, "wb") as f:
            f.write(job_bytes)
        viewed = subprocess.run([QUORL, "view", path], cwd=folder, capture_output=True, text=True)
        return len([n for n in os.listdir(folder) if n.startswith("card-")]), viewed.returncode == 0


class FaultTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.server = AppServer().__enter__()
        # Stopped even when the rest of the set-up fails.
        cls.addClassCleanup(cls.server.close)
        cls.out = os.path.join(cls.server.folder, "out")
        os.mkdir(cls.out)
        cls.server.add_printer("Card", "file://" + cls.out)
        with open(SAMPLE, "rb") as f:
            cls.picture = f.read()

    def assert_serving(self):
        attrs = self.server.printer_attributes("Card", ["printer-state"])
        self.assertIn(attrs["printer-state"][0], (3, 4))

    def test_bad_pictures_end_with_a_format_error(self):
        cases = [("garbage PNG", b"\x89PNG\r\n\x1a\n" + os.urandom(2000)),
                 ("2^31 pixels", png_header(65536, 32768)),
                 ("cut-off PNG", self.picture[:len(self.picture) // 2])]
        for name, document in cases:
            with self.subTest(name):
                status, job_id = self.server.print_job("Card", document)
                self.assertLess(status, 0x0100)
                attrs = self.server.wait_job("Card", job_id)
                self.assertEqual(attrs["job-state"], [8], attrs.get("job-state-message"))
                self.assertIn("document-format-error", attrs["job-state-reasons"])
                self.assertEqual(attrs["job-impressions-completed"], [0])
                self.assert_serving()

    def test_requests_that_are_not_ipp_are_refused(self):
        cases = [("not IPP", b"GET / HTTP/1.0\r\n\r\nhello" * 50),
                 ("cut-off IPP", ipp_request(0x000B, [], self.server.uri("Card"))[:20]),
                 ("oversized attribute",
                  ipp_request(0x0002, [(OPERATION, NAME, "job-name", ["x" * 65535])], self.server.uri("Card")))]
        for name, body in cases:
            with self.subTest(name):
                try:
                    http_status, reply = self.server.post(body, "/ipp/print/Card", timeout=10)
                except (ConnectionError, OSError):
                    http_status, reply = 0, b""
                ok_ipp = http_status == 200 and len(reply) >= 4 and struct.unpack(">H", reply[2:4])[0] < 0x0100
                self.assertFalse(ok_ipp, f"{name}: taken as a good request")
                self.assert_serving()

    def test_device_gone_mid_job(self):
        receiver = Receiver(limit=200_000, pace=0.001)
        self.server.add_printer("Gone", receiver.uri())
        status, job_id = self.server.print_job("Gone", self.picture, [(JOB, INTEGER, "copies", [50])])
        self.assertLess(status, 0x0100)
        attrs = self.server.wait_job("Gone", job_id)
        receiver.done.wait(10)
        self.assertEqual(attrs["job-state"], [8], attrs.get("job-state-message"))
        printer = self.server.printer_attributes("Gone", ["printer-state-reasons"])
        self.assertTrue(any(r.startswith("offline") for r in printer["printer-state-reasons"]),
                        printer["printer-state-reasons"])
        cards, sound = cards_in(bytes(receiver.data))
        # The virtual printer also draws the card that was cut off.
        whole = cards if sound else cards - 1
        completed = attrs["job-impressions-completed"][0]
        # The card whose bytes the device refused is not counted; the ones the system's socket
        # buffer took before the printer went away are (a raw socket tells no more).
        self.assertLess(completed, 50)
        self.assertGreaterEqual(completed, whole)
        self.assertIn("stopped taking data", attrs["job-state-message"][0])
        self.assert_serving()

    def test_unreachable_device_says_why_until_it_answers(self):
        port = free_port()
        self.server.add_printer("Later", f"socket://127.0.0.1:{port}")
        status, job_id = self.server.print_job("Later", self.picture)
        self.assertLess(status, 0x0100)
        deadline = time.monotonic() + 20
        while True:
            job = self.server.job("Later", job_id)
            reasons = self.server.printer_attributes("Later", ["printer-state-reasons"])["printer-state-reasons"]
            if "printer-stopped" in job.get("job-state-reasons", []) and "offline" in reasons:
                break
            self.assertLess(time.monotonic(), deadline, f"{job}, printer {reasons}")
            time.sleep(0.1)
        self.assertEqual(job["job-state"], [5])
        self.assertIn(f"127.0.0.1:{port}, which cannot be reached", job["job-state-message"][0])
        self.assertEqual(job["job-impressions-completed"], [0])

        # The printer is plugged in: the job prints its card and the reasons go.
        receiver = Receiver(port=port)
        attrs = self.server.wait_job("Later", job_id, seconds=30)
        self.assertTrue(receiver.done.wait(10))
        self.assertEqual(attrs["job-state"], [9], attrs.get("job-state-message"))
        self.assertNotIn("printer-stopped", attrs["job-state-reasons"])
        self.assertEqual(cards_in(bytes(receiver.data)), (1, True))
        printer = self.server.printer_attributes("Later", ["printer-state", "printer-state-reasons"])
        self.assertNotIn("offline", printer["printer-state-reasons"])
        self.assertIn(printer["printer-state"][0], (3, 4), printer)
        self.assert_serving()

    def test_cancel_during_fifty_copies_ends_after_a_whole_card(self):
        card = len(self.quorl_card())
        receiver = Receiver(hold=2 * card)
        self.server.add_printer("Slow", receiver.uri())
        status, job_id = self.server.print_job("Slow", self.picture, [(JOB, INTEGER, "copies", [50])])
        self.assertLess(status, 0x0100)
        self.assertTrue(receiver.holding.wait(30), "the device never got two cards")
        status, _ = self.server.ipp("Slow", CANCEL_JOB, [(OPERATION, INTEGER, "job-id", [job_id])])
        self.assertLess(status, 0x0100, f"cancel-job status 0x{status:04x}")
        receiver.resume.set()
        attrs = self.server.wait_job("Slow", job_id)
        self.assertTrue(receiver.done.wait(30))
        self.assertEqual(attrs["job-state"], [7], attrs.get("job-state-message"))
        cards, sound = cards_in(bytes(receiver.data))
        completed = attrs["job-impressions-completed"][0]
        print(f"cancelled after {completed} of 50 cards; the device got {len(receiver.data)} bytes, {cards} cards")
        self.assertTrue(sound, "the device got a card cut in half")
        self.assertGreaterEqual(cards, 2)
        self.assertLess(cards, 50)
        self.assertEqual(cards, completed)
        self.assertIn("Cancelled", attrs["job-state-message"][0])
        self.assert_serving()

    def quorl_card(self):
        """One card of the sample as quorl print writes it."""
        out = os.path.join(self.server.folder, "one.prn")
        return quorl_print(os.path.join(self.server.folder, "home"), "Card", SAMPLE, out)

if __name__ == "__main__":
    unittest.main()
