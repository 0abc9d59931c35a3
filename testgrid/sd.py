"""Structured data for the grid: values, and their XML and notation text forms.

Python values stand for the structured-data kinds: None (undefined), bool, int (32-bit),
float (real), str, uuid.UUID, bytes (binary), Date, URI, dict (map with text keys) and
list (array).
"""

import base64
import calendar
import math
import re
import time
import uuid
import xml.parsers.expat


class SDError(ValueError):
    """Text that is not a structured-data value in the expected form."""


class URI(str):
    """A URI value: text that keeps its kind through a round trip."""


class Date:
    """A point in time, seconds since 1970 UTC."""

    __slots__ = ("seconds",)

    def __init__(self, seconds=0.0):
        self.seconds = float(seconds)

    def __eq__(self, other):
        return isinstance(other, Date) and other.seconds == self.seconds

    def __hash__(self):
        return hash(self.seconds)

    def __repr__(self):
        return "Date(%r)" % self.seconds

    def text(self):
        whole = math.floor(self.seconds)
        frac = self.seconds - whole
        out = time.strftime("%Y-%m-%dT%H:%M:%S", time.gmtime(whole))
        if frac > 0:
            out += ("%.2f" % frac)[1:]
        return out + "Z"

    @classmethod
    def parse(cls, text):
        m = re.match(r"\s*(\d{4})-(\d{2})-(\d{2})T(\d{2}):(\d{2}):(\d{2})(\.\d+)?Z?\s*$", text)
        if not m:
            return cls(0.0)
        y, mo, d, h, mi, s = (int(g) for g in m.groups()[:6])
        seconds = calendar.timegm((y, mo, d, h, mi, s, 0, 0, 0))
        if m.group(7):
            seconds += float(m.group(7))
        return cls(seconds)


INT_MIN = -(1 << 31)
INT_MAX = (1 << 31) - 1


# ---------------------------------------------------------------------------------------
# XML form


def _xml_escape(text):
    out = []
    for ch in text:
        if ch == '"':
            out.append("&quot;")
        elif ch == "&":
            out.append("&amp;")
        elif ch == "'":
            out.append("&apos;")
        elif ch == "<":
            out.append("&lt;")
        elif ch == ">":
            out.append("&gt;")
        elif ord(ch) < 0x20 and ch not in "\t\n\r":
            out.append("?")
        else:
            out.append(ch)
    return "".join(out)


def _format_real(value):
    if math.isnan(value):
        return "nan"
    if math.isinf(value):
        return "inf" if value > 0 else "-inf"
    return "%.25g" % value


def _xml_value(value, out):
    if value is None:
        out.append("<undef />")
    elif isinstance(value, bool):
        out.append("<boolean>%s</boolean>" % ("true" if value else "false"))
    elif isinstance(value, int):
        if not INT_MIN <= value <= INT_MAX:
            raise SDError("integer %d does not fit 32 bits" % value)
        out.append("<integer>%d</integer>" % value)
    elif isinstance(value, float):
        out.append("<real>%s</real>" % _format_real(value))
    elif isinstance(value, URI):
        out.append("<uri>%s</uri>" % _xml_escape(value))
    elif isinstance(value, str):
        out.append("<string />" if not value else "<string>%s</string>" % _xml_escape(value))
    elif isinstance(value, uuid.UUID):
        out.append("<uuid />" if value.int == 0 else "<uuid>%s</uuid>" % value)
    elif isinstance(value, Date):
        out.append("<date>%s</date>" % value.text())
    elif isinstance(value, (bytes, bytearray)):
        if not value:
            out.append("<binary />")
        else:
            out.append('<binary encoding="base64">%s</binary>' % base64.b64encode(bytes(value)).decode("ascii"))
    elif isinstance(value, dict):
        if not value:
            out.append("<map />")
            return
        out.append("<map>")
        for key in sorted(value):
            out.append("<key>%s</key>" % _xml_escape(str(key)))
            _xml_value(value[key], out)
        out.append("</map>")
    elif isinstance(value, (list, tuple)):
        if not value:
            out.append("<array />")
            return
        out.append("<array>")
        for item in value:
            _xml_value(item, out)
        out.append("</array>")
    else:
        raise SDError("no structured-data kind for %r" % type(value).__name__)


