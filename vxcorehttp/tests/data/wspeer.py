#!/usr/bin/python3
"""WebSocket client peer of the JSON-RPC tests.

Usage: wspeer.py URL [--origin ORIGIN] COMMAND...

Connects to URL, prints "OPEN" (or "REFUSED <status>"), then runs the commands in order, printing one line
per event:
  send:<text>     sends the text as one message
  big:<n>         sends a message of n bytes
  recv            waits for one message and prints "RECV <text>"
  answer:<json>   waits for one request, prints it as "RECV <text>" and replies with the given result
  answernum:<json> the same, but repeats the request's id as a number (its digits) instead of the string
  second          opens a second connection and keeps it
  hold            waits until the server closes, then prints "CLOSED <code> <reason>"
Every wait ends after 60 seconds with "TIMEOUT". Finally prints "DONE".
"""
import asyncio
import json
import sys

import websockets


async def main():
    args = sys.argv[1:]
    url = args.pop(0)
    headers = {}
    if args and args[0] == "--origin":
        args.pop(0)
        headers["Origin"] = args.pop(0)
    try:
        ws = await websockets.connect(url, extra_headers=headers, max_size=None, ping_interval=None)
    except websockets.exceptions.InvalidStatusCode as e:
        print("REFUSED", e.status_code, flush=True)
        print("DONE", flush=True)
        return
    print("OPEN", flush=True)
    extra = []
    for command in args:
        try:
            if command.startswith("send:"):
                await ws.send(command[5:])
            elif command.startswith("big:"):
                await ws.send("x" * int(command[4:]))
            elif command == "recv":
                print("RECV", await asyncio.wait_for(ws.recv(), 60), flush=True)
            elif command.startswith("answer:") or command.startswith("answernum:"):
                text = await asyncio.wait_for(ws.recv(), 60)
                print("RECV", text, flush=True)
                request = json.loads(text)
                kind, result = command.split(":", 1)
                rid = request["id"]
                if kind == "answernum":
                    rid = int(rid.split("_")[1])
                await ws.send(json.dumps({"jsonrpc": "2.0", "id": rid, "result": json.loads(result)}))
            elif command == "second":
                extra.append(await websockets.connect(url, ping_interval=None))
                print("SECOND", flush=True)
            elif command == "hold":
                # recv ends as soon as the server's close frame has arrived.
                print("RECV", await asyncio.wait_for(ws.recv(), 60), flush=True)
        except asyncio.TimeoutError:
            print("TIMEOUT", flush=True)
        except websockets.exceptions.ConnectionClosed as e:
            print("CLOSED", e.code, e.reason, flush=True)
            break
    for other in extra:
        await other.close()
    await ws.close()
    print("DONE", flush=True)


asyncio.run(main())
