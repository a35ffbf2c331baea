#!/usr/bin/python3
# Writes windows_locales.json: each Windows locale identifier that Python's locale module
# knows, as four lower-case hexadecimal digits, with the locale name Python gives it. Run once
# with Debian's own interpreter; the JSON is kept as a fixture.
import json
import locale
import sys

table = {"%04x" % lcid: name for lcid, name in sorted(locale.windows_locale.items())}
json.dump(table, sys.stdout, indent=1, sort_keys=True)
sys.stdout.write("\n")
