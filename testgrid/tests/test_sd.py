"""The grid's structured-data forms: XML and notation, written and read."""

import unittest
import uuid

from testgrid import sd

SAMPLE = {
    "int": 7, "neg": -2147483648, "real": 0.1, "bool": True, "no": False, "undef": None,
    "text": "a<b&c'\"\t\u00e9", "empty": "", "id": uuid.UUID("01234567-89ab-cdef-0123-456789abcdef"),
    "null_id": uuid.UUID(int=0), "bin": b"\x00\xab\xff", "nobin": b"", "date": sd.Date(1700000000.0),
    "uri": sd.URI("http://127.0.0.1:1/a?b=c"), "list": [1, [2.5, "x"], {}], "map": {"k": []},
}


class XMLFormTest(unittest.TestCase):
    def test_round_trip_keeps_every_kind(self):
        self.assertTrue(sd.equal(sd.from_xml(sd.to_xml(SAMPLE)), SAMPLE))

    def test_written_forms(self):
        cases = [
            (None, b"<vxsd><undef /></vxsd>\n"),
            (0.1, b"<vxsd><real>0.1000000000000000055511151</real></vxsd>\n"),
            ("a<b&c", b"<vxsd><string>a&lt;b&amp;c</string></vxsd>\n"),
            ("\x01\t", b"<vxsd><string>?\t</string></vxsd>\n"),
            (b"\x00\x01\x02", b'<vxsd><binary encoding="base64">AAEC</binary></vxsd>\n'),
            ({"a": 1, "b": [True]}, b"<vxsd><map><key>a</key><integer>1</integer><key>b</key><array>"
                                    b"<boolean>true</boolean></array></map></vxsd>\n"),
        ]
        for value, text in cases:
            with self.subTest(value=value):
                self.assertEqual(sd.to_xml(value), text)

    def test_lenient_scalar_reading(self):
        cases = [
            ("<integer>12abc</integer>", 12), ("<integer> 7</integer>", 7), ("<integer>.5e1</integer>", 5),
            ("<integer>abc</integer>", 0), ("<real> 1.5</real>", 1.5), ("<real>1.5 </real>", 0.0),
            ("<boolean>TRUE</boolean>", False), ("<boolean>1</boolean>", True),
            ('<binary encoding="base64">AA\n EC</binary>', b"\x00\x01\x02"),
        ]
        for element, value in cases:
            with self.subTest(element=element):
                self.assertTrue(sd.equal(sd.from_xml("<vxsd>%s</vxsd>" % element), value))

    def test_elements_that_do_not_fit_are_skipped(self):
        self.assertIsNone(sd.from_xml("<other><integer>1</integer></other>"))
        self.assertEqual(sd.from_xml("<vxsd><map><key /><integer>1</integer><key>b</key><integer>2</integer></map></vxsd>"),
                         {"b": 2})
        self.assertEqual(sd.from_xml("<vxsd><integer>1</integer><integer>2</integer></vxsd>"), 2)
        self.assertEqual(sd.from_xml('<vxsd><array><binary encoding="base85">x</binary><integer>3</integer></array></vxsd>'), [3])

    def test_ill_formed_xml_is_an_error(self):
        with self.assertRaises(sd.SDError):
            sd.from_xml("<vxsd><map><key>a</map></vxsd>")


class NotationFormTest(unittest.TestCase):
    def test_round_trip_keeps_every_kind(self):
        self.assertTrue(sd.equal(sd.from_notation(sd.to_notation(SAMPLE)), SAMPLE))

    def test_reader_accepts_the_loose_forms(self):
        cases = [
            ("t", True), ("TrUe", True), ("F", False), ("1", True), ("0", False), ("!", None),
            ("[1 , ,i2,]", [True, 2]), ("[]", []), ("{'a' i1 'b':i2}", {"a": 1, "b": 2}),
            ("{'a':i1,'a':i2}", {"a": 1}), ("'\\x4a\\x4A\\q'", "JJq"), ('s(3)"a\'\\"', "a'\\"),
            ('b(3)"\x00\xab\xff"', b"\x00\xab\xff"), ('b16"00abF"', b"\x00\xab\xf0"), ('b64"AAEC"', b"\x00\x01\x02"),
            ("u01234567-89ab-cdef-0123-456789abcdef", uuid.UUID("01234567-89ab-cdef-0123-456789abcdef")),
            ("r0.5", 0.5), ("i-3", -3),
        ]
        for text, value in cases:
            with self.subTest(text=text):
                self.assertTrue(sd.equal(sd.from_notation(text.encode("latin-1")), value), sd.from_notation(text.encode("latin-1")))

    def test_malformed_text_is_an_error(self):
        for text in ("tru ", "'open", "s(-1)'", 'b(20)"ab"', 'b16"00', "{'a':", "?", "[" * 200 + "]" * 200):
            with self.subTest(text=text), self.assertRaises(sd.SDError):
                sd.from_notation(text)

    def test_written_form(self):
        self.assertEqual(sd.to_notation({"a": 1, "b": [True]}), "{'a':i1,'b':[true]}")
        self.assertEqual(sd.to_notation("'\\\t\u00e9"), "'\\'\\\\\\t\\xc3\\xa9'")
        self.assertEqual(sd.to_notation(b"\x00\xab\xff"), 'b16"00ABFF"')


class FrontTest(unittest.TestCase):
    def test_form_is_recognised(self):
        for text in (b"<? VXSD/XML ?>\n<vxsd><integer>4</integer></vxsd>", b"<? vxsd/notation ?>\ni4",
                     b"<vxsd><integer>4</integer></vxsd>", b" i4"):
            with self.subTest(text=text):
                self.assertEqual(sd.parse_any(text), 4)

    def test_json_form_keeps_kinds(self):
        value = {"id": uuid.UUID(int=5), "b": b"\x01", "r": 2.0, "i": 2, "d": sd.Date(0), "u": sd.URI("x")}
        self.assertTrue(sd.equal(sd.from_json(sd.to_json(value)), value))


if __name__ == "__main__":
    unittest.main()
