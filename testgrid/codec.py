"""Packets and message bodies: the packet header, zero-coding, appended acknowledgements and
the template body layout, plus the structured-data and JSON forms of a message body.

A body is a dict from block name to a list of repetitions, each a dict from variable name
to value. Values by template type: ints for U8..S64 and IPPORT, float for F32/F64, bool for
BOOL, tuples of floats for vectors and quaternions, uuid.UUID for VXUUID, dotted text for
IPADDR, bytes for Fixed and Variable (text is accepted when encoding and gets its
terminating zero byte).
"""

import base64
import ipaddress
import math
import struct
import uuid

from .template import MULTIPLE, SINGLE, VARIABLE

FLAG_ZEROCODED = 0x80
FLAG_RELIABLE = 0x40
FLAG_RESENT = 0x20
FLAG_ACKS = 0x10
MAX_PACKET = 8192
SEQUENCE_MASK = 0xFFFFFF
MAX_ACKS_APPENDED = 250
ACK_ROOM_LIMIT = 1200


class CodecError(ValueError):
    """A value or packet that does not fit its template; kind names the strict check."""

    def __init__(self, kind, text):
        super().__init__(text)
        self.kind = kind


# ---------------------------------------------------------------------------------------
# Zero-coding


def zero_encode(data):
    """Runs of zero bytes become a zero and a count byte (1 to 255)."""
    out = bytearray()
    i, n = 0, len(data)
    while i < n:
        b = data[i]
        if b:
            out.append(b)
            i += 1
            continue
        run = 0
        while i < n and data[i] == 0 and run < 255:
            run += 1
            i += 1
        out += bytes((0, run))
    return bytes(out)


def zero_decode(data, limit=MAX_PACKET):
    """Expands a zero-coded message part; a zero count byte stands for 256 zeros and a zero
    at the very end for one. Raises CodecError past limit bytes."""
    out = bytearray()
    i, n = 0, len(data)
    while i < n:
        b = data[i]
        i += 1
        if b:
            out.append(b)
        else:
            if i >= n:
                out.append(0)
                break
            zeros = 0
            while i < n and data[i] == 0:
                zeros += 256
                i += 1
            if i < n:
                zeros += data[i]
                i += 1
            else:
                zeros += 1
            out += bytes(zeros)
        if len(out) > limit:
            raise CodecError("malformed-packet", "zero-coded message expands past %d bytes" % limit)
    return bytes(out)


# ---------------------------------------------------------------------------------------
# Packets


class Packet:
    """A datagram taken apart: flags, sequence number, extra header, message part (expanded)
    and appended acknowledgements."""

    __slots__ = ("flags", "sequence", "extra", "message", "acks", "wire_message", "size", "raw")

    @property
    def reliable(self):
        return bool(self.flags & FLAG_RELIABLE)

    @property
    def resent(self):
        return bool(self.flags & FLAG_RESENT)

    @property
    def zerocoded(self):
        return bool(self.flags & FLAG_ZEROCODED)


def split_packet(data):
    """Takes a received datagram apart; raises CodecError('malformed-packet') when its
    framing is broken."""
    if len(data) < 7:
        raise CodecError("malformed-packet", "packet of %d bytes is shorter than 7" % len(data))
    p = Packet()
    p.raw = bytes(data)
    p.size = len(data)
    p.flags = data[0]
    if p.flags & 0x0F:
        raise CodecError("malformed-packet", "flags 0x%02x have low bits set" % p.flags)
    p.sequence = struct.unpack_from(">I", data, 1)[0]
    end = len(data)
    p.acks = []
    if p.flags & FLAG_ACKS:
        n = data[-1]
        if len(data) - 1 < 4 * n + 7:
            raise CodecError("malformed-packet", "%d appended acknowledgements do not fit %d bytes" % (n, len(data)))
        end = len(data) - 1 - 4 * n
        p.acks = list(struct.unpack_from(">%dI" % n, data, end))
        if n == 0:
            raise CodecError("malformed-packet", "acknowledgement flag with a count of 0")
    part = data[6:end]
    p.wire_message = bytes(part)
    if p.flags & FLAG_ZEROCODED:
        part = zero_decode(part, MAX_PACKET - 6)
    p.message = bytes(part)
    p.extra = data[5]
    return p


