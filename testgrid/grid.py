"""The loopback grid: one simulator's UDP circuits, its capabilities (seed, event queue,
asset fetch, structured-data messages) and the control channel through which a test drives
it and reads what it received."""

import asyncio
import base64
import collections
import contextvars
import hashlib
import json
import re
import socket
import struct
import time
import uuid

from . import codec, sd
from .circuit import Circuit, OutPacket
from .codec import CodecError, FLAG_RELIABLE, FLAG_RESENT, FLAG_ZEROCODED, SEQUENCE_MASK
from .faults import FaultInjector
from .httpserver import DropConnection, HTTPServer, Response
from .transfer import TransferService
from .xfer import XferService

LOOPBACK = "127.0.0.1"
SD_CONTENT_TYPE = "application/vxsd+xml"
PROTOCOL_MESSAGES = ("PacketAck", "StartPingCheck", "CompletePingCheck")
ASSET_CONTENT_TYPES = {"texture": "image/x-j2c", "mesh": "application/vnd.vx.mesh"}
# Request headers a test may want to see in the capability log.
LOGGED_HEADERS = ("content-type", "accept", "range", "x-aervale-udp-listen-port")
_request_headers = contextvars.ContextVar("request_headers", default=None)


class Config:
    """Settings of one grid; every one can be given on the command line and most can be
    changed through the control channel."""

    def __init__(self, **kw):
        self.time_limit = 600.0
        self.ping_interval = 5.0
        self.circuit_timeout = 100.0
        self.resend_timeout = 1.0
        self.retries = 3
        self.ack_collect = 0.1
        self.eq_idle_timeout = 30.0
        self.eq_idle_status = 502
        self.eq_idle_reply = "status"  # or "empty": 200 with no events
        self.xfer_resend_timeout = 3.0
        self.xfer_retries = 10
        self.eq_batch_max = 0
        self.shared_secret = ""
        self.trust_window = 5
        self.tick = 0.02
        self.udp_port = 0
        self.caps_port = 0
        self.control_port = 0
        for key, value in kw.items():
            if not hasattr(self, key):
                raise TypeError("unknown setting %s" % key)
            setattr(self, key, value)

    CHANGEABLE = ("ping_interval", "circuit_timeout", "resend_timeout", "retries", "ack_collect",
                  "xfer_resend_timeout", "xfer_retries",
                  "eq_idle_timeout", "eq_idle_status", "eq_idle_reply", "eq_batch_max",
                  "shared_secret", "trust_window")

    POSITIVE = ("ping_interval", "circuit_timeout", "resend_timeout", "eq_idle_timeout", "trust_window",
                "xfer_resend_timeout")

    def change(self, key, value):
        """Sets one setting from the control channel, refusing values that would break the grid."""
        if key not in self.CHANGEABLE:
            raise ValueError("setting %s cannot be changed" % key)
        if key in ("shared_secret", "eq_idle_reply"):
            if not isinstance(value, str) or (key == "eq_idle_reply" and value not in ("status", "empty")):
                raise ValueError("bad value for %s" % key)
        elif isinstance(value, bool) or not isinstance(value, (int, float)):
            raise ValueError("%s takes a number" % key)
        elif key in self.POSITIVE and value <= 0:
            raise ValueError("%s must be positive" % key)
        elif value < 0:
            raise ValueError("%s must not be negative" % key)
        if key in ("retries", "eq_idle_status", "eq_batch_max", "trust_window", "xfer_retries"):
            value = int(value)
        setattr(self, key, value)

    def public(self):
        out = {k: getattr(self, k) for k in self.CHANGEABLE if k != "shared_secret"}
        out["time_limit"] = self.time_limit
        return out


