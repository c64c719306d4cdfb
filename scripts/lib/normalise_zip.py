"""normalise_zip.py - rewrites a zip archive so that the same files always
give the same bytes, whoever makes it and when: its members in name order,
each dated SOURCE_DATE_EPOCH (in UTC, as zip's DOS time has no zone), with
the permissions 0755 (folders, and files executable by their owner) or
0644 and no owner, compressed at level 9.  Used by scripts/package.

    python3 scripts/lib/normalise_zip.py ARCHIVE.zip
"""
import os
import stat
import sys
import time
import zipfile


def normalise(path, epoch):
    # DOS time starts in 1980 and counts seconds in twos.
    stamp = time.gmtime(max(epoch, 315532800))
    date_time = stamp[:5] + (stamp.tm_sec // 2 * 2,)
    with zipfile.ZipFile(path) as source:
        members = [(info, source.read(info)) for info in source.infolist()]
    members.sort(key=lambda member: member[0].filename)
    temporary = path + ".normalising"
    with zipfile.ZipFile(temporary, "w") as target:
        for info, data in members:
            mode = (info.external_attr >> 16) & 0o777
            folder = info.filename.endswith("/")
            entry = zipfile.ZipInfo(info.filename, date_time)
            entry.create_system = 3  # Unix, so that the permissions count
            if folder:
                entry.external_attr = (stat.S_IFDIR | 0o755) << 16 | 0x10
                entry.compress_type = zipfile.ZIP_STORED
            else:
                entry.external_attr = (stat.S_IFREG | (0o755 if mode & 0o100 else 0o644)) << 16
                entry.compress_type = zipfile.ZIP_DEFLATED
            target.writestr(entry, data, compresslevel=9)
    os.replace(temporary, path)


if __name__ == "__main__":
    if len(sys.argv) != 2 or "SOURCE_DATE_EPOCH" not in os.environ:
        sys.exit("usage: SOURCE_DATE_EPOCH=SECONDS normalise_zip.py ARCHIVE.zip")
    normalise(sys.argv[1], int(os.environ["SOURCE_DATE_EPOCH"]))
