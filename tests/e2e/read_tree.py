"""Prints what a screen reader reaches of the program over the AT-SPI bus, one node a line:
its role name, a tab, its name. A table's cells are left out.
"""
import sys

import pyatspi


def walk(node, depth=0):
    if node is None or depth > 40:
        return
    try:
        print("%s\t%s" % (node.getRoleName(), node.name))
        if node.getRoleName() == "table":
            return
        for i in range(node.childCount):
            walk(node.getChildAtIndex(i), depth + 1)
    except Exception:
        return


def main():
    desktop = pyatspi.Registry.getDesktop(0)
    for i in range(desktop.childCount):
        a = desktop.getChildAtIndex(i)
        if a is not None and a.name == "murrowen":
            walk(a)
            return 0
    print("no application named murrowen on the bus")
    return 2


sys.exit(main())
