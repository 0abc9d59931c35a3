"""The grid's UDP side driven by a small client: admission, acknowledgements, resends, pings,
time-outs, faults, strict checks and delivery under loss."""

import hashlib
import struct
import time
import unittest
import uuid

from testgrid import codec
from testgrid.codec import FLAG_RELIABLE, FLAG_RESENT, FLAG_ZEROCODED

from .support import WAIT, GridCase, open_circuit, templates


class CircuitTestBase(GridCase):
    def kinds(self):
        return [v["kind"] for v in self.grid.violations()]

    def wait_violations(self, count):
        return self.grid.call("/violations", {"wait": WAIT, "count": count}, method="GET")["violations"]


class AdmissionTest(CircuitTestBase):
    def test_only_a_code_the_grid_was_told_about_opens_a_circuit(self):
        session_id, agent_id = uuid.uuid4(), uuid.uuid4()
        self.client.use_circuit_code(77, session_id, agent_id)
        self.assertEqual([v["kind"] for v in self.wait_violations(1)], ["unknown-circuit-code"])
        self.grid.call("/circuit-code", {"code": 77, "session_id": str(uuid.uuid4())})
        self.client.use_circuit_code(77, session_id, agent_id)
        self.assertEqual(self.wait_violations(2)[1]["kind"], "session-mismatch")
        self.assertEqual(self.grid.call("/circuits", method="GET")["circuits"], [])

        self.grid.call("/circuit-code", {"code": 77, "session_id": str(session_id), "agent_id": str(agent_id)})
        self.client.use_circuit_code(77, session_id, agent_id)
        circuits = self.grid.call("/circuits", {"count": 1, "wait": WAIT}, method="GET")
        self.assertEqual(len(circuits["circuits"]), 1)
        state = circuits["circuits"][0]
        self.assertEqual((state["code"], state["agent_id"], state["session_id"]), (77, str(agent_id), str(session_id)))
        self.assertEqual(circuits["log"][0]["event"], "open")

    def test_use_circuit_code_lost_by_the_grid_is_resent_without_blame(self):
        self.grid.call("/faults", {"direction": "in", "drop": 1})
        session_id, agent_id = uuid.uuid4(), uuid.uuid4()
        self.grid.call("/circuit-code", {"code": 5, "session_id": str(session_id), "agent_id": str(agent_id)})
        self.client.use_circuit_code(5, session_id, agent_id)
        self.client.send("TestHigh", {"Data": [{"Serial": 1, "Payload": ""}]})
        self.assertTrue(self.client.pump_until(lambda: not self.client.unacked))
        status = self.grid.call("/status", method="GET")
        self.assertEqual(status["stats"]["off_circuit_in"], 1)
        self.assertEqual(len(status["circuits"]), 1)
        self.assertEqual(self.kinds(), [])

    def test_message_without_circuit_is_a_violation_but_recorded(self):
        self.client.send("TestHigh", {"Data": [{"Serial": 1, "Payload": ""}]})
        self.assertEqual([v["kind"] for v in self.wait_violations(1)], ["no-circuit"])
        records = self.grid.received(message="TestHigh", count=1, wait=WAIT)
        self.assertFalse(records[0]["on_circuit"])


class ControlTest(CircuitTestBase):
    def test_bad_requests_are_refused_and_leave_the_grid_running(self):
        cases = [("/config", {"trust_window": 0}), ("/config", {"retries": -1}), ("/config", {"nope": 1}),
                 ("/config", {"ping_interval": "fast"}), ("/eventqueue", {"idle_reply": "never"}),
                 ("/faults", {"direction": "sideways"}), ("/faults", {"drop": -1}),
                 ("/faults", {"random": {"drop": 2}}), ("/circuit-code", {"code": 0, "session_id": str(uuid.uuid4())}),
                 ("/send", {"message": "TestHigh", "body": {}}),
                 ("/send", {"messages": [{"message": "TestHigh", "body": {}}]}), ("/events", {"events": [{"message": "NotInTemplate"}]}),
                 ("/assets", {"id": "x", "hex": ""})]
        for path, args in cases:
            with self.subTest(path=path, args=args):
                self.grid.call(path, args, expect=404 if path == "/send" else 400)
        self.assertEqual(self.grid.call("/status", method="GET")["circuits"], [])