class Grid:
    def __init__(self, templates, config=None):
        self.templates = templates
        self.config = config or Config()
        self.loop = None
        self.start_time = None
        self.token = uuid.uuid4().hex
        self.circuits = {}
        self.circuit_codes = {}  # code -> (session id, agent id or None)
        self.records = []
        self.violations = []
        self.sent = []
        self.http_log = []
        self.circuit_log = []
        self.stats = collections.Counter()
        self.assets = {}  # uuid -> (type name, bytes, numeric type or None, estate type or None)
        self.xfer = XferService(self)
        self.transfer = TransferService(self)
        self.extra_caps = {}
        self.eq_pending = collections.deque()
        self.eq_batch = None
        self.eq_batch_id = 0
        self.eq_confirmed = 0
        self.eq_drop_next = 0
        self.eq_fail_next = 0
        self.eq_fail_status = 500
        self.eq_polls_waiting = 0
        self.deny_queue = set()
        self._waiters = []
        self._eq_wakeup = None
        self._eq_generation = 0
        self._stopped = None
        self.last_internal_error = None
        self.transport = None
        self.caps_server = HTTPServer(self._caps_request, "caps")
        self.control_server = HTTPServer(self._control_request, "control")

    # ----------------------------------------------------------------------- lifecycle

    async def start(self):
        self.loop = asyncio.get_running_loop()
        self.start_time = self.loop.time()
        self.faults_out = FaultInjector(self.loop, "out")
        self.faults_in = FaultInjector(self.loop, "in")
        self._stopped = asyncio.Event()
        self._eq_wakeup = asyncio.Event()
        grid = self

        class Protocol(asyncio.DatagramProtocol):
            def datagram_received(self, data, addr):
                grid.on_datagram(data, addr)

            def error_received(self, exc):
                grid.stats["socket_errors"] += 1

        self.transport, _ = await self.loop.create_datagram_endpoint(
            Protocol, local_addr=(LOOPBACK, self.config.udp_port))
        sock = self.transport.get_extra_info("socket")
        try:
            sock.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 4 << 20)
        except OSError:
            pass
        self.udp_port = self.transport.get_extra_info("sockname")[1]
        self.caps_port = await self.caps_server.start(self.config.caps_port)
        self.control_port = await self.control_server.start(self.config.control_port)
        self._ticker = self.loop.create_task(self._tick_loop())
        self.loop.call_later(self.config.time_limit, self.stop, "time limit")
        return self.ports()

    def ports(self):
        return {"udp_port": self.udp_port, "caps_port": self.caps_port, "control_port": self.control_port,
                "seed_capability": self.cap_url("seed"), "host": LOOPBACK}

    def stop(self, reason="stopped"):
        if self._stopped and not self._stopped.is_set():
            self.stop_reason = reason
            self._stopped.set()

    async def wait_stopped(self):
        await self._stopped.wait()
        self._ticker.cancel()
        self.transport.close()
        await self.caps_server.close()
        await self.control_server.close()

    def now(self):
        return self.loop.time() - self.start_time

    def cap_url(self, kind):
        return "http://%s:%d/cap/%s/%s" % (LOOPBACK, self.caps_port, kind, self.token)

    # ----------------------------------------------------------------------- waiting

    def _notify(self):
        waiters, self._waiters = self._waiters, []
        for fut in waiters:
            if not fut.done():
                fut.set_result(None)

    async def wait_until(self, predicate, timeout):
        deadline = self.loop.time() + max(0.0, float(timeout))
        while not predicate():
            remaining = deadline - self.loop.time()
            if remaining <= 0:
                return False
            fut = self.loop.create_future()
            self._waiters.append(fut)
            try:
                await asyncio.wait_for(fut, remaining)
            except asyncio.TimeoutError:
                return predicate()
        return True

    # ----------------------------------------------------------------------- records

    def violation(self, kind, text, host=None, **extra):
        entry = {"index": len(self.violations), "kind": kind, "text": text, "time": self.now()}
        if host:
            entry["circuit"] = "%s:%d" % host
        entry.update(extra)
        self.violations.append(entry)
        self._notify()

    def log_circuit(self, event, circuit, **extra):
        entry = {"index": len(self.circuit_log), "event": event, "circuit": circuit.name, "time": self.now()}
        entry.update(extra)
        self.circuit_log.append(entry)
        self._notify()

    # ----------------------------------------------------------------------- UDP in

    def on_datagram(self, data, addr):
        host = (addr[0], addr[1])
        if host[0] != LOOPBACK:
            self.stats["foreign_packets"] += 1
            return
        self.stats["packets_in"] += 1
        try:
            self._check_arrival(data, host)
            self.faults_in.process(data, lambda d, injected: self._guarded_deliver(d, host, injected))
        except Exception as err:  # a fault of the grid must show in its status, not stop its socket
            self._internal_error("receive", err)

    def _guarded_deliver(self, data, host, injected):
        try:
            self._deliver(data, host, injected)
        except Exception as err:
            self._internal_error("deliver", err)

    def _internal_error(self, where, err):
        self.stats["internal_errors"] += 1
        self.last_internal_error = "%s: %r" % (where, err)

    def _check_arrival(self, data, host):
        """Strict checks of a packet as it left the client, before any fault of ours."""
        try:
            packet = codec.split_packet(data)
        except CodecError as err:
            self.violation(err.kind, str(err), host, size=len(data))
            return
        if packet.sequence > SEQUENCE_MASK:
            self.violation("sequence-range", "sequence number %d is wider than 24 bits" % packet.sequence, host)
        if packet.extra:
            self.violation("extra-header", "extra header of %d bytes" % packet.extra, host)
        if packet.acks:
            room = codec.ack_room(len(data) - 1 - 4 * len(packet.acks))
            if len(packet.acks) > room:
                self.violation("ack-room", "%d acknowledgements appended where %d fit within 1200 bytes"
                               % (len(packet.acks), room), host)
        if packet.resent and not packet.reliable:
            self.violation("resent-unreliable", "packet %d carries the resent flag but is not reliable" % packet.sequence, host)
        circuit = self.circuits.get(host)
        if circuit is not None and packet.reliable:
            original = circuit.arrival["reliable"].get(packet.sequence)
            if original is None:
                circuit.arrival["reliable"][packet.sequence] = data[1:]
            elif packet.resent and original != data[1:]:
                self.violation("resend-differs", "resend of packet %d differs from what was first sent" % packet.sequence, host)
        if circuit is not None and not packet.resent:
            arrival = circuit.arrival
            if packet.sequence in arrival["seen"]:
                self.violation("duplicate-sequence", "sequence number %d used twice" % packet.sequence, host)
            elif arrival["last"] is not None and packet.sequence != (arrival["last"] + 1) & SEQUENCE_MASK:
                # The kernel drops datagrams when a socket's buffer is full, so a gap is
                # counted and not held against the client.
                circuit.stats["sequence_gaps"] += 1
            arrival["last"] = packet.sequence
            arrival["seen"].add(packet.sequence)
        try:
            template, body = codec.decode_message(self.templates, packet.message, packet.extra)
        except CodecError as err:
            self.violation(err.kind, str(err), host, sequence=packet.sequence)
            return
        if packet.zerocoded and not template.zerocoded:
            self.violation("zerocode-unexpected", "%s is Unencoded but arrived zero-coded" % template.name, host)
        if (not packet.zerocoded and template.zerocoded and len(packet.message) <= 8192 - 6
                and len(codec.zero_encode(packet.message)) < len(packet.message)):
            self.violation("zerocode-missing", "%s is Zerocoded and shorter coded, but arrived plain" % template.name, host)
        if template.deprecation == 2:
            self.violation("blacklisted-message", "%s is black-listed for UDP" % template.name, host)
        if circuit is None:
            return
        if template.trusted and not circuit.trusted:
            self.violation("trusted-on-untrusted", "%s needs a trusted circuit" % template.name, host)
            self.deny_queue.add(host)
        if not packet.resent:
            ack_ids = list(packet.acks)
            if template.name == "PacketAck" and packet.acks:
                self.violation("ack-room", "PacketAck with acknowledgements appended", host)
            if template.name == "PacketAck":
                ack_ids += [rep["ID"] for rep in body.get("Packets", [])]
            for sequence in ack_ids:
                history = circuit.reliable_history.get(sequence)
                if history is None:
                    self.violation("ack-unknown", "acknowledgement of %d, which was never sent reliably" % sequence, host)
                    continue
                history[1] += 1
                if history[1] > history[0]:
                    self.violation("ack-twice", "reliable packet %d acknowledged %d times, sent %d times"
                                   % (sequence, history[1], history[0]), host)

    def _deliver(self, data, host, injected):
        try:
            packet = codec.split_packet(data)
            template, body = codec.decode_message(self.templates, packet.message, packet.extra)
        except CodecError:
            self.stats["discarded_in"] += 1
            return
        now = self.now()
        circuit = self.circuits.get(host)
        if circuit:
            circuit.last_in = now
            circuit.stats["packets_in"] += 1
            for sequence in packet.acks:
                self._ack(circuit, sequence)
            if packet.sequence in circuit.seen:
                if packet.reliable:
                    circuit.collect_ack(packet.sequence, now)
                circuit.stats["duplicates_in"] += 1
                return
            if packet.resent:
                circuit.stats["resends_in"] += 1
        elif template.name != "UseCircuitCode":
            if injected or any(self.faults_in.applied.values()):
                # Our own faults may have lost the packet that opened the circuit.
                self.stats["off_circuit_in"] += 1
            else:
                self.violation("no-circuit", "%s from a host without a circuit" % template.name, host)
        record = {"index": len(self.records), "message": template.name, "circuit": "%s:%d" % host,
                  "sequence": packet.sequence, "reliable": packet.reliable, "resent": packet.resent,
                  "zerocoded": packet.zerocoded, "acks": packet.acks, "time": now, "via": "udp",
                  "on_circuit": circuit is not None, "template": template, "body": body}
        self.records.append(record)
        handler = getattr(self, "_on_" + template.name, None)
        if handler and (circuit is not None or template.name == "UseCircuitCode"):
            try:
                handler(host, body, packet)
            except Exception as err:  # a fault of ours must not cost the client its packet
                self._internal_error(template.name, err)
        circuit = self.circuits.get(host)
        if circuit:
            circuit.remember(packet.sequence, packet.reliable)
            if packet.reliable:
                circuit.stats["reliable_in"] += 1
                circuit.collect_ack(packet.sequence, now)
        self._notify()

    def _ack(self, circuit, sequence):
        out = circuit.unacked.pop(sequence, None)
        if out is not None:
            circuit.stats["acks_in"] += 1

    # ----------------------------------------------------------------------- handlers

    def _on_UseCircuitCode(self, host, body, packet):
        block = body["CircuitCode"][0]
        code, session_id, agent_id = block["Code"], block["SessionID"], block["ID"]
        known = self.circuit_codes.get(code)
        if known is None:
            self.violation("unknown-circuit-code", "UseCircuitCode for code %d, which the grid was not told about" % code, host)
            return
        if known[0] != session_id:
            self.violation("session-mismatch", "UseCircuitCode for code %d with session %s, expected %s"
                           % (code, session_id, known[0]), host)
            return
        if known[1] is not None and known[1] != agent_id:
            self.violation("agent-mismatch", "UseCircuitCode for code %d with agent %s, expected %s"
                           % (code, agent_id, known[1]), host)
            return
        circuit = self.circuits.get(host)
        if circuit is not None and circuit.code == code:
            return
        circuit = Circuit(host, self.now(), code, agent_id, session_id)
        if not packet.resent:
            circuit.arrival["last"] = packet.sequence
        circuit.arrival["seen"].add(packet.sequence)
        if packet.reliable:
            circuit.arrival["reliable"][packet.sequence] = packet.raw[1:]
        circuit.next_ping = self.now() + self.config.ping_interval
        self.circuits[host] = circuit
        self.log_circuit("open", circuit, code=code)

    def _on_PacketAck(self, host, body, packet):
        circuit = self.circuits[host]
        for rep in body.get("Packets", []):
            self._ack(circuit, rep["ID"])

    def _on_StartPingCheck(self, host, body, packet):
        circuit = self.circuits[host]
        circuit.stats["pings_in"] += 1
        ping_id = body["PingID"][0]["PingID"]
        self.send(circuit, "CompletePingCheck", {"PingID": [{"PingID": ping_id}]})

    def _on_CompletePingCheck(self, host, body, packet):
        circuit = self.circuits[host]
        circuit.stats["ping_replies_in"] += 1
        ping_id = body["PingID"][0]["PingID"]
        circuit.last_ping_reply = self.now()
        if ping_id == circuit.ping_id and circuit.ping_sent is not None:
            circuit.ping_rtt = self.now() - circuit.ping_sent
            circuit.pings_unanswered = 0
        else:
            circuit.pings_unanswered = (circuit.ping_id - ping_id) & 0xFF

    def _on_CloseCircuit(self, host, body, packet):
        circuit = self.circuits.pop(host)
        self.log_circuit("closed", circuit)

    def _on_RequestXfer(self, host, body, packet):
        self.xfer.on_request(self.circuits[host], body["XferID"][0])

    def _on_ConfirmXferPacket(self, host, body, packet):
        self.xfer.on_confirm(self.circuits[host], body["XferID"][0])

    def _on_SendXferPacket(self, host, body, packet):
        self.xfer.on_data(self.circuits[host], body["XferID"][0], body["DataPacket"][0]["Data"])

    def _on_AbortXfer(self, host, body, packet):
        self.xfer.on_abort(self.circuits[host], body["XferID"][0])

    def _on_TransferRequest(self, host, body, packet):
        self.transfer.on_request(self.circuits[host], body["TransferInfo"][0])

    def _on_TransferInfo(self, host, body, packet):
        self.transfer.on_info(self.circuits[host], body["TransferInfo"][0])

    def _on_TransferPacket(self, host, body, packet):
        self.transfer.on_packet(self.circuits[host], body["TransferData"][0])

    def _on_TransferAbort(self, host, body, packet):
        self.transfer.on_abort(self.circuits[host], body["TransferInfo"][0])

    def _digest(self, window, id1, id2):
        text = "%s:%d:%s:%s" % (self.config.shared_secret, window, id1, id2)
        return hashlib.md5(text.encode("utf-8")).hexdigest()

    def _on_DenyTrustedCircuit(self, host, body, packet):
        circuit = self.circuits[host]
        remote = body["DataBlock"][0]["EndPointID"]
        circuit.remote_endpoint_id = remote
        if not self.config.shared_secret or remote == circuit.endpoint_id or not self.templates.get("CreateTrustedCircuit"):
            return
        window = int(time.time()) // int(self.config.trust_window)
        digest = self._digest(window, circuit.endpoint_id, remote)
        self.send(circuit, "CreateTrustedCircuit",
                  {"DataBlock": [{"EndPointID": circuit.endpoint_id, "Digest": digest.encode("ascii")}]})

    def _on_CreateTrustedCircuit(self, host, body, packet):
        circuit = self.circuits[host]
        block = body["DataBlock"][0]
        remote, digest = block["EndPointID"], block["Digest"]
        if not self.config.shared_secret or remote == circuit.endpoint_id or len(digest) != 32:
            return
        window = int(time.time()) // int(self.config.trust_window)
        for w in (window, window - 1, window + 1):
            if self._digest(w, remote, circuit.endpoint_id).encode("ascii") == digest:
                circuit.trusted = True
                self.log_circuit("trusted", circuit)
                return
        if not circuit.trusted:
            self.deny_queue.add(host)

    # ----------------------------------------------------------------------- UDP out

    def find_circuit(self, name=None):
        if name:
            m = re.fullmatch(r"([\d.]+):(\d+)", name)
            if not m:
                raise ValueError("circuit %r is not address:port" % name)
            circuit = self.circuits.get((m.group(1), int(m.group(2))))
            if circuit is None:
                raise LookupError("no circuit %s" % name)
            return circuit
        if len(self.circuits) != 1:
            raise LookupError("%d circuits open; name one" % len(self.circuits))
        return next(iter(self.circuits.values()))

    def send(self, circuit, name, body, reliable=False, zerocode=None, retries=None):
        """Sends one message on a circuit; returns its sequence number."""
        template = self.templates.get(name)
        if template is None:
            raise CodecError("unknown-message", "%s is not in the template" % name)
        part = codec.encode_message(template, body)
        flags = 0
        if zerocode is None:
            zerocode = template.zerocoded
        if zerocode:
            coded = codec.zero_encode(part)
            if len(coded) < len(part):
                part = coded
                flags |= FLAG_ZEROCODED
        if reliable:
            flags |= FLAG_RELIABLE
        sequence = circuit.next_sequence()
        acks = []
        if name != "PacketAck" and circuit.pending_acks:
            acks = circuit.take_acks(codec.ack_room(6 + len(part)))
        data = codec.build_packet(flags, sequence, part, acks)
        circuit.stats["packets_out"] += 1
        if reliable:
            circuit.stats["reliable_out"] += 1
            retries = self.config.retries if retries is None else int(retries)
            circuit.unacked[sequence] = OutPacket(sequence, data, name, retries, self.now() + self.config.resend_timeout)
            circuit.reliable_history.setdefault(sequence, [0, 0])
        circuit.stats["acks_out"] += len(acks)
        self._transmit(circuit, data, name)
        return sequence

    def _transmit(self, circuit, data, name):
        def emit(payload, injected):
            if payload and payload[0] & FLAG_RELIABLE and len(payload) >= 5:
                sequence = struct.unpack_from(">I", payload, 1)[0]
                history = circuit.reliable_history.get(sequence)
                if history is not None:
                    history[0] += 1
            self.transport.sendto(payload, circuit.host)
            self.sent.append({"index": len(self.sent), "message": name, "circuit": circuit.name,
                              "size": len(payload), "flags": payload[0] if payload else 0,
                              "sequence": struct.unpack_from(">I", payload, 1)[0] if len(payload) >= 5 else None,
                              "injected": injected, "time": self.now()})
        fault = self.faults_out.process(data, emit)
        if fault:
            self.stats["fault_" + fault] += 1

    def send_raw(self, circuit, data):
        self.transport.sendto(bytes(data), circuit.host)

    # ----------------------------------------------------------------------- timers

    async def _tick_loop(self):
        while True:
            await asyncio.sleep(self.config.tick)
            try:
                self._tick()
            except Exception as err:  # one bad tick must not stop the grid
                self._internal_error("tick", err)

    def _tick(self):
        now = self.now()
        cfg = self.config
        for host, circuit in list(self.circuits.items()):
            if now - circuit.last_in > cfg.circuit_timeout:
                del self.circuits[host]
                self.log_circuit("timeout", circuit, silent_for=now - circuit.last_in,
                                 abandoned=sorted(circuit.unacked))
                continue
            for out in sorted(circuit.unacked.values(), key=lambda o: o.sequence):
                if now <= out.expiry:
                    continue
                if out.retries_left <= 0:
                    del circuit.unacked[out.sequence]
                    circuit.stats["abandoned_out"] += 1
                    self.log_circuit("abandoned", circuit, sequence=out.sequence, message=out.name)
                    continue
                out.retries_left -= 1
                out.sends += 1
                out.expiry = now + cfg.resend_timeout
                data = bytearray(out.data)
                data[0] |= FLAG_RESENT
                out.data = bytes(data)
                circuit.stats["resends_out"] += 1
                self._transmit(circuit, out.data, out.name)
            if circuit.pending_acks and now - circuit.first_ack_time >= cfg.ack_collect and self.templates.get("PacketAck"):
                while circuit.pending_acks:
                    ids = circuit.take_acks(251)
                    circuit.stats["acks_out"] += len(ids)
                    self.send(circuit, "PacketAck", {"Packets": [{"ID": i} for i in ids]})
            if now >= circuit.next_ping and self.templates.get("StartPingCheck"):
                circuit.ping_id = (circuit.ping_id + 1) & 0xFF
                circuit.ping_sent = now
                circuit.pings_unanswered += 1
                circuit.next_ping = now + cfg.ping_interval
                circuit.stats["pings_out"] += 1
                self.send(circuit, "StartPingCheck",
                          {"PingID": [{"PingID": circuit.ping_id, "OldestUnacked": circuit.oldest_unacked()}]})
        self.xfer.tick(now, cfg.xfer_resend_timeout, cfg.xfer_retries)
        if self.deny_queue:
            hosts, self.deny_queue = self.deny_queue, set()
            for host in hosts:
                circuit = self.circuits.get(host)
                if circuit and self.templates.get("DenyTrustedCircuit"):
                    self.send(circuit, "DenyTrustedCircuit", {"DataBlock": [{"EndPointID": circuit.endpoint_id}]})

    # ----------------------------------------------------------------------- capabilities

    def capabilities(self):
        caps = {"EventQueueGet": self.cap_url("eq"), "ViewerAsset": self.cap_url("asset"),
                "GetTexture": self.cap_url("asset"), "GetMesh": self.cap_url("asset"),
                "GetMesh2": self.cap_url("asset"), "UntrustedSimulatorMessage": self.cap_url("usm")}
        caps.update(self.extra_caps)
        return caps

    def _http_log(self, kind, **extra):
        entry = {"index": len(self.http_log), "kind": kind, "time": self.now()}
        headers = _request_headers.get()
        if headers:
            entry["headers"] = headers
        entry.update(extra)
        self.http_log.append(entry)
        self._notify()

    async def _caps_request(self, req):
        _request_headers.set({k: req.headers[k] for k in LOGGED_HEADERS if k in req.headers})
        m = re.fullmatch(r"/cap/(\w+)/([0-9a-f]+)/?", req.path)
        if not m or m.group(2) != self.token:
            self._http_log("unknown", method=req.method, path=req.path)
            return Response(404, b"Not Found")
        kind = m.group(1)
        if kind == "asset":
            if req.method not in ("GET", "HEAD"):
                return Response(405, b"Method Not Allowed")
            return self._asset_request(req)
        if req.method != "POST":
            return Response(405, b"Method Not Allowed")
        try:
            body = sd.parse_any(req.body) if req.body.strip() else None
        except sd.SDError as err:
            self.violation("bad-structured-data", "%s capability: %s" % (kind, err))
            self._http_log(kind, error=str(err))
            return Response(400, str(err).encode())
        if kind == "seed":
            return self._seed_request(body)
        if kind == "eq":
            return await self._event_poll(body)
        if kind == "usm":
            return self._usm_request(body)
        return Response(404, b"Not Found")

    @staticmethod
    def _sd_response(value, status=200):
        return Response(status, sd.to_xml(value), {"Content-Type": SD_CONTENT_TYPE})

    def _seed_request(self, body):
        if not isinstance(body, list) or not all(isinstance(n, str) for n in body):
            self.violation("bad-seed-request", "the seed capability takes an array of names, got %s"
                           % sd.to_notation(body))
            self._http_log("seed", error="not an array of names")
            return Response(400, b"an array of capability names")
        caps = self.capabilities()
        self._http_log("seed", names=list(body))
        return self._sd_response({name: caps[name] for name in body if name in caps})

    def _usm_request(self, body):
        if not isinstance(body, dict) or not isinstance(body.get("message"), str):
            self.violation("bad-structured-data", "a posted message is {message, body}")
            return Response(400, b"{message, body} expected")
        name = body["message"]
        template = self.templates.get(name)
        if template is None:
            self.violation("unknown-message", "%s posted, not in the template" % name)
        else:
            for kind, text in codec.check_sd_body(template, body.get("body")):
                self.violation(kind, "posted " + text)
        record = {"index": len(self.records), "message": name, "circuit": None, "via": "http",
                  "time": self.now(), "template": None, "sd_body": body.get("body")}
        self.records.append(record)
        self._http_log("usm", message=name)
        return self._sd_response({})

    # ----------------------------------------------------------------------- event queue

    def queue_events(self, events):
        self.eq_pending.extend(events)
        self._eq_wakeup.set()
        self._notify()

    async def _event_poll(self, body):
        if not isinstance(body, dict):
            self.violation("bad-event-poll", "an event poll posts a map {ack, done}")
            self._http_log("eq", error="not a map")
            return Response(400, b"{ack, done} expected")
        ack = body.get("ack")
        done = bool(body.get("done"))
        self._http_log("eq", ack=ack, done=done)
        if self.eq_fail_next > 0:
            self.eq_fail_next -= 1
            return Response(self.eq_fail_status, b"failure asked for by the test")
        if self.eq_batch is not None and isinstance(ack, int) and not isinstance(ack, bool) and ack == self.eq_batch_id:
            self.eq_confirmed += len(self.eq_batch)
            self.eq_batch = None
            self._notify()
        if done:
            return self._sd_response({"events": [], "id": self.eq_batch_id})
        if self.eq_batch is None and not self.eq_pending:
            self._eq_generation += 1
            generation = self._eq_generation
            self._eq_wakeup.clear()
            self.eq_polls_waiting += 1
            self._notify()
            deadline = self.loop.time() + float(self.config.eq_idle_timeout)
            try:
                while not self.eq_pending and generation == self._eq_generation:
                    remaining = deadline - self.loop.time()
                    if remaining <= 0:
                        break
                    try:
                        await asyncio.wait_for(self._eq_wakeup.wait(), remaining)
                    except asyncio.TimeoutError:
                        break
                    self._eq_wakeup.clear()
            finally:
                self.eq_polls_waiting -= 1
            if generation != self._eq_generation:
                return Response(int(self.config.eq_idle_status), b"superseded by a newer poll")
        if self.eq_batch is None and self.eq_pending:
            count = len(self.eq_pending)
            if self.config.eq_batch_max:
                count = min(count, int(self.config.eq_batch_max))
            self.eq_batch = [self.eq_pending.popleft() for _ in range(count)]
            self.eq_batch_id += 1
        if self.eq_batch is None:
            self._http_log("eq-idle")
            if self.config.eq_idle_reply == "empty":
                return self._sd_response({"events": [], "id": self.eq_batch_id})
            return Response(int(self.config.eq_idle_status), b"no events")
        if self.eq_drop_next > 0:
            self.eq_drop_next -= 1
            self._http_log("eq-dropped", id=self.eq_batch_id)
            raise DropConnection()
        self._http_log("eq-reply", id=self.eq_batch_id, count=len(self.eq_batch))
        return self._sd_response({"events": list(self.eq_batch), "id": self.eq_batch_id})

    # ----------------------------------------------------------------------- assets

    def _asset_request(self, req):
        keys = [k for k in req.query if k.endswith("_id")]
        if len(keys) != 1:
            self._http_log("asset", error="no <type>_id in query", query=req.query)
            return Response(400, b"one <type>_id query expected")
        asset_type = keys[0][:-3]
        try:
            asset_id = uuid.UUID(req.query[keys[0]])
        except ValueError:
            self._http_log("asset", error="bad id", query=req.query)
            return Response(400, b"bad asset id")
        stored = self.assets.get(asset_id)
        range_header = req.header("range")
        entry = {"id": str(asset_id), "type": asset_type, "range": range_header}
        if stored is None or stored[0] != asset_type:
            self._http_log("asset", status=404, **entry)
            return Response(404, b"Not Found")
        data = stored[1]
        headers = {"Content-Type": ASSET_CONTENT_TYPES.get(asset_type, "application/octet-stream"),
                   "Accept-Ranges": "bytes"}
        if not range_header:
            self._http_log("asset", status=200, **entry)
            return Response(200, data, headers)
        m = re.fullmatch(r"\s*bytes\s*=\s*(\d*)\s*-\s*(\d*)\s*", range_header)
        if not m or (not m.group(1) and not m.group(2)):
            self._http_log("asset", status=400, **entry)
            self.violation("bad-range", "Range header %r" % range_header)
            return Response(400, b"bad Range header")
        size = len(data)
        if m.group(1):
            first = int(m.group(1))
            last = int(m.group(2)) if m.group(2) else size - 1
            if m.group(2) and last < first:
                self._http_log("asset", status=400, **entry)
                self.violation("bad-range", "Range header %r ends before it starts" % range_header)
                return Response(400, b"bad Range header")
        else:
            first = max(0, size - int(m.group(2)))
            last = size - 1
        if first >= size:
            self._http_log("asset", status=416, **entry)
            headers["Content-Range"] = "bytes */%d" % size
            return Response(416, b"", headers)
        last = min(last, size - 1)
        headers["Content-Range"] = "bytes %d-%d/%d" % (first, last, size)
        self._http_log("asset", status=206, **entry)
        return Response(206, data[first:last + 1], headers)

    # ----------------------------------------------------------------------- control

    def record_json(self, record):
        out = {k: v for k, v in record.items() if k not in ("template", "body", "sd_body")}
        if record.get("template") is not None:
            out["body"] = codec.body_to_json(record["template"], record["body"])
        elif "sd_body" in record:
            out["body"] = sd.to_json(record["sd_body"])
        return out

    def _event_from_json(self, item):
        if "raw" in item:
            # The whole event as given, so that a client can be shown malformed ones.
            return sd.from_json(item["raw"])
        name = item.get("message")
        if not isinstance(name, str) or not name:
            raise ValueError("an event needs a message name")
        if "notation" in item:
            body = sd.from_notation(item["notation"])
        elif "xml" in item:
            body = sd.from_xml(item["xml"])
        elif "sd" in item:
            body = sd.from_json(item["sd"])
        else:
            template = self.templates.get(name)
            if template is None:
                raise ValueError("%s is not in the template; give its body as notation, xml or sd" % name)
            body = codec.event_body_from_json(template, item.get("body", {}))
        return {"message": name, "body": body}

    async def _control_request(self, req):
        try:
            args = json.loads(req.body) if req.body.strip() else {}
            if not isinstance(args, dict):
                raise ValueError("a JSON object expected")
            args.update({k: v for k, v in req.query.items() if k not in args})
            result = await self._control(req.method, req.path.rstrip("/") or "/", args)
        except (ValueError, TypeError, KeyError, CodecError, sd.SDError) as err:
            return Response(400, json.dumps({"error": str(err)}).encode(), {"Content-Type": "application/json"})
        except LookupError as err:
            return Response(404, json.dumps({"error": str(err)}).encode(), {"Content-Type": "application/json"})
        return Response(200, json.dumps(result).encode(), {"Content-Type": "application/json"})

    @staticmethod
    def _names(value):
        if not value:
            return None
        return set(value.split(",")) if isinstance(value, str) else set(value)

    async def _control(self, method, path, args):
        if path == "/status":
            return {"ports": self.ports(), "time": self.now(), "config": self.config.public(),
                    "circuits": [c.state(self.now()) for c in self.circuits.values()],
                    "records": len(self.records), "violations": len(self.violations),
                    "event_queue": self._eq_state(), "faults": {"in": self.faults_in.state(), "out": self.faults_out.state()},
                    "stats": dict(self.stats), "last_internal_error": self.last_internal_error,
                    "template_version": self.templates.version,
                    "templates": len(self.templates)}
        if path == "/circuit-code":
            code = int(args["code"])
            if not 0 < code <= 0xFFFFFFFF:
                raise ValueError("a circuit code is 1 to 2^32-1")
            session_id = uuid.UUID(args["session_id"])
            agent_id = uuid.UUID(args["agent_id"]) if args.get("agent_id") else None
            self.circuit_codes[code] = (session_id, agent_id)
            return {"code": code}
        if path == "/circuits":
            count = args.get("count")
            if count is not None and args.get("wait"):
                await self.wait_until(lambda: len(self.circuits) == int(count), float(args["wait"]))
            return {"circuits": [c.state(self.now()) for c in self.circuits.values()],
                    "log": self.circuit_log[int(args.get("since", 0)):]}
        if path == "/send":
            circuit = self.find_circuit(args.get("circuit"))
            # Several messages in one request leave back to back, whatever the load on the test.
            items = args["messages"] if "messages" in args else [args]
            prepared = []
            for item in items:
                template = self.templates.get(item.get("message", ""))
                if template is None:
                    raise ValueError("message %r is not in the template" % item.get("message"))
                body = codec.body_from_json(template, item.get("body", {}))
                codec.encode_body(template, body)
                prepared.append((template, body, item))
            sequences = []
            for template, body, item in prepared:
                for _ in range(int(item.get("repeat", 1))):
                    sequences.append(self.send(circuit, template.name, body, bool(item.get("reliable")),
                                               item.get("zerocode"), item.get("retries")))
            return {"sequences": sequences}
        if path == "/send-raw":
            circuit = self.find_circuit(args.get("circuit"))
            self.send_raw(circuit, bytes.fromhex(args["hex"]))
            return {}
        if path == "/received":
            return await self._received(args)
        if path == "/sent":
            since = int(args.get("since", 0))
            return {"sent": self.sent[since:], "next": len(self.sent)}
        if path == "/violations":
            if args.get("wait"):
                await self.wait_until(lambda: len(self.violations) >= int(args.get("count", 1)), float(args["wait"]))
            result = {"violations": self.violations[int(args.get("since", 0)):]}
            if method == "POST" and args.get("clear"):
                self.violations = []
            return result
        if path == "/events":
            events = [self._event_from_json(item) for item in args.get("events", [])]
            self.queue_events(events)
            return {"queued": len(events), "pending": len(self.eq_pending)}
        if path == "/eventqueue":
            if "drop_next" in args:
                self.eq_drop_next = int(args["drop_next"])
            if "fail_next" in args:
                self.eq_fail_next = int(args["fail_next"])
                self.eq_fail_status = int(args.get("fail_status", 500))
            for key in ("eq_idle_timeout", "eq_idle_status", "eq_idle_reply", "eq_batch_max"):
                if key[3:] in args:
                    self.config.change(key, args[key[3:]])
            if args.get("wait_confirmed") is not None:
                await self.wait_until(lambda: self.eq_confirmed >= int(args["wait_confirmed"]), float(args.get("wait", 10)))
            if args.get("wait_polling"):
                await self.wait_until(lambda: self.eq_polls_waiting > 0, float(args.get("wait", 10)))
            return self._eq_state()
        if path == "/faults":
            direction = args.get("direction", "out")
            targets = {"out": [self.faults_out], "in": [self.faults_in], "both": [self.faults_out, self.faults_in]}
            if direction not in targets:
                raise ValueError("direction is out, in or both")
            for injector in targets[direction]:
                injector.configure(args)
            return {"in": self.faults_in.state(), "out": self.faults_out.state()}
        if path == "/assets":
            asset_id = uuid.UUID(args["id"])
            data = self._data_argument(args)
            type_code, estate_type = args.get("type_code"), args.get("estate_type")
            self.assets[asset_id] = (str(args.get("type", "texture")), data, None if type_code is None else int(type_code),
                                     None if estate_type is None else int(estate_type))
            return {"id": str(asset_id), "size": len(data)}
        if path == "/files":
            self.xfer.files[str(args["name"])] = self._data_argument(args)
            return {"name": args["name"], "size": len(self.xfer.files[str(args["name"])])}
        if path == "/xfer-request":
            circuit = self.find_circuit(args.get("circuit"))
            return {"id": self.xfer.request_from_client(circuit, args)}
        if path == "/xfers":
            if args.get("wait") and args.get("id") is not None:
                done = ("complete", "done", "aborted")
                await self.wait_until(lambda: any(x.id == int(args["id"]) and x.status in done for x in self.xfer.xfers),
                                      float(args["wait"]))
            return {"xfers": [x.state() for x in self.xfer.xfers]}
        if path == "/transfer-request":
            circuit = self.find_circuit(args.get("circuit"))
            return {"id": self.transfer.request_from_client(circuit, args)}
        if path == "/transfers":
            if args.get("wait") and args.get("id"):
                over = ("done", "complete", "aborted", "refused", "failed")
                await self.wait_until(lambda: any(str(t.id) == args["id"] and t.status in over
                                                  for t in self.transfer.transfers), float(args["wait"]))
            return {"transfers": [t.state() for t in self.transfer.transfers]}
        if path == "/capabilities":
            for name, url in (args.get("add") or {}).items():
                self.extra_caps[str(name)] = str(url)
            return {"capabilities": self.capabilities()}
        if path == "/http-log":
            if args.get("wait"):
                kinds = self._names(args.get("kind"))
                want = int(args.get("count", 1))
                await self.wait_until(lambda: sum(1 for e in self.http_log if not kinds or e["kind"] in kinds) >= want,
                                      float(args["wait"]))
            return {"log": self.http_log[int(args.get("since", 0)):]}
        if path == "/config":
            for key, value in args.items():
                self.config.change(key, value)
            return self.config.public()
        if path == "/stop":
            self.loop.call_soon(self.stop, "asked to stop")
            return {"stopping": True}
        raise LookupError("no control operation %s" % path)

    @staticmethod
    def _data_argument(args):
        if "hex" in args:
            return bytes.fromhex(args["hex"])
        if "base64" in args:
            return base64.b64decode(args["base64"])
        raise ValueError("data is given as hex or base64")

    def _eq_state(self):
        return {"pending": len(self.eq_pending), "unconfirmed": len(self.eq_batch or []),
                "last_id": self.eq_batch_id, "confirmed": self.eq_confirmed,
                "polls_waiting": self.eq_polls_waiting, "drop_next": self.eq_drop_next,
                "fail_next": self.eq_fail_next}

    async def _received(self, args):
        since = int(args.get("since", 0))
        names = self._names(args.get("message"))
        exclude = self._names(args.get("exclude"))
        if args.get("exclude_protocol"):
            exclude = (exclude or set()) | set(PROTOCOL_MESSAGES)

        def matching():
            return [r for r in self.records[since:]
                    if (not names or r["message"] in names) and (not exclude or r["message"] not in exclude)]
        count = int(args.get("count", 0))
        if count and args.get("wait"):
            await self.wait_until(lambda: len(matching()) >= count, float(args["wait"]))
        return {"records": [self.record_json(r) for r in matching()], "next": len(self.records)}
