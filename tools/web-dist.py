#!/usr/bin/env python3
"""Gathers what a web host needs of the browser build into one folder and a zip of it.

usage: web-dist.py WEB_BUILD FOLDER

FOLDER gets the page, its scripts, the compressed WebAssembly and the service worker, and nothing
else; FOLDER.zip holds the same files at its top level, which is what hosts that take a zip expect.
Both are written anew, with fixed dates, so the same build gives the same zip. Each file's size and
the total are printed.
"""
import os
import shutil
import sys
import zipfile

FILES = ["index.html", "page.js", "style.css", "service-worker.js", "tolvarin.js", "tolvarin.wasm.gz",
         "tolvarin.worker.js"]


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__.splitlines()[2])
    build, folder = sys.argv[1], sys.argv[2]
    missing = [name for name in FILES if not os.path.isfile(os.path.join(build, name))]
    if missing:
        sys.exit(f"web-dist: {build} lacks {', '.join(missing)}; run make web first")
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)
    archive = folder.rstrip("/") + ".zip"
    total = 0
    with zipfile.ZipFile(archive, "w", zipfile.ZIP_DEFLATED, compresslevel=9) as zipped:
        for name in FILES:
            path = os.path.join(folder, name)
            shutil.copyfile(os.path.join(build, name), path)
            entry = zipfile.ZipInfo(name, date_time=(2000, 1, 1, 0, 0, 0))
            entry.compress_type = zipfile.ZIP_DEFLATED
            entry.external_attr = 0o644 << 16
            with open(path, "rb") as data:
                zipped.writestr(entry, data.read())
            size = os.path.getsize(path)
            total += size
            print(f"{size:>10,} bytes  {name}")
    print(f"{total:>10,} bytes  in {folder}/")
    print(f"{os.path.getsize(archive):>10,} bytes  {archive}")


if __name__ == "__main__":
    main()