def to_xml(value):
    """The XML document of a value, as UTF-8 bytes."""
    out = ["<vxsd>"]
    _xml_value(value, out)
    out.append("</vxsd>\n")
    return "".join(out).encode("utf-8")


_SCALARS = {"undef", "boolean", "integer", "real", "string", "uuid", "date", "uri", "binary"}


def _xml_scalar(kind, text):
    if kind == "boolean":
        return text in ("true", "1")
    if kind == "integer":
        m = re.match(r"\s*[-+]?\d+", text)
        if m:
            return max(INT_MIN, min(INT_MAX, int(m.group(0))))
        try:
            return int(float(text))
        except ValueError:
            return 0
    if kind == "real":
        try:
            if text != text.rstrip():
                return 0.0
            return float(text)
        except ValueError:
            return 0.0
    if kind == "string":
        return text
    if kind == "uuid":
        try:
            return uuid.UUID(text.strip())
        except ValueError:
            return uuid.UUID(int=0)
    if kind == "date":
        return Date.parse(text)
    if kind == "uri":
        return URI(text)
    if kind == "binary":
        cleaned = re.sub(r"\s", "", text)
        m = re.match(r"[A-Za-z0-9+/]*=*", cleaned)
        chunk = m.group(0) if m else ""
        try:
            return base64.b64decode(chunk + "=" * (-len(chunk) % 4))
        except (ValueError, base64.binascii.Error):
            return b""
    return None


class _XMLReader:
    """Builds a value from expat events; elements that do not fit are skipped with their subtree."""

    def __init__(self):
        self.result = None
        self.count = 0
        self.in_root = False
        self.done = False
        self.stack = []  # open containers and scalars: [kind, value, slot setter]
        self.key = None
        self.content = []
        self.skip_depth = 0

    def _place(self, value_kind):
        if not self.stack:
            def setter(v):
                self.result = v
            return setter
        top = self.stack[-1]
        if top[0] == "map":
            if not self.key:
                return None
            key = self.key
            self.key = None
            container = top[1]

            def setter(v):
                container[key] = v
            container[key] = None
            return setter
        if top[0] == "array":
            container = top[1]
            index = len(container)
            container.append(None)

            def setter(v):
                container[index] = v
            return setter
        return None

    def start(self, name, attrs):
        if self.skip_depth:
            self.skip_depth += 1
            return
        self.content = []
        if name == "vxsd":
            if self.in_root or self.done:
                self.skip_depth = 1
            else:
                self.in_root = True
            return
        if not self.in_root:
            self.skip_depth = 1
            return
        if name == "key":
            if self.stack and self.stack[-1][0] == "map":
                self.stack.append(["key", None, None])
            else:
                self.skip_depth = 1
            return
        if name == "binary" and attrs.get("encoding", "base64") != "base64":
            self.skip_depth = 1
            return
        setter = self._place(name)
        if setter is None:
            self.skip_depth = 1
            return
        self.count += 1
        if name == "map":
            value = {}
            setter(value)
            self.stack.append(["map", value, setter])
        elif name == "array":
            value = []
            setter(value)
            self.stack.append(["array", value, setter])
        else:
            self.stack.append([name, None, setter])

    def end(self, name):
        if self.skip_depth:
            self.skip_depth -= 1
            return
        if name == "vxsd":
            if self.in_root:
                self.in_root = False
                self.done = True
            return
        if not self.stack:
            return
        kind, _, setter = self.stack.pop()
        text = "".join(self.content)
        self.content = []
        if kind == "key":
            self.key = text
        elif kind not in ("map", "array"):
            setter(_xml_scalar(kind, text) if kind in _SCALARS else None)

    def chars(self, data):
        self.content.append(data)


