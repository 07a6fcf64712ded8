"""The floor for reading a table file: Python's csv module merely reading
every row of FILE (fields split, quotes undone) and counting them.

Usage: python3 floor-csv.py FILE [DELIMITER]   (DELIMITER "tab" or one character; "," by default)
"""
import csv
import sys

delimiter = sys.argv[2] if len(sys.argv) > 2 else ","
if delimiter == "tab":
    delimiter = "\t"
with open(sys.argv[1], newline="", encoding="utf-8") as f:
    rows = sum(1 for _ in csv.reader(f, delimiter=delimiter))
print(rows)
