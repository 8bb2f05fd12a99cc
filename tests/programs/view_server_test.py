#!/usr/bin/env python3
"""rocksim_study view from outside: usage errors, the warning for a non-loopback address, the API's answers
and its 404s, malformed requests, twenty clients at once, a database left byte for byte as it was, and Ctrl+C.

    view_server_test.py ROCKSIM_STUDY EXAMPLES_DIR
"""
import http.client
import json
import os
import re
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import threading
import unittest

STUDY = EXAMPLES = None

STUDY_FILE = """title = "Viewer server test"
slopes = ["THREE.DAT", "DITCH.DAT"]
rocks = 60
runs = 2
collectors = [100]
trajectories = 2
[[rock]]
shape = "sphere"
diameter = [1, 2]
"""


def state_of(path):
    """A file's bytes and modification time."""
    with open(path, "rb") as f:
        return f.read(), os.stat(path).st_mtime_ns


class Server:
    """A running `rocksim_study view`, its URL read from its first line."""

    def __init__(self, args, cwd):
        self.proc = subprocess.Popen([STUDY, "view"] + args, cwd=cwd, stdout=subprocess.PIPE,
                                     stderr=subprocess.PIPE, text=True)
        line = self.proc.stdout.readline()
        m = re.search(r"http://([^:/]+|\[[^\]]+\]):(\d+)/", line)
        if not m:
            self.proc.kill()
            raise AssertionError(f"no URL in {line!r}; stderr: {self.proc.stderr.read()}")
        self.host, self.port = m.group(1).strip("[]"), int(m.group(2))

    def get(self, target, method="GET"):
        c = http.client.HTTPConnection("127.0.0.1" if self.host == "0.0.0.0" else self.host, self.port, timeout=60)
        try:
            c.request(method, target)
            r = c.getresponse()
            return r.status, r.getheader("Content-Type") or "", r.read()
        finally:
            c.close()

    def stop(self):
        self.proc.send_signal(signal.SIGINT)
        try:
            out, err = self.proc.communicate(timeout=30)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            raise
        return self.proc.returncode, err


class ViewServerTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.dir = tempfile.mkdtemp(prefix="view-")
        os.chmod(cls.dir, 0o700)
        for name in ("THREE.DAT", "DITCH.DAT"):
            shutil.copy(os.path.join(EXAMPLES, name), cls.dir)
        with open(os.path.join(cls.dir, "s.toml"), "w") as f:
            f.write(STUDY_FILE)
        subprocess.run([STUDY, "run", "s.toml", "--db", "s.sqlite", "--quiet"], cwd=cls.dir, check=True)
        cls.db = os.path.join(cls.dir, "s.sqlite")

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.dir, ignore_errors=True)

    def test_usage_errors_end_with_status_2_and_name_the_problem(self):
        with open(os.path.join(self.dir, "notes.txt"), "w") as f:
            f.write("not a database\n")
        cases = [
            (["missing.sqlite"], "missing.sqlite"),
            (["notes.txt"], "notes.txt"),
            (["s.sqlite", "--port", "70000"], "--port"),
            ([], "DB"),
        ]
        for args, named in cases:
            with self.subTest(args=args):
                p = subprocess.run([STUDY, "view"] + args, cwd=self.dir, capture_output=True, text=True, timeout=60)
                self.assertEqual(p.returncode, 2, p.stderr)
                self.assertIn(named, p.stderr)

    def test_the_api_answers_ids_only_and_404s_the_rest(self):
        s = Server(["s.sqlite"], self.dir)
        try:
            status, kind, body = s.get("/")
            self.assertEqual((status, kind.split(";")[0]), (200, "text/html"))
            self.assertIn(b"/app.js", body)
            for asset, kind_want in (("/app.js", "text/javascript"), ("/style.css", "text/css")):
                status, kind, _ = s.get(asset)
                self.assertEqual((status, kind.split(";")[0]), (200, kind_want), asset)
            status, _, body = s.get("/api/studies")
            studies = json.loads(body)
            self.assertEqual([(x["id"], x["file"], x["runsDone"], x["runsTotal"]) for x in studies],
                             [(0, "s.sqlite", 8, 8)])
            status, _, body = s.get("/api/studies/0")
            study = json.loads(body)
            self.assertEqual(study["info"]["title"], "Viewer server test")
            self.assertEqual([c["caseId"] for c in study["cases"]], [1, 2, 3, 4])
            status, _, body = s.get("/api/studies/0/cases/2")
            self.assertEqual(status, 200)
            case = json.loads(body)
            self.assertEqual(case["caseId"], 2)
            self.assertEqual(len(case["runs"]), 2)
            self.assertTrue(case["slopeShape"]["cells"])
            status, kind, body = s.get("/api/studies/0/report.pdf?units=si&paper=letter")
            self.assertEqual((status, kind, body[:5]), (200, "application/pdf", b"%PDF-"))
            not_found = [
                "/nothing", "/api", "/api/studies/1", "/api/studies/-1", "/api/studies/0x0", "/api/studies/0/cases/99",
                "/api/studies/0/cases/1%20OR%201=1", "/api/studies/0/cases/1;DROP%20TABLE%20runs",
                "/api/studies/0/../0", "/api/studies/0/%2e%2e/0", "/api/studies/0/cases/%00",
                "/api/studies/0/report.pdf?units=imperial", "/api/studies/0/tables/sqlite_master.csv",
                "/api/studies/0/tables/..%2fs.sqlite", "/etc/passwd", "/s.sqlite", "/api/studies/99999999999999999999",
            ]
            for target in not_found:
                with self.subTest(target=target):
                    self.assertEqual(s.get(target)[0], 404)
            for method in ("POST", "PUT", "DELETE", "PATCH"):
                with self.subTest(method=method):
                    self.assertIn(s.get("/api/studies/0", method)[0], (404, 405))
        finally:
            code, err = s.stop()
        self.assertEqual(code, 0, err)

    def test_malformed_requests_and_twenty_clients_at_once(self):
        s = Server(["s.sqlite"], self.dir)
        try:
            garbage = [b"\x00\xff\xfe garbage\r\n\r\n", b"GET\r\n\r\n", b"GET / HTTP/1.1\r\nHost: x\r\n" + b"X: " +
                       b"a" * 100000 + b"\r\n\r\n", b"GET /api/studies/0/cases/1 HTTP/1.1\r\n", b"",
                       b"GET /%zz HTTP/1.1\r\nHost: x\r\n\r\n", b"G" * 70000]
            for g in garbage:
                with socket.create_connection(("127.0.0.1", s.port), timeout=30) as c:
                    try:
                        c.sendall(g)
                        c.shutdown(socket.SHUT_WR)
                        c.recv(4096)
                    except OSError:
                        pass  # the server may close a connection it will not answer
            errors = []

            def client(k):
                try:
                    for i in range(10):
                        status, _, body = s.get(f"/api/studies/0/cases/{1 + (k + i) % 4}")
                        if status != 200 or json.loads(body)["caseId"] != 1 + (k + i) % 4:
                            errors.append((k, i, status))
                except Exception as e:  # noqa: BLE001 - any failure of a client is the finding
                    errors.append((k, repr(e)))

            threads = [threading.Thread(target=client, args=(k,)) for k in range(20)]
            for t in threads:
                t.start()
            for t in threads:
                t.join()
            self.assertEqual(errors, [])
            self.assertEqual(s.get("/api/studies")[0], 200)  # still serving
        finally:
            code, err = s.stop()
        self.assertEqual(code, 0, err)

    def test_the_databases_are_left_as_they_were_in_a_read_only_folder(self):
        ro = os.path.join(self.dir, "ro")
        os.makedirs(ro, exist_ok=True)
        shutil.copy2(self.db, os.path.join(ro, "s.sqlite"))
        for name in ("THREE.DAT", "DITCH.DAT"):
            shutil.copy(os.path.join(self.dir, name), ro)
        db = os.path.join(ro, "s.sqlite")
        before = state_of(db)
        os.chmod(db, 0o444)
        os.chmod(ro, 0o555)
        try:
            s = Server(["s.sqlite"], ro)
            try:
                for target in ("/api/studies", "/api/studies/0", "/api/studies/0/cases/1", "/api/studies/0/progress",
                               "/api/studies/0/report.pdf"):
                    self.assertEqual(s.get(target)[0], 200, target)
            finally:
                s.stop()
        finally:
            os.chmod(ro, 0o755)
            os.chmod(db, 0o644)
        self.assertEqual(state_of(db), before)
        self.assertEqual(sorted(os.listdir(ro)), ["DITCH.DAT", "THREE.DAT", "s.sqlite"])

    def test_an_address_other_machines_reach_needs_bind_and_is_warned_of(self):
        s = Server(["s.sqlite", "--bind", "0.0.0.0"], self.dir)
        try:
            self.assertEqual(s.get("/api/studies")[0], 200)
        finally:
            code, err = s.stop()
        self.assertEqual(code, 0)
        self.assertIn("warning", err)
        self.assertIn("0.0.0.0", err)
        s = Server(["s.sqlite"], self.dir)
        try:
            self.assertEqual(s.host, "127.0.0.1")
        finally:
            code, err = s.stop()
        self.assertNotIn("warning", err)


if __name__ == "__main__":
    STUDY, EXAMPLES = sys.argv[1], sys.argv[2]
    unittest.main(argv=sys.argv[:1], verbosity=2)