def from_xml(data):
    """Reads an XML document; raises SDError when it is not well formed."""
    if isinstance(data, str):
        data = data.encode("utf-8")
    reader = _XMLReader()
    parser = xml.parsers.expat.ParserCreate("utf-8")
    parser.StartElementHandler = reader.start
    parser.EndElementHandler = reader.end
    parser.CharacterDataHandler = reader.chars
    # Anything after the root's end tag belongs to the next document.
    end = data.find(b"</vxsd>")
    if end >= 0:
        data = data[: end + len(b"</vxsd>")]
    try:
        parser.Parse(data, True)
    except xml.parsers.expat.ExpatError as err:
        raise SDError("XML form: %s" % err) from None
    return reader.result


# ---------------------------------------------------------------------------------------
# Notation form


def _notation_escape(data):
    out = []
    for b in data:
        if b in _NOTATION_NAMED:
            out.append(_NOTATION_NAMED[b])
        elif b < 0x20 or b >= 0x7F:
            out.append("\\x%02x" % b)
        elif b == 0x27:
            out.append("\\'")
        elif b == 0x5C:
            out.append("\\\\")
        else:
            out.append(chr(b))
    return "".join(out)


_NOTATION_NAMED = {7: "\\a", 8: "\\b", 9: "\\t", 10: "\\n", 11: "\\v", 12: "\\f", 13: "\\r"}


def _notation_value(value, out):
    if value is None:
        out.append("!")
    elif isinstance(value, bool):
        out.append("true" if value else "false")
    elif isinstance(value, int):
        if not INT_MIN <= value <= INT_MAX:
            raise SDError("integer %d does not fit 32 bits" % value)
        out.append("i%d" % value)
    elif isinstance(value, float):
        out.append("r" + _format_real(value))
    elif isinstance(value, URI):
        out.append('l"%s"' % _notation_escape(value.encode("utf-8")))
    elif isinstance(value, str):
        out.append("'%s'" % _notation_escape(value.encode("utf-8")))
    elif isinstance(value, uuid.UUID):
        out.append("u%s" % value)
    elif isinstance(value, Date):
        out.append('d"%s"' % value.text())
    elif isinstance(value, (bytes, bytearray)):
        out.append('b16"%s"' % bytes(value).hex().upper())
    elif isinstance(value, dict):
        out.append("{")
        first = True
        for key in sorted(value):
            if not first:
                out.append(",")
            first = False
            out.append("'%s':" % _notation_escape(str(key).encode("utf-8")))
            _notation_value(value[key], out)
        out.append("}")
    elif isinstance(value, (list, tuple)):
        out.append("[")
        for i, item in enumerate(value):
            if i:
                out.append(",")
            _notation_value(item, out)
        out.append("]")
    else:
        raise SDError("no structured-data kind for %r" % type(value).__name__)


def to_notation(value):
    """The compact notation text of a value (binary in base 16)."""
    out = []
    _notation_value(value, out)
    return "".join(out)


_HEXVAL = {c: int(c, 16) for c in "0123456789abcdefABCDEF"}


