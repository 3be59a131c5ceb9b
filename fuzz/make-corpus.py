#!/usr/bin/env python3
"""Writes the seed corpora in fuzz/corpus/<harness>/: a few small inputs
that reach each harness's paths. Run from anywhere; it replaces the seeds."""
import os
import shutil
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)


def write(harness, name, data):
    folder = os.path.join(HERE, "corpus", harness)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data if isinstance(data, bytes) else data.encode("utf-8"))


def crc16(data):
    """CRC-16/MODBUS, the DS header's checksum."""
    crc = 0xFFFF
    for byte in data:
        crc ^= byte
        for _ in range(8):
            crc = (crc >> 1) ^ 0xA001 if crc & 1 else crc >> 1
    return crc


def seal(image):
    struct.pack_into("<H", image, 0x15E, crc16(image[:0x15E]))
    return bytes(image)


def rom(title=b"TILEGARDEN", code=b"ATGE", used=0xC00, banner_at=0x200, titles=None,
        unit=0, total_used=0, capacity=0, fill=0x100, data_byte=0x5A, words=None):
    """A small image: header, banner, data up to the used size, 0xFF fill,
    header words set and the header sealed with its checksum."""
    size = max(used, banner_at + 0x840 if banner_at else 0, 0x200) + fill
    image = bytearray([data_byte]) * size
    image[0:0x200] = bytes(0x200)
    image[0:len(title)] = title
    image[0x0C:0x10] = code
    image[0x12] = unit
    image[0x14] = capacity
    struct.pack_into("<I", image, 0x68, banner_at)
    struct.pack_into("<I", image, 0x80, used)
    if unit & 2:
        image[0x200:0x214] = bytes(0x14)
        struct.pack_into("<I", image, 0x210, total_used)
    if banner_at:
        image[banner_at:banner_at + 0x840] = bytes(0x840)
        for slot, text in (titles or {}).items():
            units = text.encode("utf-16-le", "surrogatepass")[:256]
            at = banner_at + 0x340 + 0x100 * slot
            image[at:at + len(units)] = units
        struct.pack_into("<H", image, banner_at, 1)
    end = max(used, banner_at + 0x840 if banner_at else 0)
    image[end:] = b"\xff" * (size - end)
    for at, word in (words or {}).items():
        struct.pack_into("<I", image, at, word)
    return seal(image)


