#!/usr/bin/env python3
"""Python's configparser as the peer of our INI files, keys kept as written (optionxform = str).

  ini_configparser.py read FILE          prints {section: {key: value}} as JSON
  ini_configparser.py write FILE JSON    writes {section: {key: value}} with configparser
"""
import configparser
import json
import sys


def parser():
    p = configparser.ConfigParser(interpolation=None, strict=True)
    p.optionxform = str
    return p


def main():
    mode, path = sys.argv[1], sys.argv[2]
    if mode == "read":
        p = parser()
        with open(path, encoding="utf-8") as f:
            p.read_file(f)
        json.dump({s: dict(p[s]) for s in p.sections()}, sys.stdout, ensure_ascii=False)
    elif mode == "write":
        p = parser()
        p.read_dict(json.loads(sys.argv[3]))
        with open(path, "w", encoding="utf-8") as f:
            p.write(f)
    else:
        sys.exit("unknown mode " + mode)


if __name__ == "__main__":
    main()
