"""The grid's side of Xfer transfers: it serves files and cached assets that a client asks for
with "RequestXfer", and asks a client for a file and takes it packet by packet."""

import random
import struct
import uuid

CHUNK = 1000
BIG_CHUNK = 7680
MAX_DATA = 7684
LAST_PACKET = 0x80000000
PACKET_MASK = 0x0FFFFFFF
ERR_TIMEOUT = -23016
ERR_FILE_NOT_FOUND = -43
ERR_FILE_EMPTY = -44


class Xfer:
    def __init__(self, direction, xfer_id, circuit, name):
        self.direction = direction  # "send": the grid sends; "receive": the grid receives
        self.id = xfer_id
        self.circuit = circuit
        self.name = name
        self.data = bytearray()
        self.size = None
        self.packet = 0
        self.status = "pending"
        self.result = None
        self.retries = 0
        self.sent_at = None
        self.chunk = CHUNK

    def state(self):
        out = {"id": self.id, "direction": self.direction, "name": self.name, "circuit": self.circuit.name,
               "status": self.status, "result": self.result, "size": self.size, "packet": self.packet,
               "retries": self.retries}
        if self.direction == "receive" and self.status == "complete":
            out["hex"] = bytes(self.data).hex()
        return out


class XferService:
    def __init__(self, grid):
        self.grid = grid
        self.files = {}
        self.xfers = []

    def find(self, direction, xfer_id):
        for x in self.xfers:
            if x.direction == direction and x.id == xfer_id and x.status in ("pending", "in-progress", "complete"):
                return x
        return None

    def _abort(self, circuit, xfer_id, result):
        self.grid.send(circuit, "AbortXfer", {"XferID": [{"ID": xfer_id, "Result": result}]})

    # --------------------------------------------------------------- the grid sends

    def on_request(self, circuit, block):
        xfer_id = block["ID"]
        vfile = block["VFileID"]
        filename = block["Filename"].rstrip(b"\x00").decode("utf-8", "replace")
        if vfile.int:
            stored = self.grid.assets.get(vfile)
            data = None
            if stored is not None and stored[2] in (None, block["VFileType"]):
                data = stored[1]
            name = "asset %s" % vfile
            chunk = CHUNK
        else:
            data = self.files.get(filename)
            name = filename
            chunk = BIG_CHUNK if block["UseBigPackets"] else CHUNK
        xfer = Xfer("send", xfer_id, circuit, name)
        xfer.chunk = chunk
        self.xfers.append(xfer)
        if data is None or not data:
            xfer.status = "aborted"
            xfer.result = ERR_FILE_NOT_FOUND if data is None else ERR_FILE_EMPTY
            self._abort(circuit, xfer_id, xfer.result)
            return
        xfer.data = bytearray(data)
        xfer.size = len(data)
        xfer.status = "in-progress"
        self._send_packet(xfer)

    def _send_packet(self, xfer):
        start = xfer.packet * xfer.chunk
        piece = bytes(xfer.data[start:start + xfer.chunk])
        last = start + xfer.chunk >= xfer.size
        if xfer.packet == 0:
            piece = struct.pack("<i", xfer.size) + piece
        number = xfer.packet | (LAST_PACKET if last else 0)
        xfer.sent_at = self.grid.now()
        self.grid.send(xfer.circuit, "SendXferPacket", {"XferID": [{"ID": xfer.id, "Packet": number}],
                                                         "DataPacket": [{"Data": piece}]})
        if last:
            xfer.status = "complete"

    def on_confirm(self, circuit, block):
        xfer = self.find("send", block["ID"])
        if xfer is None or xfer.circuit is not circuit:
            return
        if block["Packet"] > xfer.packet:
            self.grid.violation("xfer-confirm", "confirmation of packet %d of xfer %d, only %d was sent"
                                % (block["Packet"], xfer.id, xfer.packet), circuit.host)
            return
        if block["Packet"] < xfer.packet:
            return  # a late confirmation of a packet already confirmed
        xfer.sent_at = None
        if xfer.status == "complete":
            xfer.status = "done"
            self.grid.log_circuit("xfer-sent", circuit, id=xfer.id, size=xfer.size)
            return
        xfer.packet += 1
        xfer.retries = 0
        self._send_packet(xfer)

    # --------------------------------------------------------------- the grid receives

    def request_from_client(self, circuit, args):
        """Sends "RequestXfer" for a file or cached asset of the client; returns the xfer id."""
        xfer_id = int(args.get("id") or random.getrandbits(63) | 1)
        vfile = uuid.UUID(args["vfile_id"]) if args.get("vfile_id") else uuid.UUID(int=0)
        body = {"XferID": [{"ID": xfer_id, "Filename": str(args.get("filename", "")), "FilePath": int(args.get("file_path", 0)),
                            "DeleteOnCompletion": bool(args.get("delete", False)),
                            "UseBigPackets": bool(args.get("big_packets", False)),
                            "VFileID": vfile, "VFileType": int(args.get("vfile_type", -1))}]}
        xfer = Xfer("receive", xfer_id, circuit, args.get("filename") or "asset %s" % vfile)
        # Cached assets always travel in small chunks; files in big ones when asked for.
        xfer.chunk = BIG_CHUNK if body["XferID"][0]["UseBigPackets"] and not vfile.int else CHUNK
        xfer.status = "in-progress"
        self.xfers.append(xfer)
        self.grid.send(circuit, "RequestXfer", body, reliable=True)
        return xfer_id

    def on_data(self, circuit, xfer_block, data):
        xfer_id, wire = xfer_block["ID"], xfer_block["Packet"]
        host = circuit.host
        if len(data) > MAX_DATA:
            self.grid.violation("xfer-data-size", "xfer %d packet 0x%x carries %d bytes" % (xfer_id, wire, len(data)), host)
            return
        xfer = self.find("receive", xfer_id)
        if xfer is None or xfer.circuit is not circuit:
            self.grid.violation("xfer-unknown-id", "data for xfer %d, which the grid did not ask for" % xfer_id, host)
            return
        number = wire & PACKET_MASK
        if xfer.status == "complete" or number == xfer.packet - 1:
            self._confirm(xfer, number)  # our confirmation was lost: confirm again
            return
        if number != xfer.packet:
            self.grid.violation("xfer-sequence", "xfer %d packet %d, expected %d" % (xfer_id, number, xfer.packet), host)
            return
        if number == 0:
            if len(data) < 4:
                self.grid.violation("xfer-data-size", "xfer %d packet 0 lacks its size" % xfer_id, host)
                return
            xfer.size = struct.unpack_from("<i", data)[0]
            data = data[4:]
        xfer.data += data
        xfer.packet += 1
        self._confirm(xfer, number)
        if wire & LAST_PACKET:
            xfer.status = "complete"
            if xfer.size != len(xfer.data):
                self.grid.violation("xfer-size", "xfer %d announced %d bytes and carried %d"
                                    % (xfer_id, xfer.size, len(xfer.data)), host)
            self.grid.log_circuit("xfer-received", circuit, id=xfer_id, size=len(xfer.data))
        elif len(data) != xfer.chunk:
            self.grid.violation("xfer-data-size", "xfer %d packet %d carries %d bytes before the last packet, not %d"
                                % (xfer_id, number, len(data), xfer.chunk), host)

    def _confirm(self, xfer, number):
        self.grid.send(xfer.circuit, "ConfirmXferPacket", {"XferID": [{"ID": xfer.id, "Packet": number}]})

    def on_abort(self, circuit, block):
        for direction in ("send", "receive"):
            xfer = self.find(direction, block["ID"])
            if xfer is not None and xfer.circuit is circuit:
                xfer.status = "aborted"
                xfer.result = block["Result"]
                self.grid.log_circuit("xfer-aborted", circuit, id=xfer.id, result=xfer.result)
                return

    # --------------------------------------------------------------- timers

    def tick(self, now, resend_after, retries):
        for xfer in self.xfers:
            if xfer.direction != "send" or xfer.sent_at is None or now - xfer.sent_at <= resend_after:
                continue
            if xfer.circuit not in self.grid.circuits.values():
                xfer.status, xfer.result = "aborted", -23017
                xfer.sent_at = None
                continue
            if xfer.retries >= retries:
                xfer.status, xfer.result = "aborted", ERR_TIMEOUT
                xfer.sent_at = None
                self._abort(xfer.circuit, xfer.id, ERR_TIMEOUT)
                continue
            xfer.retries += 1
            if xfer.status == "complete":
                xfer.status = "in-progress"
            self._send_packet(xfer)