def main():
    shutil.rmtree(os.path.join(HERE, "corpus"), ignore_errors=True)

    write("ndsrom", "retail.nds", rom(titles={0: "Tile Garden\nNintendo", 2: "Fliesengarten\nNintendo"}))
    write("ndsrom", "unicode.nds", rom(code=b"ATGJ", titles={
        0: "\u30bf\u30a4\u30eb\u5ead\u5712 \U0001F600 a/b:c*d?.", 1: "  .  ", 3: "\ud800x"}))
    write("ndsrom", "dsi.nds", rom(unit=2, used=0x400, total_used=0xE00, titles={0: "DSi Ware"}))
    write("ndsrom", "banner-past-used.nds", rom(used=0x200, banner_at=0x400, titles={0: "Late"}))
    write("ndsrom", "not-fill.nds", rom(used=0x300, banner_at=0, fill=0x40, data_byte=0))
    write("ndsrom", "short.nds", b"SHORT\0\0\0\0\0\0\0ABCP" + bytes(40))
    # The parts the header points at: binaries with the ARM9 footer, a file
    # table and the files it lists, one of them past the used size.
    write("ndsrom", "layout.nds", rom(used=0xC00, banner_at=0, words={
        0x20: 0x400, 0x2C: 0x100, 0x500: 0xDEC00621, 0x30: 0x600, 0x3C: 0x80,
        0x48: 0x700, 0x4C: 0x18, 0x700: 0x800, 0x704: 0x900, 0x708: 0x900, 0x70C: 0xC80}))
    write("ndsrom", "not-a-rom.nds", b"\x7fELF\x02\x01\x01" + bytes(0x79) + b"\x00\x02\x00\x00"
          + bytes(0x200))

    write("title_name", "plain", b"\x04ATGE\x01\x0cTile Garden")
    write("title_name", "unicode", "\x04ATGJ\x00\x20\u30bf\u30a4\u30eb \U0001F600 trailing. ".encode())
    write("title_name", "wide", b"\x00\x01" + "Wide Title".encode("utf-16-le"))

    settings = ("[Options]\r\nSecureTrim=1\r\nMode=2\r\nCopyDest=/home/user/roms\r\n"
                "IncludeSubDirs=0\r\nNamePattern=%s (trimmed).nds\r\nRenameROM=1\r\n"
                "RenameLang=German\r\nAppendLang=1\r\n\r\n[Other]\r\nKey = value \r\n")
    # The file's text, then sections, keys and values, each ended by a
    # backslash and another character; the choices come from the end.
    write("ini_file", "settings", settings.encode() + b"\\-Options\\-Mode\\-Other\\-Key\\-v\\-\x04\x00\x01")
    write("ini_file", "bom-and-lf", b"\xef\xbb\xbf[Options]\nMode=1\n[options]\nMode=0\n\\-"
          b"options\\-mode\\-9\\-\x04\x03")
    write("ini_file", "not-text", b"[Options]\0Mode=1\n\\-Options\\-Mode\\-\x01")

    for name in ("en.lng", "de.lng"):
        with open(os.path.join(ROOT, "lang", name), "rb") as f:
            write("language", name, f.read())
    write("language", "formats", '9100="%0:d/%1:d %2:s %s %-5.3s %x %%"\n9101=%5:s\n'
          '9102=%d%d%d%d\n9103=\xe4 1252 \xfc\nx=1\n'.encode("latin-1"))

    dat = ('<?xml version="1.0"?>\n<!DOCTYPE datafile PUBLIC "-//Logiqx//DTD ROM Management '
           'Datafile//EN" "http://www.logiqx.com/Dats/datafile.dtd">\n<datafile>\n'
           '\t<header><name>Nintendo - Nintendo DS</name></header>\n'
           '\t<game name="Tile &amp; Garden (Europe)">\n'
           '\t\t<description>Tile &amp; Garden (Europe)</description>\n'
           '\t\t<rom name="Tile Garden (Europe).nds" size="131072" crc="FCF6751A" '
           'md5="722F37DFC0BA8E826FB1681BA0DC1621" sha1="076B46FAA3BE39B409CF60FB924C0AD6C4548378"/>\n'
           '\t</game>\n\t<machine name="Crc Only"><rom name="c.nds" size="0262144" crc="0000000a"/>'
           '</machine>\n</datafile>\n')
    write("dat", "logiqx.dat", dat)
    write("dat", "subset.dat", '<?xml version="1.0" encoding="ISO-8859-1" standalone="yes"?>\r\n'
          '<!DOCTYPE datafile [\r\n<!ENTITY x "y"> <!-- ]> --> <?pi ?> %pe;\r\n'
          '<!ATTLIST rom status (good|bad) "good">\r\n]>\r\n<datafile><game name="\xe9&#233;&#x1F600;">'
          '<![CDATA[<rom>]]><?pi x?><rom crc="ffffffff" size="1"/></game></datafile>'.encode("latin-1"))
    write("dat", "utf16.dat", b"\xff\xfe" + ('<datafile><game name="\u00e9"><rom sha1="' + "f" * 40
                                           + '"/></game></datafile>').encode("utf-16-le"))
    write("dat", "refused.dat", '<datafile><game name="a &unknown;"></datafile>')

    text = ('clrmamepro (\n\tname "Nintendo - Nintendo DS"\n\tdescription "Nintendo - Nintendo DS"\n'
            '\tversion "20240101-000000"\n\tauthor "a, b"\n\thomepage No-Intro\n)\n\n'
            'game (\n\tname "Tile & Garden (Europe) (En,Fr)"\n\tdescription "Tile & Garden (Europe)"\n'
            '\trom ( name "Tile Garden (Europe).nds" size 131072 crc FCF6751A '
            'md5 722F37DFC0BA8E826FB1681BA0DC1621 sha1 076B46FAA3BE39B409CF60FB924C0AD6C4548378 '
            'serial "NTR-ATGP-EUR" )\n)\n\n'
            'machine (\n\trom ( crc 0000000a size 0262144 nodump )\n\tname "Crc Only"\n)\n'
            'resource ( name bios rom ( sha1 ' + 'f' * 40 + ' ) )\n')
    write("dat", "clrmamepro.dat", text)
    write("clrmamepro", "nointro.dat", text)
    write("clrmamepro", "shapes.dat", b'\xef\xbb\xbf\r\ngame (\r\n\tname "caf\xe9 (a) [b]"\r\tserial ""\n'
          b'\tflags ( a b ( c d ) e )\n\tlone\n\trom ( size 1 crc ffffffff )\n\t( x y )\n)\n')
    write("clrmamepro", "refused.dat", 'game (\n\tname "Tile\n\trom ( size 1 )\n)\n')


if __name__ == "__main__":
    main()