class AcknowledgementTest(CircuitTestBase):
    settings = {"ack_collect": 0.05}

    def test_reliable_packet_is_acknowledged_by_packet_ack(self):
        open_circuit(self.grid, self.client)
        sequence = self.client.send("TestHigh", {"Data": [{"Serial": 2, "Payload": "x"}]}, reliable=True)
        self.assertTrue(self.client.pump_until(lambda: sequence not in self.client.unacked))
        acks = [rep["ID"] for body in self.client.messages("PacketAck") for rep in body["Packets"]]
        self.assertIn(sequence, acks)
        self.assertEqual(self.kinds(), [])

    def test_acknowledgement_rides_on_the_next_packet(self):
        open_circuit(self.grid, self.client)
        self.grid.call("/config", {"ack_collect": 60.0})
        sequence = self.client.send("TestHigh", {"Data": [{"Serial": 3, "Payload": "x"}]}, reliable=True)
        self.grid.received(message="TestHigh", count=1, wait=WAIT)
        self.grid.call("/send", {"message": "TestMedium", "body": {"Pair": [{"A": 1, "B": 2}, {"A": 3, "B": 4}]}})
        self.assertTrue(self.client.pump_until(lambda: self.client.messages("TestMedium")))
        packet = [p for name, _, p in self.client.handled if name == "TestMedium"][0]
        self.assertEqual(packet.acks, [sequence])
        self.assertNotIn(sequence, self.client.unacked)

    def test_unacknowledged_packet_is_resent_then_given_up(self):
        open_circuit(self.grid, self.client)
        self.grid.call("/config", {"resend_timeout": 0.05, "retries": 2})
        sequence = self.grid.call("/send", {"message": "TestHigh", "body": {"Data": {"Serial": 4, "Payload": ""}},
                                            "reliable": True})["sequences"][0]
        log = []

        def abandoned():
            log[:] = self.grid.call("/circuits", method="GET")["log"]
            return any(e["event"] == "abandoned" for e in log)
        deadline = time.monotonic() + WAIT
        while not abandoned() and time.monotonic() < deadline:
            self.client.pump()  # reads, and never acknowledges
        self.client.pending_acks.clear()
        self.assertEqual([e["sequence"] for e in log if e["event"] == "abandoned"], [sequence])
        copies = [d for d in self.client.raw_in if struct.unpack_from(">I", d, 1)[0] == sequence]
        self.assertEqual([bool(d[0] & FLAG_RESENT) for d in copies], [False, True, True])


class PingTest(CircuitTestBase):
    settings = {"ping_interval": 0.1, "circuit_timeout": 3.0}

    def test_pings_keep_the_circuit_alive_and_silence_ends_it(self):
        open_circuit(self.grid, self.client)
        self.client.send("StartPingCheck", {"PingID": [{"PingID": 9, "OldestUnacked": 0}]})
        self.assertTrue(self.client.pump_until(lambda: len(self.client.messages("StartPingCheck")) >= 40))
        self.assertEqual(self.client.messages("CompletePingCheck")[0]["PingID"][0]["PingID"], 9)
        state = self.grid.call("/circuits", method="GET")["circuits"]
        self.assertEqual(len(state), 1)
        self.assertLessEqual(state[0]["pings_unanswered"], 1)
        self.assertGreaterEqual(state[0]["stats"]["ping_replies_in"], 39)
        ids = [b["PingID"][0]["PingID"] for b in self.client.messages("StartPingCheck")]
        self.assertEqual(ids[:3], [1, 2, 3])

        self.grid.call("/config", {"circuit_timeout": 0.3})
        circuits = self.grid.call("/circuits", {"count": 0, "wait": WAIT}, method="GET")
        self.assertEqual(circuits["circuits"], [])
        self.assertEqual(circuits["log"][-1]["event"], "timeout")
        self.assertEqual(self.kinds(), [])


