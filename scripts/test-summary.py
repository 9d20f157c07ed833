#!/usr/bin/env python3
"""Sums up the ctest runs of scripts/test.sh from the JUnit files ctest wrote.

usage: test-summary.py RESULTS_DIR [FAILED_STAGE]

Each file is named NN-LABEL.xml (ctest --output-junit). Prints one line per run, the skipped
tests by run and reason (GoogleTest's "Skipped" message, with paths left out), and last the
total as one line: "total: N passed, N failed, N skipped". A FAILED_STAGE (a step of the
script that is not a ctest run, such as a build) counts as one failure more, so that the
total never reads as a clean run when the script stopped early.
"""

import collections
import pathlib
import re
import sys
import xml.etree.ElementTree as ElementTree

PATH = re.compile(r"(?:[A-Za-z]:)?[/\\][^\s:,;'\"]*")


def skip_reason(test_case):
    """The first line GoogleTest printed after "Skipped", or what ctest says."""
    output = test_case.findtext("system-out") or ""
    lines = output.splitlines()
    for i, line in enumerate(lines):
        if line.endswith(": Skipped") and i + 1 < len(lines) and lines[i + 1].strip():
            return PATH.sub("<dir>", lines[i + 1].strip())
    skipped = test_case.find("skipped")
    message = skipped.get("message", "") if skipped is not None else ""
    if test_case.get("status") == "disabled":
        return "disabled"
    if message and message != "SKIP_REGULAR_EXPRESSION_MATCHED":
        return message
    return "no reason given"


def main():
    results = pathlib.Path(sys.argv[1])
    failed_stage = sys.argv[2] if len(sys.argv) > 2 else ""
    totals = collections.Counter()
    skips = []  # (label, reason, count)
    failures = []
    for path in sorted(results.glob("*.xml")):
        label = re.sub(r"^\d+-", "", path.stem)
        try:
            suite = ElementTree.parse(path).getroot()
        except ElementTree.ParseError as error:
            print(f"{label}: cannot read {path.name}: {error}")
            totals["failed"] += 1
            continue
        counts = collections.Counter()
        reasons = collections.Counter()
        for test_case in suite.iter("testcase"):
            status = test_case.get("status")
            if status == "run":
                counts["passed"] += 1
            elif status in ("notrun", "disabled"):
                counts["skipped"] += 1
                reasons[skip_reason(test_case)] += 1
            else:
                counts["failed"] += 1
                failures.append(f"{label}: {test_case.get('name')}")
        totals.update(counts)
        print(f"  {label}: {counts['passed']} passed, {counts['failed']} failed, "
              f"{counts['skipped']} skipped")
        skips.extend((label, reason, n) for reason, n in sorted(reasons.items()))
    if failures:
        print("failed:")
        for failure in failures:
            print(f"  {failure}")
    if failed_stage:
        print(f"failed: {failed_stage} (not a ctest run)")
        totals["failed"] += 1
    if skips:
        print(f"skipped {totals['skipped']}:")
        for label, reason, n in skips:
            print(f"  {label}: {n} ({reason})")
    print(f"total: {totals['passed']} passed, {totals['failed']} failed, "
          f"{totals['skipped']} skipped")


if __name__ == "__main__":
    main()
