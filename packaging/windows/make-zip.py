#!/usr/bin/env python3
"""Packs the portable Windows zip the same way every time.

   make-zip.py ZIP EPOCH FOLDER FILE...

The files of FOLDER go in in the order given, each dated at EPOCH (seconds,
as SOURCE_DATE_EPOCH) and given that time on disk as well, for the installer
packed from them next; nothing of the build machine goes in (no owner,
permissions or access times).
"""
import os
import sys
import time
import zipfile


def main():
    zip_path, epoch, folder, names = sys.argv[1], int(sys.argv[2]), sys.argv[3], sys.argv[4:]
    # Zip dates start in 1980 and name no zone: UTC.
    date = time.gmtime(max(epoch, 315532800))[:6]
    temporary = zip_path + ".tmp"
    with zipfile.ZipFile(temporary, "w") as archive:
        for name in names:
            path = os.path.join(folder, name)
            os.utime(path, (epoch, epoch))
            entry = zipfile.ZipInfo(name, date)
            entry.create_system = 0  # made on FAT: Windows' own attributes
            entry.external_attr = 0x20  # the archive attribute
            with open(path, "rb") as data:
                archive.writestr(entry, data.read(), zipfile.ZIP_DEFLATED, 9)
    os.replace(temporary, zip_path)


if __name__ == "__main__":
    main()
