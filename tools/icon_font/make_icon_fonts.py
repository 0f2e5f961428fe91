#!/usr/bin/python3
"""Cuts the variable Material Symbols Outlined font into the two static instances the
application draws its icons with (fill 0 and fill 1), subset to the glyphs it uses.

Run once after changing the glyph list, and commit the output:
    cd tools/icon_font && npm install && /usr/bin/python3 make_icon_fonts.py
Needs python3-fonttools and python3-brotli (Debian).
"""

import os
import shutil
import sys

from fontTools import subset
from fontTools.ttLib import TTFont
from fontTools.varLib import instancer

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE_DIR = os.path.join(HERE, "node_modules", "material-symbols")
SOURCE = os.path.join(SOURCE_DIR, "material-symbols-outlined.woff2")
OUT_DIR = os.path.join(HERE, "..", "..", "assets", "fonts")

FAMILY = "Material Symbols Outlined"
FILLED_FAMILY = "Material Symbols Outlined Filled"

# Every glyph the application draws, by code point. The names are the font's own and only
# serve the reader; the script checks them against the font.
GLYPHS = [
    # Side menu and destinations
    (0xE9B2, "home"),
    (0xFFFD8, "music_note_2"),
    (0xF854, "cycle"),
    (0xE40A, "palette"),
    (0xE1B8, "graphic_eq"),
    (0xF46C, "stairs_2"),
    (0xE3EC, "grid_on"),
    (0xE745, "edit_note"),
    (0xE250, "link"),
    (0xE8B8, "settings"),
    (0xE879, "exit_to_app"),
    # App bar
    (0xE5D2, "menu"),
    (0xE402, "loupe"),
    (0xEB91, "signpost"),
    (0xE5C4, "arrow_back"),
    (0xE5C8, "arrow_forward"),
    # Keyboard Shortcuts dialog
    (0xE5D7, "unfold_more"),
    (0xE5D6, "unfold_less"),
    (0xE8BA, "settings_backup_restore"),
    (0xE5CD, "close"),
    (0xE312, "keyboard"),
    (0xE5CF, "expand_more"),
    (0xE5CC, "chevron_right"),
    (0xF083, "warning"),
    (0xF08C, "block"),
    (0xE899, "lock"),
    (0xE145, "add"),
    # Typing panel
    (0xEAA7, "arrow_circle_left"),
    (0xEAAA, "arrow_circle_right"),
    # Settings page
    (0xE51C, "dark_mode"),
    (0xE8D8, "tab"),
    (0xE8E9, "view_agenda"),
    (0xF045, "pin"),
    (0xEEEF, "frame_bug"),
    # About dialog
    (0xE88E, "info"),
    (0xE8B3, "history"),
    # Overflow rail
    (0xE5D3, "more_horiz"),
    (0xF717, "left_panel_close"),
    (0xF716, "left_panel_open"),
    # Download status
    (0xE2C1, "cloud_off"),
    (0xE415, "picture_as_pdf"),
    # Magnifying glass
    (0xE15B, "remove"),
    # Search field
    (0xEF7A, "search"),
    (0xE5D8, "arrow_upward"),
    (0xE5DB, "arrow_downward"),
    (0xE047, "stop"),
    # Navigation popovers
    (0xE880, "find_in_page"),
    (0xE8DE, "toc"),
    (0xE674, None),  # not in the font; drawn with the glyph given in ALIASES
    (0xE076, "vertical_distribute"),
    (0xF51F, "two_pager"),
    (0xE014, "horizontal_distribute"),
    (0xE8FF, "zoom_in"),
    (0xE900, "zoom_out"),
    (0xE5DC, "first_page"),
    (0xF46B, "chevron_backward"),
    (0xF46A, "chevron_forward"),
    (0xE5DD, "last_page"),
    (0xE313, "keyboard_arrow_down"),
    (0xE315, "keyboard_arrow_right"),
    # Resources hub
    (0xF233, "groups"),
    (0xE80C, "school"),
    (0xE92C, "accessibility_new"),
    (0xF06C, "smart_toy"),
    (0xEA19, "menu_book"),
    (0xF539, "dictionary"),
    (0xF0E2, "support_agent"),
    # Support page, download status page and error cards
    (0xE873, "description"),
    (0xE14D, "content_copy"),
    (0xE000, "error"),
    (0xE5D5, "refresh"),
    (0xE89E, "open_in_new"),
]

# Code points the application names that the font lacks, and the font's glyph drawn for each.
ALIASES = {
    0xE674: (0xE9B0, "grid_view"),  # the Thumbnails tab
}


def instance(font_path, fill, family, out_path, code_points):
    font = TTFont(font_path)
    static = instancer.instantiateVariableFont(
        font, {"FILL": fill, "GRAD": 0, "opsz": 24, "wght": 400})
    rename(static, family)
    add_aliases(static)
    options = subset.Options()
    options.layout_features = ["*"]
    options.name_IDs = ["*"]
    options.notdef_outline = True
    options.flavor = None
    subsetter = subset.Subsetter(options)
    subsetter.populate(unicodes=code_points)
    subsetter.subset(static)
    static.save(out_path)


def add_aliases(font):
    for table in font["cmap"].tables:
        if not table.isUnicode():
            continue
        for alias, (target, _) in ALIASES.items():
            if target in table.cmap and (alias <= 0xFFFF or table.format == 12):
                table.cmap[alias] = table.cmap[target]


def rename(font, family):
    style = "Regular"
    full = family + " " + style
    ps = family.replace(" ", "") + "-" + style
    names = font["name"]
    for record in list(names.names):
        if record.nameID in (1, 16):
            record.string = family
        elif record.nameID in (2, 17):
            record.string = style
        elif record.nameID == 4:
            record.string = full
        elif record.nameID == 6:
            record.string = ps
        elif record.nameID == 3:
            record.string = ps + ";static"


def main():
    if not os.path.exists(SOURCE):
        sys.exit("missing " + SOURCE + ": run `npm install` in tools/icon_font first")
    cmap = TTFont(SOURCE).getBestCmap()
    wanted = [(ALIASES[cp] if cp in ALIASES else (cp, name)) for cp, name in GLYPHS]
    missing = [hex(cp) for cp, _ in wanted if cp not in cmap]
    if missing:
        sys.exit("glyphs missing from the font: " + ", ".join(missing))
    for cp, name in wanted:
        if cmap[cp] != name:
            print("note: %s is %s in the font, listed as %s" % (hex(cp), cmap[cp], name))
    code_points = sorted({cp for cp, _ in GLYPHS})
    os.makedirs(OUT_DIR, exist_ok=True)
    instance(SOURCE, 0, FAMILY, os.path.join(OUT_DIR, "MaterialSymbolsOutlined-Fill0.ttf"),
             code_points)
    instance(SOURCE, 1, FILLED_FAMILY,
             os.path.join(OUT_DIR, "MaterialSymbolsOutlined-Fill1.ttf"), code_points)
    shutil.copyfile(os.path.join(SOURCE_DIR, "LICENSE"),
                    os.path.join(OUT_DIR, "MaterialSymbolsOutlined-LICENSE.txt"))
    print("wrote %d glyphs" % len(code_points))


if __name__ == "__main__":
    main()
