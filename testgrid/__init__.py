"""A loopback test grid: an independent simulator peer for the client's network tests."""

import os

REPOSITORY = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
DEFAULT_TEMPLATE = os.path.join(REPOSITORY, "newview", "app_settings", "message_template.msg")
