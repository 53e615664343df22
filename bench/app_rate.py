#!/usr/bin/env python3
"""Jobs per second of the printer application beside `quorl print`'s rate for the same card.

The application runs in a temporary folder on a private port with one printer on a file:
device folder; CLIENTS clients send JOBS one-card jobs of the sample between them, one after
the other (with --wait each waits for its job's end before it sends the next), and the rate
counts from the first request to the last job's end. `quorl print` prints the same card JOBS times, one process per job,
into a file. Both print the same bytes.

Usage: bench/app_rate.py [--jobs N] [--clients N] [--wait] [BUILD_DIR]   (default 100 jobs, 1 client,
build/default). A server that stops serving during the run fails the script.
"""
import argparse
import os
import subprocess
import sys
import tempfile
import threading
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(ROOT, "tests", "tools", "app"))

SERVER_ERROR_BUSY = 0x0507
BUSY_RETRY_SECONDS = 0.005


def application_rate(appserver, jobs, clients, wait):
    """Jobs per second through the application."""
    with open(appserver.SAMPLE, "rb") as f:
        picture = f.read()
    with appserver.AppServer(["log-level=warn"]) as server:
        device = os.path.join(server.folder, "out")
        os.mkdir(device)
        server.add_printer("Card", "file://" + device)
        names = iter(range(jobs))
        failures = []
        lock = threading.Lock()

        def client():
            while True:
                with lock:
                    number = next(names, None)
                if number is None:
                    return
                attributes = [(appserver.JOB, appserver.NAME, "job-name", [f"bench-{number}"])]
                try:
                    while True:
                        status, job_id = server.print_job("Card", picture, attributes)
                        if status != SERVER_ERROR_BUSY:
                            break
                        time.sleep(BUSY_RETRY_SECONDS)
                    if wait:
                        server.wait_job("Card", job_id)
                except OSError as error:
                    failures.append(f"job {number}: {error}")
                    return

        started = time.monotonic()
        threads = [threading.Thread(target=client) for _ in range(clients)]
        for thread in threads:
            thread.start()
        for thread in threads:
            thread.join()
        if failures or server.proc.poll() is not None:
            sys.exit(f"the server stopped serving ({server.proc.poll()}): {failures[:3]}")
        while len(os.listdir(device)) < jobs:
            time.sleep(0.01)
        # The last file is there when its job starts; its job's end is what counts.
        while server.printer_attributes("Card", ["printer-state"])["printer-state"][0] != 3:
            time.sleep(0.01)
        return jobs / (time.monotonic() - started)


def quorl_print_rate(appserver, jobs):
    """Jobs per second of quorl print, one process per job."""
    with tempfile.TemporaryDirectory() as folder:
        env = dict(os.environ, QUORL_HOME=os.path.join(folder, "home"))
        out = os.path.join(folder, "card.prn")
        started = time.monotonic()
        for _ in range(jobs):
            subprocess.run([appserver.QUORL, "print", "-o", out, appserver.SAMPLE], env=env, check=True,
                           capture_output=True)
        return jobs / (time.monotonic() - started)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--jobs", type=int, default=100)
    parser.add_argument("--clients", type=int, default=1)
    parser.add_argument("--wait", action="store_true", help="each client waits for its job's end")
    parser.add_argument("build", nargs="?", default=os.path.join(ROOT, "build", "default"))
    args = parser.parse_args()
    os.environ["QUORL_BIN"] = os.path.join(os.path.abspath(args.build), "bin")
    import appserver  # reads QUORL_BIN

    app = application_rate(appserver, args.jobs, args.clients, args.wait)
    cli = quorl_print_rate(appserver, args.jobs)
    print(f"{'program':<36}{'jobs':>6}{'jobs/s':>10}")
    clients = f"{args.clients} IPP client{'s' if args.clients > 1 else ''}{', waiting' if args.wait else ''}"
    print(f"{f'quorl-app ({clients})':<36}{args.jobs:>6}{app:>10.1f}")
    print(f"{'quorl print (a process a job)':<36}{args.jobs:>6}{cli:>10.1f}")
    print(f"ratio quorl-app / quorl print: {app / cli:.2f}")


if __name__ == "__main__":
    main()
