"""Runs pytest with the given arguments; exit status 77 (a skipped test for
ctest) when Debian's python3-pytest is not installed."""

import sys


def main():
    try:
        import pytest
    except ImportError:
        print("python3-pytest is not installed: the osprel module's tests are skipped")
        return 77
    return pytest.main(sys.argv[1:])


# Spawned worker processes import this file again, under another name.
if __name__ == "__main__":
    sys.exit(main())
