"""The grid's side of the transfer manager: it serves assets that a client asks for with
"TransferRequest", and asks a client for an asset and takes its packets."""

import struct
import uuid

SOURCE_ASSET, SOURCE_INV_ITEM, SOURCE_ESTATE = 2, 3, 4
STATUS_OK, STATUS_DONE, STATUS_ABORT, STATUS_ERROR, STATUS_NOT_FOUND = 0, 1, 3, -1, -2
PACKET_BYTES = 1000
MAX_DATA = 2048
MAX_PARAMS = 1024
PARAMS_SIZES = {SOURCE_ASSET: 20, SOURCE_ESTATE: 36, SOURCE_INV_ITEM: 100}
HELD_LIMIT = 100


def unpack_params(source_type, params):
    """(asset id or None, asset type or estate type) from the packed source parameters."""
    if source_type == SOURCE_ASSET:
        return uuid.UUID(bytes=params[:16]), struct.unpack_from("<i", params, 16)[0]
    if source_type == SOURCE_ESTATE:
        return None, struct.unpack_from("<i", params, 32)[0]
    return uuid.UUID(bytes=params[80:96]), struct.unpack_from("<i", params, 96)[0]


class Transfer:
    def __init__(self, direction, transfer_id, circuit, channel, source_type, params):
        self.direction = direction  # "send": the grid is the source; "receive": the grid is the target
        self.id = transfer_id
        self.circuit = circuit
        self.channel = channel
        self.source_type = source_type
        self.params = params
        self.status = "pending"
        self.result = None
        self.size = None
        self.data = bytearray()
        self.next_packet = 0
        self.held = {}
        self.got_info = False

    def state(self):
        out = {"id": str(self.id), "direction": self.direction, "circuit": self.circuit.name, "channel": self.channel,
               "source_type": self.source_type, "status": self.status, "result": self.result, "size": self.size,
               "packets": self.next_packet}
        if self.direction == "receive" and self.status == "complete":
            out["hex"] = bytes(self.data).hex()
        return out