class _NotationReader:
    MAX_DEPTH = 128

    def __init__(self, data):
        self.data = data
        self.pos = 0

    def fail(self, what):
        raise SDError("notation form: %s at byte %d" % (what, self.pos))

    def peek(self):
        return self.data[self.pos] if self.pos < len(self.data) else None

    def take(self):
        if self.pos >= len(self.data):
            self.fail("unexpected end")
        b = self.data[self.pos]
        self.pos += 1
        return b

    def skip_space(self):
        while self.pos < len(self.data) and self.data[self.pos] in b" \t\r\n\v\f":
            self.pos += 1

    def delimited(self, delim):
        out = bytearray()
        while True:
            b = self.take()
            if b == delim:
                return bytes(out)
            if b != 0x5C:
                out.append(b)
                continue
            e = self.take()
            named = {ord("a"): 7, ord("b"): 8, ord("f"): 12, ord("n"): 10, ord("r"): 13, ord("t"): 9, ord("v"): 11}
            if e in named:
                out.append(named[e])
            elif e == ord("x"):
                hi, lo = self.take(), self.take()
                out.append(_HEXVAL.get(chr(hi), 0) * 16 + _HEXVAL.get(chr(lo), 0))
            else:
                out.append(e)

    def number_text(self, allowed):
        start = self.pos
        while self.pos < len(self.data) and chr(self.data[self.pos]) in allowed:
            self.pos += 1
        return self.data[start:self.pos].decode("ascii")

    def number(self, convert, allowed, what):
        """The number after a one-letter marker."""
        self.pos += 1
        self.skip_space()
        try:
            return convert(self.number_text(allowed))
        except ValueError:
            self.fail(what)

    def raw_length(self):
        if self.take() != ord("("):
            self.fail("raw length without '('")
        text = self.number_text("0123456789xXabcdefABCDEF-")
        if self.take() != ord(")"):
            self.fail("raw length without ')'")
        try:
            n = int(text, 0) if not re.fullmatch(r"0\d+", text) else int(text, 8)
        except ValueError:
            self.fail("bad raw length")
        if n < 0 or n > len(self.data) - self.pos:
            self.fail("raw length out of range")
        return n

    def value(self, depth):
        if depth <= 0:
            self.fail("nested too deep")
        self.skip_space()
        b = self.peek()
        if b is None:
            self.fail("no value")
        c = chr(b)
        if c == "!":
            self.pos += 1
            return None
        if c in "01":
            self.pos += 1
            return c == "1"
        if c in "tTfF":
            word = "true" if c in "tT" else "false"
            self.pos += 1
            if self.peek() is not None and chr(self.peek()).isalpha():
                for expected in word[1:]:
                    if chr(self.take()).lower() != expected:
                        self.fail("bad boolean")
            return word == "true"
        if c == "i":
            return self.number(int, "+-0123456789", "bad integer")
        if c == "r":
            return self.number(float, "+-0123456789.eE", "bad real")
        if c == "u":
            self.pos += 1
            self.skip_space()
            text = self.data[self.pos:self.pos + 36].decode("ascii", "replace")
            self.pos += 36
            try:
                return uuid.UUID(text)
            except ValueError:
                self.fail("bad uuid")
        if c in "'\"":
            self.pos += 1
            return self.delimited(b).decode("utf-8", "surrogateescape")
        if c == "s":
            self.pos += 1
            n = self.raw_length()
            if self.take() not in b"'\"":
                self.fail("raw string without quote")
            text = self.data[self.pos:self.pos + n]
            self.pos += n
            if self.take() not in b"'\"":
                self.fail("raw string without closing quote")
            return text.decode("utf-8", "surrogateescape")
        if c in "dl":
            self.pos += 1
            delim = self.take()
            text = self.delimited(delim).decode("utf-8", "surrogateescape")
            return Date.parse(text) if c == "d" else URI(text)
        if c == "b":
            return self.binary()
        if c == "[":
            self.pos += 1
            items = []
            while True:
                self.skip_separators(b",")
                if self.peek() == ord("]"):
                    self.pos += 1
                    return items
                items.append(self.value(depth - 1))
        if c == "{":
            self.pos += 1
            result = {}
            while True:
                self.skip_separators(b",")
                b = self.peek()
                if b == ord("}"):
                    self.pos += 1
                    return result
                if b in (ord("'"), ord('"')):
                    self.pos += 1
                    key = self.delimited(b).decode("utf-8", "surrogateescape")
                elif b == ord("s"):
                    self.pos += 1
                    n = self.raw_length()
                    self.take()
                    key = self.data[self.pos:self.pos + n].decode("utf-8", "surrogateescape")
                    self.pos += n
                    self.take()
                else:
                    self.fail("map key expected")
                self.skip_separators(b":")
                value = self.value(depth - 1)
                result.setdefault(key, value)
        self.fail("unrecognised character %r" % c)

    def skip_separators(self, extra):
        while self.pos < len(self.data) and (self.data[self.pos] in b" \t\r\n\v\f" or self.data[self.pos] in extra):
            self.pos += 1
        if self.pos >= len(self.data):
            self.fail("unexpected end")

    def binary(self):
        self.pos += 1
        if self.data.startswith(b"(", self.pos):
            n = self.raw_length()
            if self.take() != ord('"'):
                self.fail("binary without quote")
            out = self.data[self.pos:self.pos + n]
            self.pos += n
            if self.take() != ord('"'):
                self.fail("binary without closing quote")
            return bytes(out)
        for prefix, hexadecimal in ((b'64"', False), (b'16"', True)):
            if self.data.startswith(prefix, self.pos):
                self.pos += len(prefix)
                end = self.data.find(b'"', self.pos)
                if end < 0:
                    self.fail("binary without closing quote")
                text = re.sub(rb"\s", b"", self.data[self.pos:end]).decode("ascii", "replace")
                self.pos = end + 1
                if hexadecimal and len(text) % 2:
                    text += "0"
                try:
                    return bytes.fromhex(text) if hexadecimal else base64.b64decode(text)
                except ValueError:
                    self.fail("bad binary text")
        self.fail("unknown binary encoding")


