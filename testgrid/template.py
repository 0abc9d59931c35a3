"""The message template file: its tokens, its grammar and the template model it describes."""

import re

HIGH, MEDIUM, LOW = 1, 2, 4
FREQUENCIES = {"High": HIGH, "Medium": MEDIUM, "Low": LOW, "Fixed": LOW}
FREQUENCY_BITS = {"High": 0, "Medium": 0xFF00, "Low": 0xFFFF0000, "Fixed": 0xFFFF0000}
DEPRECATIONS = {"Deprecated": 3, "UDPDeprecated": 1, "UDPBlackListed": 2, "NotDeprecated": 0}
SINGLE, MULTIPLE, VARIABLE = "Single", "Multiple", "Variable"

# Fixed-size variable types with their byte sizes; "Fixed" and "Variable" take a count.
TYPE_SIZES = {
    "U8": 1, "U16": 2, "U32": 4, "U64": 8, "S8": 1, "S16": 2, "S32": 4, "S64": 8,
    "F32": 4, "F64": 8, "VXVector3": 12, "VXVector3d": 24, "VXVector4": 16,
    "VXQuaternion": 12, "VXUUID": 16, "BOOL": 1, "IPADDR": 4, "IPPORT": 2,
}


class TemplateError(Exception):
    """A template file that breaks the grammar; the text says where."""


class Variable:
    __slots__ = ("name", "type", "size")

    def __init__(self, name, vtype, size):
        self.name, self.type, self.size = name, vtype, size

    def __repr__(self):
        return "Variable(%s %s %d)" % (self.name, self.type, self.size)


class Block:
    __slots__ = ("name", "kind", "count", "variables")

    def __init__(self, name, kind, count):
        self.name, self.kind, self.count = name, kind, count
        self.variables = []

    def variable(self, name):
        for v in self.variables:
            if v.name == name:
                return v
        return None


class MessageTemplate:
    __slots__ = ("name", "frequency", "frequency_token", "number", "trusted", "zerocoded",
                 "deprecation", "blocks")

    def __init__(self, name, frequency_token, number):
        self.name = name
        self.frequency_token = frequency_token
        self.frequency = FREQUENCIES[frequency_token]
        self.number = (number | FREQUENCY_BITS[frequency_token]) & 0xFFFFFFFF
        self.trusted = False
        self.zerocoded = True
        self.deprecation = 0
        self.blocks = []

    def block(self, name):
        for b in self.blocks:
            if b.name == name:
                return b
        return None

    def number_bytes(self):
        """The message number as it stands in a packet."""
        if self.frequency == HIGH:
            return bytes([self.number & 0xFF])
        if self.frequency == MEDIUM:
            return bytes([0xFF, self.number & 0xFF])
        return bytes([0xFF, 0xFF, (self.number >> 8) & 0xFF, self.number & 0xFF])


class TemplateSet:
    """The messages of one template file, by name and by full message number."""

    def __init__(self, version, templates):
        self.version = version
        self.templates = templates
        self.by_name = {t.name: t for t in templates}
        self.by_number = {t.number: t for t in templates}

    def __len__(self):
        return len(self.templates)

    def __getitem__(self, name):
        return self.by_name[name]

    def get(self, name):
        return self.by_name.get(name)


def _strtoul(text):
    """The number at the start of text with automatic base, as C's strtoul reads it."""
    m = re.match(r"\s*([+-]?)(0[xX][0-9a-fA-F]+|0[0-7]*|[1-9][0-9]*)", text)
    if not m:
        return 0
    digits = m.group(2)
    if digits[:2] in ("0x", "0X"):
        value = int(digits[2:], 16)
    elif digits.startswith("0"):
        value = int(digits, 8)
    else:
        value = int(digits)
    if m.group(1) == "-":
        value = -value
    return value & 0xFFFFFFFF


def _is_name(token):
    return re.fullmatch(r"[A-Za-z_][A-Za-z0-9_]*", token) is not None


def _is_count(token):
    return re.fullmatch(r"[0-9]*", token) is not None


def tokenize(text):
    """(token, line) pairs: lines end at every CR and every LF; words at blanks and tabs;
    a word that starts with '/' hides the rest of its line."""
    tokens = []
    for number, line in enumerate(re.split(r"\r|\n", text), start=1):
        for word in re.split(r"[ \t]+", line):
            if not word:
                continue
            if word.startswith("/"):
                break
            tokens.append((word, number))
    return tokens


