"""Reads the program's painted lists as a screen reader does, over the AT-SPI bus.

read_table.py TABLE_NAME ROW COLUMN: prints the cell's text.
read_table.py TABLE_NAME selected: prints the selected row's number and first cell's text.
"""
import sys

import pyatspi


def find(node, role, name, depth=0):
    if node is None or depth > 40:
        return None
    try:
        if node.getRole() == role and node.name == name:
            return node
        for i in range(node.childCount):
            if node.getRoleName() == "table":  # never walk a table's cells
                break
            hit = find(node.getChildAtIndex(i), role, name, depth + 1)
            if hit is not None:
                return hit
    except Exception:
        return None
    return None


def main():
    desktop = pyatspi.Registry.getDesktop(0)
    app = None
    for i in range(desktop.childCount):
        a = desktop.getChildAtIndex(i)
        if a is not None and a.name == "murrowen":
            app = a
    if app is None:
        print("no application named murrowen on the bus")
        return 2
    table = find(app, pyatspi.ROLE_TABLE, sys.argv[1])
    if table is None:
        print("no table named " + sys.argv[1])
        return 3
    t = table.queryTable()
    if sys.argv[2] == "selected":
        rows = t.getSelectedRows()
        if not rows:
            print("none")
            return 0
        print("%d %s" % (rows[0], t.getAccessibleAt(rows[0], 0).name))
        return 0
    print(t.getAccessibleAt(int(sys.argv[2]), int(sys.argv[3])).name)
    return 0


sys.exit(main())
