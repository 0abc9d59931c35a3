"""The template file parser: the fixture, the grammar's edge cases, and the project's file."""

import os
import unittest
import uuid

from testgrid import DEFAULT_TEMPLATE, codec
from testgrid.template import MULTIPLE, SINGLE, VARIABLE, TemplateError, load_template, parse_template

from .support import FIXTURE


def one(body):
    return "version 2.0\n{ M Low 1 NotTrusted Unencoded\n%s\n}\n" % body


class FixtureTemplateTest(unittest.TestCase):
    def test_fixture_reads_with_its_numbers_and_kinds(self):
        t = load_template(FIXTURE)
        self.assertEqual(t.version, 2.0)
        self.assertEqual(t["StartPingCheck"].number, 1)
        self.assertEqual(t["TestMedium"].number, 0xFF01)
        self.assertEqual(t["TestAllTypes"].number, 0xFFFF0001)
        self.assertEqual(t["PacketAck"].number, 0xFFFFFFFB)
        self.assertIsNone(t.get("TestGone"))  # Deprecated messages are dropped
        self.assertEqual(t["TestBlackListed"].deprecation, 2)
        self.assertTrue(t["TestTrusted"].trusted)
        self.assertFalse(t["TestMedium"].zerocoded)
        pair = t["TestMedium"].block("Pair")
        self.assertEqual((pair.kind, pair.count), (MULTIPLE, 2))
        self.assertEqual(t["TestAllTypes"].block("Items").kind, VARIABLE)
        self.assertEqual(t["TestAllTypes"].block("Scalars").kind, SINGLE)
        self.assertEqual([(v.name, v.type, v.size) for v in t["TestAllTypes"].block("Items").variables],
                         [("Name", "Variable", 1), ("Blob", "Variable", 4)])
        self.assertEqual(t["TestAllTypes"].number_bytes(), b"\xff\xff\x00\x01")
        self.assertEqual(t["TestMedium"].number_bytes(), b"\xff\x01")
        self.assertEqual(t["PacketAck"].number_bytes(), b"\xff\xff\xff\xfb")


class GrammarTest(unittest.TestCase):
    def test_accepted_forms(self):
        t = parse_template("version 2.0\n{ A Medium 010 NotTrusted Zerocoded // comment\n}\n"
                           "{ B Low 0x10 Trusted Unencoded NotDeprecated\n{ K Variable { V Variable 3 } } }")
        self.assertEqual(t["A"].number, 0xFF08)  # octal
        self.assertEqual(t["B"].number, 0xFFFF0010)
        self.assertEqual(t["B"].block("K").variables[0].size, 3)
        self.assertEqual(parse_template("version 2.0").templates, [])

    def test_errors_name_their_cause(self):
        cases = [
            ("", "Unexpected end of file"),
            ("vers 2.0", "Version must be first in the message template, found vers"),
            ("version 2.0\n{ 1M Low 1 NotTrusted Unencoded }", "Not legit variable name: 1M"),
            ("version 2.0\n{ M Often 1 NotTrusted Unencoded }", "Expected frequency, got Often"),
            ("version 2.0\n{ M Low 1 Maybe Unencoded }", "Bad trust Maybe"),
            ("version 2.0\n{ M Low 1 NotTrusted Packed }", "Bad encoding Packed"),
            (one("{ B Multiple 0x2 { V U8 } }"), "not a legal integer for block multiple count: 0x2"),
            (one("{ B Sometimes { V U8 } }"), "bad block type: Sometimes"),
            (one("{ B Single { V U128 } }"), "bad variable type:U128"),
            (one("{ B Single { V U8 } { V U16 } }"), "V has already been used as a variable name!"),
            (one("{ B Single } { B Single }"), "Block Bhas already been used as a block name!"),
            (one("{ B Single { V U8 }"), "Unexpected end of file: Expecting closing } for message M"),
            (one("{ B Single { V U8 } ]"), "Expecting closing } for block B at 3"),
            ("version 2.0\n{M Low 1 NotTrusted Unencoded }", "Expected end of template or a message, instead found: {M"),
            ("version 2.0\r\n\r\n\r\n{ M Low 1 Maybe Unencoded }", "line 7"),
            ("version 2.0\n{ M Low 1 NotTrusted Unencoded }\n{ M Low 2 NotTrusted Unencoded }", "Duplicate message name M"),
            ("version 2.0\n{ M Low 1 NotTrusted Unencoded }\n{ N Low 1 NotTrusted Unencoded }", "has the number of M"),
        ]
        for text, message in cases:
            with self.subTest(text=text):
                with self.assertRaises(TemplateError) as ctx:
                    parse_template(text)
                self.assertIn(message, str(ctx.exception))