def from_notation(data):
    """Reads one value in notation form; raises SDError on malformed text."""
    if isinstance(data, str):
        data = data.encode("utf-8", "surrogateescape")
    reader = _NotationReader(data)
    value = reader.value(_NotationReader.MAX_DEPTH)
    return value


def parse_any(data):
    """Reads a body the way the client's front does: a header line names the form, else a
    leading '<' means XML and anything else notation."""
    if isinstance(data, str):
        data = data.encode("utf-8")
    stripped = data.lstrip()
    if stripped[:2] == b"<?":
        line, _, rest = stripped.partition(b"\n")
        name = line.strip(b"<?> \r").decode("ascii", "replace").lower()
        if name == "vxsd/xml":
            return from_xml(rest)
        if name == "vxsd/notation":
            return from_notation(rest)
        raise SDError("unsupported structured-data form %r" % name)
    if stripped[:1] == b"<":
        return from_xml(stripped)
    return from_notation(stripped)


def equal(a, b):
    """Deep equality that tells integers from reals and booleans from integers."""
    if type(a) is not type(b):
        if isinstance(a, (bytes, bytearray)) and isinstance(b, (bytes, bytearray)):
            return bytes(a) == bytes(b)
        return False
    if isinstance(a, dict):
        return a.keys() == b.keys() and all(equal(a[k], b[k]) for k in a)
    if isinstance(a, list):
        return len(a) == len(b) and all(equal(x, y) for x, y in zip(a, b))
    if isinstance(a, float) and math.isnan(a) and math.isnan(b):
        return True
    return a == b


def from_json(value):
    """Structured data from the control channel's JSON form: JSON scalars map to their kinds;
    an object with one of the keys "uuid", "binary" (base64), "hex", "date", "uri" or "real"
    makes that kind; other objects are maps."""
    if isinstance(value, dict):
        if len(value) == 1:
            (key, inner), = value.items()
            if key == "uuid":
                return uuid.UUID(inner)
            if key == "binary":
                return base64.b64decode(inner)
            if key == "hex":
                return bytes.fromhex(inner)
            if key == "date":
                return Date.parse(inner) if isinstance(inner, str) else Date(inner)
            if key == "uri":
                return URI(inner)
            if key == "real":
                return float(inner)
        return {k: from_json(v) for k, v in value.items()}
    if isinstance(value, list):
        return [from_json(v) for v in value]
    return value


def to_json(value):
    """The control channel's JSON form of a value (inverse of from_json)."""
    if isinstance(value, uuid.UUID):
        return {"uuid": str(value)}
    if isinstance(value, (bytes, bytearray)):
        return {"hex": bytes(value).hex()}
    if isinstance(value, Date):
        return {"date": value.text()}
    if isinstance(value, URI):
        return {"uri": str(value)}
    if isinstance(value, float):
        return {"real": value} if value == int(value) and math.isfinite(value) else value
    if isinstance(value, dict):
        return {k: to_json(v) for k, v in value.items()}
    if isinstance(value, (list, tuple)):
        return [to_json(v) for v in value]
    return value


__all__ = ["SDError", "URI", "Date", "to_xml", "from_xml", "to_notation", "from_notation", "parse_any",
           "equal", "from_json", "to_json"]
