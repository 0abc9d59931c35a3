"""Command line of the grid: start on loopback, print the ports as one JSON line, serve until
asked to stop or until the time limit."""

import argparse
import asyncio
import json
import sys
import uuid

from . import DEFAULT_TEMPLATE
from .grid import Config, Grid
from .template import TemplateError, load_template


def _circuit_code(text):
    parts = text.split(":")
    if len(parts) not in (2, 3):
        raise argparse.ArgumentTypeError("CODE:SESSION_ID[:AGENT_ID] expected")
    try:
        code = int(parts[0], 0)
        ids = [uuid.UUID(p) for p in parts[1:]]
    except ValueError as err:
        raise argparse.ArgumentTypeError(str(err)) from None
    if not 0 < code <= 0xFFFFFFFF:
        raise argparse.ArgumentTypeError("a circuit code is 1 to 2^32-1")
    return code, ids[0], ids[1] if len(ids) > 1 else None


def parse_args(argv):
    p = argparse.ArgumentParser(
        prog="python3 -m testgrid",
        description="Loopback test grid: one simulator's UDP circuits, its seed, event-queue and asset "
                    "capabilities, and a JSON control channel for tests. Binds only to 127.0.0.1 and prints "
                    "one JSON line with its ports when ready.")
    p.add_argument("--template", default=DEFAULT_TEMPLATE, help="message template file (default: %(default)s)")
    p.add_argument("--time-limit", type=float, default=600.0, help="seconds until the grid stops by itself (default 600)")
    p.add_argument("--udp-port", type=int, default=0, help="simulator UDP port (default: ephemeral)")
    p.add_argument("--caps-port", type=int, default=0, help="capability HTTP port (default: ephemeral)")
    p.add_argument("--control-port", type=int, default=0, help="control HTTP port (default: ephemeral)")
    p.add_argument("--circuit-code", type=_circuit_code, action="append", default=[], metavar="CODE:SESSION[:AGENT]",
                   help="admit UseCircuitCode with this code and session (and agent) id; may be repeated")
    p.add_argument("--ping-interval", type=float, default=5.0, help="seconds between StartPingCheck (default 5)")
    p.add_argument("--circuit-timeout", type=float, default=100.0,
                   help="seconds of silence from the client before its circuit is dropped (default 100)")
    p.add_argument("--resend-timeout", type=float, default=1.0, help="seconds before a reliable packet is resent (default 1)")
    p.add_argument("--retries", type=int, default=3, help="resends of a reliable packet before it is given up (default 3)")
    p.add_argument("--ack-collect", type=float, default=0.1,
                   help="seconds acknowledgements wait for a packet to ride on before PacketAck (default 0.1)")
    p.add_argument("--eq-idle-timeout", type=float, default=30.0,
                   help="seconds an event poll is held without events (default 30)")
    p.add_argument("--eq-idle-status", type=int, default=502, help="HTTP status of an idle event poll (default 502)")
    args = p.parse_args(argv)
    if args.time_limit <= 0:
        p.error("--time-limit must be positive")
    return args


async def _run(args, templates):
    config = Config(time_limit=args.time_limit, udp_port=args.udp_port, caps_port=args.caps_port,
                    control_port=args.control_port, ping_interval=args.ping_interval,
                    circuit_timeout=args.circuit_timeout, resend_timeout=args.resend_timeout,
                    retries=args.retries, ack_collect=args.ack_collect, eq_idle_timeout=args.eq_idle_timeout,
                    eq_idle_status=args.eq_idle_status)
    grid = Grid(templates, config)
    for code, session_id, agent_id in args.circuit_code:
        grid.circuit_codes[code] = (session_id, agent_id)
    ports = await grid.start()
    ports["pid"] = __import__("os").getpid()
    ports["template_version"] = templates.version
    print(json.dumps(ports), flush=True)
    await grid.wait_stopped()
    print(json.dumps({"stopped": grid.stop_reason, "violations": len(grid.violations)}), file=sys.stderr, flush=True)


def main(argv=None):
    args = parse_args(sys.argv[1:] if argv is None else argv)
    try:
        templates = load_template(args.template)
    except (OSError, TemplateError) as err:
        print("testgrid: cannot read the message template %s: %s" % (args.template, err), file=sys.stderr)
        return 2
    try:
        asyncio.run(_run(args, templates))
    except OSError as err:
        print("testgrid: %s" % err, file=sys.stderr)
        return 2
    except KeyboardInterrupt:
        pass
    return 0


if __name__ == "__main__":
    sys.exit(main())