def build_packet(flags, sequence, message_part, acks=()):
    """A datagram from its pieces; message_part is already zero-coded when flags say so."""
    acks = list(acks)
    if acks:
        flags |= FLAG_ACKS
    out = bytearray(struct.pack(">BIB", flags, sequence, 0))
    out += message_part
    if acks:
        out += struct.pack(">%dI" % len(acks), *acks)
        out.append(len(acks))
    return bytes(out)


def ack_room(packet_length):
    """How many acknowledgements may ride on a packet of this length."""
    return max(0, min(MAX_ACKS_APPENDED, (ACK_ROOM_LIMIT - packet_length) // 4))


# ---------------------------------------------------------------------------------------
# Field values


_INT_FORMATS = {"U8": "<B", "U16": "<H", "U32": "<I", "U64": "<Q",
                "S8": "<b", "S16": "<h", "S32": "<i", "S64": "<q"}


def _quat_xyz(values):
    values = [float(v) for v in values]
    if len(values) == 3:
        return values
    if len(values) != 4:
        raise CodecError("wrong-field-size", "a quaternion has 3 or 4 components")
    x, y, z, w = values
    norm = math.sqrt(x * x + y * y + z * z + w * w)
    if norm > 0:
        x, y, z, w = x / norm, y / norm, z / norm, w / norm
    if w < 0:
        x, y, z = -x + 0.0, -y + 0.0, -z + 0.0  # no negative zeros on the wire
    return [x, y, z]


def encode_value(var, value):
    """The wire bytes of one variable's value (with its length prefix for Variable)."""
    t = var.type
    try:
        if t in _INT_FORMATS:
            return struct.pack(_INT_FORMATS[t], int(value))
        if t == "F32":
            return struct.pack("<f", float(value))
        if t == "F64":
            return struct.pack("<d", float(value))
        if t == "BOOL":
            return b"\x01" if value else b"\x00"
        if t == "VXVector3":
            return struct.pack("<3f", *[float(v) for v in value])
        if t == "VXVector3d":
            return struct.pack("<3d", *[float(v) for v in value])
        if t == "VXVector4":
            return struct.pack("<4f", *[float(v) for v in value])
        if t == "VXQuaternion":
            return struct.pack("<3f", *_quat_xyz(value))
        if t == "VXUUID":
            return (value if isinstance(value, uuid.UUID) else uuid.UUID(str(value))).bytes
        if t == "IPADDR":
            if isinstance(value, (bytes, bytearray)):
                if len(value) != 4:
                    raise CodecError("wrong-field-size", "IPADDR takes 4 bytes")
                return bytes(value)
            return ipaddress.IPv4Address(value).packed
        if t == "IPPORT":
            return struct.pack(">H", int(value))
    except (struct.error, ValueError, TypeError) as err:
        raise CodecError("wrong-field-size", "%s (%s): %s" % (var.name, t, err)) from None
    if t == "Fixed":
        data = value.encode("utf-8") if isinstance(value, str) else bytes(value)
        if len(data) != var.size:
            raise CodecError("wrong-field-size", "%s is Fixed %d but got %d bytes" % (var.name, var.size, len(data)))
        return data
    if t == "Variable":
        if isinstance(value, str):
            data = value.encode("utf-8") + b"\x00" if value else b""
        else:
            data = bytes(value)
        width = var.size
        if width not in (1, 2, 4):
            raise CodecError("wrong-field-size", "%s has a length prefix of %d bytes" % (var.name, width))
        if len(data) >= 1 << (8 * width):
            raise CodecError("wrong-field-size", "%s: %d bytes do not fit a %d-byte length" % (var.name, len(data), width))
        return len(data).to_bytes(width, "little") + data
    raise CodecError("wrong-field-size", "unknown type %s" % t)


def decode_value(var, data, pos):
    """(value, new position) of one variable at pos; raises CodecError past the end."""
    t = var.type
    if t == "Variable":
        width = var.size
        if width not in (1, 2, 4):
            raise CodecError("wrong-field-size", "%s has a length prefix of %d bytes" % (var.name, width))
        if pos + width > len(data):
            raise CodecError("wrong-field-size", "%s: length prefix runs past the end" % var.name)
        n = int.from_bytes(data[pos:pos + width], "little")
        pos += width
        if pos + n > len(data):
            raise CodecError("wrong-field-size", "%s: %d bytes announced, %d left" % (var.name, n, len(data) - pos))
        return bytes(data[pos:pos + n]), pos + n
    size = var.size
    if pos + size > len(data):
        raise CodecError("wrong-field-size", "%s: %d bytes wanted, %d left" % (var.name, size, len(data) - pos))
    chunk = bytes(data[pos:pos + size])
    pos += size
    if t in _INT_FORMATS:
        return struct.unpack(_INT_FORMATS[t], chunk)[0], pos
    if t == "F32":
        return struct.unpack("<f", chunk)[0], pos
    if t == "F64":
        return struct.unpack("<d", chunk)[0], pos
    if t == "BOOL":
        if chunk[0] > 1:
            raise CodecError("wrong-field-size", "%s: BOOL byte %d" % (var.name, chunk[0]))
        return chunk[0] == 1, pos
    if t == "VXVector3":
        return struct.unpack("<3f", chunk), pos
    if t == "VXVector3d":
        return struct.unpack("<3d", chunk), pos
    if t == "VXVector4":
        return struct.unpack("<4f", chunk), pos
    if t == "VXQuaternion":
        return struct.unpack("<3f", chunk), pos
    if t == "VXUUID":
        return uuid.UUID(bytes=chunk), pos
    if t == "IPADDR":
        return str(ipaddress.IPv4Address(chunk)), pos
    if t == "IPPORT":
        return struct.unpack(">H", chunk)[0], pos
    return chunk, pos  # Fixed


# ---------------------------------------------------------------------------------------
# Message bodies


def encode_body(template, body):
    """The body bytes (after the message number) of a message; every block of the template
    must be given, Single once, Multiple exactly its count, Variable 0 to 255 times."""
    body = body or {}
    unknown = set(body) - {b.name for b in template.blocks}
    if unknown:
        raise CodecError("unknown-block", "%s has no block %s" % (template.name, ", ".join(sorted(unknown))))
    out = bytearray()
    for block in template.blocks:
        reps = body.get(block.name)
        if isinstance(reps, dict):
            reps = [reps]
        reps = list(reps or [])
        if block.kind == SINGLE and len(reps) != 1:
            raise CodecError("wrong-block-count", "%s.%s is Single but has %d repetitions" % (template.name, block.name, len(reps)))
        if block.kind == MULTIPLE and len(reps) != block.count:
            raise CodecError("wrong-block-count", "%s.%s is Multiple %d but has %d repetitions"
                             % (template.name, block.name, block.count, len(reps)))
        if block.kind == VARIABLE:
            if len(reps) > 255:
                raise CodecError("wrong-block-count", "%s.%s has %d repetitions, at most 255" % (template.name, block.name, len(reps)))
            out.append(len(reps))
        for rep in reps:
            extra = set(rep) - {v.name for v in block.variables}
            if extra:
                raise CodecError("unknown-variable", "%s.%s has no variable %s" % (template.name, block.name, ", ".join(sorted(extra))))
            for var in block.variables:
                if var.name not in rep:
                    raise CodecError("missing-variable", "%s.%s.%s is not set" % (template.name, block.name, var.name))
                out += encode_value(var, rep[var.name])
    return bytes(out)


def encode_message(template, body, extra_header=b""):
    """The message part of a packet (number, extra header, body), not yet zero-coded."""
    return template.number_bytes() + bytes(extra_header) + encode_body(template, body)


def message_number(part):
    """(full message number, width) from the start of a message part."""
    if not part:
        raise CodecError("malformed-packet", "empty message part")
    if part[0] != 0xFF:
        return part[0], 1
    if len(part) < 2:
        raise CodecError("malformed-packet", "message number cut short")
    if part[1] != 0xFF:
        return 0xFF00 | part[1], 2
    if len(part) < 4:
        raise CodecError("malformed-packet", "message number cut short")
    return 0xFFFF0000 | (part[2] << 8) | part[3], 4


def decode_message(templates, part, extra_length=0, strict=True):
    """(template, body) of a message part; with strict, bytes left over after the last
    block are an error (the sender's layout differs from the template)."""
    number, width = message_number(part)
    template = templates.by_number.get(number)
    if template is None:
        raise CodecError("unknown-message", "message number 0x%x is not in the template" % number)
    pos = width + extra_length
    if pos > len(part):
        raise CodecError("malformed-packet", "extra header runs past the end")
    body = {}
    for block in template.blocks:
        if block.kind == SINGLE:
            count = 1
        elif block.kind == MULTIPLE:
            count = block.count
        else:
            if pos >= len(part):
                raise CodecError("wrong-field-size", "%s.%s: repetition count missing" % (template.name, block.name))
            count = part[pos]
            pos += 1
        reps = []
        for _ in range(count):
            rep = {}
            for var in block.variables:
                try:
                    rep[var.name], pos = decode_value(var, part, pos)
                except CodecError as err:
                    raise CodecError(err.kind, "%s.%s: %s" % (template.name, block.name, err)) from None
            reps.append(rep)
        body[block.name] = reps
    if strict and pos != len(part):
        raise CodecError("wrong-field-size", "%s: %d bytes left after the last block" % (template.name, len(part) - pos))
    return template, body


# ---------------------------------------------------------------------------------------
# Structured-data form of a body


def body_to_sd(template, body):
    """The structured-data body of a message: blocks as arrays of maps, U32/U64/IPADDR as
    big-endian binary, quaternions as four reals, text as strings."""
    out = {}
    for block in template.blocks:
        reps = body.get(block.name, [])
        if isinstance(reps, dict):
            reps = [reps]
        if not reps:
            continue
        out[block.name] = [{var.name: _value_to_sd(var, rep[var.name]) for var in block.variables} for rep in reps]
    return out


def _value_to_sd(var, value):
    t = var.type
    if t == "BOOL":
        return bool(value)
    if t in ("U8", "U16", "IPPORT", "S8", "S16", "S32"):
        return int(value)
    if t == "S64":
        low = int(value) & 0xFFFFFFFF
        return low - (1 << 32) if low >= 1 << 31 else low
    if t == "U32":
        return struct.pack(">I", int(value))
    if t == "U64":
        return struct.pack(">Q", int(value))
    if t == "IPADDR":
        return ipaddress.IPv4Address(value).packed if not isinstance(value, bytes) else value
    if t in ("F32", "F64"):
        return float(value)
    if t in ("VXVector3", "VXVector3d", "VXVector4"):
        return [float(v) for v in value]
    if t == "VXQuaternion":
        values = [float(v) for v in value]
        if len(values) == 3:
            x, y, z = values
            w = math.sqrt(max(0.0, 1.0 - (x * x + y * y + z * z)))
            values = [x, y, z, w]
        return values
    if t == "VXUUID":
        return value if isinstance(value, uuid.UUID) else uuid.UUID(str(value))
    if t == "Variable" and isinstance(value, str):
        return value
    if t == "Variable":
        text = as_text(value)
        return text if text is not None else bytes(value)
    return bytes(value.encode("utf-8") if isinstance(value, str) else value)


_SD_KINDS = {"BOOL": bool, "U8": int, "U16": int, "IPPORT": int, "S8": int, "S16": int, "S32": int, "S64": int,
             "F32": float, "F64": float, "VXUUID": uuid.UUID}
_SD_BINARY_SIZES = {"U32": 4, "U64": 8, "IPADDR": 4}
_SD_ARRAY_SIZES = {"VXVector3": 3, "VXVector3d": 3, "VXVector4": 4, "VXQuaternion": 4}


def check_sd_body(template, body):
    """What is wrong with a structured-data body for its template: a list of (kind, text)."""
    problems = []
    if not isinstance(body, dict):
        return [("bad-structured-data", "%s: the body is not a map" % template.name)]
    for block_name, reps in body.items():
        block = template.block(block_name)
        if block is None:
            problems.append(("unknown-block", "%s has no block %s" % (template.name, block_name)))
            continue
        if not isinstance(reps, list) or not all(isinstance(r, dict) for r in reps):
            problems.append(("bad-structured-data", "%s.%s is not an array of maps" % (template.name, block_name)))
            continue
        for rep in reps:
            for name in rep:
                if block.variable(name) is None:
                    problems.append(("unknown-variable", "%s.%s has no variable %s" % (template.name, block_name, name)))
            for var in block.variables:
                where = "%s.%s.%s" % (template.name, block_name, var.name)
                if var.name not in rep:
                    problems.append(("missing-variable", where + " is not set"))
                    continue
                value = rep[var.name]
                t = var.type
                if t in _SD_KINDS:
                    expected = _SD_KINDS[t]
                    good = isinstance(value, expected) and (expected is bool or not isinstance(value, bool))
                elif t in _SD_BINARY_SIZES:
                    good = isinstance(value, bytes) and len(value) == _SD_BINARY_SIZES[t]
                elif t in _SD_ARRAY_SIZES:
                    good = (isinstance(value, list) and len(value) == _SD_ARRAY_SIZES[t]
                            and all(isinstance(v, float) for v in value))
                elif t == "Fixed":
                    good = isinstance(value, bytes) and len(value) == var.size
                else:
                    good = isinstance(value, (str, bytes))
                if not good:
                    problems.append(("wrong-field-size", "%s (%s) holds %r" % (where, t, value)))
    return problems


def as_text(data):
    """The text of a Variable field that holds a terminated UTF-8 string, else None."""
    if not data or data[-1] != 0 or 0 in data[:-1]:
        return None
    try:
        return data[:-1].decode("utf-8")
    except UnicodeDecodeError:
        return None


# ---------------------------------------------------------------------------------------
# JSON form of a body (control channel)


def body_from_json(template, body):
    """A body from the control channel's JSON: Fixed and Variable take text or {"hex": ..} or
    {"base64": ..}; UUIDs and IP addresses are text; vectors are arrays of numbers."""
    out = {}
    for block_name, reps in (body or {}).items():
        block = template.block(block_name)
        if block is None:
            raise CodecError("unknown-block", "%s has no block %s" % (template.name, block_name))
        if isinstance(reps, dict):
            reps = [reps]
        converted = []
        for rep in reps:
            item = {}
            for name, value in rep.items():
                var = block.variable(name)
                if var is not None and var.type in ("Fixed", "Variable") and isinstance(value, dict):
                    if "hex" in value:
                        value = bytes.fromhex(value["hex"])
                    elif "base64" in value:
                        value = base64.b64decode(value["base64"])
                    else:
                        raise CodecError("wrong-field-size", "%s: binary takes hex or base64" % name)
                item[name] = value
            converted.append(item)
        out[block_name] = converted
    return out


def body_to_json(template, body):
    """The JSON of a decoded body: Variable text as a string (without its zero byte) when it
    is terminated UTF-8, other bytes as {"hex": ..}; UUIDs as text; vectors as arrays."""
    out = {}
    for block in template.blocks:
        reps = []
        for rep in body.get(block.name, []):
            item = {}
            for var in block.variables:
                value = rep[var.name]
                if var.type == "Variable":
                    text = as_text(value)
                    value = text if text is not None else {"hex": value.hex()}
                elif var.type == "Fixed":
                    value = {"hex": value.hex()}
                elif isinstance(value, uuid.UUID):
                    value = str(value)
                elif isinstance(value, tuple):
                    value = list(value)
                elif isinstance(value, float) and not math.isfinite(value):
                    value = str(value)
                item[var.name] = value
            reps.append(item)
        out[block.name] = reps
    return out


def event_body_from_json(template, body):
    """The structured-data body of an event given in the JSON body form of its template."""
    return body_to_sd(template, body_from_json(template, body))


__all__ = ["CodecError", "Packet", "split_packet", "build_packet", "zero_encode", "zero_decode",
           "encode_message", "decode_message", "encode_body", "body_to_sd", "body_to_json",
           "body_from_json", "event_body_from_json", "check_sd_body", "ack_room"]
