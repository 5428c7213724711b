#!/usr/bin/env python3
"""Compiles the executable's resource script with the mingw-w64 resource compiler, has it
write the compiled resources back as a script, and checks what Windows will find in them:
the icon group Qt loads by name, its one image, and the version record field by field.
    check-resources.py WINDRES resources/Kelvra.rc resources/Kelvra.ico WORK_DIR"""
import os
import re
import shutil
import struct
import subprocess
import sys

STRINGS = [("CompanyName", ""), ("FileDescription", ""), ("FileVersion", "0.0.0.0"),
           ("LegalCopyright", ""), ("OriginalFilename", "Kelvra.scr"),
           ("ProductName", "Kelvra"), ("ProductVersion", "0.0.0.0")]
FIXED = {"FILEVERSION": (0, 0, 0, 0), "PRODUCTVERSION": (0, 0, 0, 0), "FILEFLAGSMASK": (0x3F,),
         "FILEFLAGS": (0,), "FILEOS": (4,), "FILETYPE": (1,), "FILESUBTYPE": (0,),
         "Date": (0, 0)}


def check(failures, what, actual, expected):
    if actual != expected:
        failures.append(f"{what}: {actual!r}, expected {expected!r}")


def decompiled(windres, script, work):
    if not shutil.which(windres):
        sys.exit(f"check-resources: {windres} not found (scripts/install-deps test installs it)")
    compiled = os.path.join(work, "Kelvra.res")
    os.makedirs(work, exist_ok=True)
    # Like the build, it finds the icon beside the script.
    subprocess.run([windres, "-O", "res", "-o", compiled, script], check=True)
    return subprocess.run([windres, "-i", compiled, "-O", "rc"], check=True,
                          capture_output=True, text=True).stdout


def block(text, head):
    """The body between BEGIN and END of the resource whose first line matches head."""
    match = re.search(r"^" + head + r".*?\nBEGIN\n(.*?)\nEND$", text, re.M | re.S)
    return match.group(1) if match else ""


def check_icon(failures, text, icon):
    check(failures, "group icons", re.findall(r"^(\S+) 14 /\* RT_GROUP_ICON", text, re.M),
          ['"IDI_ICON1"'])
    group = block(text, r'"IDI_ICON1" 14 ')
    entries = [(int(w, 8), int(h, 8), int(c, 8), int(p, 8), int(planes), int(bits),
                int(size, 16), int(index))
               for w, h, c, p, planes, bits, size, index in re.findall(
                   r'"\\(\d+)\\(\d+)\\(\d+)\\(\d+)", (\d+), (\d+), 0x(\w+)L, (\d+)', group)]
    check(failures, "icon group entries (width, height, colours, padding, planes, bits, "
          "bytes, image)", entries, [(32, 32, 0, 0, 1, 32, 4264, 1)])
    check(failures, "icon images", re.findall(r"^(\d+) 3 /\* RT_ICON", text, re.M), ["1"])
    words = [int(word, 16) for word in re.findall(r"0x(\w+)L", block(text, r"1 3 "))]
    with open(icon, "rb") as source:
        check(failures, "icon image is the .ico's image",
              struct.pack(f"<{len(words)}I", *words) == source.read()[22:], True)


def check_version(failures, text):
    match = re.search(r"^1 VERSIONINFO\n(.*?)^BEGIN\n(.*)^END$", text, re.M | re.S)
    fixed_text, body = match.groups() if match else ("", "")
    written = re.findall(r"^ (\w+) (.*)$", fixed_text, re.M)
    written += re.findall(r"^/\* (Date): (.*)\.  \*/$", fixed_text, re.M)
    fixed = {field: tuple(int(number, 0) for number in value.split(", "))
             for field, value in written}
    for field, expected in FIXED.items():
        # windres leaves out the fields that are zero.
        zero = tuple(0 for _ in expected)
        check(failures, f"version {field}", fixed.pop(field, zero), expected)
    check(failures, "version fields not expected", fixed, {})
    check(failures, "version blocks", re.findall(r'BLOCK "(\w+)"', body),
          ["StringFileInfo", "040904b0", "VarFileInfo"])
    check(failures, "version strings in order", re.findall(r'VALUE "(\w+)", "(.*)"', body),
          STRINGS)
    check(failures, "version translations",
          re.findall(r'VALUE "Translation", (.*)$', body, re.M), ["0x409, 1200"])


def main(windres, script, icon, work):
    text = decompiled(windres, script, work)
    failures = []
    check(failures, "resource types", re.findall(r"/\* Type: (.*)$", text, re.M),
          ["icon", "group icon", "version"])
    languages = [int(primary) | int(sub) << 10
                 for primary, sub in re.findall(r"^LANGUAGE (\d+), (\d+)$", text, re.M)]
    check(failures, "languages", languages, [1033])
    check_icon(failures, text, icon)
    check_version(failures, text)
    for failure in failures:
        print(f"{script}: {failure}", file=sys.stderr)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:5]))
