#!/usr/bin/env python3
"""Writes the part of an OpenType font that the wall draws with, under a family name of its own.

    subset_font.py [--tabular-figures] SOURCE OUTPUT FAMILY

The dashboard's texts are Latin: its own words, dates and numbers, and module names from the
database. Those characters are kept with every glyph and layout feature the shaper applies to
them by default (kerning, contextual forms such as the colon between digits); the rest of the
font's coverage, most of its size, would be mapped and copied into the shaper's tables by every
process that uses it, for characters the wall does not show. A character outside the part is
still drawn, from the fallback font fontconfig chooses. The copyright and licence records of the
font's name table are kept as they are; the family is renamed, so the part never stands in for
the whole font installed on the system.

With --tabular-figures the digits are the font's tabular ones (its "tnum" alternates, all of one
width) in place of its proportional ones: a cut for numbers that change in place, such as a
clock, whose width and glyph positions then stay as they are from one second to the next. Only
the character map changes; the shaper's contextual forms (the colon raised between digits) take
the tabular digits as they take the others.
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


def use_tabular_figures(font):
    table = font["GSUB"].table
    alternates = {}
    for record in table.FeatureList.FeatureRecord:
        if record.FeatureTag == "tnum":
            for index in record.Feature.LookupListIndex:
                for lookup in table.LookupList.Lookup[index].SubTable:
                    alternates.update(getattr(lookup, "mapping", {}))
    changed = False
    for cmap in font["cmap"].tables:
        if cmap.isUnicode():
            for digit in range(ord("0"), ord("9") + 1):
                glyph = cmap.cmap.get(digit)
                if glyph in alternates:
                    cmap.cmap[digit] = alternates[glyph]
                    changed = True
    if not changed:
        sys.exit("subset_font.py: the font has no tabular figures")


def main(source, output, family, tabular_figures):
    options = subset.Options()
    options.name_IDs = ["*"]
    options.name_languages = ["*"]
    options.notdef_outline = True
    font = TTFont(source)
    if tabular_figures:
        use_tabular_figures(font)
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
    args = sys.argv[1:]
    tabular_figures = args[:1] == ["--tabular-figures"]
    if tabular_figures:
        args = args[1:]
    if len(args) != 3:
        sys.exit(__doc__)
    main(*args, tabular_figures)
