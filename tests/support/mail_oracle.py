#!/usr/bin/env python3
"""What Python's email package (policy=email.policy.default) makes of mail files: for each, the
decoded From and Subject, the text of the body it would show and the names of the attachments.
Prints a JSON array, one object per file, in the order given; a folder stands for its *.eml
files in name order.

    python3 tests/support/mail_oracle.py tests/data/mail

Where this reads differently from the plain library, it says so below, and why.
"""

import codecs
import email
import email.policy
import html.parser
import importlib
import json
import pathlib
import sys
from email.headerregistry import HeaderRegistry, UnstructuredHeader

# Japanese mail is written by Windows mailers in the supersets of code page 932: circled digits,
# Roman numerals and NEC-selected IBM kanji inside ISO-2022-JP and Shift_JIS, carrier emoji in
# Shift_JIS's user-defined rows. Python's iso2022_jp and shift_jis refuse those pairs and
# nothing in the library decodes them, so for these two charsets a pair the JIS table refuses
# is read with Python's cp932 table. Every pair the JIS table knows keeps Python's reading.
JAPANESE_CHARSETS = {
    "iso2022jp": "iso2022_jp", "csiso2022jp": "iso2022_jp",
    "shiftjis": "shift_jis", "sjis": "shift_jis", "csshiftjis": "shift_jis",
}


def cp932_pair(data, start, end, jis):
    """The character of a pair the JIS table refused, by code page 932, or None."""
    if jis:
        if end - start != 2 or not all(0x21 <= byte <= 0x7E for byte in data[start:end]):
            return None
        row, cell = data[start], data[start + 1]
        lead = (row - 0x21) // 2 + (0x81 if row <= 0x5E else 0xC1)
        trail = cell + (0x1F if row % 2 else 0x7E) + (1 if row % 2 and cell >= 0x60 else 0)
        pair = bytes([lead, trail])
    else:
        pair = bytes(data[start:start + 2])
        if len(pair) != 2:
            return None
    try:
        return pair.decode("cp932")
    except UnicodeDecodeError:
        return None


def japanese_codec(base):
    # The standard codec itself: a lookup by name would come back here.
    info = importlib.import_module("encodings." + base).getregentry()
    jis = base == "iso2022_jp"
    handlers = {}

    def handler_for(errors):
        if errors not in handlers:
            fallback = codecs.lookup_error(errors)

            def handler(error):
                char = cp932_pair(error.object, error.start, error.end, jis)
                if char is None:
                    return fallback(error)
                return char, error.start + 2

            handlers[errors] = "cp932-pairs-%s-%s" % (base, errors)
            codecs.register_error(handlers[errors], handler)
        return handlers[errors]

    def decode(data, errors="strict"):
        return info.decode(bytes(data), handler_for(errors))

    return codecs.CodecInfo(info.encode, decode, name=info.name)


def find_japanese(name):
    base = JAPANESE_CHARSETS.get(name.lower().replace("-", "").replace("_", ""))
    return japanese_codec(base) if base else None


def install_japanese_codecs():
    # Searched before the standard encodings, so the charset names above resolve here.
    import encodings
    codecs.unregister(encodings.search_function)
    codecs.register(find_japanese)
    codecs.register(encodings.search_function)


# The window shows From as text, decoded as it arrived; it does not parse it into addresses.
# Python's address header would re-quote display names and drop comments, which is its own
# presentation, so From and Subject are both decoded by the library's unstructured-field reader:
# encoded words of any charset, the white space between adjacent words dropped, folding undone.
TEXT_POLICY = email.policy.default.clone(
    header_factory=HeaderRegistry(default_class=UnstructuredHeader, use_default_map=False))


def header_text(message, name):
    for field, value in message.raw_items():
        if field.lower() == name:
            return str(TEXT_POLICY.header_fetch_parse(field, value))
    return ""


class HtmlText(html.parser.HTMLParser):
    """The text of an HTML body as Python's parser reads it: character data with entities
    decoded, nothing of title, style or script, a line break at each block's edge. Which line
    breaks and blanks a reader lays out is the renderer's own business, so the comparison is
    made with white space collapsed; the words and their order are what must agree."""

    BLOCKS = {"address", "article", "blockquote", "br", "dd", "div", "dl", "dt", "footer", "h1",
              "h2", "h3", "h4", "h5", "h6", "header", "hr", "li", "ol", "p", "pre", "section",
              "table", "td", "th", "tr", "ul"}
    HIDDEN = {"title", "style", "script"}

    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.parts = []
        self.hidden = 0

    def handle_starttag(self, tag, attrs):
        if tag in self.HIDDEN:
            self.hidden += 1
        elif tag in self.BLOCKS:
            self.parts.append("\n")

    def handle_endtag(self, tag):
        if tag in self.HIDDEN:
            self.hidden = max(0, self.hidden - 1)
        elif tag in self.BLOCKS:
            self.parts.append("\n")

    def handle_data(self, data):
        if not self.hidden:
            self.parts.append(data)

    def text(self):
        return "".join(self.parts)


def attachment_name(part):
    name = part.get_filename() or ""
    # Japanese mailers put encoded words in quoted filename and name parameters, which RFC 2047
    # forbids and the library leaves as written; a mail reader decodes them as header text.
    if "=?" in name:
        name = str(TEXT_POLICY.header_factory("X-Name", name))
    return name


def answer(path):
    data = path.read_bytes()
    message = email.message_from_bytes(data, policy=email.policy.default)
    body = message.get_body(preferencelist=("plain", "html"))
    text, is_html = "", False
    if body is not None:
        text = body.get_content()
        is_html = body.get_content_subtype() == "html"
        if is_html:
            reader = HtmlText()
            reader.feed(text)
            reader.close()
            text = reader.text()
    return {
        "message": path.name,
        "from": header_text(message, "from"),
        "subject": header_text(message, "subject"),
        "body": text,
        "html": is_html,
        "attachments": [attachment_name(part) for part in message.iter_attachments()],
    }


def main():
    install_japanese_codecs()
    files = []
    for argument in sys.argv[1:]:
        path = pathlib.Path(argument)
        files += sorted(path.glob("*.eml")) if path.is_dir() else [path]
    answers = [answer(path) for path in files]
    sys.stdout.buffer.write(json.dumps(answers, ensure_ascii=False, indent=1).encode("utf-8"))
    sys.stdout.buffer.write(b"\n")


if __name__ == "__main__":
    main()
