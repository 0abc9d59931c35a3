"""Packets and bodies: zero-coding, the header and appended acknowledgements, every field type
against hand-written bytes, and the structured-data and JSON forms."""

import struct
import unittest
import uuid

from testgrid import codec
from testgrid.codec import CodecError

from .support import templates

ID = uuid.UUID("00112233-4455-6677-8899-aabbccddeeff")

ALL_TYPES = {
    "Scalars": [{"U8v": 0xFE, "U16v": 0x1234, "U32v": 0x89ABCDEF, "U64v": 0x0102030405060708, "S8v": -2,
                 "S16v": -3, "S32v": -4, "S64v": -5, "F32v": 1.5, "F64v": -2.25, "BOOLv": True}],
    "Geometry": [{"V3": (1.0, 2.0, 3.0), "V3d": (4.0, 5.0, 6.0), "V4": (7.0, 8.0, 9.0, 10.0), "Q": (0.0, 0.0, 1.0, 0.0)}],
    "Identity": [{"ID": ID, "IP": "10.0.0.1", "Port": 8080, "Tag": b"abcd"}],
    "Items": [{"Name": "abc", "Blob": b"\x00\x01"}, {"Name": "", "Blob": b""}],
}

ALL_TYPES_BYTES = (
    b"\xff\xff\x00\x01"
    + b"\xfe" + b"\x34\x12" + b"\xef\xcd\xab\x89" + b"\x08\x07\x06\x05\x04\x03\x02\x01" + b"\xfe" + b"\xfd\xff"
    + b"\xfc\xff\xff\xff" + b"\xfb\xff\xff\xff\xff\xff\xff\xff" + struct.pack("<f", 1.5) + struct.pack("<d", -2.25) + b"\x01"
    + struct.pack("<3f", 1, 2, 3) + struct.pack("<3d", 4, 5, 6) + struct.pack("<4f", 7, 8, 9, 10) + struct.pack("<3f", 0, 0, 1)
    + ID.bytes + b"\x0a\x00\x00\x01" + b"\x1f\x90" + b"abcd"
    + b"\x02" + b"\x04abc\x00" + b"\x02\x00\x00\x00\x00\x01" + b"\x00" + b"\x00\x00\x00\x00"
)


class ZeroCodingTest(unittest.TestCase):
    def test_decoding(self):
        cases = [(b"\x00\x03\x41", b"\x00\x00\x00\x41"), (b"\x00\x00\x05", bytes(261)), (b"\x41\x00", b"\x41\x00"),
                 (b"\x00\x00", bytes(257))]
        for coded, plain in cases:
            with self.subTest(coded=coded):
                self.assertEqual(codec.zero_decode(coded), plain)

    def test_encoding(self):
        self.assertEqual(codec.zero_encode(bytes(3)), b"\x00\x03")
        self.assertEqual(codec.zero_encode(bytes(300)), b"\x00\xff\x00\x2d")
        self.assertEqual(codec.zero_encode(b"\x01\x00\x02"), b"\x01\x00\x01\x02")
        data = bytes(range(256)) * 3 + bytes(1000) + b"\x07"
        self.assertEqual(codec.zero_decode(codec.zero_encode(data)), data)

    def test_expansion_past_the_buffer_is_refused(self):
        with self.assertRaises(CodecError) as ctx:
            codec.zero_decode(b"\x00\x00" * 40)
        self.assertEqual(ctx.exception.kind, "malformed-packet")


class PacketTest(unittest.TestCase):
    def test_split_reads_flags_sequence_and_acks(self):
        data = codec.build_packet(codec.FLAG_RELIABLE, 0x010203, b"\x05\x00", [7, 9])
        self.assertEqual(data, b"\x50\x00\x01\x02\x03\x00\x05\x00" + b"\x00\x00\x00\x07\x00\x00\x00\x09\x02")
        p = codec.split_packet(data)
        self.assertEqual((p.sequence, p.reliable, p.acks, p.message), (0x010203, True, [7, 9], b"\x05\x00"))

    def test_broken_framing_is_malformed(self):
        cases = [b"\x00" * 6, b"\x10" + b"\x00" * 17 + b"\x03", b"\x01" + b"\x00" * 6]
        for data in cases:
            with self.subTest(data=data), self.assertRaises(CodecError) as ctx:
                codec.split_packet(data)
            self.assertEqual(ctx.exception.kind, "malformed-packet")
        self.assertEqual(codec.split_packet(b"\x10" + b"\x00" * 18 + b"\x03").acks, [0, 0, 0])

    def test_ack_room(self):
        self.assertEqual(codec.ack_room(1190), 2)
        self.assertEqual(codec.ack_room(1197), 0)
        self.assertEqual(codec.ack_room(20), 250)


