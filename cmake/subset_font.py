#!/usr/bin/env python3
"""Writes the part of an OpenType font that the wall draws with, under a family name of its own.

    subset_font.py SOURCE OUTPUT FAMILY

The dashboard's texts are Latin: its own words, dates and numbers, and module names from the
database. Those characters are kept with every glyph and layout feature the shaper applies to
them by default (kerning, contextual forms such as the colon between digits); the rest of the
font's coverage, most of its size, would be mapped and copied into the shaper's tables by every
process that uses it, for characters the wall does not show. A character outside the part is
still drawn, from the fallback font fontconfig chooses. The copyright and licence records of the
font's name table are kept as they are; the family is renamed, so the part never stands in for
the whole font installed on the system.
"""
import sys

from fontTools import subset
from fontTools.ttLib import TTFont

# Basic Latin, Latin-1, Latin Extended-A, the florin and the spacing accents, general punctuation,
# super- and subscripts (CO2's subscript two) and currency, letterlike symbols up to the trade
# mark, arrows, minus and division slash, the byte order mark and the replacement character.
UNICODES = ("U+0000-017F,U+0192,U+02C6-02DD,U+2000-20CF,U+2100-2122,U+2190-2199,U+2212,U+2215,"
            "U+FEFF,U+FFFD")

# Name records that carry the family: family, unique id, full name, PostScript name, typographic
# family.
FAMILY_RECORDS = (1, 3, 4, 6, 16)


def main(source, output, family):
    options = subset.Options()
    options.name_IDs = ["*"]
    options.name_languages = ["*"]
    options.notdef_outline = True
    font = TTFont(source)
    subsetter = subset.Subsetter(options)
    subsetter.populate(unicodes=subset.parse_unicodes(UNICODES))
    subsetter.subset(font)
    original = font["name"].getDebugName(1)
    for record in font["name"].names:
        if record.nameID in FAMILY_RECORDS:
            name = family.replace(" ", "") if record.nameID == 6 else family
            record.string = record.toUnicode().replace(original.replace(" ", "") if record.nameID == 6
                                                       else original, name, 1)
    font.save(output)


if __name__ == "__main__":
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    main(*sys.argv[1:])
