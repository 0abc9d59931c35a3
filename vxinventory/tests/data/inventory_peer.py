#!/usr/bin/python3
"""Reference writer of the inventory text forms (item, folder, notecard), item checksums, hidden asset ids and
region handles, written from the record layouts for the inventory tests.

Reads a JSON request from the file named by the first argument and prints a JSON answer."""
import json
import struct
import sys
import uuid

SCRAMBLE_KEY = uuid.UUID("3c115e51-04f4-523c-9fa6-98aff1034730").bytes

ASSET_NAMES = {0: "texture", 1: "sound", 2: "callcard", 3: "landmark", 4: "script", 5: "clothing", 6: "object",
               7: "notecard", 8: "category", 10: "keltext", 11: "kelbyte", 12: "txtr_tga", 13: "bodypart",
               17: "snd_wav", 18: "img_tga", 19: "jpeg", 20: "animatn", 21: "gesture", 22: "simstate",
               24: "link", 25: "link_f", 40: "widget", 45: "person", 49: "mesh", 56: "settings",
               57: "material", 58: "gltf", 59: "glbin", 255: "invalid", -1: "-1"}
INV_NAMES = {0: "texture", 1: "sound", 2: "callcard", 3: "landmark", 6: "object", 7: "notecard", 8: "category",
             9: "root", 10: "script", 15: "snapshot", 17: "attach", 18: "wearable", 19: "animation",
             20: "gesture", 22: "mesh", 23: "widget", 24: "person", 25: "settings", 26: "material", 27: "gltf",
             28: "glbin"}
FOLDER_NAMES = {0: "texture", 1: "sound", 2: "callcard", 3: "landmark", 5: "clothing", 6: "object",
                7: "notecard", 8: "root_inv", 10: "keltext", 13: "bodypart", 14: "trash", 15: "snapshot",
                16: "lstndfnd", 20: "animatn", 21: "gesture", 23: "favorite", 46: "current", 47: "outfit",
                48: "my_otfts", 49: "mesh", 50: "inbox", 51: "outbox", 52: "basic_rt", 53: "merchant",
                54: "stock", 55: "version", 56: "settings", 57: "material", 100: "suitcase", -1: "-1"}
for ensemble in range(26, 46):
    FOLDER_NAMES[ensemble] = "ensemble"
SALE_NAMES = ["not", "orig", "copy", "cntn"]
NULL = "00000000-0000-0000-0000-000000000000"
UNRESTRICTED = 0x2000 | 0x4000 | 0x8000


def scramble(text):
    raw = bytes(a ^ b for a, b in zip(uuid.UUID(text).bytes, SCRAMBLE_KEY))
    return str(uuid.UUID(bytes=raw))


def uuid_crc(text):
    return sum(struct.unpack("<4I", uuid.UUID(text).bytes))


def metadata_xml(thumbnail):
    return ("<vxsd><map><key>thumbnail</key><map><key>asset_id</key><uuid>%s</uuid></map></map></vxsd>\n"
            % thumbnail)


def permissions_text(p):
    out = "\tpermissions 0\n\t{\n"
    for key in ("base_mask", "owner_mask", "group_mask", "everyone_mask", "next_owner_mask"):
        out += "\t\t%s\t%08x\n" % (key, p[key])
    for key in ("creator_id", "owner_id", "last_owner_id", "group_id"):
        out += "\t\t%s\t%s\n" % (key, p[key])
    if p["owner_id"] == NULL and p["group_id"] != NULL:
        out += "\t\tgroup_owned\t1\n"
    return out + "\t}\n"


def item_text(item, include_key=True):
    out = "\tinv_item\t0\n\t{\n"
    out += "\t\titem_id\t%s\n\t\tparent_id\t%s\n" % (item["id"], item["parent"])
    out += permissions_text(item["perm"])
    if item.get("thumbnail", NULL) != NULL:
        out += "\t\tmetadata\t" + metadata_xml(item["thumbnail"]) + "|\n"
    asset = item["asset"]
    if not include_key:
        out += "\t\tasset_id\t%s\n" % NULL
    elif (item["perm"]["base_mask"] & UNRESTRICTED) == UNRESTRICTED or asset == NULL:
        out += "\t\tasset_id\t%s\n" % asset
    else:
        out += "\t\tshadow_id\t%s\n" % scramble(asset)
    out += "\t\ttype\t%s\n" % ASSET_NAMES[item["type"]]
    if item["inv_type"] in INV_NAMES:
        out += "\t\tinv_type\t%s\n" % INV_NAMES[item["inv_type"]]
    out += "\t\tflags\t%08x\n" % item["flags"]
    out += "\tsale_info\t0\n\t{\n\t\tsale_type\t%s\n\t\tsale_price\t%d\n\t}\n" % (
        SALE_NAMES[item["sale_type"]], item["sale_price"])
    out += "\t\tname\t%s|\n" % item["name"]
    out += "\t\tdesc\t%s|\n" % item["desc"].replace("\\", "\\\\").replace("\n", "\\n")
    out += "\t\tcreation_date\t%d\n" % item["created"]
    return out + "\t}\n"


def item_crc(item):
    p = item["perm"]
    total = (uuid_crc(item["id"]) + uuid_crc(item["parent"]) + uuid_crc(p["creator_id"]) + uuid_crc(p["owner_id"])
             + uuid_crc(p["last_owner_id"]) + uuid_crc(p["group_id"]) + p["base_mask"] + p["owner_mask"]
             + p["everyone_mask"] + p["group_mask"] + uuid_crc(item["asset"]) + item["flags"]
             + (item["inv_type"] & 0xFFFFFFFF) + (item["type"] & 0xFFFFFFFF)
             + item["sale_type"] * 0x07073096 + item["sale_price"] + (item["created"] & 0xFFFFFFFF)
             + uuid_crc(item.get("thumbnail", NULL)))
    return total & 0xFFFFFFFF


def folder_text(folder):
    out = "\tinv_category\t0\n\t{\n"
    out += "\t\tcat_id\t%s\n\t\tparent_id\t%s\n" % (folder["id"], folder["parent"])
    out += "\t\ttype\t%s\n\t\tpref_type\t%s\n" % (ASSET_NAMES[8], FOLDER_NAMES[folder["pref_type"]])
    out += "\t\tname\t%s|\n" % folder["name"]
    if folder.get("thumbnail", NULL) != NULL:
        out += "\t\tmetadata\t" + metadata_xml(folder["thumbnail"]) + "|\n"
    return out + "\t}\n"


def notecard_text(card):
    items = card["items"]
    out = "Varrow text version 2\n{\nVXEmbeddedItems version 1\n{\ncount %d\n" % len(items)
    for index, item in enumerate(items):
        out += "{\next char index %d\n" % index + item_text(item) + "}\n"
    out += "}\n"
    text = card["text"]
    return out + "Text length %d\n%s}\n" % (len(text.encode("utf-8")), text)


def main():
    with open(sys.argv[1], encoding="utf-8") as f:
        request = json.load(f)
    answer = {
        "items": [item_text(i) for i in request.get("items", [])],
        "items_without_key": [item_text(i, False) for i in request.get("items", [])],
        "crcs": [item_crc(i) for i in request.get("items", [])],
        "shadows": [scramble(i["asset"]) for i in request.get("items", [])],
        "folders": [folder_text(f) for f in request.get("folders", [])],
        "notecards": [notecard_text(c) for c in request.get("notecards", [])],
        "handles": [str((x << 32) | y) for x, y in request.get("handles", [])],
    }
    json.dump(answer, sys.stdout)


if __name__ == "__main__":
    main()
