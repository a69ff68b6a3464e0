"""The Python host of the README, through the installed module: shows the dialog on the display
and prints how it ended and the result.

    python3 dialog_host.py TITLE TEXT
"""

import sys

import edita


def main(title, text):
    try:
        result = edita.edit_text(title=title, text=text)
    except edita.Error as error:
        print("dialog_host:", error, file=sys.stderr)
        return 1
    print(result.ending.name)
    print(result.text)
    return 0


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit("usage: dialog_host.py TITLE TEXT")
    sys.exit(main(sys.argv[1], sys.argv[2]))
