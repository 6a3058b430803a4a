# The --json file runner_test wrote, read by a strict JSON reader: no raw
# control character in a string, no NaN or infinity, UTF-8; the words as
# they were, each figure as its number (null for one JSON has none for),
# and which rows met a fault an earlier row met.
#   python3 runner_json.py FILE
import json
import sys


def refuse(constant):
    sys.exit(f"not JSON: {constant}")


with open(sys.argv[1], encoding="utf-8") as f:
    data = json.load(f, parse_constant=refuse)

failed = []
def expect(ok, what):
    if not ok:
        failed.append(what)
        print("FAILED:", what)

rows = data["rows"]
expect([r["property"] for r in rows] == ["fpu", "inputs", "clicks", "reload", "memory", "cost"],
       f"rows {[r['property'] for r in rows]}")
expect([r["same_fault_as"] for r in rows] == [None, None, "fpu", "inputs", "fpu", None],
       f"same faults as {[r['same_fault_as'] for r in rows]}")
cost = rows[-1]
words = "line one\nline two\ttab\rreturn\x01one\x1bescape \"quoted\" back\\slash \x7f"
# A row of several lines is a list of them, each line's own characters kept.
found = cost["found"]
expect(found == words.split("\n"), f"the cost row says {found!r}, not the lines of {words!r}")
figures = cost["figures"]
expect(abs(figures["third"] - 1 / 3) < 1e-14, f"third is {figures['third']!r}")
expect(figures["near_million"] == 1234567.875, f"near_million is {figures['near_million']!r}")
expect(figures["tiny"] == 5e-324, f"tiny is {figures['tiny']!r}")
for name in ("infinite", "below", "not_a_number"):
    expect(figures[name] is None, f"{name} is {figures[name]!r}, not null")
expect(data["failed"] == 5 and data["warnings"] == 1 and data["verdict"] == "not ready",
       f"{data['failed']} failed, {data['warnings']} warnings, verdict {data['verdict']!r}")
print(f"{10 - len(failed)} passed, {len(failed)} failed")
sys.exit(1 if failed else 0)
