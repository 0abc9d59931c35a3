"""What the grid's tests share: a grid running on its own thread, its control channel, and a
small UDP client that speaks the circuit protocol from the test's side."""

import asyncio
import json
import os
import select
import socket
import struct
import threading
import time
import unittest
import urllib.error
import urllib.request
import uuid

from testgrid import codec
from testgrid.codec import FLAG_RELIABLE, FLAG_RESENT, FLAG_ZEROCODED
from testgrid.grid import Config, Grid
from testgrid.template import load_template

DATA = os.path.join(os.path.dirname(os.path.abspath(__file__)), "data")
FIXTURE = os.path.join(DATA, "fixture_template.msg")
WAIT = 20.0  # the longest any test waits for an event; reached only when something is broken

_templates = None


def templates():
    global _templates
    if _templates is None:
        _templates = load_template(FIXTURE)
    return _templates


def http(method, url, body=None, headers=None, timeout=WAIT):
    """(status, headers, body bytes) of one request; HTTP errors are answers too."""
    req = urllib.request.Request(url, data=body, method=method, headers=headers or {})
    try:
        with urllib.request.urlopen(req, timeout=timeout) as resp:
            return resp.status, dict(resp.headers), resp.read()
    except urllib.error.HTTPError as err:
        return err.code, dict(err.headers), err.read()


class RunningGrid:
    """A grid on a thread of its own, driven through its control channel like any test."""

    def __init__(self, **settings):
        settings.setdefault("time_limit", 120.0)
        self.grid = Grid(templates(), Config(**settings))
        self.ready = threading.Event()
        self.thread = threading.Thread(target=self._run, daemon=True)
        self.thread.start()
        if not self.ready.wait(WAIT):
            raise RuntimeError("grid did not start")
        self.ports = self.grid.ports()
        self.control = "http://127.0.0.1:%d" % self.ports["control_port"]

    def _run(self):
        async def main():
            await self.grid.start()
            self.ready.set()
            await self.grid.wait_stopped()
        asyncio.run(main())

    def call(self, path, body=None, method="POST", expect=200):
        data = json.dumps(body or {}).encode()
        status, _, reply = http(method, self.control + path, data, {"Content-Type": "application/json"})
        if status != expect:
            raise AssertionError("control %s answered %d: %s" % (path, status, reply[:300]))
        return json.loads(reply)

    def stop(self):
        try:
            self.call("/stop")
        finally:
            self.thread.join(WAIT)

    def violations(self):
        return self.call("/violations", method="GET")["violations"]

    def received(self, **query):
        return self.call("/received", query)["records"]


class Client:
    """The client side of one circuit, kept simple: sequence numbers, reliable sends with
    resends, acknowledgements appended or sent as PacketAck, answers to pings."""

    def __init__(self, grid_port, resend_after=0.3):
        self.templates = templates()
        self.sock = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        self.sock.bind(("127.0.0.1", 0))
        self.port = self.sock.getsockname()[1]
        self.grid = ("127.0.0.1", grid_port)
        self.sequence = 0
        self.unacked = {}  # sequence -> [datagram, due time]
        self.pending_acks = []
        self.handled = []  # decoded (name, body, packet) in the order handled
        self.seen_reliable = set()
        self.resend_after = resend_after
        self.raw_in = []
        self.answer_pings = True

    def close(self):
        self.sock.close()

    def send(self, name, body, reliable=False, acks=True, zerocode=None):
        template = self.templates[name]
        part = codec.encode_message(template, body)
        flags = 0
        coded = codec.zero_encode(part)
        if (template.zerocoded if zerocode is None else zerocode) and len(coded) < len(part):
            part, flags = coded, FLAG_ZEROCODED
        if reliable:
            flags |= FLAG_RELIABLE
        self.sequence += 1
        appended = []
        if acks and name != "PacketAck" and self.pending_acks:
            room = codec.ack_room(6 + len(part))
            appended, self.pending_acks = self.pending_acks[:room], self.pending_acks[room:]
        data = codec.build_packet(flags, self.sequence, part, appended)
        if reliable:
            self.unacked[self.sequence] = [data, time.monotonic() + self.resend_after]
        self.sock.sendto(data, self.grid)
        return self.sequence

    def send_raw(self, data):
        self.sock.sendto(data, self.grid)

    def use_circuit_code(self, code, session_id, agent_id):
        return self.send("UseCircuitCode", {"CircuitCode": [{"Code": code, "SessionID": session_id, "ID": agent_id}]},
                         reliable=True)

    def flush_acks(self):
        while self.pending_acks:
            ids, self.pending_acks = self.pending_acks[:251], self.pending_acks[251:]
            self.send("PacketAck", {"Packets": [{"ID": i} for i in ids]})

    def _resend_due(self):
        now = time.monotonic()
        for sequence, entry in self.unacked.items():
            if now >= entry[1]:
                data = bytearray(entry[0])
                data[0] |= FLAG_RESENT
                entry[0] = bytes(data)
                entry[1] = now + self.resend_after
                self.sock.sendto(entry[0], self.grid)

    def pump(self, timeout=0.05):
        """Reads what has arrived within timeout, handling each packet; resends what is due."""
        self._resend_due()
        ready, _, _ = select.select([self.sock], [], [], timeout)
        while ready:
            data, _ = self.sock.recvfrom(65536)
            self.raw_in.append(data)
            self._handle(data)
            ready, _, _ = select.select([self.sock], [], [], 0)

    def _handle(self, data):
        packet = codec.split_packet(data)
        for sequence in packet.acks:
            self.unacked.pop(sequence, None)
        template, body = codec.decode_message(self.templates, packet.message, packet.extra)
        if packet.reliable:
            self.pending_acks.append(packet.sequence)
            if packet.sequence in self.seen_reliable:
                return
            self.seen_reliable.add(packet.sequence)
        if template.name == "PacketAck":
            for rep in body["Packets"]:
                self.unacked.pop(rep["ID"], None)
        elif template.name == "StartPingCheck" and self.answer_pings:
            self.send("CompletePingCheck", {"PingID": [{"PingID": body["PingID"][0]["PingID"]}]})
        self.handled.append((template.name, body, packet))

    def pump_until(self, predicate, timeout=WAIT):
        deadline = time.monotonic() + timeout
        while not predicate():
            if time.monotonic() > deadline:
                return False
            self.pump()
            self.flush_acks()
        return True

    def messages(self, name):
        return [body for n, body, _ in self.handled if n == name]


def open_circuit(running, client, code=None):
    """Tells the grid a circuit code and uses it; returns (code, session id, agent id)."""
    code = code or 1000 + client.port
    session_id, agent_id = uuid.uuid4(), uuid.uuid4()
    running.call("/circuit-code", {"code": code, "session_id": str(session_id), "agent_id": str(agent_id)})
    client.use_circuit_code(code, session_id, agent_id)
    if not client.pump_until(lambda: not client.unacked):
        raise AssertionError("UseCircuitCode was not acknowledged")
    return code, session_id, agent_id


def pack(fmt, *values):
    return struct.pack(fmt, *values)


class GridCase(unittest.TestCase):
    """A grid and a client for each test; with open_circuit set, the client's circuit is open."""

    settings = {}
    open_circuit = False

    def setUp(self):
        self.grid = RunningGrid(**self.settings)
        self.client = Client(self.grid.ports["udp_port"])
        if self.open_circuit:
            open_circuit(self.grid, self.client)

    def tearDown(self):
        self.client.close()
        status = self.grid.call("/status", method="GET")
        self.grid.stop()
        self.assertEqual(status["stats"].get("internal_errors", 0), 0, status["last_internal_error"])