class BodyTest(unittest.TestCase):
    def setUp(self):
        self.t = templates()

    def test_every_type_encodes_to_the_written_bytes(self):
        self.assertEqual(codec.encode_message(self.t["TestAllTypes"], ALL_TYPES), ALL_TYPES_BYTES)

    def test_every_type_decodes_from_the_written_bytes(self):
        template, body = codec.decode_message(self.t, ALL_TYPES_BYTES)
        self.assertEqual(template.name, "TestAllTypes")
        self.assertEqual(body["Scalars"][0]["U64v"], 0x0102030405060708)
        self.assertEqual(body["Identity"][0], {"ID": ID, "IP": "10.0.0.1", "Port": 8080, "Tag": b"abcd"})
        self.assertEqual(body["Items"][0], {"Name": b"abc\x00", "Blob": b"\x00\x01"})
        self.assertEqual(body["Geometry"][0]["Q"], (0.0, 0.0, 1.0))

    def test_quaternion_is_sent_normalised_with_w_not_negative(self):
        var = self.t["TestAllTypes"].block("Geometry").variable("Q")
        self.assertEqual(codec.encode_value(var, (0.0, 0.0, 2.0, -2.0)),
                         struct.pack("<3f", 0.0, 0.0, -0.7071067811865475))

    def test_frequencies_and_multiple_blocks(self):
        body = {"Pair": [{"A": -1, "B": 2}, {"A": 3, "B": 4}]}
        part = codec.encode_message(self.t["TestMedium"], body)
        self.assertEqual(part, b"\xff\x01\xff\xff\x02\x00\x03\x00\x04\x00")
        self.assertEqual(codec.decode_message(self.t, part)[1], body)
        self.assertEqual(codec.encode_message(self.t["TestEmpty"], {}), b"\xff\xff\x00\x05")

    def test_strict_decoding_reports_the_check(self):
        good = codec.encode_message(self.t["TestHigh"], {"Data": [{"Serial": 1, "Payload": "abc"}]})
        cases = [
            (b"\x63", "unknown-message"), (b"\xff\xff\x01\x63", "unknown-message"), (b"\xff", "malformed-packet"),
            (good[:-1], "wrong-field-size"), (good + b"\x00", "wrong-field-size"),
            (b"\x03\x01\x00\x00\x00\x09\x00ab", "wrong-field-size"),
            (b"\xff\xff\x00\x01" + b"\x00" * 10, "wrong-field-size"),
        ]
        for part, kind in cases:
            with self.subTest(part=part), self.assertRaises(CodecError) as ctx:
                codec.decode_message(self.t, part)
            self.assertEqual(ctx.exception.kind, kind)

    def test_encoding_refuses_what_the_template_does_not_allow(self):
        high = self.t["TestHigh"]
        cases = [
            (self.t["TestMedium"], {"Pair": [{"A": 1, "B": 2}]}, "wrong-block-count"),
            (high, {"Data": [{"Serial": 1}]}, "missing-variable"),
            (high, {"Data": [{"Serial": 1, "Payload": "", "X": 1}]}, "unknown-variable"),
            (high, {"Data": [{"Serial": 1 << 32, "Payload": ""}]}, "wrong-field-size"),
            (high, {"Other": []}, "unknown-block"),
            (self.t["TestAllTypes"], dict(ALL_TYPES, Identity=[dict(ALL_TYPES["Identity"][0], Tag=b"abc")]), "wrong-field-size"),
            (self.t["TestAllTypes"], dict(ALL_TYPES, Items=[{"Name": "x" * 300, "Blob": b""}]), "wrong-field-size"),
        ]
        for template, body, kind in cases:
            with self.subTest(kind=kind), self.assertRaises(CodecError) as ctx:
                codec.encode_message(template, body)
            self.assertEqual(ctx.exception.kind, kind)


class StructuredFormTest(unittest.TestCase):
    def test_body_in_structured_form(self):
        t = templates()["TestAllTypes"]
        out = codec.body_to_sd(t, ALL_TYPES)
        scalars = out["Scalars"][0]
        self.assertEqual(scalars["U32v"], b"\x89\xab\xcd\xef")
        self.assertEqual(scalars["U64v"], b"\x01\x02\x03\x04\x05\x06\x07\x08")
        self.assertEqual(scalars["S64v"], -5)
        self.assertIs(scalars["BOOLv"], True)
        self.assertEqual(out["Identity"][0]["IP"], b"\x0a\x00\x00\x01")
        self.assertEqual(out["Identity"][0]["Port"], 8080)
        self.assertEqual(out["Geometry"][0]["Q"], [0.0, 0.0, 1.0, 0.0])
        self.assertEqual(out["Items"][0], {"Name": "abc", "Blob": b"\x00\x01"})

    def test_json_form_round_trip(self):
        t = templates()["TestAllTypes"]
        _, body = codec.decode_message(templates(), ALL_TYPES_BYTES)
        as_json = codec.body_to_json(t, body)
        self.assertEqual(as_json["Items"][0]["Name"], "abc")
        self.assertEqual(as_json["Identity"][0]["Tag"], {"hex": "61626364"})
        self.assertEqual(codec.encode_message(t, codec.body_from_json(t, as_json)), ALL_TYPES_BYTES)


if __name__ == "__main__":
    unittest.main()