SAMPLES = {
    "U8": 200, "U16": 60000, "U32": 4000000000, "U64": 1 << 60, "S8": -100, "S16": -30000, "S32": -2000000000,
    "S64": -(1 << 60), "F32": 0.5, "F64": -0.25, "VXVector3": (1.0, -2.0, 0.5), "VXVector3d": (1e10, -2.0, 0.5),
    "VXVector4": (1.0, 2.0, 3.0, 4.0), "VXQuaternion": (0.0, 0.6, 0.0), "VXUUID": uuid.UUID(int=12345),
    "BOOL": True, "IPADDR": "127.0.0.1", "IPPORT": 13000,
}


def sample_body(template):
    """A body with a value in every variable and two repetitions of every Variable block."""
    body = {}
    for block in template.blocks:
        count = {"Single": 1, "Multiple": block.count, "Variable": 2}[block.kind]
        reps = []
        for _ in range(count):
            rep = {}
            for var in block.variables:
                if var.type == "Fixed":
                    rep[var.name] = bytes(range(var.size % 256)) * (var.size // 256) + bytes(range(var.size % 256))
                elif var.type == "Variable":
                    rep[var.name] = b"text\x00" if var.size == 1 else bytes(300) + b"\x01"
                else:
                    rep[var.name] = SAMPLES[var.type]
            reps.append(rep)
        body[block.name] = reps
    return body


def check_every_message_round_trips(case, templates):
    for template in templates.templates:
        with case.subTest(message=template.name):
            body = sample_body(template)
            part = codec.encode_message(template, body)
            decoded_template, decoded = codec.decode_message(templates, part)
            case.assertIs(decoded_template, template)
            case.assertEqual(codec.encode_message(template, decoded), part)
            case.assertEqual(codec.zero_decode(codec.zero_encode(part)), part)
            case.assertEqual(codec.check_sd_body(template, codec.body_to_sd(template, decoded)), [])
            case.assertEqual(codec.encode_message(template, codec.body_from_json(template, codec.body_to_json(template, decoded))), part)


class ProjectTemplateTest(unittest.TestCase):
    def test_fixture_messages_round_trip(self):
        check_every_message_round_trips(self, load_template(FIXTURE))

    def test_project_template_reads_whole_and_every_message_round_trips(self):
        if not os.path.exists(DEFAULT_TEMPLATE):
            self.skipTest("the project's message template %s is not in this tree yet" % DEFAULT_TEMPLATE)
        t = load_template(DEFAULT_TEMPLATE)
        check_every_message_round_trips(self, t)
        self.assertEqual(t.version, 2.0)
        for name in ("UseCircuitCode", "PacketAck", "StartPingCheck", "CompletePingCheck"):
            self.assertIsNotNone(t.get(name), name)
        for template in t.templates:
            for block in template.blocks:
                for var in block.variables:
                    if var.type == "Variable":
                        self.assertIn(var.size, (1, 2, 4), "%s.%s.%s" % (template.name, block.name, var.name))


if __name__ == "__main__":
    unittest.main()
