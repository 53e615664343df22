"""Security: the server listens on this machine only unless told otherwise, and with an
authentication service nothing about a printer can be changed by a client that did not
authenticate, while reading it stays open."""
import http.client
import os
import unittest

from appserver import AppServer, GET_PRINTER_ATTRIBUTES, PRINTER, SET_PRINTER_ATTRIBUTES, TEXT

LISTEN = "0A"
# A PAM service of no such name: PAM's "other" rules, which refuse everyone.
DENYING_SERVICE = "quorl-test-no-such-service"


def listening_addresses(port):
    """The local addresses (hex, as /proc/net says them) listening on the TCP port."""
    found = []
    for table in ("/proc/net/tcp", "/proc/net/tcp6"):
        if not os.path.exists(table):
            continue
        with open(table) as f:
            for line in f.readlines()[1:]:
                fields = line.split()
                address, hex_port = fields[1].rsplit(":", 1)
                if int(hex_port, 16) == port and fields[3] == LISTEN:
                    found.append(address)
    return found


class SecurityTest(unittest.TestCase):
    def test_listens_on_loopback_only_by_default(self):
        loopback = {"0100007F", "00000000000000000000000001000000"}  # 127.0.0.1, ::1
        with AppServer() as server:
            addresses = listening_addresses(server.port)
            print("listening on", addresses)
            self.assertTrue(addresses)
            self.assertTrue(set(addresses) <= loopback, addresses)

    def test_changes_need_authentication_when_it_is_on(self):
        # name, server options, whether an unauthenticated change is answered with success
        cases = [("no authentication", [], True),
                 ("authentication on", [f"auth-service={DENYING_SERVICE}"], False)]
        for name, options, taken in cases:
            with self.subTest(name), AppServer(options) as server:
                os.mkdir(os.path.join(server.folder, "out"))
                server.add_printer("Card", "file://" + os.path.join(server.folder, "out"))
                change = [(PRINTER, TEXT, "printer-location", ["moved"])]
                if taken:
                    self.assertLess(server.ipp("Card", SET_PRINTER_ATTRIBUTES, change)[0], 0x0100)
                else:
                    with self.assertRaisesRegex(RuntimeError, "HTTP 401"):
                        server.ipp("Card", SET_PRINTER_ATTRIBUTES, change)
                status, attrs = server.ipp("Card", GET_PRINTER_ATTRIBUTES, [])
                self.assertLess(status, 0x0100)
                if not taken:
                    self.assertNotEqual(attrs.get("printer-location"), ["moved"])
                conn = http.client.HTTPConnection("127.0.0.1", server.port, timeout=10)
                conn.request("GET", "/Card/config")
                web_status = conn.getresponse().status
                conn.close()
                if not taken:
                    self.assertIn(web_status, (401, 403))

if __name__ == "__main__":
    unittest.main()