class StrictCheckTest(CircuitTestBase):
    def test_each_fault_of_the_client_is_reported(self):
        open_circuit(self.grid, self.client)
        t = templates()
        high = codec.encode_message(t["TestHigh"], {"Data": [{"Serial": 1, "Payload": "abc"}]})
        cases = [
            (b"\x00\x00\x00\x00\x02\x00", "malformed-packet"),
            (b"\x10\x00\x00\x00\x02\x00\x03\x00\x00\x00\x01\x05", "malformed-packet"),
            (codec.build_packet(0, 2, b"\x63"), "unknown-message"),
            (codec.build_packet(0, 3, high[:-2]), "wrong-field-size"),
            (codec.build_packet(FLAG_ZEROCODED, 4, codec.zero_encode(b"\xff\x01\x00\x00\x00\x00\x00\x00\x00\x00")),
             "zerocode-unexpected"),
            (codec.build_packet(0, 5, codec.encode_message(t["TestBlackListed"], {"Data": [{"Value": 1}]})),
             "blacklisted-message"),
            (codec.build_packet(0, 5, high), "duplicate-sequence"),
            (codec.build_packet(0, 6, high, [9999]), "ack-unknown"),
            (codec.build_packet(0, 7, codec.encode_message(t["TestTrusted"], {"Data": [{"Value": 1}]})),
             "trusted-on-untrusted"),
        ]
        for i, (data, kind) in enumerate(cases):
            self.client.send_raw(data)
            violations = self.wait_violations(i + 1)
            self.assertEqual(violations[-1]["kind"], kind, violations[-1])
        # the grid denies trust to the sender of a trusted message
        self.assertTrue(self.client.pump_until(lambda: self.client.messages("DenyTrustedCircuit")))

    def test_resends_and_appended_acknowledgements_are_checked(self):
        open_circuit(self.grid, self.client)
        high = codec.encode_message(templates()["TestHigh"], {"Data": [{"Serial": 1, "Payload": "abc"}]})
        sequence = self.grid.call("/send", {"message": "TestHigh", "body": {"Data": {"Serial": 5, "Payload": ""}},
                                            "reliable": True})["sequences"][0]
        cases = [
            (codec.build_packet(FLAG_RELIABLE, 2, high), None),
            (codec.build_packet(FLAG_RELIABLE | FLAG_RESENT, 2, high), None),
            (codec.build_packet(FLAG_RELIABLE | FLAG_RESENT, 2, high[:-1] + b"\x01"), "resend-differs"),
            (codec.build_packet(FLAG_RESENT, 3, high), "resent-unreliable"),
            (codec.build_packet(0, 4, high + bytes(1150), [sequence] * 12), "ack-room"),
            (codec.build_packet(0, 5, codec.encode_message(templates()["PacketAck"], {"Packets": []}), [sequence]),
             "ack-room"),
        ]
        expected = [kind for _, kind in cases if kind]
        for data, _ in cases:
            self.client.send_raw(data)

        deadline = time.monotonic() + WAIT
        while True:
            kinds = self.kinds()
            checked = [k for k in kinds if k not in ("wrong-field-size", "ack-twice")]
            if len(checked) >= len(expected) or time.monotonic() > deadline:
                break
            self.wait_violations(len(kinds) + 1)
        self.assertEqual(checked, expected)

    def test_packet_acknowledged_twice_is_reported(self):
        open_circuit(self.grid, self.client)
        sequence = self.grid.call("/send", {"message": "TestHigh", "body": {"Data": {"Serial": 5, "Payload": ""}},
                                            "reliable": True})["sequences"][0]
        self.assertTrue(self.client.pump_until(lambda: self.client.messages("TestHigh")))
        self.client.send("PacketAck", {"Packets": [{"ID": sequence}]})
        self.client.send("PacketAck", {"Packets": [{"ID": sequence}]})
        self.assertEqual(self.wait_violations(1)[0]["kind"], "ack-twice")

    def test_zero_coding_left_out_is_reported(self):
        open_circuit(self.grid, self.client)
        self.client.send("TestHigh", {"Data": [{"Serial": 0, "Payload": bytes(40)}]}, zerocode=False)
        self.assertEqual(self.wait_violations(1)[0]["kind"], "zerocode-missing")


