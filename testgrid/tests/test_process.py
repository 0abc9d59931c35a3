"""The grid as a process: its command line, its one JSON line of ports, its stop."""

import json
import os
import subprocess
import sys
import unittest

from .support import FIXTURE, WAIT, http

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
PYTHON = "/usr/bin/python3" if os.path.exists("/usr/bin/python3") else sys.executable


def start(*args):
    return subprocess.Popen([PYTHON, "-m", "testgrid", *args], cwd=ROOT, stdout=subprocess.PIPE,
                            stderr=subprocess.PIPE, text=True)


class ProcessTest(unittest.TestCase):
    def test_ports_line_control_and_stop(self):
        proc = start("--template", FIXTURE, "--time-limit", "60")
        try:
            ports = json.loads(proc.stdout.readline())
            self.assertEqual(ports["host"], "127.0.0.1")
            self.assertTrue(all(ports[k] > 0 for k in ("udp_port", "caps_port", "control_port")))
            status, _, body = http("GET", "http://127.0.0.1:%d/status" % ports["control_port"])
            self.assertEqual(status, 200)
            self.assertEqual(json.loads(body)["templates"], 21)
            status, _, body = http("POST", "http://127.0.0.1:%d/nothing" % ports["control_port"], b"{}")
            self.assertEqual(status, 404)
            http("POST", "http://127.0.0.1:%d/stop" % ports["control_port"], b"{}")
            self.assertEqual(proc.wait(WAIT), 0)
        finally:
            if proc.poll() is None:
                proc.kill()
                proc.wait()
            proc.stdout.close()
            proc.stderr.close()

    def test_time_limit_ends_the_grid(self):
        proc = start("--template", FIXTURE, "--time-limit", "0.2")
        out, err = proc.communicate(timeout=WAIT)
        self.assertEqual(proc.returncode, 0)
        self.assertIn('"stopped": "time limit"', err)
        self.assertIn("udp_port", out)

    def test_help_and_bad_template(self):
        proc = start("--help")
        out, _ = proc.communicate(timeout=WAIT)
        self.assertEqual(proc.returncode, 0)
        self.assertIn("--circuit-code", out)
        proc = start("--template", os.path.join(ROOT, "no-such-template.msg"))
        _, err = proc.communicate(timeout=WAIT)
        self.assertEqual(proc.returncode, 2)
        self.assertIn("cannot read the message template", err)


if __name__ == "__main__":
    unittest.main()