class _Parser:
    def __init__(self, tokens):
        self.tokens = tokens
        self.pos = -1

    def error(self, message):
        if self.pos >= len(self.tokens):
            raise TemplateError("Unexpected end of file: " + message)
        token, line = self.tokens[self.pos]
        raise TemplateError("Problem parsing message template at line %d, with token '%s' : %s"
                            % (line, token, message))

    def advance(self):
        if self.pos >= len(self.tokens):
            self.error("trying to increment token of EOF")
        self.pos += 1
        if self.pos >= len(self.tokens):
            self.error("trying to get EOF")
        return self.tokens[self.pos][0]

    def accept(self, text):
        if self.pos + 1 < len(self.tokens) and self.tokens[self.pos + 1][0] == text:
            self.pos += 1
            return True
        return False

    def fatal(self, message, token):
        if self.pos >= len(self.tokens):
            self.error(message + token)
        self.error("%s%s at %d" % (message, token, self.tokens[self.pos][1]))

    def close(self, what, name):
        if not self.accept("}"):
            if self.pos + 1 < len(self.tokens):
                self.pos += 1
            else:
                self.pos = len(self.tokens)
            self.fatal("Expecting closing } for %s " % what, name)

    def parse(self):
        if not self.accept("version"):
            if not self.tokens:
                self.pos = 0
                self.error("trying to increment token of EOF")
            raise TemplateError("Version must be first in the message template, found " + self.tokens[0][0])
        version_text = self.advance()
        m = re.match(r"\s*[+-]?(\d+\.?\d*|\.\d+)([eE][+-]?\d+)?", version_text)
        version = float(m.group(0)) if m else 0.0
        templates = []
        names = set()
        numbers = {}
        while True:
            template = self.message()
            if template is None:
                break
            if template.deprecation == 3:
                continue
            if template.name in names:
                raise TemplateError("Duplicate message name " + template.name)
            if template.number in numbers:
                raise TemplateError("Message %s has the number of %s" % (template.name, numbers[template.number]))
            names.add(template.name)
            numbers[template.number] = template.name
            templates.append(template)
        if self.pos + 1 < len(self.tokens):
            self.pos += 1
            token, line = self.tokens[self.pos]
            self.error("Expected end of template or a message, instead found: %s at %d" % (token, line))
        return TemplateSet(version, templates)

    def message(self):
        if not self.accept("{"):
            return None
        name = self.advance()
        if not _is_name(name):
            self.fatal("Not legit variable name: ", name)
        frequency = self.advance()
        if frequency not in FREQUENCIES:
            self.fatal("Expected frequency, got ", frequency)
        number = _strtoul(self.advance())
        template = MessageTemplate(name, frequency, number)
        trust = self.advance()
        if trust not in ("Trusted", "NotTrusted"):
            self.fatal("Bad trust ", trust)
        template.trusted = trust == "Trusted"
        encoding = self.advance()
        if encoding not in ("Unencoded", "Zerocoded"):
            self.fatal("Bad encoding ", encoding)
        template.zerocoded = encoding == "Zerocoded"
        for token, code in DEPRECATIONS.items():
            if self.accept(token):
                template.deprecation = code
                break
        while True:
            block = self.block()
            if block is None:
                break
            if template.block(block.name):
                self.error("Block %shas already been used as a block name!" % block.name)
            template.blocks.append(block)
        self.close("message", name)
        return template

    def block(self):
        if not self.accept("{"):
            return None
        name = self.advance()
        if not _is_name(name):
            self.fatal("not a legal block name: ", name)
        kind = self.advance()
        if kind == SINGLE or kind == VARIABLE:
            block = Block(name, kind, 1)
        elif kind == MULTIPLE:
            count = self.advance()
            if not _is_count(count) or not count:
                self.fatal("not a legal integer for block multiple count: ", count)
            block = Block(name, MULTIPLE, int(count))
        else:
            self.fatal("bad block type: ", kind)
        while True:
            variable = self.variable()
            if variable is None:
                break
            if block.variable(variable.name):
                self.error("%s has already been used as a variable name!" % variable.name)
            block.variables.append(variable)
        self.close("block", name)
        return block

    def variable(self):
        if not self.accept("{"):
            return None
        name = self.advance()
        if not _is_name(name):
            self.fatal("Not a legit variable name: ", name)
        vtype = self.advance()
        if vtype in TYPE_SIZES:
            variable = Variable(name, vtype, TYPE_SIZES[vtype])
        elif vtype in ("Fixed", "Variable"):
            count = self.advance()
            if not _is_count(count) or not count:
                self.fatal("not a legal integer variable size: ", count)
            variable = Variable(name, vtype, int(count))
        else:
            self.error("bad variable type:" + vtype)
        self.close("variable", name)
        return variable


def parse_template(text):
    """The TemplateSet of a template file's text; raises TemplateError on any fault."""
    return _Parser(tokenize(text)).parse()


def load_template(path):
    with open(path, "r", encoding="utf-8", errors="surrogateescape") as f:
        return parse_template(f.read())