class TrustTest(CircuitTestBase):
    def test_trust_handshake_with_a_shared_secret(self):
        self.grid.call("/config", {"shared_secret": "s3cret", "trust_window": 5})
        open_circuit(self.grid, self.client)
        mine = uuid.uuid4()
        self.client.send("DenyTrustedCircuit", {"DataBlock": [{"EndPointID": mine}]})
        self.assertTrue(self.client.pump_until(lambda: self.client.messages("CreateTrustedCircuit")))
        block = self.client.messages("CreateTrustedCircuit")[0]["DataBlock"][0]
        theirs = block["EndPointID"]
        windows = [int(time.time()) // 5 + d for d in (0, -1, 1)]
        expected = [hashlib.md5(("s3cret:%d:%s:%s" % (w, theirs, mine)).encode()).hexdigest().encode() for w in windows]
        self.assertIn(block["Digest"], expected)

        digest = hashlib.md5(("s3cret:%d:%s:%s" % (int(time.time()) // 5, mine, theirs)).encode()).hexdigest()
        self.client.send("CreateTrustedCircuit", {"DataBlock": [{"EndPointID": mine, "Digest": digest.encode()}]})
        log = self.grid.call("/circuits", method="GET")
        deadline = time.monotonic() + WAIT
        while not log["circuits"][0]["trusted"] and time.monotonic() < deadline:
            self.client.pump()
            log = self.grid.call("/circuits", method="GET")
        self.assertTrue(log["circuits"][0]["trusted"])


class FaultTest(CircuitTestBase):
    def send_two(self):
        self.grid.call("/send", {"messages": [{"message": "TestHigh", "body": {"Data": {"Serial": serial, "Payload": ""}}}
                                              for serial in (1, 2)]})

    def serials(self):
        return [b["Data"][0]["Serial"] for b in self.client.messages("TestHigh")]

    def test_each_fault_changes_what_the_client_gets(self):
        open_circuit(self.grid, self.client)
        cases = [
            ({"drop": 1}, [2]),
            ({"reorder": 1}, [2, 1]),
            ({"delay": 1, "delay_ms": 300}, [2, 1]),
            ({"duplicate": 1, "duplicate_as_resend": False}, [1, 1, 2]),
        ]
        for faults, expected in cases:
            with self.subTest(faults=faults):
                self.client.handled.clear()
                self.grid.call("/faults", dict(faults, direction="out"))
                self.send_two()
                self.assertTrue(self.client.pump_until(lambda: len(self.serials()) >= len(expected)))
                self.client.pump(0.05)
                self.assertEqual(self.serials(), expected)

    def test_truncated_corrupted_and_silenced_packets(self):
        open_circuit(self.grid, self.client)
        self.client.raw_in.clear()
        self.grid.call("/send-raw", {"hex": "000000009900ffff0005"})
        self.assertTrue(self.client.pump_until(lambda: self.client.raw_in))
        self.assertEqual(self.client.raw_in.pop(), bytes.fromhex("000000009900ffff0005"))
        self.grid.call("/faults", {"truncate": 1, "truncate_to": 5})
        self.grid.call("/send", {"message": "TestHigh", "body": {"Data": {"Serial": 3, "Payload": ""}}})
        deadline = time.monotonic() + WAIT
        while not self.client.raw_in and time.monotonic() < deadline:
            try:
                self.client.pump()
            except codec.CodecError:
                pass
        self.assertEqual(len(self.client.raw_in[-1]), 5)

        self.grid.call("/faults", {"silent": True})
        self.grid.call("/send", {"message": "TestHigh", "body": {"Data": {"Serial": 4, "Payload": ""}}})
        self.grid.call("/faults", {"silent": False, "corrupt": 1, "corrupt_offset": 6})
        self.grid.call("/send", {"message": "TestHigh", "body": {"Data": {"Serial": 5, "Payload": ""}}})
        before = len(self.client.raw_in)
        deadline = time.monotonic() + WAIT
        while len(self.client.raw_in) == before and time.monotonic() < deadline:
            try:
                self.client.pump()
            except codec.CodecError:
                pass
        self.assertEqual(self.client.raw_in[-1][6], 0x03 ^ 0xFF)
        state = self.grid.call("/status", method="GET")["faults"]["out"]["applied"]
        self.assertEqual((state["truncate"], state["corrupt"], state["silent"]), (1, 1, 1))


class DeliveryTest(CircuitTestBase):
    settings = {"resend_timeout": 0.2, "retries": 10, "ack_collect": 0.02}

    def test_reliable_messages_both_ways_under_loss_duplication_and_reordering(self):
        open_circuit(self.grid, self.client)
        self.client.resend_after = 0.2
        self.grid.call("/faults", {"direction": "both",
                                   "random": {"drop": 0.1, "duplicate": 0.1, "reorder": 0.1, "seed": 7}})
        total = 1000
        for start in range(0, total, 50):
            for serial in range(start, start + 50):
                self.client.send("TestHigh", {"Data": [{"Serial": serial, "Payload": "up"}]}, reliable=True)
            self.grid.call("/send", {"message": "TestHigh", "body": {"Data": {"Serial": start, "Payload": "down"}},
                                     "reliable": True, "repeat": 50})
            self.client.pump(0.01)
            self.client.flush_acks()
        self.assertTrue(self.client.pump_until(lambda: not self.client.unacked and len(self.client.messages("TestHigh")) >= total,
                                               timeout=120))
        records = self.grid.received(message="TestHigh", count=total, wait=WAIT)
        self.assertEqual(sorted(r["body"]["Data"][0]["Serial"] for r in records), list(range(total)))
        self.assertEqual(len(self.client.messages("TestHigh")), total)
        status = self.grid.call("/status", method="GET")
        applied = status["faults"]["out"]["applied"]
        self.assertTrue(applied["drop"] and applied["duplicate"] and applied["reorder"], applied)
        self.assertTrue(self.grid.call("/circuits", {"count": 1}, method="GET")["circuits"])
        # drain the grid's resends so that every reliable packet ends acknowledged
        self.assertTrue(self.client.pump_until(
            lambda: not self.grid.call("/circuits", method="GET")["circuits"][0]["unacked"], timeout=60))
        self.assertEqual(self.grid.violations(), [])

    def test_zero_coded_long_zero_runs_both_ways(self):
        open_circuit(self.grid, self.client)
        body = {"Scalars": [{"U8v": 0, "U16v": 0, "U32v": 0, "U64v": 0, "S8v": 0, "S16v": 0, "S32v": 0, "S64v": 0,
                             "F32v": 0.0, "F64v": 0.0, "BOOLv": False}],
                "Geometry": [{"V3": (0, 0, 0), "V3d": (0, 0, 0), "V4": (0, 0, 0, 0), "Q": (0, 0, 0)}],
                "Identity": [{"ID": uuid.UUID(int=0), "IP": "0.0.0.0", "Port": 0, "Tag": bytes(4)}],
                "Items": [{"Name": "", "Blob": bytes(3000) + b"\x01" + bytes(700)}]}
        self.client.send("TestAllTypes", body, reliable=True)
        record = self.grid.received(message="TestAllTypes", count=1, wait=WAIT)[0]
        self.assertTrue(record["zerocoded"])
        self.assertEqual(record["body"]["Items"][0]["Blob"], {"hex": (bytes(3000) + b"\x01" + bytes(700)).hex()})

        self.grid.call("/send", {"message": "TestAllTypes", "body": record["body"], "reliable": True})
        self.assertTrue(self.client.pump_until(lambda: self.client.messages("TestAllTypes")))
        name, got, packet = [h for h in self.client.handled if h[0] == "TestAllTypes"][0]
        self.assertTrue(packet.flags & FLAG_ZEROCODED and packet.flags & FLAG_RELIABLE)
        self.assertLess(len(packet.wire_message), 100)
        self.assertEqual(got["Items"][0]["Blob"], bytes(3000) + b"\x01" + bytes(700))
        self.assertEqual(self.kinds(), [])


if __name__ == "__main__":
    unittest.main()
