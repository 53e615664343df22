"""Load: 20 clients send 10 one-card jobs each at the same time; every card arrives, each job's
bytes whole and in one piece, and the server's memory stays steady from one round to the next
once the first has warmed it up."""
import os
import threading
import time
import unittest

from appserver import AppServer, GET_JOB_ATTRIBUTES, INTEGER, JOB, NAME, OPERATION, SAMPLE, quorl_print

CLIENTS = 20
JOBS_EACH = 10
SERVER_ERROR_BUSY = 0x0507
CLIENT_ERROR_NOT_FOUND = 0x0406
BUSY_RETRY_SECONDS = 0.01
ROUNDS = ("first", "second", "third")
# What a round of 200 jobs after the first two may add to the server's resident memory.
MEMORY_GROWTH_LIMIT_KB = 16 * 1024


def resident_kb(pid):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    raise RuntimeError("no VmRSS")


class LoadTest(unittest.TestCase):
    def submit(self, server, picture, name):
        """Print-Job until the printer takes it (a busy printer is asked again)."""
        deadline = time.monotonic() + 120
        while True:
            try:
                status, job_id = server.print_job("Card", picture, [(JOB, NAME, "job-name", [name])])
            except OSError as error:
                return repr(error), 0
            if status != SERVER_ERROR_BUSY or time.monotonic() > deadline:
                return status, job_id
            time.sleep(BUSY_RETRY_SECONDS)

    def job_end(self, server, job_id):
        """The job's state once it has ended (None when the history no longer holds it) and its
        attributes."""
        deadline = time.monotonic() + 120
        while True:
            status, attrs = server.ipp("Card", GET_JOB_ATTRIBUTES, [(OPERATION, INTEGER, "job-id", [job_id])])
            if status == CLIENT_ERROR_NOT_FOUND:
                return None, attrs
            state = attrs.get("job-state", [0])[0]
            if state >= 7 or time.monotonic() > deadline:
                return state, attrs
            time.sleep(0.05)

    def run_round(self, server, device, round_name):
        """Every client's jobs at once; the job ids by job name."""
        with open(SAMPLE, "rb") as f:
            picture = f.read()
        failures, ids = [], {}
        lock = threading.Lock()

        def client(number):
            for n in range(JOBS_EACH):
                name = f"{round_name}-c{number:02d}-j{n}"
                status, job_id = self.submit(server, picture, name)
                with lock:
                    if status != 0 or job_id == 0:
                        failures.append((name, status))
                    ids[name] = job_id

        threads = [threading.Thread(target=client, args=(i,)) for i in range(CLIENTS)]
        for t in threads:
            t.start()
        for t in threads:
            t.join()
        self.assertEqual(failures, [])
        deadline = time.monotonic() + 300
        while len([n for n in os.listdir(device) if n.startswith(round_name)]) < CLIENTS * JOBS_EACH:
            self.assertLess(time.monotonic(), deadline, f"{len(os.listdir(device))} job files")
            time.sleep(0.1)
        for name, job_id in ids.items():
            state, attrs = self.job_end(server, job_id)
            # A job no longer in the printer's history has ended (libpappl keeps only the newest
            # completed jobs); its card is checked with the others.
            if state is not None:
                self.assertEqual(state, 9, f"{name}: job {job_id} " + str(
                    {key: attrs.get(key) for key in ("job-state", "job-state-reasons", "job-state-message")}))
        return ids

    def test_twenty_clients_ten_jobs_each(self):
        # Under the sanitizers resident memory is mostly theirs (shadow memory, quarantine, the
        # state of every client thread), so there the leak check at the server's exit stands in
        # for the memory check, and one round is enough.
        sanitized = "ASAN_OPTIONS" in os.environ
        rounds = ROUNDS[:1] if sanitized else ROUNDS
        with AppServer(["log-level=warn"]) as server:
            device = os.path.join(server.folder, "out")
            os.mkdir(device)
            server.add_printer("Card", "file://" + device)
            seconds, resident = [], []
            for round_name in rounds:
                started = time.monotonic()
                self.run_round(server, device, round_name)
                seconds.append(time.monotonic() - started)
                resident.append(resident_kb(server.proc.pid))
            # The application has made the platform printer by now.
            card = quorl_print(os.path.join(server.folder, "home"), "Card", SAMPLE,
                               os.path.join(server.folder, "quorl.prn"))
            print(f"200 jobs in {seconds[0]:.1f} s; resident memory after each round (kB): {resident}")

            files = sorted(os.listdir(device))
            self.assertEqual(len(files), len(rounds) * CLIENTS * JOBS_EACH)
            for name in files:
                with open(os.path.join(device, name), "rb") as f:
                    self.assertEqual(f.read(), card, f"{name} is not one whole card")
            if not sanitized:
                self.assertLess(resident[2] - resident[1], MEMORY_GROWTH_LIMIT_KB, resident)
            proc = server.proc
            server.stop()
            self.assertEqual(proc.returncode, 0, "the server did not end cleanly")


if __name__ == "__main__":
    unittest.main()