class TransferService:
    def __init__(self, grid):
        self.grid = grid
        self.transfers = []

    def find(self, direction, circuit, transfer_id):
        for t in self.transfers:
            if t.direction == direction and t.id == transfer_id and t.circuit is circuit:
                return t
        return None

    def _lookup(self, source_type, asset_id, asset_type):
        if source_type == SOURCE_ESTATE:
            for stored in self.grid.assets.values():
                if stored[3] == asset_type:
                    return stored[1]
            return None
        stored = self.grid.assets.get(asset_id)
        if stored is None or stored[2] not in (None, asset_type):
            return None
        return stored[1]

    # --------------------------------------------------------------- the grid is the source

    def on_request(self, circuit, block):
        transfer_id, channel, source_type = block["TransferID"], block["ChannelType"], block["SourceType"]
        params = block["Params"]
        host = circuit.host
        if self.find("send", circuit, transfer_id):
            self.grid.violation("transfer-duplicate", "second TransferRequest for %s" % transfer_id, host)
            return
        expected = PARAMS_SIZES.get(source_type)
        if expected is None or len(params) != expected:
            self.grid.violation("transfer-params", "source type %d with %d bytes of parameters"
                                % (source_type, len(params)), host)
            return
        transfer = Transfer("send", transfer_id, circuit, channel, source_type, params)
        self.transfers.append(transfer)
        asset_id, asset_type = unpack_params(source_type, params)
        data = self._lookup(source_type, asset_id, asset_type)
        if not data:
            transfer.status, transfer.result = "refused", STATUS_NOT_FOUND
            self._info(transfer, STATUS_NOT_FOUND, 0)
            return
        transfer.size = len(data)
        self._info(transfer, STATUS_OK, len(data))
        for packet, start in enumerate(range(0, len(data), PACKET_BYTES)):
            last = start + PACKET_BYTES >= len(data)
            self.grid.send(circuit, "TransferPacket", {"TransferData": [{
                "TransferID": transfer_id, "ChannelType": channel, "Packet": packet,
                "Status": STATUS_DONE if last else STATUS_OK, "Data": data[start:start + PACKET_BYTES]}]},
                reliable=True)
            transfer.next_packet = packet + 1
        transfer.status = "done"
        self.grid.log_circuit("transfer-sent", circuit, id=str(transfer_id), size=len(data))

    def _info(self, transfer, status, size):
        self.grid.send(transfer.circuit, "TransferInfo", {"TransferInfo": [{
            "TransferID": transfer.id, "ChannelType": transfer.channel, "TargetType": 0, "Status": status,
            "Size": size, "Params": transfer.params}]}, reliable=True)

    # --------------------------------------------------------------- the grid is the target

    def request_from_client(self, circuit, args):
        transfer_id = uuid.UUID(args["id"]) if args.get("id") else uuid.uuid4()
        asset_id = uuid.UUID(args["asset_id"])
        params = asset_id.bytes + struct.pack("<i", int(args.get("asset_type", 0)))
        channel = int(args.get("channel", 2))
        transfer = Transfer("receive", transfer_id, circuit, channel, SOURCE_ASSET, params)
        transfer.status = "in-progress"
        self.transfers.append(transfer)
        self.grid.send(circuit, "TransferRequest", {"TransferInfo": [{
            "TransferID": transfer_id, "ChannelType": channel, "SourceType": SOURCE_ASSET,
            "Priority": float(args.get("priority", 100.0)), "Params": params}]}, reliable=True)
        return str(transfer_id)

    def on_info(self, circuit, block):
        transfer = self.find("receive", circuit, block["TransferID"])
        host = circuit.host
        if transfer is None or transfer.status != "in-progress":
            self.grid.violation("transfer-unknown-id", "TransferInfo for %s, which the grid did not ask for"
                                % block["TransferID"], host)
            return
        if block["Params"] and block["Params"] != transfer.params:
            self.grid.violation("transfer-params", "TransferInfo for %s echoes other parameters" % transfer.id, host)
        if block["Status"] != STATUS_OK:
            transfer.status, transfer.result = "refused", block["Status"]
            return
        transfer.size = block["Size"]
        transfer.got_info = True
        self._replay(transfer)

    def on_packet(self, circuit, block):
        transfer = self.find("receive", circuit, block["TransferID"])
        host = circuit.host
        data = block["Data"]
        if transfer is None or transfer.status != "in-progress":
            self.grid.violation("transfer-unknown-id", "TransferPacket for %s, which the grid is not taking"
                                % block["TransferID"], host)
            return
        if len(data) > MAX_DATA:
            self.grid.violation("transfer-data-size", "TransferPacket %d of %s carries %d bytes"
                                % (block["Packet"], transfer.id, len(data)), host)
            return
        if block["Packet"] < transfer.next_packet or block["Packet"] in transfer.held:
            self.grid.violation("transfer-sequence", "TransferPacket %d of %s came twice" % (block["Packet"], transfer.id), host)
            return
        if len(transfer.held) >= HELD_LIMIT:
            self.grid.violation("transfer-sequence", "more than %d packets of %s held" % (HELD_LIMIT, transfer.id), host)
            return
        transfer.held[block["Packet"]] = (block["Status"], data)
        if transfer.got_info:
            self._replay(transfer)

    def _replay(self, transfer):
        while transfer.next_packet in transfer.held:
            status, data = transfer.held.pop(transfer.next_packet)
            transfer.data += data
            transfer.next_packet += 1
            if status == STATUS_OK:
                continue
            transfer.result = status
            transfer.status = "complete" if status == STATUS_DONE else "failed"
            if status == STATUS_DONE and len(transfer.data) != transfer.size:
                self.grid.violation("transfer-size", "%s announced %s bytes and carried %d"
                                    % (transfer.id, transfer.size, len(transfer.data)), transfer.circuit.host)
            self.grid.log_circuit("transfer-received", transfer.circuit, id=str(transfer.id), status=status)
            return

    def on_abort(self, circuit, block):
        for direction in ("send", "receive"):
            transfer = self.find(direction, circuit, block["TransferID"])
            if transfer is not None:
                already_over = transfer.status in ("done", "complete", "aborted", "refused", "failed")
                transfer.status, transfer.result = "aborted", STATUS_ABORT
                if not already_over:
                    self.grid.send(circuit, "TransferAbort", {"TransferInfo": [{
                        "TransferID": transfer.id, "ChannelType": transfer.channel}]}, reliable=True)
                return
